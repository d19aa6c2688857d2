// UTF-8 inside the program, UTF-16 at the Win32 boundary, the ANSI code page
// for the single-byte files the setup reads and writes.
#pragma once

#include <string>

namespace nyx::win32 {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide, size_t length);
std::wstring AnsiToWide(const std::string& ansi);
std::string WideToAnsi(const std::wstring& wide);

}  // namespace nyx::win32
