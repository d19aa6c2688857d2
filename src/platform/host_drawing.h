// The geometry and pixel work behind what the Win32 window host draws
// itself: buttons with pictures, progress bars with text, pictures placed in
// their rectangles, animation frames and disabled pictures. Portable (no
// windows.h), so these rules are unit-tested natively; the host only hands
// the results to the drawing calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/form_model.h"

namespace nyx::drawing {

// A rectangle in pixels; right and bottom are exclusive, as in Win32.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Box& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct Extent {
  int width = 0;
  int height = 0;
};

// Where a button's picture and caption go on its face. Left and Right put
// them side by side, the pair centred; Above puts the picture centred over
// the caption, the pair centred from top to bottom. Without a picture
// (zero width) the caption is centred alone.
struct FaceLayout {
  Box picture;
  Box caption;
};
FaceLayout LayOutFace(const Box& face, Extent picture, Extent caption, ui::PicturePlace place,
                      int gap);

// The widest the caption may be on `face` beside (Left, Right) or below
// (Above) a picture `pictureWidth` wide; the host wraps the caption there.
int CaptionWidthLimit(const Box& face, int pictureWidth, ui::PicturePlace place, int gap);

// Pixels of a track `trackWidth` wide that show `value` of `maximum`. The
// value is clamped to 0..maximum; a maximum of 0 or less shows nothing.
int FilledWidth(int value, int maximum, int trackWidth);

// The blocks of a segmented bar inside `track`: `chunk` pixels wide with
// `space` pixels between them, from the left, the last one cut off where the
// filled part ends. A chunk size of 0 or less gives one block.
std::vector<Box> Chunks(const Box& track, int filled, int chunk, int space);

// The box a picture of `natural` size (pixels, made for 96 dots per inch)
// takes in `area`: the whole area when stretched; else its own size at `dpi`,
// centred (it may stick out of a small area; the drawing clips it).
Box PlacePicture(const Box& area, Extent natural, bool stretch, int dpi);

// "#14:WIZARD2IMAGE" names resource 14 of type WIZARD2IMAGE; any other
// picture name is a plain resource name (nullopt).
struct ResourceRef {
  int id = 0;
  std::string type;
};
std::optional<ResourceRef> ParseResourceRef(const std::string& name);

// How long an animation frame stays, in ms, for a GIF delay in hundredths of
// a second. Delays of 0 and 1 are played at 100 ms, as browsers play them:
// such files were made for players that ignored them.
int FrameDelayMs(uint32_t hundredths);

// The colour that shows behind control `index`: the fill of the last visible
// filled shape before it in the form whose rectangle holds the control's
// centre, else the form's background (kDefaultColour: the system's).
ui::Colour BackgroundUnder(const ui::Form& form, size_t index);

// The pixels of `image` as a 32-bit top-down bitmap's rows: blue, green, red
// and an unused byte per pixel. Empty when the image holds fewer bytes than
// its size says.
std::vector<uint8_t> ToBgrx(const ui::RgbImage& image);

// The disabled look of a picture. `onBlack` and `onWhite` are the same
// picture drawn over black and over white (32-bit rows, blue, green, red,
// unused); the difference gives each pixel's coverage. The result is
// premultiplied blue, green, red, alpha: a grey of the pixel's lightness at
// half its coverage. Empty when the two sizes differ.
std::vector<uint8_t> DisabledPicture(const std::vector<uint8_t>& onBlack,
                                     const std::vector<uint8_t>& onWhite);

// Blends premultiplied blue, green, red, alpha pixels (`width` x `height`,
// packed rows) over the 32-bit pixels at `under`, whose rows are
// `underStride` bytes apart.
void BlendOver(uint8_t* under, int underStride, const uint8_t* over, int width, int height);

}  // namespace nyx::drawing
