/*
 * Helpers for plain windows: registering a window class with the program's APPICON icon, the arrow
 * cursor and the button-face background; creating the system message font, optionally bold; and
 * reading the screen's vertical dots per inch.
 */
#include "platform/win32/plain_window.h"

namespace nyx::win32 {

void RegisterPlainWindowClass(const wchar_t* name, WNDPROC procedure) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, L"APPICON");
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The system colour index plus one, as a class background takes a system colour.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

HFONT MessageFont(bool bold) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  if (bold) metrics.lfMessageFont.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // 96 is used when there is no screen DC or the answer is not positive.
  return dpi > 0 ? dpi : 96;
}

}  // namespace nyx::win32
