// Text helpers with the rules the setup's definitions and switches use:
// blanks are space characters only, case-insensitive means ASCII upper case
// (byte positions stay the same, so a position found in the upper-cased text
// is valid in the original).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A character loop that the fuzz builds do not instrument for coverage: its
// compare per character gives libFuzzer nothing to steer by and costs a call
// each time. The fuzzers are built with Clang; other compilers ignore it.
#if defined(__clang__)
#define NYX_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define NYX_NO_COVERAGE
#endif

namespace nyx {

inline std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

namespace detail {
// Each byte's ASCII upper case. A lookup instead of a range test per
// character: the definitions are upper-cased line by line many times over.
struct UpperCaseTable {
  char map[256] = {};
  constexpr UpperCaseTable() {
    for (int i = 0; i < 256; ++i)
      map[i] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
  }
};
inline constexpr UpperCaseTable kUpperCase{};
}  // namespace detail

inline char UpperChar(char c) { return detail::kUpperCase.map[static_cast<unsigned char>(c)]; }

NYX_NO_COVERAGE inline std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

// True when the texts are the same but for ASCII case (no copies made).
NYX_NO_COVERAGE inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

inline bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Path helpers; paths use backslashes, as Windows writes them.
inline std::string WithoutTrailingBackslash(std::string s) {
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

// True when `path` is `folder` itself or lies in it or below it, compared
// by whole components and without case: C:\AppData is not in C:\App. A
// trailing backslash on the folder is allowed; an empty folder holds nothing.
inline bool IsInFolder(std::string_view path, std::string_view folder) {
  if (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  if (folder.empty() || path.size() < folder.size()) return false;
  if (!EqualNoCase(path.substr(0, folder.size()), folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == '\\';
}

inline std::string FolderOf(const std::string& path) {
  const size_t p = path.find_last_of('\\');
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

}  // namespace nyx

namespace nyx {

// Number of characters (code points) of a UTF-8 text.
inline size_t CharCount(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Appends code point `cp` to `out` in UTF-8.
inline void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code points of UTF-8 text; a cut sequence at the end takes what it has.
inline std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp;
    i += length;
  }
  return out;
}

// UTF-8 of code points.
inline std::string Utf8Of(const std::u32string& text) {
  std::string out;
  for (char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

// UTF-8 of little-endian UTF-16 bytes; an odd last byte is dropped and an
// unpaired surrogate becomes U+FFFD.
inline std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace nyx
