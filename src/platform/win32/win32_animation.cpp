/*
 * A window class that plays an animated picture, such as a GIF, frame by frame on a solid
 * background. Each window owns an Animation state in its user data, created on WM_NCCREATE and
 * deleted on WM_NCDESTROY. SetAnimation changes the file, the playing flag, the background or the
 * dpi. Load decodes the file and reads the frame delays, and Schedule replaces the frame timer
 * with the current frame's delay. Each WM_TIMER then advances the frame, repaints and schedules
 * again. Painting draws into a memory bitmap first and then copies it to the window in one step.
 */
#include "platform/win32/win32_animation.h"

#include <vector>

#include "platform/host_drawing.h"
#include "platform/win32/win32_pictures.h"

namespace nyx::win32 {

namespace {

namespace gp = Gdiplus::DllExports;

constexpr wchar_t kClass[] = L"NyxSetupAnimation";
constexpr UINT_PTR kFrameTimer = 1;
// The time dimension of a GIF's frames (FrameDimensionTime).
constexpr GUID kFrameDimensionTime = {
    0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

struct Animation {
  std::string file;
  DecodedImage image;
  std::vector<int> delaysMs;  // one per frame
  // Index into delaysMs, kept in step with the image's active frame.
  UINT frame = 0;
  bool playing = false;
  COLORREF background = 0;
  int dpi = 96;
};

// Null before WM_NCCREATE and after WM_NCDESTROY, so every caller checks the result.
Animation* StateOf(HWND window) {
  return reinterpret_cast<Animation*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The frames' delays from the file's frame-delay property (hundredths of a
// second, one 32-bit value per frame).
std::vector<int> FrameDelays(Gdiplus::GpBitmap* image) {
  // A failed count, or a file with no time frames, is treated as a single frame.
  UINT frames = 0;
  if (gp::GdipImageGetFrameCount(image, &kFrameDimensionTime, &frames) != Gdiplus::Ok ||
      frames == 0)
    frames = 1;
  // Every frame starts with the delay for a stored 0, which stays wherever the property is missing
  // or short.
  std::vector<int> delays(frames, drawing::FrameDelayMs(0));
  UINT size = 0;
  if (gp::GdipGetPropertyItemSize(image, PropertyTagFrameDelay, &size) != Gdiplus::Ok ||
      size < sizeof(Gdiplus::PropertyItem))
    return delays;
  std::vector<uint8_t> buffer(size);
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
  if (gp::GdipGetPropertyItem(image, PropertyTagFrameDelay, size, item) != Gdiplus::Ok ||
      !item->value)
    return delays;
  const auto* values = static_cast<const uint32_t*>(item->value);
  // A property with fewer values than frames leaves the remaining frames at the default, and extra
  // values are ignored.
  const size_t count = item->length / sizeof(uint32_t);
  for (size_t i = 0; i < delays.size() && i < count; ++i)
    delays[i] = drawing::FrameDelayMs(values[i]);
  return delays;
}

void Load(Animation& a, const std::string& file) {
  a.file = file;
  a.image = DecodedImage::FromFile(file);
  a.delaysMs = a.image ? FrameDelays(a.image.get()) : std::vector<int>{};
  a.frame = 0;
  // Selects the first frame so that drawing starts from it.
  if (a.image) gp::GdipImageSelectActiveFrame(a.image.get(), &kFrameDimensionTime, 0);
}

void Schedule(HWND window, const Animation& a) {
  // Any earlier timer is dropped first, so a stopped, missing or single-frame picture has none.
  KillTimer(window, kFrameTimer);
  if (a.playing && a.image && a.delaysMs.size() > 1)
    SetTimer(window, kFrameTimer, static_cast<UINT>(a.delaysMs[a.frame]), nullptr);
}

void Paint(HWND window, const Animation& a) {
  PAINTSTRUCT ps;
  HDC target = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  const int width = client.right;
  const int height = client.bottom;
  // A zero-sized client skips drawing but still reaches EndPaint.
  if (width > 0 && height > 0) {
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(a.background);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    // While stopped, or with no image, only the background shows.
    if (a.playing && a.image) {
      const drawing::Box box = drawing::PlacePicture(
          {0, 0, width, height}, {a.image.Width(), a.image.Height()}, false, a.dpi);
      DrawImage(dc, a.image.get(), box.left, box.top, box.Width(), box.Height(), client);
    }
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK AnimationProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Animation));
      break;
    case WM_NCDESTROY:
      KillTimer(window, kFrameTimer);
      delete StateOf(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // like a picture: the form sees the mouse
    case WM_ERASEBKGND:
      // Returning 1 skips erasing, since Paint fills the whole client itself.
      return 1;
    case WM_PAINT:
      if (Animation* a = StateOf(window)) {
        Paint(window, *a);
        return 0;
      }
      break;
    case WM_TIMER:
      if (Animation* a = StateOf(window);
          a && wp == kFrameTimer && a->image && !a->delaysMs.empty()) {
        // Wraps after the last frame: with 3 frames, frame 2 goes to 0.
        a->frame = (a->frame + 1) % static_cast<UINT>(a->delaysMs.size());
        gp::GdipImageSelectActiveFrame(a->image.get(), &kFrameDimensionTime, a->frame);
        InvalidateRect(window, nullptr, FALSE);
        Schedule(window, *a);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

}  // namespace

const wchar_t* AnimationWindowClass() {
  // Registered once per process at the first call; a failed registration is not tried again.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = AnimationProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return kClass;
}

void SetAnimation(HWND window, const std::string& file, bool playing, COLORREF background,
                  int dpi) {
  Animation* a = StateOf(window);
  if (!a) return;
  // Collects whether anything visible changed, so that the timer and the repaint happen only then.
  bool changed = false;
  // A file that was missing is looked for again each time playing starts.
  if (file != a->file || (playing && !a->playing && !a->image)) {
    Load(*a, file);
    changed = true;
  }
  if (playing != a->playing || background != a->background || dpi != a->dpi) {
    // A restart plays from the first frame.
    if (playing && !a->playing && a->image) {
      a->frame = 0;
      gp::GdipImageSelectActiveFrame(a->image.get(), &kFrameDimensionTime, 0);
    }
    a->playing = playing;
    a->background = background;
    a->dpi = dpi;
    changed = true;
  }
  // Nothing changed: the running timer is left alone and nothing is repainted.
  if (!changed) return;
  Schedule(window, *a);
  InvalidateRect(window, nullptr, FALSE);
}

}  // namespace nyx::win32
