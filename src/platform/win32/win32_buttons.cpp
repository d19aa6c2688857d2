/*
 * Draws owner-drawn push buttons of the Themed look into an off-screen 32-bit canvas, then copies
 * the finished image to the button in one blit. DrawThemedButton fills the background, draws
 * either the visual style's push button or the classic frame, and measures the caption. The shared
 * layout then places the picture and the caption, which are drawn along with the focus rectangle.
 * A disabled picture is rendered twice, over black and over white, so the drawing helpers can
 * derive its greyed form, which is blended straight into the canvas pixels.
 */
#include "platform/win32/win32_buttons.h"

#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>
#include <vector>

#include "platform/host_drawing.h"
#include "platform/win32/text_convert.h"
#include "platform/win32/win32_helpers.h"
#include "platform/win32/win32_theme.h"

namespace nyx::win32 {

namespace {

constexpr int kDesignDpi = 96;

// MulDiv rounds to the nearest pixel: 16 at 144 dpi gives 24, and 5 at 120 dpi gives 6.
int Scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, kDesignDpi); }

// A 32-bit top-down DIB section in a memory DC, so that pictures can be
// blended into its pixels directly.
class PixelCanvas {
 public:
  // If the bitmap or the DC cannot be made, ok() reports false and the destructor frees whichever
  // one was made.
  PixelCanvas(HDC like, int width, int height) : width_(width), height_(height) {
    const BITMAPINFO info = TopDownDibInfo(width, height, 32);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint8_t*>(bits);
    dc_ = CreateCompatibleDC(like);
    // The old object is kept so the destructor can reselect it, so the bitmap is no longer
    // selected when it is deleted.
    if (bitmap_ && dc_) old_ = SelectObject(dc_, bitmap_);
  }
  ~PixelCanvas() {
    if (dc_) {
      if (old_) SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
  }
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;
  bool ok() const { return bitmap_ && dc_ && bits_; }
  HDC dc() const { return dc_; }
  uint8_t* bits() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::vector<uint8_t> Copy() const {
    // Pending GDI drawing is flushed first so the pixels read include it.
    GdiFlush();
    // Rows of 32-bit pixels need no padding, so the pixels are exactly width × height × 4 bytes,
    // top row first.
    return std::vector<uint8_t>(bits_, bits_ + static_cast<size_t>(width_) * height_ * 4);
  }

 private:
  int width_;
  int height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint8_t* bits_ = nullptr;
};

// The icon drawn over a solid colour, as raw pixels of a size × size square; empty when the canvas
// cannot be made.
std::vector<uint8_t> IconOver(HDC like, HICON icon, int size, COLORREF background) {
  PixelCanvas canvas(like, size, size);
  if (!canvas.ok()) return {};
  RECT all{0, 0, size, size};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(canvas.dc(), &all, brush);
  DeleteObject(brush);
  DrawIconEx(canvas.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  return canvas.Copy();
}

// The picture in grey at half strength, blended into the canvas at `box`
// (only the part that lies on the canvas).
void DrawDisabledPicture(PixelCanvas& canvas, HICON icon, const drawing::Box& box) {
  // The picture box is square, so its width serves as both sides.
  const int size = box.Width();
  const std::vector<uint8_t> grey =
      drawing::DisabledPicture(IconOver(canvas.dc(), icon, size, RGB(0, 0, 0)),
                               IconOver(canvas.dc(), icon, size, RGB(255, 255, 255)));
  // Empty when either rendering failed.
  if (grey.empty()) return;
  // The box is clipped to the canvas: a box from -3 to 13 on a canvas 20 wide copies canvas
  // columns 0–12, starting at column 3 of the grey picture.
  const int left = std::max(0, box.left);
  const int top = std::max(0, box.top);
  const int right = std::min(canvas.width(), box.right);
  const int bottom = std::min(canvas.height(), box.bottom);
  if (right <= left || bottom <= top) return;
  std::vector<uint8_t> part(static_cast<size_t>(right - left) * (bottom - top) * 4);
  for (int y = top; y < bottom; ++y)
    std::copy_n(&grey[(static_cast<size_t>(y - box.top) * size + (left - box.left)) * 4],
                (right - left) * 4, &part[static_cast<size_t>(y - top) * (right - left) * 4]);
  // The background and frame drawn by GDI must reach the pixels before the picture is blended over
  // them.
  GdiFlush();
  const int stride = canvas.width() * 4;
  drawing::BlendOver(canvas.bits() + static_cast<ptrdiff_t>(top) * stride + left * 4, stride,
                     part.data(), right - left, bottom - top);
}

}  // namespace

int ButtonPictureSize(int dpi) { return Scaled(16, dpi); }

void DrawThemedButton(const DRAWITEMSTRUCT& item, const ui::Control& c, HFONT font, HICON picture,
                      COLORREF background, int dpi) {
  const RECT whole = item.rcItem;
  const int width = whole.right - whole.left;
  const int height = whole.bottom - whole.top;
  if (width <= 0 || height <= 0) return;
  // Everything is drawn on this canvas and reaches the screen only through the final BitBlt.
  PixelCanvas canvas(item.hDC, width, height);
  if (!canvas.ok()) return;
  HDC dc = canvas.dc();
  const RECT r{0, 0, width, height};
  HBRUSH under = CreateSolidBrush(background);
  FillRect(dc, &r, under);
  DeleteObject(under);

  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  RECT content = r;
  ThemeData theme(item.hwndItem, L"BUTTON");
  if (theme) {
    // Disabled outranks pressed, pressed outranks hot, and hot outranks the default or focused
    // look.
    const int state = disabled                   ? PBS_DISABLED
                      : pressed                  ? PBS_PRESSED
                      : c.hot                    ? PBS_HOT
                      : (c.isDefault || focused) ? PBS_DEFAULTED
                                                 : PBS_NORMAL;
    theme.DrawBackground(dc, BP_PUSHBUTTON, state, r);
    content = theme.ContentRect(dc, BP_PUSHBUTTON, state, r);
  } else {
    RECT face = r;
    if (c.isDefault && !disabled) {
      // The classic default button: a dark outline around the face.
      FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&face, -1, -1);
    }
    UINT flags = DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0) |
                 (c.hot && !pressed ? DFCS_HOT : 0);
    DrawFrameControl(dc, &face, DFC_BUTTON, flags);
    content = face;
    // The 2-pixel inset clears the classic 3D border; when pressed, the content shifts one pixel
    // down and right, as the face does.
    InflateRect(&content, -2, -2);
    if (pressed) OffsetRect(&content, 1, 1);
  }
  // A picture above its caption needs the whole height of a low button.
  const bool above = c.picturePlace == ui::PicturePlace::Above;
  const int margin = Scaled(2, dpi);
  // A picture above the caption gets no vertical margin.
  const int marginY = above ? 0 : margin;
  const drawing::Box faceBox{content.left + margin, content.top + marginY, content.right - margin,
                             content.bottom - marginY};

  const bool withPicture = picture != nullptr;
  const int pictureSize = withPicture ? ButtonPictureSize(dpi) : 0;
  const int gap = above ? Scaled(1, dpi) : Scaled(5, dpi);
  const std::wstring caption = Wide(c.text);
  const UINT textFlags =
      DT_CENTER | DT_WORDBREAK | ((item.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
  HGDIOBJ oldFont = SelectObject(dc, font);
  drawing::Extent captionSize;
  if (!caption.empty()) {
    // With DT_CALCRECT and DT_WORDBREAK, the text wraps at this width and the rectangle's bottom
    // grows to the wrapped height.
    RECT measure{0, 0, drawing::CaptionWidthLimit(faceBox, pictureSize, c.picturePlace, gap), 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measure,
              textFlags | DT_CALCRECT);
    captionSize = {measure.right - measure.left, measure.bottom - measure.top};
  }
  const drawing::FaceLayout layout =
      drawing::LayOutFace(faceBox, {pictureSize, pictureSize}, captionSize, c.picturePlace, gap);

  if (withPicture) {
    if (disabled)
      DrawDisabledPicture(canvas, picture, layout.picture);
    else
      DrawIconEx(dc, layout.picture.left, layout.picture.top, picture, pictureSize, pictureSize, 0,
                 nullptr, DI_NORMAL);
  }
  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    // kDefaultColour means the system's button text colour; a disabled button uses grey text
    // instead.
    const COLORREF text = c.foreColour == ui::kDefaultColour ? GetSysColor(COLOR_BTNTEXT)
                                                             : static_cast<COLORREF>(c.foreColour);
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : text);
    RECT box{layout.caption.left, layout.caption.top, layout.caption.right, layout.caption.bottom};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &box, textFlags);
  }
  // The original font is reselected before the canvas DC is deleted.
  SelectObject(dc, oldFont);
  if (focused && !(item.itemState & ODS_NOFOCUSRECT)) {
    RECT focus = content;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(dc, &focus);
  }
  // The canvas's origin lands on the item's rectangle within the button's DC.
  BitBlt(item.hDC, whole.left, whole.top, width, height, dc, 0, 0, SRCCOPY);
}

}  // namespace nyx::win32
