// Buttons of the Themed look, which the host draws itself, and the size of
// button pictures.
#pragma once

#include <windows.h>

#include "platform/form_model.h"

namespace nyx::win32 {

// The side of a button picture at `dpi`: 16 pixels at 96 dpi, 24 at 144.
int ButtonPictureSize(int dpi);

// Draws an owner-drawn button of the Themed look for WM_DRAWITEM: the
// visual style's push button (hot, pressed, disabled, default) when the
// program shows the style, else the classic frame; its picture placed by
// `picturePlace` and greyed when disabled; its caption; the focus rectangle.
// `background` shows around the button's rounded corners.
void DrawThemedButton(const DRAWITEMSTRUCT& item, const ui::Control& button, HFONT font,
                      HICON picture, COLORREF background, int dpi);

}  // namespace nyx::win32
