// The component list a publisher writes by hand: a good list in its
// permitted spellings, and lists that are cut, damaged, name a component
// twice or are no list at all, each refused whole with the line at fault.
#include "update/component_list.h"

#include <gtest/gtest.h>

#include <string>

namespace nyx::update {
namespace {

// Exactly 64 lower-case hexadecimal digits, the only hash form the reader accepts as written.
const std::string kHash(64, 'a');

// The second component uses other spellings: no blanks around "=", upper-case keys and an
// upper-case hash. It leaves out arguments, and a comment and a blank line come before it.
std::string Good() {
  return "NYX COMPONENT LIST 1\n"
         "# runtimes of the example program\n"
         "[MSI31]\n"
         "url = https://downloads.example.com/msi31/WindowsInstaller.exe\n"
         "size = 2585872\n"
         "sha256 = " + kHash + "\n"
         "arguments = /quiet /norestart\n"
         "\n"
         "[Visual C++ 2010]\n"
         "URL=http://downloads.example.com/vc2010/vcredist_x86.exe\n"
         "Size=4\n"
         "SHA256=" + std::string(64, 'B') + "\n"
         "END OF LIST\n";
}

TEST(ComponentList, AGoodListGivesEveryComponentAsWritten) {
  for (const std::string& text :
       {Good(), "\xEF\xBB\xBF" + Good(),  // a byte-order mark, as Notepad saves UTF-8
        [] {  // CR LF lines, blanks and tabs around everything, lower-case header and end
          // Turns every LF into CR LF.
          std::string t;
          for (char c : Good()) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
          // The first 20 characters are exactly the "NYX COMPONENT LIST 1" header, replaced by a
          // lower-case header with blanks before and a tab after.
          t.replace(0, 20, "  nyx component list 1\t");
          // The 11 characters of "END OF LIST" become lower case with blanks after them.
          t.replace(t.find("END OF LIST"), 11, "end of list  ");
          return t;
        }()}) {
    const ComponentList list = ReadComponentList(text);
    ASSERT_TRUE(list.ok()) << list.error;
    ASSERT_EQ(list.components.size(), 2u);
    const Component& msi = list.components[0];
    EXPECT_EQ(msi.name, "MSI31");
    EXPECT_EQ(msi.url, "https://downloads.example.com/msi31/WindowsInstaller.exe");
    EXPECT_EQ(msi.size, 2585872u);
    EXPECT_EQ(msi.sha256, kHash);
    EXPECT_EQ(msi.arguments, "/quiet /norestart");
    const Component& vc = list.components[1];
    EXPECT_EQ(vc.name, "Visual C++ 2010");
    EXPECT_EQ(vc.sha256, std::string(64, 'b'));  // kept in lower case
    EXPECT_EQ(vc.arguments, "");                 // arguments may be left out
    // Names are matched in any case, and the result points into the list. A prefix such as "MSI3"
    // does not match "MSI31".
    EXPECT_EQ(FindComponent(list, "visual c++ 2010"), &vc);
    EXPECT_EQ(FindComponent(list, "MSI3"), nullptr);
  }
}

// A header followed straight by the end line is valid and gives no components.
TEST(ComponentList, AnEmptyListIsAList) {
  const ComponentList list = ReadComponentList("NYX COMPONENT LIST 1\nEND OF LIST\n");
  EXPECT_TRUE(list.ok()) << list.error;
  EXPECT_TRUE(list.components.empty());
}

TEST(ComponentList, AFaultyListIsRefusedWholeWithItsReason) {
  // One complete component with no end line after it. Cases add what comes next, and the
  // component's own lines bring the next line number to 6.
  const std::string head = "NYX COMPONENT LIST 1\n[A]\nurl=https://h/a.exe\nsize=4\nsha256=" + kHash + "\n";
  struct Case {
    const char* what;
    std::string text;
    ListFault fault;
    const char* error;
  };
  const Case cases[] = {
      {"an error page", "<html><body>404 Not Found</body></html>\n", ListFault::NotAList,
       "it does not begin with \"NYX COMPONENT LIST 1\""},
      {"another version of the format", "NYX COMPONENT LIST 2\nEND OF LIST\n", ListFault::NotAList,
       "it does not begin"},
      {"nothing", "", ListFault::NotAList, "it is empty"},
      {"only comments", "# nothing\n\n", ListFault::NotAList, "it is empty"},
      {"binary data", std::string("NYX COMPONENT LIST 1\n\0\x01", 23), ListFault::NotAList,
       "no text"},
      {"cut after a component", head, ListFault::Truncated, "it may have been cut off"},
      {"cut inside a component", "NYX COMPONENT LIST 1\n[A]\nurl=https://h/a.exe\nsi",
       ListFault::Malformed, "line 4: expected \"key = value\""},
      {"cut before its values", "NYX COMPONENT LIST 1\n[A]\nurl=https://h/a.exe\n",
       ListFault::Truncated, "cut off"},
      {"ended before its values", "NYX COMPONENT LIST 1\n[A]\nurl=https://h/a.exe\nEND OF LIST\n",
       ListFault::Malformed, "line 2: component \"A\" has no size"},
      {"no hash", "NYX COMPONENT LIST 1\n[A]\nurl=https://h/a.exe\nsize=4\n[B]\n",
       ListFault::Malformed, "line 2: component \"A\" has no sha256"},
      {"the same name twice", head + "[a]\nurl=https://h/b.exe\nsize=1\nsha256=" + kHash + "\nEND OF LIST\n",
       ListFault::Duplicate, "line 6: a second component is named \"a\""},
      {"a value outside a component", "NYX COMPONENT LIST 1\nsize=4\nEND OF LIST\n",
       ListFault::Malformed, "line 2: a value before the first [component]"},
      {"an unknown key", head + "checksum=1\nEND OF LIST\n", ListFault::Malformed,
       "line 6: unknown key \"checksum\""},
      {"a key twice", head + "size=5\nEND OF LIST\n", ListFault::Malformed, "line 6: size is given twice"},
      {"a short hash", "NYX COMPONENT LIST 1\n[A]\nsha256=abc\n", ListFault::Malformed,
       "line 3: sha256 is not 64 hexadecimal digits"},
      {"a hash with a non-digit", "NYX COMPONENT LIST 1\n[A]\nsha256=" + std::string(63, 'a') + "g\n",
       ListFault::Malformed, "sha256 is not"},
      {"a size with a unit", "NYX COMPONENT LIST 1\n[A]\nsize=4 MB\n", ListFault::Malformed,
       "line 3: size is no whole number"},
      {"a size of nothing", "NYX COMPONENT LIST 1\n[A]\nsize=0\n", ListFault::Malformed, "size is no"},
      {"a negative size", "NYX COMPONENT LIST 1\n[A]\nsize=-4\n", ListFault::Malformed, "size is no"},
      {"a file path", "NYX COMPONENT LIST 1\n[A]\nurl=C:\\setup.exe\n", ListFault::Malformed,
       "line 3: url is no http or https address"},
      {"an ftp address", "NYX COMPONENT LIST 1\n[A]\nurl=ftp://h/a.exe\n", ListFault::Malformed, "url is no"},
      {"an address with a blank", "NYX COMPONENT LIST 1\n[A]\nurl=https://h/a b.exe\n",
       ListFault::Malformed, "url is no"},
      {"an unclosed name", "NYX COMPONENT LIST 1\n[A\n", ListFault::Malformed, "line 2: a component's name must end"},
      {"an empty name", "NYX COMPONENT LIST 1\n[ ]\n", ListFault::Malformed, "line 2: \"\" is no component name"},
      {"a name with a slash", "NYX COMPONENT LIST 1\n[A/B]\n", ListFault::Malformed, "is no component name"},
      {"text after the end", head + "END OF LIST\n[B]\n", ListFault::Malformed,
       "line 7: text after \"END OF LIST\""},
  };
  // Whatever the fault, a refused list must return no components at all, not the ones read before
  // the fault.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ComponentList list = ReadComponentList(c.text);
    EXPECT_EQ(list.fault, c.fault);
    EXPECT_NE(list.error.find(c.error), std::string::npos) << list.error;
    EXPECT_TRUE(list.components.empty());
  }
}

// The filler is all comment characters, so apart from its length the list is valid. The NotAList
// fault therefore comes from the size limit alone.
TEST(ComponentList, AListLongerThanTheLimitIsNoList) {
  std::string text = "NYX COMPONENT LIST 1\n";
  // The header alone puts the text over kMaxListBytes by its own 21 bytes, before the end line is
  // even added.
  text += std::string(kMaxListBytes, '#') + "\nEND OF LIST\n";
  EXPECT_EQ(ReadComponentList(text).fault, ListFault::NotAList);
}

}  // namespace
}  // namespace nyx::update
