// Small helpers shared by the files of the Win32 platform.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace nyx::win32 {

// A Win32 call that fills a buffer of n characters and returns the length it
// wrote, or the size it needs when the buffer is too small; grows the buffer
// until the text fits. Empty when the call fails.
template <typename Fill>
std::wstring FillString(Fill fill) {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = fill(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::wstring(buf.data(), wcsnlen(buf.data(), n));
    buf.resize(buf.size() * 2 > n + 1 ? buf.size() * 2 : n + 1);
  }
}

// Folders are reported without a trailing backslash, except a drive's root.
inline std::string NoTrailingBackslash(std::string s) {
  if (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

// A function of kernel32 that older Windows may lack; null then.
template <typename Fn>
Fn Kernel32Function(const char* name) {
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), name)));
}

// The header of a top-down, uncompressed DIB of the given size and depth.
inline BITMAPINFO TopDownDibInfo(int width, int height, WORD bitCount) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bitCount;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace nyx::win32
