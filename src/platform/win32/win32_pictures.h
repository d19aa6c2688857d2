// The images of picture controls, buttons and animations: decoded through
// GDI+ from memory and drawn at the size the control shows them.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <optional>
#include <string>

#include "platform/form_model.h"

namespace nyx::win32 {

// GDI+ is started on first use and stays up for the program's life; false
// when it cannot start.
bool StartGdiplus();

// An image decoded by GDI+ from bytes held in memory, so that no file stays
// open (the setup deletes its temporary pictures at the end).
class DecodedImage {
 public:
  DecodedImage() = default;
  ~DecodedImage();
  DecodedImage(DecodedImage&& other) noexcept;
  DecodedImage& operator=(DecodedImage&& other) noexcept;
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;

  static DecodedImage FromFile(const std::string& path);
  // Resource `id` of type `type` of the program's own file.
  static DecodedImage FromResource(int id, const std::string& type);
  static DecodedImage FromBytes(const void* data, size_t size);

  Gdiplus::GpBitmap* get() const { return bitmap_; }
  explicit operator bool() const { return bitmap_ != nullptr; }
  int Width() const;
  int Height() const;

 private:
  void Reset();
  IStream* stream_ = nullptr;  // GDI+ reads from it for the image's life
  Gdiplus::GpBitmap* bitmap_ = nullptr;
};

// Icon resource `name` at `size` pixels (the system picks the nearest image
// of the icon and scales it); nullptr when there is none.
HICON LoadIconResource(const std::string& name, int size);

// Draws `image` into the box (x, y, width, height) of `dc` with a
// high-quality filter, clipped to `clip`. Edges are filtered against the
// image's own pixels, so a scaled picture gets no dark fringe.
bool DrawImage(HDC dc, Gdiplus::GpImage* image, int x, int y, int width, int height,
               const RECT& clip);

// The picture of a picture control as a 24-bit bitmap of width x height
// pixels over `background` (which shows through transparent parts): its
// `image` if set, else its file, else its resource (an icon; a bitmap; or
// "#id:TYPE", data of a format GDI+ reads, such as JPEG). Stretched into the
// rectangle, or centred at its own size scaled to `dpi`; `border` adds a
// thin sunken frame. A 24-bit result keeps the static control from treating
// it as a bitmap with an alpha channel. nullptr when there is nothing to show.
HBITMAP RenderPicture(const ui::Control& picture, int width, int height, COLORREF background,
                      int dpi);

// The picture of a picture control (its file, else its resource) at its
// natural size, in the form the display keeps it: a bitmap compatible with
// the screen, read back with its own depth.
std::optional<ui::DeviceBitmap> NaturalPictureBits(const ui::Control& picture);

}  // namespace nyx::win32
