// Makes a form's windows show its model: creates the child window of each
// control, changes only what changed since the last time (so that nothing
// flickers and no change notice fires), and paints the windowless controls.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/host_drawing.h"
#include "platform/win32/text_convert.h"
#include "platform/win32/win32_animation.h"
#include "platform/win32/win32_buttons.h"
#include "platform/win32/win32_folder_tree.h"
#include "platform/win32/win32_form_window.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_progress.h"

namespace nyx::win32 {

namespace {

constexpr int kTwipsPerInch = 1440;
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

bool SameFont(const ui::Font& a, const ui::Font& b) {
  return a.face == b.face && a.points == b.points && a.bold == b.bold &&
         a.underline == b.underline && a.charset == b.charset;
}

bool SameRect(const ui::Rect& a, const ui::Rect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

RECT PixelRect(const ui::Rect& m, int dpi) {
  return {ToPixels(m.left, dpi), ToPixels(m.top, dpi), ToPixels(m.left + m.width, dpi),
          ToPixels(m.top + m.height, dpi)};
}

// What a windowless control shows, for telling whether it must be repainted.
bool SameWindowlessLook(const ui::Control& a, const ui::Control& b) {
  return a.kind == b.kind && a.visible == b.visible && SameRect(a.rect, b.rect) &&
         a.text == b.text && SameFont(a.font, b.font) && a.foreColour == b.foreColour &&
         a.backColour == b.backColour && a.alignment == b.alignment && a.wordWrap == b.wordWrap &&
         a.borderWidth == b.borderWidth;
}

bool HasText(ui::ControlKind kind) {
  switch (kind) {
    case ui::ControlKind::Label:
    case ui::ControlKind::Button:
    case ui::ControlKind::CheckBox:
    case ui::ControlKind::OptionButton:
    case ui::ControlKind::TextBox:
      return true;
    default:
      return false;
  }
}

struct WindowSpec {
  const wchar_t* windowClass = L"STATIC";
  DWORD style = WS_CHILD;
  DWORD exStyle = 0;
};

WindowSpec SpecOf(const ui::Control& c) {
  WindowSpec s;
  switch (c.kind) {
    case ui::ControlKind::Label:
      // SS_NOTIFY: a label gets the mouse, for its clicks, pointer and moves.
      s.style |= SS_NOPREFIX | SS_NOTIFY;
      if (c.alignment == ui::Alignment::Centre)
        s.style |= SS_CENTER;
      else if (c.alignment == ui::Alignment::Right)
        s.style |= SS_RIGHT;
      else
        s.style |= c.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
      break;
    case ui::ControlKind::Button:
      s.windowClass = L"BUTTON";
      s.style |= WS_TABSTOP;
      // A standard button's default look is set by BM_SETSTYLE (SyncButton),
      // so that a new default keeps the window and its focus.
      s.style |= c.look == ui::ButtonLook::Themed ? BS_OWNERDRAW : BS_PUSHBUTTON | BS_MULTILINE;
      // A system button with a picture and no caption carries its accessible
      // name as its text; the icon style keeps that text from being drawn.
      if (c.look != ui::ButtonLook::Themed && c.text.empty() && !c.accessibleName.empty() &&
          !c.picture.empty())
        s.style |= BS_ICON;
      break;
    case ui::ControlKind::CheckBox:
      s.windowClass = L"BUTTON";
      s.style |= WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE;
      break;
    case ui::ControlKind::OptionButton:
      // The model keeps the groups, so the button does not check itself.
      s.windowClass = L"BUTTON";
      s.style |= WS_TABSTOP | BS_RADIOBUTTON | BS_MULTILINE;
      break;
    case ui::ControlKind::Picture:
      s.style |= SS_BITMAP;
      break;
    case ui::ControlKind::TextBox:
      s.windowClass = L"EDIT";
      s.style |= WS_TABSTOP | (c.readOnly ? ES_READONLY : 0);
      s.style |= c.multiLine ? WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
      s.exStyle = WS_EX_CLIENTEDGE;
      break;
    case ui::ControlKind::ProgressBar:
      if (DrawsOwnProgressBar(c)) {
        s.style |= SS_OWNERDRAW;
      } else {
        s.windowClass = PROGRESS_CLASSW;
        s.style |= PBS_SMOOTH;
      }
      break;
    case ui::ControlKind::ComboBox:
      s.windowClass = L"COMBOBOX";
      s.style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      break;
    case ui::ControlKind::ListBox:
      s.windowClass = L"LISTBOX";
      s.style |= WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      break;
    case ui::ControlKind::Animation:
      s.windowClass = AnimationWindowClass();
      break;
    case ui::ControlKind::FolderTree:
      s.windowClass = WC_TREEVIEWW;  // made by CreateFolderTree
      break;
    case ui::ControlKind::Shape:
    case ui::ControlKind::Frame:
      break;
  }
  return s;
}

// The text window's procedure: it paints what the form paints at its place
// (the background, the shapes, frames and labels in model order), never
// erases on its own, and hands the mouse on to the form.
LRESULT CALLBACK TextWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (FormWindow* w = FormOf(hwnd)) {
        POINT origin{0, 0};
        MapWindowPoints(hwnd, w->hwnd, &origin, 1);
        SetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
        RECT all;
        GetClientRect(w->hwnd, &all);
        FillRect(dc, &all, w->background);
        PaintWindowless(dc, *w);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
      // Only a posted message gets here (the mouse itself goes through): the
      // form takes it as its own, at the same place.
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      HWND form = GetParent(hwnd);
      MapWindowPoints(hwnd, form, &p, 1);
      return SendMessageW(form, msg, wp, MAKELPARAM(p.x, p.y));
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, TextWindowProc, 0);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

void FreeTextWindow(ChildWindow& child) {
  if (!child.textWindow) return;
  ForgetName(child.textWindow);
  DestroyWindow(child.textWindow);
  child.textWindow = nullptr;
}

// Keeps the text window of a windowless control equal to it: there while
// it has a text, at its place, visible with it, with its text.
void SyncTextWindow(FormWindow& w, ChildWindow& child, const ui::Control& c) {
  if (c.kind == ui::ControlKind::Shape || c.text.empty()) return FreeTextWindow(child);
  const bool made = !child.textWindow;
  if (made) {
    child.textWindow = CreateWindowExW(0, L"STATIC", L"",
                                       WS_CHILD | WS_CLIPSIBLINGS | SS_NOPREFIX | SS_LEFT, 0, 0, 0,
                                       0, w.hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!child.textWindow) return;
    SetWindowSubclass(child.textWindow, TextWindowProc, 0, 0);
    SetName(child.textWindow, c.name);
  }
  HWND hwnd = child.textWindow;
  if (made || c.text != child.last.text) SetWindowTextW(hwnd, Wide(c.text).c_str());
  if (!made && child.synced && SameRect(c.rect, child.last.rect) &&
      c.visible == child.last.visible)
    return;
  const RECT r = PixelRect(c.rect, w.dpi);
  // Below every control window, as the form's painting is.
  SetWindowPos(hwnd, HWND_BOTTOM, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | (c.visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void FreeChild(ChildWindow& child) {
  FreeTextWindow(child);
  if (child.hwnd) {
    ForgetName(child.hwnd);
    DestroyWindow(child.hwnd);
  }
  if (child.picture) DestroyIcon(child.picture);
  if (child.pictureList) ImageList_Destroy(child.pictureList);
  if (child.bitmap) DeleteObject(child.bitmap);
  child = ChildWindow{};
}

// A new window for control `index`, placed after the window of the control
// before it, so that the tab order stays the model's order.
void CreateChild(FormWindow& w, int index, ChildWindow& child, const WindowSpec& spec) {
  FreeChild(child);
  child.windowClass = spec.windowClass;
  child.style = spec.style;
  child.exStyle = spec.exStyle;
  const ui::Control& c = w.form->controls[static_cast<size_t>(index)];
  if (c.kind == ui::ControlKind::FolderTree) {
    const RECT none{0, 0, 0, 0};
    child.hwnd = CreateFolderTree(w.hwnd, kFirstControlId + index, none, FontFor(c.font, w.dpi));
  } else {
    child.hwnd =
        CreateWindowExW(spec.exStyle, spec.windowClass, L"", spec.style, 0, 0, 0, 0, w.hwnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index)),
                        GetModuleHandleW(nullptr), nullptr);
  }
  if (child.hwnd) SetName(child.hwnd, c.name);
  HWND after = HWND_TOP;
  for (auto it = w.children.find(index); it != w.children.begin();) {
    --it;
    if (it->second.hwnd) {
      after = it->second.hwnd;
      break;
    }
  }
  if (child.hwnd)
    SetWindowPos(child.hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Fills a combo or list box with the model's entries when they changed, and
// marks the chosen one.
void SyncList(ChildWindow& child, const ui::Control& c) {
  const bool combo = c.kind == ui::ControlKind::ComboBox;
  if (child.listed != c.items || !child.synced) {
    SendMessageW(child.hwnd, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const std::string& item : c.items)
      SendMessageW(child.hwnd, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(Wide(item).c_str()));
    child.listed = c.items;
  }
  const int chosen = c.value >= 0 && static_cast<size_t>(c.value) < c.items.size() ? c.value : -1;
  if (SendMessageW(child.hwnd, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0) != chosen)
    SendMessageW(child.hwnd, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void SyncPicture(FormWindow& w, size_t index, ChildWindow& child, const ui::Control& c,
                 const ui::Control& old, bool first) {
  const COLORREF background = BackgroundOf(w, index);
  const bool same = !first && c.picture == old.picture && c.pictureFile == old.pictureFile &&
                    c.image == old.image && c.stretch == old.stretch && c.border == old.border &&
                    c.rect.width == old.rect.width && c.rect.height == old.rect.height &&
                    background == child.pictureBackground;
  if (same) return;
  HBITMAP bitmap = RenderPicture(c, ToPixels(c.rect.width, w.dpi), ToPixels(c.rect.height, w.dpi),
                                 background, w.dpi);
  SendMessageW(child.hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  if (child.bitmap) DeleteObject(child.bitmap);
  child.bitmap = bitmap;
  child.pictureBackground = background;
}

// A push button of the system shows its picture through an image list: at
// its left edge, with a little room before the caption, or centred when it
// has no caption.
void SetStandardButtonPicture(ChildWindow& child, HICON icon, int size, bool captioned, int dpi) {
  HIMAGELIST list = nullptr;
  if (icon) {
    list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0);
    if (list) ImageList_AddIcon(list, icon);
  }
  const int margin = MulDiv(4, dpi, 96);
  const UINT align = captioned ? BUTTON_IMAGELIST_ALIGN_LEFT : BUTTON_IMAGELIST_ALIGN_CENTER;
  BUTTON_IMAGELIST pictures{list, {margin, 0, margin, 0}, align};
  if (list || child.pictureList)
    SendMessageW(child.hwnd, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&pictures));
  if (child.pictureList) ImageList_Destroy(child.pictureList);
  child.pictureList = list;
}

void SyncButton(FormWindow& w, ChildWindow& child, const ui::Control& c, const ui::Control& old,
                bool first) {
  const bool captioned = !c.text.empty();
  if (first || c.picture != old.picture || captioned != !old.text.empty()) {
    const int size = ButtonPictureSize(w.dpi);
    HICON icon = LoadIconResource(c.picture, size);
    if (c.look == ui::ButtonLook::Standard)
      SetStandardButtonPicture(child, icon, size, captioned, w.dpi);
    if (child.picture) DestroyIcon(child.picture);
    child.picture = icon;
    if (c.look == ui::ButtonLook::Themed) InvalidateRect(child.hwnd, nullptr, FALSE);
  }
  if (c.look == ui::ButtonLook::Standard && (first || c.isDefault != old.isDefault))
    SendMessageW(child.hwnd, BM_SETSTYLE,
                 (c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_MULTILINE, TRUE);
  if (!first && c.look == ui::ButtonLook::Themed &&
      (c.hot != old.hot || c.picturePlace != old.picturePlace || c.isDefault != old.isDefault))
    InvalidateRect(child.hwnd, nullptr, FALSE);
}

// Makes the window of control `index` show `c`.
void ApplyChild(FormWindow& w, size_t index, ChildWindow& child, const ui::Control& c) {
  const bool first = !child.synced;
  const ui::Control old = child.last;
  child.last = c;  // what paint and colour messages read from now on
  HWND hwnd = child.hwnd;

  // A control without a caption is known by its accessible name (a drawn
  // button paints the model's caption, never its window text).
  const auto windowText = [](const ui::Control& x) {
    return x.text.empty() && x.kind == ui::ControlKind::Button ? x.accessibleName : x.text;
  };
  if (HasText(c.kind) && (first || windowText(c) != windowText(old)))
    SetWindowTextW(hwnd, Wide(windowText(c)).c_str());
  const bool fontChanged = first || !SameFont(c.font, old.font);
  if (fontChanged)
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(c.font, w.dpi)), TRUE);
  if (fontChanged || !SameRect(c.rect, old.rect)) {
    int height = ToPixels(c.rect.height, w.dpi);
    // A combo box window's height includes its dropped list.
    if (c.kind == ui::ControlKind::ComboBox)
      height +=
          kDroppedListLines * static_cast<int>(SendMessageW(hwnd, CB_GETITEMHEIGHT, 0, 0)) + 2;
    MoveWindow(hwnd, ToPixels(c.rect.left, w.dpi), ToPixels(c.rect.top, w.dpi),
               ToPixels(c.rect.width, w.dpi), height, TRUE);
    // A moved owner-drawn button is not always asked to paint again at its
    // new place (seen under Wine), so it is asked here.
    if (!first) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
  }
  if (!first && (c.foreColour != old.foreColour || c.backColour != old.backColour))
    InvalidateRect(hwnd, nullptr, TRUE);

  switch (c.kind) {
    case ui::ControlKind::CheckBox:
    case ui::ControlKind::OptionButton: {
      const WPARAM check = c.value ? BST_CHECKED : BST_UNCHECKED;
      if (static_cast<WPARAM>(SendMessageW(hwnd, BM_GETCHECK, 0, 0)) != check)
        SendMessageW(hwnd, BM_SETCHECK, check, 0);
      break;
    }
    case ui::ControlKind::Button:
      SyncButton(w, child, c, old, first);
      break;
    case ui::ControlKind::ProgressBar:
      if (DrawsOwnProgressBar(c)) {
        if (!first && (c.value != old.value || c.maximum != old.maximum || c.text != old.text ||
                       c.themed != old.themed || !SameFont(c.font, old.font)))
          InvalidateRect(hwnd, nullptr, FALSE);
      } else {
        SendMessageW(hwnd, PBM_SETRANGE32, 0, std::max(c.maximum, 1));
        SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(std::clamp(c.value, 0, c.maximum)), 0);
      }
      break;
    case ui::ControlKind::ComboBox:
    case ui::ControlKind::ListBox:
      SyncList(child, c);
      break;
    case ui::ControlKind::Picture:
      SyncPicture(w, index, child, c, old, first);
      break;
    case ui::ControlKind::Animation:
      SetAnimation(hwnd, c.pictureFile, c.value == 1, BackgroundOf(w, index), w.dpi);
      break;
    case ui::ControlKind::FolderTree:
      // The logic moves the tree by a new reload count (or at its creation).
      if (first || c.value != old.value) {
        ShowFolderTreeAt(hwnd, Wide(c.text));
        child.last.text = Utf8(FolderTreeSelection(hwnd));
      }
      break;
    default:
      break;
  }
  // A stopped animation shows nothing, so its window goes.
  const bool visible = c.visible && (c.kind != ui::ControlKind::Animation || c.value == 1);
  const bool wasVisible = old.visible && (old.kind != ui::ControlKind::Animation || old.value == 1);
  if (first || c.enabled != old.enabled) EnableWindow(hwnd, c.enabled);
  if (first || visible != wasVisible) ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
  child.synced = true;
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

// Moves the keyboard focus to Form::focus when the logic named another
// control since the last time. Before the window is shown the control is
// kept for its first activation.
void ApplyFocus(FormWindow& w) {
  if (w.form->focus == w.appliedFocus) return;
  w.appliedFocus = w.form->focus;
  if (w.appliedFocus.empty()) return;
  for (const auto& [index, child] : w.children) {
    if (!child.hwnd || w.form->controls[static_cast<size_t>(index)].name != w.appliedFocus)
      continue;
    w.lastFocus = child.hwnd;
    if (IsWindowVisible(w.hwnd) && IsWindowVisible(child.hwnd) && IsWindowEnabled(child.hwnd))
      SetFocus(child.hwnd);
    return;
  }
}

}  // namespace

int ToPixels(int twips, int dpi) {
  return static_cast<int>(std::lround(double(twips) * dpi / kTwipsPerInch));
}
int ToTwips(int pixels, int dpi) {
  return static_cast<int>(std::lround(double(pixels) * kTwipsPerInch / dpi));
}

HFONT FontFor(const ui::Font& font, int dpi) {
  static FontCache cache;
  return cache.Get(font, dpi);
}

COLORREF ColourOr(ui::Colour c, int systemColour) {
  return c == ui::kDefaultColour ? GetSysColor(systemColour) : static_cast<COLORREF>(c);
}

void SetName(HWND window, const std::string& name) {
  const ATOM atom = GlobalAddAtomW(Wide(name).c_str());
  if (atom) SetPropW(window, kNameProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)));
}

void ForgetName(HWND window) {
  if (const auto atom = reinterpret_cast<UINT_PTR>(RemovePropW(window, kNameProperty)))
    GlobalDeleteAtom(static_cast<ATOM>(atom));
}

bool IsWindowless(const ui::Control& c) {
  return c.kind == ui::ControlKind::Shape || c.kind == ui::ControlKind::Frame ||
         (c.kind == ui::ControlKind::Label && c.transparent);
}

bool HasWindow(const ui::Control& c) {
  return !IsWindowless(c);
}

int IndexOfWindow(const FormWindow& w, HWND child) {
  const int index = GetDlgCtrlID(child) - kFirstControlId;
  auto it = w.children.find(index);
  if (it == w.children.end() || it->second.hwnd != child) return -1;
  return index;
}

const ui::Control* ShownControl(const FormWindow& w, HWND child) {
  const int index = IndexOfWindow(w, child);
  return index < 0 ? nullptr : &w.children.at(index).last;
}

HBRUSH BrushFor(FormWindow& w, COLORREF colour) {
  auto it = w.brushes.find(colour);
  if (it != w.brushes.end()) return it->second;
  HBRUSH brush = CreateSolidBrush(colour);
  w.brushes[colour] = brush;
  return brush;
}

COLORREF BackgroundOf(const FormWindow& w, size_t index) {
  return ColourOr(drawing::BackgroundUnder(*w.form, index), COLOR_BTNFACE);
}

int MouseControlAt(const FormWindow& w, POINT point) {
  const auto& controls = w.form->controls;
  for (size_t i = controls.size(); i-- > 0;) {
    const ui::Control& c = controls[i];
    const bool through = (IsWindowless(c) && c.kind != ui::ControlKind::Shape) ||
                         c.kind == ui::ControlKind::Picture || c.kind == ui::ControlKind::Animation;
    if (!through || !c.visible || !c.enabled) continue;
    const RECT r = PixelRect(c.rect, w.dpi);
    if (PtInRect(&r, point)) return static_cast<int>(i);
  }
  return -1;
}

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

void SyncControls(FormWindow& w) {
  ui::Form& f = *w.form;
  w.syncing = true;
  if (!w.captionShown || f.caption != w.caption) {
    SetWindowTextW(w.hwnd, Wide(f.caption).c_str());
    w.caption = f.caption;
    w.captionShown = true;
  }
  SyncBackground(w);
  // Controls the logic removed lose their windows.
  while (!w.children.empty() &&
         static_cast<size_t>(w.children.rbegin()->first) >= f.controls.size()) {
    FreeChild(w.children.rbegin()->second);
    w.children.erase(std::prev(w.children.end()));
  }
  HRGN dirty = CreateRectRgn(0, 0, 0, 0);
  bool shapeChanged = false;
  for (size_t i = 0; i < f.controls.size(); ++i) {
    const ui::Control& c = f.controls[i];
    ChildWindow& child = w.children[static_cast<int>(i)];
    if (!HasWindow(c)) {
      if (child.hwnd) FreeChild(child);
      SyncTextWindow(w, child, c);
      if (!child.synced || !SameWindowlessLook(c, child.last)) {
        // Repaint where it was and where it is now; frames of shapes may be
        // a few pixels wide.
        for (const ui::Control* shown : {static_cast<const ui::Control*>(&child.last), &c}) {
          RECT r = PixelRect(shown->rect, w.dpi);
          InflateRect(&r, 4, 4);
          HRGN part = CreateRectRgnIndirect(&r);
          CombineRgn(dirty, dirty, part, RGN_OR);
          DeleteObject(part);
        }
        shapeChanged = shapeChanged || c.kind == ui::ControlKind::Shape ||
                       child.last.kind == ui::ControlKind::Shape;
      }
      child.last = c;
      child.synced = true;
      continue;
    }
    const WindowSpec spec = SpecOf(c);
    if (!child.hwnd || spec.windowClass != child.windowClass || spec.style != child.style ||
        spec.exStyle != child.exStyle || c.name != child.last.name)
      CreateChild(w, static_cast<int>(i), child, spec);
    if (child.hwnd) ApplyChild(w, i, child, c);
  }
  if (shapeChanged) {
    // The colours behind the controls may have changed with a shape.
    RedrawWindow(w.hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
    for (size_t i = 0; i < f.controls.size(); ++i) {
      ChildWindow& child = w.children[static_cast<int>(i)];
      if (child.hwnd && f.controls[i].kind == ui::ControlKind::Picture)
        SyncPicture(w, i, child, f.controls[i], child.last, false);
    }
  } else {
    InvalidateRgn(w.hwnd, dirty, TRUE);
    // The text windows show the form's painting of their places.
    for (const auto& [index, child] : w.children) {
      if (!child.textWindow || !IsWindowVisible(child.textWindow)) continue;
      RECT r;
      GetWindowRect(child.textWindow, &r);
      MapWindowPoints(HWND_DESKTOP, w.hwnd, reinterpret_cast<POINT*>(&r), 2);
      if (RectInRegion(dirty, &r)) InvalidateRect(child.textWindow, nullptr, FALSE);
    }
  }
  DeleteObject(dirty);
  ApplyFocus(w);
  SyncTimers(w);
  w.syncing = false;
}

void PaintWindowless(HDC dc, const FormWindow& w) {
  SetBkMode(dc, TRANSPARENT);
  for (const ui::Control& c : w.form->controls) {
    if (!c.visible || !IsWindowless(c)) continue;
    RECT r = PixelRect(c.rect, w.dpi);
    if (c.kind == ui::ControlKind::Shape) {
      if (c.backColour != ui::kDefaultColour) {
        HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(c.backColour));
        FillRect(dc, &r, fill);
        DeleteObject(fill);
      }
      if (c.borderWidth <= 0) continue;  // a shape without a border line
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
      HGDIOBJ oldFont = SelectObject(dc, FontFor(c.font, w.dpi));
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
      HGDIOBJ oldFont = SelectObject(dc, FontFor(c.font, w.dpi));
      SetTextColor(dc, ColourOr(c.foreColour, COLOR_BTNTEXT));
      UINT flags = DT_NOPREFIX | DT_EXPANDTABS;
      flags |= c.alignment == ui::Alignment::Centre  ? DT_CENTER
               : c.alignment == ui::Alignment::Right ? DT_RIGHT
                                                     : DT_LEFT;
      if (c.wordWrap || c.alignment != ui::Alignment::Left) flags |= DT_WORDBREAK;
      const std::wstring text = Wide(c.text);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
      SelectObject(dc, oldFont);
    }
  }
}

void PlaceForm(HWND hwnd, const ui::Form& f, int dpi) {
  int width = ToPixels(f.width, dpi);
  int height = ToPixels(f.height, dpi);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  if (f.clientWidth > 0 || f.clientHeight > 0) {
    RECT r{0, 0, ToPixels(f.clientWidth, dpi), ToPixels(f.clientHeight, dpi)};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    if (f.clientWidth > 0) width = r.right - r.left;
    if (f.clientHeight > 0) height = r.bottom - r.top;
  }
  // The designs give outer sizes measured with the thin borders and short
  // captions of older Windows; where today's frame would cut off a visible
  // control, the window grows just enough to show it whole.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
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

}  // namespace nyx::win32
