#pragma once

#include <windows.h>

namespace nyx::win32 {

// The pieces of the companions' plain windows (the uninstaller's progress,
// the updater's download window): a class with the program's icon on the
// dialog colour, the system's message font, the screen's dots per inch.
void RegisterPlainWindowClass(const wchar_t* name, WNDPROC procedure);
HFONT MessageFont(bool bold = false);
int ScreenDpi();

}  // namespace nyx::win32
