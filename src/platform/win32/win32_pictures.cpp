#include "platform/win32/win32_pictures.h"

#include <gdiplus.h>

#include "platform/win32/text_convert.h"

namespace nyx::win32 {

namespace {

namespace gp = Gdiplus::DllExports;

// GDI+ is started once, on first use, and stays up for the program's life.
bool StartGdiplus() {
  static const bool started = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

// Draws `image` into a new 24-bit bitmap of width x height over
// `background`. A 24-bit result keeps the static control from treating the
// bitmap as one with an alpha channel.
HBITMAP RenderScaled(Gdiplus::GpImage* image, int width, int height, COLORREF background) {
  if (width <= 0 || height <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!bitmap || !dc) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  Gdiplus::GpGraphics* graphics = nullptr;
  bool drawn = false;
  if (gp::GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok) {
    gp::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
    gp::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHighQuality);
    drawn = gp::GdipDrawImageRectI(graphics, image, 0, 0, width, height) == Gdiplus::Ok;
    gp::GdipDeleteGraphics(graphics);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  if (!drawn) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace

HICON LoadIconResource(const std::string& name, int size) {
  if (name.empty()) return nullptr;
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), Wide(name).c_str(), IMAGE_ICON,
                                       size, size, LR_DEFAULTCOLOR));
}

HBITMAP LoadScaledPictureFile(const std::string& path, int width, int height,
                              COLORREF background) {
  if (path.empty() || !StartGdiplus()) return nullptr;
  Gdiplus::GpBitmap* image = nullptr;
  if (gp::GdipCreateBitmapFromFile(Wide(path).c_str(), &image) != Gdiplus::Ok) return nullptr;
  HBITMAP result = RenderScaled(image, width, height, background);
  gp::GdipDisposeImage(image);
  return result;
}

HBITMAP LoadScaledBitmapResource(const std::string& name, int width, int height,
                                 COLORREF background) {
  if (name.empty() || !StartGdiplus()) return nullptr;
  auto source = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), Wide(name).c_str(),
                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!source) return nullptr;
  Gdiplus::GpBitmap* image = nullptr;
  HBITMAP result = nullptr;
  if (gp::GdipCreateBitmapFromHBITMAP(source, nullptr, &image) == Gdiplus::Ok) {
    result = RenderScaled(image, width, height, background);
    gp::GdipDisposeImage(image);
  }
  DeleteObject(source);
  return result;
}

}  // namespace nyx::win32
