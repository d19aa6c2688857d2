/*
 * Works out, without drawing, where a button's picture and caption sit on its face, how much of a
 * progress track is filled and in which blocks, and where a picture sits at a given dpi; it also
 * converts pixel rows. The pixel helpers share one 32-bit layout of blue, green, red and a fourth
 * byte: DisabledPicture yields premultiplied rows of the kind BlendOver lays onto a surface.
 */
#include "platform/host_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nyx::drawing {

namespace {

constexpr int kDesignDpi = 96;

// Halving truncates, so from 0, room 10, size 3 gives 3 and the odd pixel falls after the item; a
// size larger than the room starts before from.
int CentredStart(int from, int room, int size) { return from + (room - size) / 2; }

}  // namespace

int CaptionWidthLimit(const Box& face, int pictureWidth, ui::PicturePlace place, int gap) {
  if (pictureWidth <= 0 || place == ui::PicturePlace::Above) return std::max(0, face.Width());
  return std::max(0, face.Width() - pictureWidth - gap);
}

FaceLayout LayOutFace(const Box& face, Extent picture, Extent caption, ui::PicturePlace place,
                      int gap) {
  FaceLayout out;
  caption.width = std::min(caption.width, CaptionWidthLimit(face, picture.width, place, gap));
  if (picture.width <= 0 || picture.height <= 0) {
    const int x = CentredStart(face.left, face.Width(), caption.width);
    const int y = CentredStart(face.top, face.Height(), caption.height);
    out.caption = {x, y, x + caption.width, y + caption.height};
    return out;
  }
  if (place == ui::PicturePlace::Above) {
    const int used = caption.width > 0 ? gap + caption.height : 0;
    // Picture, gap and caption are centred as one stack, and the max keeps a stack taller than the
    // face at its top. With face 0..100, picture 40, caption 20 and gap 4 the stack is 64, the
    // picture starts at 18 and the caption at 62.
    const int y = std::max(face.top, CentredStart(face.top, face.Height(), picture.height + used));
    const int px = CentredStart(face.left, face.Width(), picture.width);
    out.picture = {px, y, px + picture.width, y + picture.height};
    const int cx = CentredStart(face.left, face.Width(), caption.width);
    const int cy = out.picture.bottom + gap;
    out.caption = {cx, cy, cx + caption.width, cy + caption.height};
    return out;
  }
  const int used = caption.width > 0 ? gap + caption.width : 0;
  const int x = std::max(face.left, CentredStart(face.left, face.Width(), picture.width + used));
  const int py = CentredStart(face.top, face.Height(), picture.height);
  const int cy = CentredStart(face.top, face.Height(), caption.height);
  if (place == ui::PicturePlace::Left) {
    out.picture = {x, py, x + picture.width, py + picture.height};
    const int cx = out.picture.right + gap;
    out.caption = {cx, cy, cx + caption.width, cy + caption.height};
  } else {
    out.caption = {x, cy, x + caption.width, cy + caption.height};
    // An empty caption adds no gap, so the picture alone stays centred.
    const int px = out.caption.right + (caption.width > 0 ? gap : 0);
    out.picture = {px, py, px + picture.width, py + picture.height};
  }
  return out;
}

int FilledWidth(int value, int maximum, int trackWidth) {
  if (maximum <= 0 || trackWidth <= 0) return 0;
  const int clamped = std::clamp(value, 0, maximum);
  // The 64-bit product keeps wide tracks from overflowing; the division truncates, so 7 of 10 on
  // 155 pixels gives 108.
  return static_cast<int>(static_cast<int64_t>(trackWidth) * clamped / maximum);
}

std::vector<Box> Chunks(const Box& track, int filled, int chunk, int space) {
  std::vector<Box> out;
  const int end = track.left + std::clamp(filled, 0, track.Width());
  if (end <= track.left) return out;
  if (chunk <= 0) {
    out.push_back({track.left, track.top, end, track.bottom});
    return out;
  }
  // Each step is chunk plus space, a negative space counting as none: filled 25, chunk 8, space 2
  // gives blocks at 0, 10 and 20, the last cut to 5 pixels.
  for (int x = track.left; x < end; x += chunk + std::max(space, 0))
    out.push_back({x, track.top, std::min(x + chunk, end), track.bottom});
  return out;
}

Box PlacePicture(const Box& area, Extent natural, bool stretch, int dpi) {
  if (stretch) return area;
  // Scaled from 96 dpi and rounded, so 32 pixels at 144 dpi become 48.
  const int w = static_cast<int>(std::lround(double(natural.width) * dpi / kDesignDpi));
  const int h = static_cast<int>(std::lround(double(natural.height) * dpi / kDesignDpi));
  const int x = CentredStart(area.left, area.Width(), w);
  const int y = CentredStart(area.top, area.Height(), h);
  return {x, y, x + w, y + h};
}

std::optional<ResourceRef> ParseResourceRef(const std::string& name) {
  if (name.size() < 4 || name[0] != '#') return std::nullopt;
  const size_t colon = name.find(':');
  if (colon == std::string::npos || colon == 1 || colon + 1 == name.size()) return std::nullopt;
  int id = 0;
  for (size_t i = 1; i < colon; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    id = id * 10 + (name[i] - '0');
    // Checked after each digit, so a long run of digits stops before int overflows.
    if (id > 0xFFFF) return std::nullopt;  // resource ids are 16 bits
  }
  if (id == 0) return std::nullopt;
  return ResourceRef{id, name.substr(colon + 1)};
}

int FrameDelayMs(uint32_t hundredths) {
  // Capped at 60000 hundredths before multiplying, so at most 600000 ms.
  if (hundredths <= 1) return 100;
  return static_cast<int>(std::min<uint32_t>(hundredths, 60000) * 10);
}

ui::Colour BackgroundUnder(const ui::Form& form, size_t index) {
  ui::Colour colour = form.backColour;
  if (index >= form.controls.size()) return colour;
  const ui::Rect& r = form.controls[index].rect;
  const int x = r.left + r.width / 2;
  const int y = r.top + r.height / 2;
  // Earlier controls are walked in order, so the last matching shape wins; only the control's
  // centre point is tested.
  for (size_t i = 0; i < index; ++i) {
    const ui::Control& s = form.controls[i];
    if (s.kind != ui::ControlKind::Shape || !s.visible || s.backColour == ui::kDefaultColour)
      continue;
    if (x >= s.rect.left && x < s.rect.left + s.rect.width && y >= s.rect.top &&
        y < s.rect.top + s.rect.height)
      colour = s.backColour;
  }
  return colour;
}

std::vector<uint8_t> ToBgrx(const ui::RgbImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.rgb.size() < pixels * 3) return {};
  std::vector<uint8_t> out(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    out[i * 4 + 0] = image.rgb[i * 3 + 2];
    out[i * 4 + 1] = image.rgb[i * 3 + 1];
    out[i * 4 + 2] = image.rgb[i * 3 + 0];
    out[i * 4 + 3] = 0;
  }
  return out;
}

std::vector<uint8_t> DisabledPicture(const std::vector<uint8_t>& onBlack,
                                     const std::vector<uint8_t>& onWhite) {
  if (onBlack.size() != onWhite.size() || onBlack.size() % 4 != 0) return {};
  std::vector<uint8_t> out(onBlack.size());
  for (size_t i = 0; i < onBlack.size(); i += 4) {
    // Over black a pixel shows colour x coverage; over white that plus the
    // uncovered rest. Green carries the most precise difference.
    const int coverage = std::clamp(255 - (onWhite[i + 1] - onBlack[i + 1]), 0, 255);
    // Uncovered pixels stay all zero, that is transparent, and the division below never sees 0.
    if (coverage == 0) continue;
    // Lightness of the covered colour (premultiplied over black).
    const double lightness =
        (0.114 * onBlack[i] + 0.587 * onBlack[i + 1] + 0.299 * onBlack[i + 2]) * 255.0 / coverage;
    // A little lighter than the original, so the picture reads as inactive.
    const double grey = std::min(255.0, lightness * 0.7 + 255.0 * 0.3);
    // The grey is premultiplied by this halved alpha, the form BlendOver takes.
    const int alpha = coverage / 2;
    const auto premultiplied = static_cast<uint8_t>(std::lround(grey * alpha / 255.0));
    out[i] = out[i + 1] = out[i + 2] = premultiplied;
    out[i + 3] = static_cast<uint8_t>(alpha);
  }
  return out;
}

void BlendOver(uint8_t* under, int underStride, const uint8_t* over, int width, int height) {
  for (int y = 0; y < height; ++y) {
    uint8_t* row = under + static_cast<ptrdiff_t>(y) * underStride;
    const uint8_t* src = over + static_cast<ptrdiff_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const int alpha = src[x * 4 + 3];
      for (int c = 0; c < 3; ++c)
        row[x * 4 + c] =
            static_cast<uint8_t>(src[x * 4 + c] + (row[x * 4 + c] * (255 - alpha) + 127) / 255);
    }
  }
}

}  // namespace nyx::drawing
