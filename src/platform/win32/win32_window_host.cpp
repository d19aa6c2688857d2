#include "platform/win32/win32_window_host.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_platform.h"

namespace nyx::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"NyxSetupForm";
constexpr int kTwipsPerInch = 1440;
constexpr int kFirstControlId = 100;
constexpr int kDroppedListLines = 8;  // entries a combo box shows when dropped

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

int ToPixels(int twips, int dpi) { return static_cast<int>(std::lround(double(twips) * dpi / kTwipsPerInch)); }
int ToTwips(int pixels, int dpi) { return static_cast<int>(std::lround(double(pixels) * kTwipsPerInch / dpi)); }

// Shapes, frames and transparent labels have no window of their own: the
// form paints them, in model order, on its background, so a label's text lies
// over a frame without hiding it, and a frame never covers its controls.
bool IsWindowless(const ui::Control& c) {
  return c.kind == ui::ControlKind::Shape || c.kind == ui::ControlKind::Frame ||
         (c.kind == ui::ControlKind::Label && c.transparent);
}

COLORREF ColourOr(ui::Colour c, int systemColour) {
  return c == ui::kDefaultColour ? GetSysColor(systemColour) : static_cast<COLORREF>(c);
}

HWND OwnerWindow() {
  // A hidden owner keeps the setup's windows out of the task bar, as their
  // designs ask, while the program still has one titled top-level window.
  static HWND owner = CreateWindowExW(0, L"STATIC", ApplicationTitle().c_str(), WS_POPUP, 0, 0, 0,
                                      0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  return owner;
}

DWORD StyleOf(const ui::Control& c) {
  DWORD style = WS_CHILD;
  switch (c.kind) {
    case ui::ControlKind::Label:
      if (c.alignment == ui::Alignment::Centre)
        style |= SS_NOPREFIX | SS_CENTER;
      else
        style |= SS_NOPREFIX | (c.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
      break;
    case ui::ControlKind::Button:
      style |= WS_TABSTOP | (c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_MULTILINE;
      break;
    case ui::ControlKind::CheckBox:
      style |= WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE;
      break;
    case ui::ControlKind::OptionButton:
      // The model keeps the groups, so the button does not check itself.
      style |= WS_TABSTOP | BS_RADIOBUTTON | BS_MULTILINE;
      break;
    case ui::ControlKind::Picture:
      break;  // chosen by the kind of image (CreatePicture)
    case ui::ControlKind::TextBox:
      style |= WS_TABSTOP | WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
      break;
    case ui::ControlKind::ProgressBar:
      style |= PBS_SMOOTH;
      break;
    case ui::ControlKind::ComboBox:
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      break;
    case ui::ControlKind::ListBox:
      style |= WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      break;
    case ui::ControlKind::Shape:
    case ui::ControlKind::Frame:
    case ui::ControlKind::Animation:
    case ui::ControlKind::FolderTree:
      break;
  }
  return style;
}

const wchar_t* ClassOf(ui::ControlKind kind) {
  switch (kind) {
    case ui::ControlKind::Button:
    case ui::ControlKind::CheckBox:
    case ui::ControlKind::OptionButton: return L"BUTTON";
    case ui::ControlKind::TextBox: return L"EDIT";
    case ui::ControlKind::ProgressBar: return PROGRESS_CLASSW;
    case ui::ControlKind::ComboBox: return L"COMBOBOX";
    case ui::ControlKind::ListBox: return L"LISTBOX";
    default: return L"STATIC";
  }
}

}  // namespace

struct Win32WindowHost::FormWindow {
  ~FormWindow() {
    for (const auto& [id, interval] : timers) KillTimer(hwnd, id);
    if (hwnd) DestroyWindow(hwnd);
    for (HICON icon : icons) DestroyIcon(icon);
    for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
    if (ownBrush) DeleteObject(background);
  }
  ui::Form* form = nullptr;
  ui::FormEvents* events = nullptr;
  int dpi = 96;
  HWND hwnd = nullptr;
  HBRUSH background = nullptr;
  bool ownBrush = false;
  ui::Colour backColour = ui::kDefaultColour;
  std::map<int, HWND> controls;  // control index -> window
  std::map<UINT_PTR, int> timers;  // running timer id -> interval
  std::vector<HICON> icons;
  std::vector<HBITMAP> bitmaps;
  // The entries each combo and list box window holds, to refill it only when
  // the model's list changed.
  std::map<int, std::vector<std::string>> listed;
};

namespace {

using FormWindow = Win32WindowHost::FormWindow;

constexpr UINT_PTR kFirstTimerId = 1;

void SyncBackground(FormWindow& w) {
  const ui::Colour wanted = w.form->backColour;
  if (w.background && wanted == w.backColour) return;
  if (w.ownBrush) DeleteObject(w.background);
  w.ownBrush = wanted != ui::kDefaultColour;
  w.background = w.ownBrush ? CreateSolidBrush(static_cast<COLORREF>(wanted))
                            : GetSysColorBrush(COLOR_BTNFACE);
  w.backColour = wanted;
  if (w.hwnd) RedrawWindow(w.hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void SyncTimers(FormWindow& w) {
  const auto& timers = w.form->timers;
  for (size_t i = 0; i < timers.size(); ++i) {
    const UINT_PTR id = kFirstTimerId + i;
    auto running = w.timers.find(id);
    if (timers[i].enabled && timers[i].interval > 0) {
      if (running == w.timers.end() || running->second != timers[i].interval) {
        SetTimer(w.hwnd, id, static_cast<UINT>(timers[i].interval), nullptr);
        w.timers[id] = timers[i].interval;
      }
    } else if (running != w.timers.end()) {
      KillTimer(w.hwnd, id);
      w.timers.erase(running);
    }
  }
}

bool HasText(ui::ControlKind kind) {
  switch (kind) {
    case ui::ControlKind::Picture:
    case ui::ControlKind::ProgressBar:
    case ui::ControlKind::ComboBox:
    case ui::ControlKind::ListBox: return false;
    default: return true;
  }
}

// Fills a combo or list box with the model's entries when they changed, and
// marks the chosen one.
void SyncList(FormWindow& w, int index, HWND child, const ui::Control& c) {
  const bool combo = c.kind == ui::ControlKind::ComboBox;
  auto& listed = w.listed[index];
  if (listed != c.items) {
    SendMessageW(child, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const std::string& item : c.items)
      SendMessageW(child, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(Wide(item).c_str()));
    listed = c.items;
  }
  const int chosen = c.value >= 0 && static_cast<size_t>(c.value) < c.items.size() ? c.value : -1;
  if (SendMessageW(child, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0) != chosen)
    SendMessageW(child, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// Makes the windows show what the model says.
void SyncControls(FormWindow& w) {
  ui::Form& f = *w.form;
  HWND hwnd = w.hwnd;
  SetWindowTextW(hwnd, Wide(f.caption).c_str());
  SyncBackground(w);
  for (auto& [index, child] : w.controls) {
    const ui::Control& c = f.controls[static_cast<size_t>(index)];
    if (HasText(c.kind)) SetWindowTextW(child, Wide(c.text).c_str());
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Fonts().Get(c.font, w.dpi)), FALSE);
    int height = ToPixels(c.rect.height, w.dpi);
    // A combo box window's height includes its dropped list.
    if (c.kind == ui::ControlKind::ComboBox)
      height += kDroppedListLines * static_cast<int>(SendMessageW(child, CB_GETITEMHEIGHT, 0, 0)) + 2;
    MoveWindow(child, ToPixels(c.rect.left, w.dpi), ToPixels(c.rect.top, w.dpi),
               ToPixels(c.rect.width, w.dpi), height, TRUE);
    switch (c.kind) {
      case ui::ControlKind::CheckBox:
      case ui::ControlKind::OptionButton:
        SendMessageW(child, BM_SETCHECK, c.value ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case ui::ControlKind::ProgressBar:
        SendMessageW(child, PBM_SETRANGE32, 0, std::max(c.maximum, 1));
        SendMessageW(child, PBM_SETPOS, static_cast<WPARAM>(std::clamp(c.value, 0, c.maximum)), 0);
        break;
      case ui::ControlKind::ComboBox:
      case ui::ControlKind::ListBox:
        SyncList(w, index, child, c);
        break;
      default:
        break;
    }
    EnableWindow(child, c.enabled);
    ShowWindow(child, c.visible ? SW_SHOWNA : SW_HIDE);
  }
  // The windowless controls are painted by the form.
  InvalidateRect(hwnd, nullptr, TRUE);
  SyncTimers(w);
}

void PaintWindowless(HDC dc, const FormWindow& w) {
  SetBkMode(dc, TRANSPARENT);
  for (const ui::Control& c : w.form->controls) {
    if (!c.visible || !IsWindowless(c)) continue;
    const ui::Rect& m = c.rect;
    RECT r{ToPixels(m.left, w.dpi), ToPixels(m.top, w.dpi), ToPixels(m.left + m.width, w.dpi),
           ToPixels(m.top + m.height, w.dpi)};
    if (c.kind == ui::ControlKind::Shape) {
      const int width = std::max(1, static_cast<int>(std::lround(c.borderWidth * w.dpi / 96.0)));
      HPEN pen = CreatePen(PS_INSIDEFRAME, width, ColourOr(c.foreColour, COLOR_WINDOWTEXT));
      HGDIOBJ oldPen = SelectObject(dc, pen);
      HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    } else if (c.kind == ui::ControlKind::Frame) {
      // An etched box whose top edge runs through the middle of the caption.
      HGDIOBJ oldFont = SelectObject(dc, Fonts().Get(c.font, w.dpi));
      const std::wstring text = Wide(c.text);
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      RECT box = r;
      box.top += extent.cy / 2;
      DrawEdge(dc, &box, EDGE_ETCHED, BF_RECT);
      if (!text.empty()) {
        const int inset = ToPixels(120, w.dpi);
        RECT caption{r.left + inset, r.top, r.left + inset + extent.cx + 4, r.top + extent.cy};
        FillRect(dc, &caption, w.background);
        SetTextColor(dc, ColourOr(c.foreColour, COLOR_BTNTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &caption,
                  DT_NOPREFIX | DT_CENTER | DT_SINGLELINE);
      }
      SelectObject(dc, oldFont);
    } else {
      HGDIOBJ oldFont = SelectObject(dc, Fonts().Get(c.font, w.dpi));
      SetTextColor(dc, ColourOr(c.foreColour, COLOR_BTNTEXT));
      UINT flags = DT_NOPREFIX | DT_EXPANDTABS;
      flags |= c.alignment == ui::Alignment::Centre ? DT_CENTER : DT_LEFT;
      if (c.wordWrap || c.alignment == ui::Alignment::Centre) flags |= DT_WORDBREAK;
      const std::wstring text = Wide(c.text);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
      SelectObject(dc, oldFont);
    }
  }
}

void PlaceForm(HWND hwnd, const ui::Form& f, int dpi) {
  int width = ToPixels(f.width, dpi);
  int height = ToPixels(f.height, dpi);
  if (f.clientWidth > 0 || f.clientHeight > 0) {
    RECT r{0, 0, ToPixels(f.clientWidth, dpi), ToPixels(f.clientHeight, dpi)};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    if (f.clientWidth > 0) width = r.right - r.left;
    if (f.clientHeight > 0) height = r.bottom - r.top;
  }
  // The designs give outer sizes measured with the thin borders and short
  // captions of older Windows; where today's frame would cut off a visible
  // control, the window grows just enough to show it whole.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  const int frameWidth = frame.right - frame.left;
  const int frameHeight = frame.bottom - frame.top;
  int neededWidth = 0;
  int neededHeight = 0;
  for (const ui::Control& c : f.controls) {
    if (!c.visible) continue;
    neededWidth = std::max(neededWidth, ToPixels(c.rect.left + c.rect.width, dpi));
    neededHeight = std::max(neededHeight, ToPixels(c.rect.top + c.rect.height, dpi));
  }
  width = std::max(width, neededWidth + frameWidth);
  height = std::max(height, neededHeight + frameHeight);

  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + ((work.right - work.left) - width) / 2;
  const int top = work.top + ((work.bottom - work.top) - height) / 2;
  SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int DefaultButtonId(const FormWindow& w) {
  for (const auto& [index, child] : w.controls) {
    const ui::Control& c = w.form->controls[static_cast<size_t>(index)];
    if (c.kind == ui::ControlKind::Button && c.isDefault && c.visible && c.enabled)
      return kFirstControlId + index;
  }
  return 0;
}

const ui::Control* ControlOfWindow(const FormWindow& w, HWND child) {
  const int index = GetDlgCtrlID(child) - kFirstControlId;
  if (!w.controls.count(index)) return nullptr;
  return &w.form->controls[static_cast<size_t>(index)];
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* w = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    w = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  }
  if (!w || !w->form || !w->hwnd) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == IDOK) {
        const int def = DefaultButtonId(*w);
        if (def) SendMessageW(GetDlgItem(hwnd, def), BM_CLICK, 0, 0);
        return 0;
      }
      const int index = id - kFirstControlId;
      if (!w->controls.count(index)) return 0;
      ui::Control& c = w->form->controls[static_cast<size_t>(index)];
      const std::string name = c.name;  // handlers may change the form
      HWND child = w->controls[index];
      const WORD code = HIWORD(wp);
      ui::FormEvents& events = *w->events;
      if (c.kind == ui::ControlKind::ComboBox || c.kind == ui::ControlKind::ListBox) {
        const bool combo = c.kind == ui::ControlKind::ComboBox;
        if (code == (combo ? CBN_SELCHANGE : LBN_SELCHANGE)) {
          c.value = static_cast<int>(SendMessageW(child, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
          if (events.onChange) events.onChange(name);
        } else if (!combo && code == LBN_DBLCLK) {
          if (events.onDoubleClick) events.onDoubleClick(name);
        } else {
          return 0;
        }
      } else if (code == BN_CLICKED) {
        if (c.kind == ui::ControlKind::CheckBox)
          c.value = SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (c.kind == ui::ControlKind::OptionButton) ui::ChooseOption(*w->form, name);
        if (events.onClick) events.onClick(name);
      } else {
        return 0;
      }
      SyncControls(*w);
      return 0;
    }
    case WM_TIMER: {
      const size_t index = wp - kFirstTimerId;
      if (index < w->form->timers.size() && w->form->timers[index].enabled) {
        if (w->events->onTimer) w->events->onTimer(w->form->timers[index].name);
        SyncControls(*w);
      }
      return 0;
    }
    case DM_GETDEFID: {
      const int def = DefaultButtonId(*w);
      return def ? MAKELRESULT(def, DC_HASDEFID) : 0;
    }
    case WM_CLOSE:
      if (w->events->onCloseRequest) w->events->onCloseRequest();
      if (!w->events->close) SyncControls(*w);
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
    case WM_SETCURSOR:
      if (w->form->hourglass && LOWORD(lp) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        return TRUE;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      const ui::Control* c = ControlOfWindow(*w, reinterpret_cast<HWND>(lp));
      // A read-only text box reads like a document: window colours.
      if (c && c->kind == ui::ControlKind::TextBox) {
        SetTextColor(dc, ColourOr(c->foreColour, COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      // Labels and check boxes take the form's background.
      if (c) SetTextColor(dc, ColourOr(c->foreColour, COLOR_BTNTEXT));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(w->background);
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, w->background);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintWindowless(dc, *w);
      EndPaint(hwnd, &ps);
      return 0;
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

// A picture control with its image made at the control's size: an image
// file or a bitmap resource as a scaled bitmap, an icon resource as an icon
// of that size (so it keeps its transparency).
HWND CreatePicture(FormWindow& w, const ui::Control& c, int id) {
  const int width = ToPixels(c.rect.width, w.dpi);
  const int height = ToPixels(c.rect.height, w.dpi);
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
  const COLORREF background = ColourOr(w.form->backColour, COLOR_BTNFACE);
  if (!c.pictureFile.empty()) {
    bitmap = LoadScaledPictureFile(c.pictureFile, width, height, background);
  } else {
    icon = LoadIconResource(c.picture, std::min(width, height));
    if (!icon) bitmap = LoadScaledBitmapResource(c.picture, width, height, background);
  }
  const DWORD style = WS_CHILD | (bitmap ? SS_BITMAP : SS_ICON | SS_REALSIZECONTROL);
  HWND child = CreateWindowExW(0, L"STATIC", L"", style, 0, 0, 0, 0, w.hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  if (icon) {
    w.icons.push_back(icon);
    SendMessageW(child, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  } else if (bitmap) {
    w.bitmaps.push_back(bitmap);
    SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
  return child;
}

// Creates the window of `w.form` with its controls, placed and synced but
// not yet shown.
bool CreateFormWindow(FormWindow& w) {
  RegisterFormClass();
  ui::Form& form = *w.form;
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_CONTROLPARENT;
  if (!form.controlBox && form.caption.empty()) {
    style |= WS_BORDER;  // a plain frame, no title bar
  } else {
    style |= WS_CAPTION | (form.controlBox ? WS_SYSMENU : 0);
    exStyle |= WS_EX_DLGMODALFRAME;
  }
  // The hidden owner keeps a window out of the task bar unless it asks to be
  // there.
  if (form.showInTaskbar) exStyle |= WS_EX_APPWINDOW;
  SyncBackground(w);
  HWND hwnd = CreateWindowExW(exStyle, kFormClass, Wide(form.caption).c_str(), style, 0, 0, 100,
                              100, OwnerWindow(), nullptr, GetModuleHandleW(nullptr), &w);
  if (!hwnd) return false;
  w.hwnd = hwnd;
  if (!form.movable) DeleteMenu(GetSystemMenu(hwnd, FALSE), SC_MOVE, MF_BYCOMMAND);
  HICON bigIcon = LoadIconResource(form.icon, GetSystemMetrics(SM_CXICON));
  HICON smallIcon = LoadIconResource(form.icon, GetSystemMetrics(SM_CXSMICON));
  if (bigIcon) {
    w.icons.push_back(bigIcon);
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
  }
  if (smallIcon) {
    w.icons.push_back(smallIcon);
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  }
  for (size_t i = 0; i < form.controls.size(); ++i) {
    const ui::Control& c = form.controls[i];
    if (IsWindowless(c)) continue;
    const int id = kFirstControlId + static_cast<int>(i);
    HWND child = c.kind == ui::ControlKind::Picture
                     ? CreatePicture(w, c, id)
                     : CreateWindowExW(0, ClassOf(c.kind), L"", StyleOf(c), 0, 0, 0, 0, hwnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleW(nullptr), nullptr);
    w.controls[static_cast<int>(i)] = child;
  }
  SyncControls(w);
  PlaceForm(hwnd, form, w.dpi);
  return true;
}

}  // namespace

Win32WindowHost::Win32WindowHost() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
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
  FormWindow w;
  w.form = &form;
  w.events = &events;
  w.dpi = dpi_;
  events.close = false;
  if (!CreateFormWindow(w)) return;
  HWND hwnd = w.hwnd;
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
}

void Win32WindowHost::ShowModeless(ui::Form& form, ui::FormEvents& events) {
  auto w = std::make_unique<FormWindow>();
  w->form = &form;
  w->events = &events;
  w->dpi = dpi_;
  if (!CreateFormWindow(*w)) return;
  ShowWindow(w->hwnd, SW_SHOW);
  UpdateWindow(w->hwnd);
  modeless_[&form] = std::move(w);
}

void Win32WindowHost::Refresh(ui::Form& form) {
  auto it = modeless_.find(&form);
  if (it == modeless_.end()) return;
  SyncControls(*it->second);
  UpdateWindow(it->second->hwnd);
}

void Win32WindowHost::Hide(ui::Form& form) {
  auto it = modeless_.find(&form);
  if (it != modeless_.end()) ShowWindow(it->second->hwnd, SW_HIDE);
}

void Win32WindowHost::Unload(ui::Form& form) { modeless_.erase(&form); }

void Win32WindowHost::DoEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int Win32WindowHost::ScreenWidthPixels() { return GetSystemMetrics(SM_CXSCREEN); }

std::optional<ui::DeviceBitmap> Win32WindowHost::PictureBits(const ui::Control&) {
  return std::nullopt;  // pictures are read back once the wizard resizes them
}

}  // namespace nyx::win32
