#include "base/text.h"

#include <gtest/gtest.h>

namespace nyx {
namespace {

TEST(Utf16LeToUtf8, DecodesUnitsPairsAndBrokenInput) {
  struct Case {
    std::string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {std::string("A\0", 2), "A"},
      {std::string("\xE9\0", 2), "\xC3\xA9"},
      {"\xAC\x20", "\xE2\x82\xAC"},                  // euro sign
      {std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},  // beyond the basic plane
      {std::string("\x3D\xD8" "A\0", 4), "\xEF\xBF\xBD" "A"},  // unpaired high surrogate
      {std::string("\x00\xDC", 2), "\xEF\xBF\xBD"},  // lone low surrogate
      {std::string("A\0B", 3), "A"},                  // odd last byte
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16LeToUtf8(c.utf16), c.utf8) << c.utf8;
}

TEST(Upper, ChangesAsciiLettersOnly) {
  struct Case {
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      {"abc xyz", "ABC XYZ"},
      {"C:\\Program Files\\a.exe", "C:\\PROGRAM FILES\\A.EXE"},
      {"`{@[", "`{@["},                            // neighbours of the letter ranges
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"},  // UTF-8 bytes stay as they are
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Upper(c.text), c.upper) << c.text;
}

TEST(EqualNoCase, ComparesWithoutAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Uninstall.EXE", "uninstall.exe", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},  // a prefix is not the text
      {"\xC3\xA9", "\xC3\x89", false},  // letters beyond ASCII keep their case
      {"[", "{", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(IsInFolder, ComparesWholeComponentsWithoutCase) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  const Case cases[] = {
      {"C:\\App\\x.txt", "C:\\App", true},
      {"C:\\App\\sub\\x.txt", "C:\\App", true},
      {"c:\\app\\X.txt", "C:\\APP", true},
      {"C:\\App", "C:\\App", true},  // the folder itself
      {"C:\\App\\x.txt", "C:\\App\\", true},  // trailing backslash on the folder
      {"C:\\App\\", "C:\\App", true},
      {"C:\\x.txt", "C:\\", true},  // a drive's root
      {"C:\\AppData\\x.txt", "C:\\App", false},  // a longer sibling name
      {"C:\\AppData", "C:\\App", false},
      {"C:\\WINDOWS\\System32Extra\\x.dll", "C:\\Windows\\System32", false},
      {"D:\\Old\\App\\x.txt", "\\App", false},  // the folder's text later in the path
      {"C:\\Ap", "C:\\App", false},
      {"C:\\App\\x.txt", "", false},
      {"", "C:\\App", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsInFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

}  // namespace
}  // namespace nyx
