/*
 * Loads the picture a control names and draws it into GDI bitmaps. LoadSource takes the first
 * source that applies: the control's own pixels, its picture file, a resource given by id and
 * type, an icon resource, then a bitmap resource. It gathers the result into a PictureSource,
 * which holds either an icon or a GDI+ image (a DecodedImage or a bitmap over pixels the source
 * keeps). RenderPicture places that image on a background-filled Canvas, adds an optional border
 * and hands out the bitmap. NaturalPictureBits draws it unscaled in the screen's format and
 * returns the raw bits with their pixel packing or palette; GDI+ itself is started on first need
 * by StartGdiplus.
 */
#include "platform/win32/win32_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/host_drawing.h"
#include "platform/win32/packed_resources.h"
#include "platform/win32/text_convert.h"
#include "platform/win32/win32_helpers.h"

namespace nyx::win32 {

namespace {

namespace gp = Gdiplus::DllExports;

// The dpi at which a picture's design sizes hold. At 144 dpi an unstretched icon becomes 32 * 144
// / 96 = 48 pixels.
constexpr int kDesignDpi = 96;
constexpr int kIconDesignSize = 32;              // an icon picture's own size at 96 dpi
// 64 MiB; together with the check on the size, this keeps the byte count within the DWORD that
// ReadFile takes.
constexpr DWORD kLargestPictureFile = 64 << 20;  // larger files are not pictures

// Gives no bytes when the file cannot be opened, is empty, is larger than the limit or reads
// short, so callers only need to test for empty. Sharing for writing lets the file be read while
// another program still holds it open.
std::vector<char> ReadWholeFile(const std::string& path) {
  std::vector<char> bytes;
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kLargestPictureFile) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size())
      bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

// A 24-bit top-down DIB section selected into a memory DC, filled with
// `background`.
struct Canvas {
  // When either the section or the DC fails, ok() is false and the destructor frees whichever one
  // was made. The fill makes every pixel the picture leaves uncovered show `background`.
  Canvas(int width, int height, COLORREF background) {
    const BITMAPINFO info = TopDownDibInfo(width, height, 24);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!bitmap || !dc) return;
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    if (dc) {
      if (old) SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  bool ok() const { return bitmap && dc; }
  // Hands the bitmap to the caller.
  HBITMAP Release() {
    SelectObject(dc, old);
    old = nullptr;
    HBITMAP b = bitmap;
    bitmap = nullptr;
    return b;
  }
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
};

// A GDI+ bitmap over the pixels of `image` (kept in `pixels`).
Gdiplus::GpBitmap* BitmapOfImage(const ui::RgbImage& image, std::vector<uint8_t>& pixels) {
  pixels = drawing::ToBgrx(image);
  if (pixels.empty()) return nullptr;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromScan0(image.width, image.height, image.width * 4, PixelFormat32bppRGB,
                                    pixels.data(), &bitmap) != Gdiplus::Ok)
    return nullptr;
  return bitmap;
}

// A GDI+ bitmap over a 32-bit copy (kept in `pixels`) of `bitmap`, which may
// have any depth: GDI converts, so 16-bit bit-field and palette bitmaps come
// out as they show on the screen.
Gdiplus::GpBitmap* BitmapOfGdiBitmap(HBITMAP bitmap, std::vector<uint8_t>& pixels) {
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight == 0)
    return nullptr;
  const int width = info.bmWidth;
  const int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  BITMAPINFO header = TopDownDibInfo(width, height, 32);
  pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &header,
                             DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return nullptr;
  Gdiplus::GpBitmap* out = nullptr;
  if (gp::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppRGB, pixels.data(),
                                    &out) != Gdiplus::Ok)
    return nullptr;
  return out;
}

// Bitmaps packed into the program are tried before the module's own bitmap resources of that name.
HBITMAP LoadBitmapResource(const std::string& name, UINT flags) {
  if (name.empty()) return nullptr;
  if (HBITMAP packed = LoadPackedBitmap(name)) return packed;
  return static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), Wide(name).c_str(), IMAGE_BITMAP, 0, 0, flags));
}

// The picture's source, decoded: an image in GDI+ (from pixels, a file, a
// data resource or a bitmap resource) or an icon.
struct PictureSource {
  ~PictureSource() {
    if (owned) gp::GdipDisposeImage(owned);
    if (icon) DestroyIcon(icon);
  }
  // A bitmap built here, from pixels or a bitmap resource, takes precedence over a decoded file or
  // resource.
  Gdiplus::GpImage* Image() const { return owned ? owned : decoded.get(); }
  DecodedImage decoded;
  Gdiplus::GpBitmap* owned = nullptr;
  std::vector<uint8_t> pixels;  // behind `owned` when it was made from pixels
  HICON icon = nullptr;
  int iconSize = 0;
};

// `withImage`: the control's own pixels count (display); without, only its
// file or resource (the picture as loaded).
// GDI+ is started only for what needs it: an icon is drawn by GDI, so a
// window that shows only icons never loads GDI+ and its libraries.
bool LoadSource(const ui::Control& c, bool withImage, int iconSize, PictureSource& s) {
  if (withImage && c.image && StartGdiplus()) {
    s.owned = BitmapOfImage(*c.image, s.pixels);
    if (s.owned) return true;
  }
  if (!c.pictureFile.empty()) {
    s.decoded = DecodedImage::FromFile(c.pictureFile);
    return static_cast<bool>(s.decoded);
  }
  if (c.picture.empty()) return false;
  if (auto ref = drawing::ParseResourceRef(c.picture)) {
    s.decoded = DecodedImage::FromResource(ref->id, ref->type);
    return static_cast<bool>(s.decoded);
  }
  s.icon = LoadIconResource(c.picture, iconSize);
  if (s.icon) {
    s.iconSize = iconSize;
    return true;
  }
  if (!StartGdiplus()) return false;
  HBITMAP bitmap = LoadBitmapResource(c.picture, LR_CREATEDIBSECTION);
  if (!bitmap) return false;
  s.owned = BitmapOfGdiBitmap(bitmap, s.pixels);
  DeleteObject(bitmap);
  return s.owned != nullptr;
}

int ImageWidth(Gdiplus::GpImage* image) {
  UINT w = 0;
  gp::GdipGetImageWidth(image, &w);
  return static_cast<int>(w);
}

int ImageHeight(Gdiplus::GpImage* image) {
  UINT h = 0;
  gp::GdipGetImageHeight(image, &h);
  return static_cast<int>(h);
}

}  // namespace

// The first call's result is kept for the process, failure included, so a failed start is not
// retried.
bool StartGdiplus() {
  static const bool started = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

DecodedImage::~DecodedImage() { Reset(); }

// The moved-from image is left empty so that its destructor releases nothing the new owner holds.
DecodedImage::DecodedImage(DecodedImage&& other) noexcept
    : stream_(other.stream_), bitmap_(other.bitmap_) {
  other.stream_ = nullptr;
  other.bitmap_ = nullptr;
}

DecodedImage& DecodedImage::operator=(DecodedImage&& other) noexcept {
  if (this != &other) {
    Reset();
    stream_ = other.stream_;
    bitmap_ = other.bitmap_;
    other.stream_ = nullptr;
    other.bitmap_ = nullptr;
  }
  return *this;
}

void DecodedImage::Reset() {
  if (bitmap_) gp::GdipDisposeImage(bitmap_);
  if (stream_) stream_->Release();
  bitmap_ = nullptr;
  stream_ = nullptr;
}

// CreateStreamOnHGlobal needs movable global memory. With TRUE the stream frees that memory when
// released. The stream is kept in the image because a GDI+ bitmap read from a stream uses it for
// the bitmap's whole life.
DecodedImage DecodedImage::FromBytes(const void* data, size_t size) {
  DecodedImage image;
  if (!data || size == 0 || !StartGdiplus()) return image;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return image;
  if (void* target = GlobalLock(memory)) {
    std::memcpy(target, data, size);
    GlobalUnlock(memory);
  }
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &image.stream_))) {
    GlobalFree(memory);
    return image;
  }
  if (gp::GdipCreateBitmapFromStream(image.stream_, &image.bitmap_) != Gdiplus::Ok) {
    // Clearing the pointer first makes Reset release only the stream and never dispose whatever
    // the failed call left there.
    image.bitmap_ = nullptr;
    image.Reset();
  }
  return image;
}

DecodedImage DecodedImage::FromFile(const std::string& path) {
  if (path.empty()) return {};
  const std::vector<char> bytes = ReadWholeFile(path);
  return FromBytes(bytes.data(), bytes.size());
}

// No FreeResource is needed for the resource data, and FromBytes copies the bytes, so the returned
// image does not depend on them.
DecodedImage DecodedImage::FromResource(int id, const std::string& type) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), Wide(type).c_str());
  if (!found) return {};
  HGLOBAL loaded = LoadResource(self, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return FromBytes(data, SizeofResource(self, found));
}

int DecodedImage::Width() const { return bitmap_ ? ImageWidth(bitmap_) : 0; }
int DecodedImage::Height() const { return bitmap_ ? ImageHeight(bitmap_) : 0; }

// Names that parse as id-and-type references belong to DecodedImage::FromResource, so they give no
// icon here. Packed icons are tried before the module's icon resources.
HICON LoadIconResource(const std::string& name, int size) {
  if (name.empty() || drawing::ParseResourceRef(name)) return nullptr;
  if (HICON packed = LoadPackedIcon(name, size)) return packed;
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), Wide(name).c_str(), IMAGE_ICON,
                                       size, size, LR_DEFAULTCOLOR));
}

// The flipped tiling mode makes bicubic sampling at the image's edges read mirrored pixels instead
// of blending toward the outside. `clip` is in the coordinates of `dc`.
bool DrawImage(HDC dc, Gdiplus::GpImage* image, int x, int y, int width, int height,
               const RECT& clip) {
  if (!image || width <= 0 || height <= 0) return false;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gp::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return false;
  Gdiplus::GpImageAttributes* attributes = nullptr;
  gp::GdipCreateImageAttributes(&attributes);
  if (attributes)
    gp::GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  gp::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
  gp::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHighQuality);
  gp::GdipSetClipRectI(graphics, clip.left, clip.top, clip.right - clip.left,
                       clip.bottom - clip.top, Gdiplus::CombineModeReplace);
  const bool drawn =
      gp::GdipDrawImageRectRectI(graphics, image, x, y, width, height, 0, 0, ImageWidth(image),
                                 ImageHeight(image), Gdiplus::UnitPixel, attributes, nullptr,
                                 nullptr) == Gdiplus::Ok;
  if (attributes) gp::GdipDisposeImageAttributes(attributes);
  gp::GdipDeleteGraphics(graphics);
  return drawn;
}

// A border takes one pixel on each side: 50x40 gives the area {1,1,49,39}, 48x38. A stretched icon
// then gets min(48, 38) = 38 pixels, an unstretched one 32 scaled by dpi. Nothing loaded and no
// border gives nullptr; with a border it gives a bordered background.
HBITMAP RenderPicture(const ui::Control& c, int width, int height, COLORREF background, int dpi) {
  if (width <= 0 || height <= 0) return nullptr;
  const drawing::Box area =
      c.border ? drawing::Box{1, 1, width - 1, height - 1} : drawing::Box{0, 0, width, height};
  const int iconSize = c.stretch ? std::max(1, std::min(area.Width(), area.Height()))
                                 : kIconDesignSize * dpi / kDesignDpi;
  PictureSource source;
  const bool loaded = LoadSource(c, true, iconSize, source);
  if (!loaded && !c.border) return nullptr;
  Canvas canvas(width, height, background);
  if (!canvas.ok()) return nullptr;
  const RECT clip{area.left, area.top, area.right, area.bottom};
  if (source.icon) {
    // An icon keeps its own proportions: square, centred.
    const drawing::Box box = drawing::PlacePicture(area, {iconSize, iconSize}, false, kDesignDpi);
    DrawIconEx(canvas.dc, box.left, box.top, source.icon, iconSize, iconSize, 0, nullptr,
               DI_NORMAL);
  } else if (Gdiplus::GpImage* image = source.Image()) {
    const drawing::Box box =
        drawing::PlacePicture(area, {ImageWidth(image), ImageHeight(image)}, c.stretch, dpi);
    DrawImage(canvas.dc, image, box.left, box.top, box.Width(), box.Height(), clip);
  }
  // The edge is drawn last so that it lies over any part of the picture that reaches the area's
  // rim.
  if (c.border) {
    RECT all{0, 0, width, height};
    DrawEdge(canvas.dc, &all, BDR_SUNKENOUTER, BF_RECT);
  }
  return canvas.Release();
}

// Without the control's own pixels, this is the picture as its file or resource gives it. An icon
// is taken at the system's icon size.
std::optional<ui::DeviceBitmap> NaturalPictureBits(const ui::Control& c) {
  PictureSource source;
  const int iconSize = GetSystemMetrics(SM_CXICON);
  if (!LoadSource(c, false, iconSize, source)) return std::nullopt;
  Gdiplus::GpImage* image = source.Image();
  const int width = source.icon ? iconSize : ImageWidth(image);
  const int height = source.icon ? iconSize : ImageHeight(image);
  if (width <= 0 || height <= 0) return std::nullopt;

  // Draw the picture unscaled into a bitmap of the screen's own format.
  HDC screen = GetDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(screen, width, height);
  HDC dc = CreateCompatibleDC(screen);
  std::optional<ui::DeviceBitmap> out;
  if (ddb && dc) {
    HGDIOBJ old = SelectObject(dc, ddb);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    bool drawn = false;
    if (source.icon) {
      drawn = DrawIconEx(dc, 0, 0, source.icon, width, height, 0, nullptr, DI_NORMAL) != FALSE;
    } else {
      // Through a 32-bit copy and a plain block copy, so that no filter
      // touches a pixel.
      HBITMAP copy = nullptr;
      const auto face = GetSysColor(COLOR_BTNFACE);
      // GDI+ composites the image's transparent parts over this opaque colour. A face of
      // RGB(240,240,240) gives 0xFFF0F0F0.
      const Gdiplus::ARGB behind =
          0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
      if (gp::GdipCreateHBITMAPFromBitmap(static_cast<Gdiplus::GpBitmap*>(image), &copy, behind) ==
          Gdiplus::Ok) {
        HDC from = CreateCompatibleDC(screen);
        HGDIOBJ oldFrom = SelectObject(from, copy);
        drawn = BitBlt(dc, 0, 0, width, height, from, 0, 0, SRCCOPY) != FALSE;
        SelectObject(from, oldFrom);
        DeleteDC(from);
        DeleteObject(copy);
      }
    }
    SelectObject(dc, old);
    BITMAP info{};
    // bmWidthBytes is the row length as GDI pads it, so the buffer holds height padded rows.
    if (drawn && GetObjectW(ddb, sizeof info, &info) && info.bmWidthBytes > 0) {
      ui::DeviceBitmap bits;
      bits.width = width;
      bits.height = height;
      bits.bitsPerPixel = info.bmBitsPixel;
      bits.bits.resize(static_cast<size_t>(info.bmWidthBytes) * static_cast<size_t>(height));
      if (GetBitmapBits(ddb, static_cast<LONG>(bits.bits.size()), bits.bits.data()) > 0) {
        // Pure green reads 0x03E0 when packed 5-5-5 and 0x07E0 when packed 5-6-5. A one-pixel
        // bitmap in the screen's format tells the two apart.
        if (bits.bitsPerPixel == 16) {
          // Pure green takes five bits in 5-5-5 packing and six in 5-6-5.
          HBITMAP probe = CreateCompatibleBitmap(screen, 1, 1);
          HGDIOBJ oldProbe = SelectObject(dc, probe);
          SetPixel(dc, 0, 0, RGB(0, 255, 0));
          SelectObject(dc, oldProbe);
          uint16_t pixel = 0;
          GetBitmapBits(probe, sizeof pixel, &pixel);
          DeleteObject(probe);
          bits.fiveFiveFive = pixel == 0x03E0;
        } else if (bits.bitsPerPixel == 8) {
          // At 8 bits the bits are indices into the system palette, so its entries are copied to
          // make them readable.
          PALETTEENTRY entries[256]{};
          const UINT n = GetSystemPaletteEntries(screen, 0, 256, entries);
          for (UINT i = 0; i < n; ++i)
            bits.palette.push_back(
                ui::Rgb(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
        }
        out = std::move(bits);
      }
    }
  }
  if (dc) DeleteDC(dc);
  if (ddb) DeleteObject(ddb);
  ReleaseDC(nullptr, screen);
  return out;
}

}  // namespace nyx::win32
