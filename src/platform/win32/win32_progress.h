// Progress bars that the host draws itself: those with a text over the bar,
// the themed look or a frame.
#pragma once

#include <windows.h>

#include "platform/form_model.h"

namespace nyx::win32 {

// True when the host draws `bar` itself instead of using the system's
// progress control.
bool DrawsOwnProgressBar(const ui::Control& bar);

// Draws `bar` for WM_DRAWITEM of its owner-drawn static. Themed: the visual
// style's progress parts (the bar, then its fill, or chunks sized by the
// style). Otherwise, and themed where the style is off (then in a sunken
// edge), the back colour (`backColour`, else the button face) with the
// filled part in the highlight colour. The value is clamped to 0..maximum.
// `text` is drawn centred over both, in the text colour (`foreColour`, else
// the button text) over the background and in the highlight-text colour
// over the filled part. `border` adds a thin frame; `background` shows where
// the style's parts are not square.
void DrawProgressBar(const DRAWITEMSTRUCT& item, const ui::Control& bar, HFONT font,
                     COLORREF background);

}  // namespace nyx::win32
