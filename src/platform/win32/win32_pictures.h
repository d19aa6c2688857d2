// The images of picture controls, made at the size the control shows them.
#pragma once

#include <windows.h>

#include <string>

namespace nyx::win32 {

// Icon resource `name` at `size` pixels (the system picks the nearest image
// of the icon and scales it); nullptr when there is none.
HICON LoadIconResource(const std::string& name, int size);

// The image file `path` or the bitmap resource `name`, scaled with a
// high-quality filter to width x height pixels over `background` (which shows
// through transparent parts); nullptr when it cannot be read.
HBITMAP LoadScaledPictureFile(const std::string& path, int width, int height, COLORREF background);
HBITMAP LoadScaledBitmapResource(const std::string& name, int width, int height,
                                 COLORREF background);

}  // namespace nyx::win32
