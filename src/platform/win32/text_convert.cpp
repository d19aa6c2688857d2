/*
 * Converts text between UTF-8 or the ANSI code page and UTF-16 through the two Windows conversion
 * calls. Each conversion runs its call twice: once to measure the output and once to fill a buffer
 * of that size.
 */
#include "platform/win32/text_convert.h"

#include <windows.h>

namespace nyx::win32 {

namespace {

std::wstring ToWide(UINT codePage, const std::string& s) {
  // The calls reject a zero-length input, so empty text returns at once.
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  // When the measuring call fails n is 0, and the result stays empty.
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string FromWide(UINT codePage, const wchar_t* w, size_t length) {
  if (length == 0) return {};
  // The length is passed as an int, the type the call takes.
  const int len = static_cast<int>(length);
  const int n = WideCharToMultiByte(codePage, 0, w, len, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, w, len, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring Wide(const std::string& utf8) { return ToWide(CP_UTF8, utf8); }
std::string Utf8(const std::wstring& wide) { return FromWide(CP_UTF8, wide.data(), wide.size()); }
std::string Utf8(const wchar_t* wide, size_t length) { return FromWide(CP_UTF8, wide, length); }
std::wstring AnsiToWide(const std::string& ansi) { return ToWide(CP_ACP, ansi); }
std::string WideToAnsi(const std::wstring& wide) {
  return FromWide(CP_ACP, wide.data(), wide.size());
}

}  // namespace nyx::win32
