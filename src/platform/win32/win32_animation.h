// The host's animation control: a child window that plays an animated GIF
// in its rectangle, frame by frame with the file's own delays, forever.
#pragma once

#include <windows.h>

#include <string>

namespace nyx::win32 {

// The window class of the animation control; registered once.
const wchar_t* AnimationWindowClass();

// Plays `file` while `playing`, centred at its own size scaled to `dpi`,
// over `background`. A new file is read at once (into memory, so it stays
// free to delete); a missing or unreadable one shows nothing. Stopped, the
// control shows only its background.
void SetAnimation(HWND window, const std::string& file, bool playing, COLORREF background, int dpi);

}  // namespace nyx::win32
