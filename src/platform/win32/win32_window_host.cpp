#include "platform/win32/win32_window_host.h"

#include <windows.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"

namespace nyx::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"NyxSetupForm";
constexpr int kTwipsPerInch = 1440;
constexpr int kFirstControlId = 100;

// Older design faces that modern Windows only has as small bitmap fonts; the
// TrueType face of the same design scales to every size and resolution.
std::wstring FaceFor(const std::string& face) {
  if (face == "MS Sans Serif") return L"Microsoft Sans Serif";
  return Wide(face);
}

class FontCache {
 public:
  ~FontCache() {
    for (auto& entry : fonts_) DeleteObject(entry.second);
  }
  HFONT Get(const ui::Font& f, int dpi) {
    const auto key = std::make_tuple(f.face, f.points, f.bold, f.underline, f.charset, dpi);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const int height = -static_cast<int>(std::lround(f.points * dpi / 72.0));
    HFONT font = CreateFontW(height, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE,
                             f.underline ? TRUE : FALSE, FALSE, static_cast<BYTE>(f.charset),
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, FaceFor(f.face).c_str());
    fonts_[key] = font;
    return font;
  }

 private:
  std::map<std::tuple<std::string, double, bool, bool, int, int>, HFONT> fonts_;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

struct ModalWindow {
  ui::Form* form = nullptr;
  ui::FormEvents* events = nullptr;
  int dpi = 96;
  HBRUSH background = nullptr;
  std::map<int, HWND> controls;  // control index -> window
};

int ToPixels(int twips, int dpi) { return static_cast<int>(std::lround(double(twips) * dpi / kTwipsPerInch)); }
int ToTwips(int pixels, int dpi) { return static_cast<int>(std::lround(double(pixels) * kTwipsPerInch / dpi)); }

HWND OwnerWindow() {
  // A hidden owner keeps the setup's windows out of the task bar, as their
  // designs ask, while the program still has one titled top-level window.
  static HWND owner = CreateWindowExW(0, L"STATIC", ApplicationTitle().c_str(), WS_POPUP, 0, 0, 0,
                                      0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  return owner;
}

HICON LoadIconResource(const std::string& name, int size) {
  if (name.empty()) return nullptr;
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), Wide(name).c_str(), IMAGE_ICON,
                                       size, size, LR_DEFAULTCOLOR));
}

DWORD StyleOf(const ui::Control& c) {
  DWORD style = WS_CHILD;
  switch (c.kind) {
    case ui::ControlKind::Label:
      style |= SS_NOPREFIX | (c.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
      break;
    case ui::ControlKind::Button:
      style |= WS_TABSTOP | (c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_MULTILINE;
      break;
    case ui::ControlKind::CheckBox:
      style |= WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE;
      break;
    case ui::ControlKind::Picture:
      style |= SS_ICON | SS_REALSIZECONTROL;
      break;
    case ui::ControlKind::TextBox:
      style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
      break;
  }
  return style;
}

const wchar_t* ClassOf(ui::ControlKind kind) {
  switch (kind) {
    case ui::ControlKind::Button:
    case ui::ControlKind::CheckBox: return L"BUTTON";
    case ui::ControlKind::TextBox: return L"EDIT";
    default: return L"STATIC";
  }
}

// Makes the windows show what the model says.
void SyncControls(HWND hwnd, ModalWindow& w) {
  ui::Form& f = *w.form;
  SetWindowTextW(hwnd, Wide(f.caption).c_str());
  for (auto& [index, child] : w.controls) {
    const ui::Control& c = f.controls[static_cast<size_t>(index)];
    if (c.kind != ui::ControlKind::Picture) SetWindowTextW(child, Wide(c.text).c_str());
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Fonts().Get(c.font, w.dpi)), FALSE);
    MoveWindow(child, ToPixels(c.rect.left, w.dpi), ToPixels(c.rect.top, w.dpi),
               ToPixels(c.rect.width, w.dpi), ToPixels(c.rect.height, w.dpi), TRUE);
    if (c.kind == ui::ControlKind::CheckBox)
      SendMessageW(child, BM_SETCHECK, c.value ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(child, c.enabled);
    ShowWindow(child, c.visible ? SW_SHOWNA : SW_HIDE);
  }
}

void PlaceForm(HWND hwnd, const ui::Form& f, int dpi) {
  const int width = ToPixels(f.width, dpi);
  const int height = ToPixels(f.height, dpi);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + ((work.right - work.left) - width) / 2;
  const int top = work.top + ((work.bottom - work.top) - height) / 2;
  SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int DefaultButtonId(const ModalWindow& w) {
  for (const auto& [index, child] : w.controls) {
    const ui::Control& c = w.form->controls[static_cast<size_t>(index)];
    if (c.kind == ui::ControlKind::Button && c.isDefault && c.visible && c.enabled)
      return kFirstControlId + index;
  }
  return 0;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* w = reinterpret_cast<ModalWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    w = static_cast<ModalWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  }
  if (!w || !w->form) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == IDOK) {
        const int def = DefaultButtonId(*w);
        if (def) SendMessageW(GetDlgItem(hwnd, def), BM_CLICK, 0, 0);
        return 0;
      }
      const int index = id - kFirstControlId;
      if (HIWORD(wp) == BN_CLICKED && w->controls.count(index)) {
        ui::Control& c = w->form->controls[static_cast<size_t>(index)];
        if (c.kind == ui::ControlKind::CheckBox)
          c.value = SendMessageW(w->controls[index], BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (w->events->onClick) w->events->onClick(c.name);
        SyncControls(hwnd, *w);
      }
      return 0;
    }
    case DM_GETDEFID: {
      const int def = DefaultButtonId(*w);
      return def ? MAKELRESULT(def, DC_HASDEFID) : 0;
    }
    case WM_CLOSE:
      if (w->events->onCloseRequest) w->events->onCloseRequest();
      if (!w->events->close) SyncControls(hwnd, *w);
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MOVE && !w->form->movable) return 0;
      break;
    case WM_NCLBUTTONDOWN:
      if (wp == HTCAPTION && !w->form->movable) {
        SetActiveWindow(hwnd);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      // Labels take the form's background, as transparent labels do.
      SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      return reinterpret_cast<LRESULT>(w->background);
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, w->background);
      return 1;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterFormClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = FormProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  registered = true;
}

}  // namespace

Win32WindowHost::Win32WindowHost() {
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;
}

Win32WindowHost::~Win32WindowHost() = default;

ui::Size Win32WindowHost::MeasureText(const ui::Font& font, const std::string& text,
                                      int wrapWidth) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Fonts().Get(font, dpi_));
  const std::wstring w = Wide(text);
  RECT r{0, 0, wrapWidth > 0 ? ToPixels(wrapWidth, dpi_) : 0, 0};
  UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
  if (wrapWidth > 0) flags |= DT_WORDBREAK;
  if (w.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    r.bottom = tm.tmHeight;
  } else {
    DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, flags);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {ToTwips(r.right - r.left, dpi_), ToTwips(r.bottom - r.top, dpi_)};
}

bool Win32WindowHost::CanShowText(const ui::Font& font, const std::string& text) {
  const std::wstring w = Wide(text);
  if (w.empty()) return true;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Fonts().Get(font, dpi_));
  std::vector<WORD> glyphs(w.size());
  const DWORD n = GetGlyphIndicesW(dc, w.c_str(), static_cast<int>(w.size()), glyphs.data(),
                                   GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (n == GDI_ERROR) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (glyphs[i] == 0xFFFF && w[i] > L' ') return false;
  return true;
}

void Win32WindowHost::ShowModal(ui::Form& form, ui::FormEvents& events) {
  RegisterFormClass();
  ModalWindow w;
  w.form = &form;
  w.events = &events;
  w.dpi = dpi_;
  w.background = GetSysColorBrush(COLOR_BTNFACE);
  events.close = false;

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  HWND hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kFormClass,
                              Wide(form.caption).c_str(), style, 0, 0, 100, 100, OwnerWindow(),
                              nullptr, GetModuleHandleW(nullptr), &w);
  if (!hwnd) return;
  if (!form.movable) DeleteMenu(GetSystemMenu(hwnd, FALSE), SC_MOVE, MF_BYCOMMAND);
  HICON bigIcon = LoadIconResource(form.icon, GetSystemMetrics(SM_CXICON));
  HICON smallIcon = LoadIconResource(form.icon, GetSystemMetrics(SM_CXSMICON));
  if (bigIcon) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
  if (smallIcon) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));

  std::vector<HICON> pictures;
  for (size_t i = 0; i < form.controls.size(); ++i) {
    const ui::Control& c = form.controls[i];
    const int id = kFirstControlId + static_cast<int>(i);
    HWND child = CreateWindowExW(0, ClassOf(c.kind), L"", StyleOf(c), 0, 0, 0, 0, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
    if (c.kind == ui::ControlKind::Picture) {
      HICON icon = LoadIconResource(c.picture, ToPixels(c.rect.width, dpi_));
      if (icon) {
        pictures.push_back(icon);
        SendMessageW(child, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
      }
    }
    w.controls[static_cast<int>(i)] = child;
  }
  SyncControls(hwnd, w);
  PlaceForm(hwnd, form, dpi_);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  const int def = DefaultButtonId(w);
  if (def) SetFocus(GetDlgItem(hwnd, def));

  MSG msg;
  while (!events.close && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DestroyWindow(hwnd);
  for (HICON icon : pictures) DestroyIcon(icon);
  if (bigIcon) DestroyIcon(bigIcon);
  if (smallIcon) DestroyIcon(smallIcon);
}

void Win32WindowHost::DoEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace nyx::win32
