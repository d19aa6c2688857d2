#include "platform/win32/win32_window_host.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_buttons.h"
#include "platform/win32/win32_folder_tree.h"
#include "platform/win32/win32_form_window.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_progress.h"

namespace nyx::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"NyxSetupForm";

// The forms that exist; a handler may unload a form (its window and state
// go) while the host is still inside one of its messages.
std::set<const FormWindow*>& LiveForms() {
  static std::set<const FormWindow*> live;
  return live;
}

HWND OwnerWindow() {
  // A hidden owner keeps the setup's windows out of the task bar, as their
  // designs ask, while the program still has one titled top-level window.
  static HWND owner = CreateWindowExW(0, L"STATIC", ApplicationTitle().c_str(), WS_POPUP, 0, 0, 0,
                                      0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  return owner;
}

int DefaultButtonId(const FormWindow& w) {
  for (const auto& [index, child] : w.children) {
    const ui::Control& c = child.last;
    if (child.hwnd && c.kind == ui::ControlKind::Button && c.isDefault && c.visible && c.enabled)
      return kFirstControlId + index;
  }
  return 0;
}

// The control that gets the keyboard focus when the form is shown: the one
// the logic names, else the default button.
HWND InitialFocus(const FormWindow& w) {
  for (const auto& [index, child] : w.children)
    if (child.hwnd && !w.form->focus.empty() && child.last.name == w.form->focus &&
        IsWindowVisible(child.hwnd) && IsWindowEnabled(child.hwnd))
      return child.hwnd;
  const int def = DefaultButtonId(w);
  return def ? GetDlgItem(w.hwnd, def) : nullptr;
}

// Makes the windows show the model after a handler ran, unless the handler
// unloaded the form.
void AfterHandler(FormWindow* w) {
  if (IsAlive(w)) SyncControls(*w);
}

// The direct child of the form that `window` is or lies in; nullptr for the
// form itself.
HWND DirectChild(const FormWindow& w, HWND window) {
  while (window && window != w.hwnd) {
    HWND parent = GetParent(window);
    if (parent == w.hwnd) return window;
    window = parent;
  }
  return nullptr;
}

void RaiseClick(FormWindow* w, const std::string& name) {
  if (w->events->onClick) w->events->onClick(name);
  AfterHandler(w);
}

void ReportMouseMove(FormWindow* w, const MSG& msg) {
  if (!w->events->onMouseMove) return;
  std::string name;
  if (HWND child = DirectChild(*w, msg.hwnd)) {
    const int index = IndexOfWindow(*w, child);
    if (index < 0) return;
    name = w->form->controls[static_cast<size_t>(index)].name;
  } else {
    POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    const int index = MouseControlAt(*w, p);
    if (index >= 0) name = w->form->controls[static_cast<size_t>(index)].name;
  }
  w->events->onMouseMove(name);
  AfterHandler(w);
}

// The form sees a key before the control that has the focus.
void PreviewKey(FormWindow* w, const MSG& msg) {
  if (!w->events->onKeyDown) return;
  ui::KeyPress key;
  key.key = static_cast<int>(msg.wParam);
  key.alt = msg.message == WM_SYSKEYDOWN ? (msg.lParam & (1 << 29)) != 0 : GetKeyState(VK_MENU) < 0;
  key.ctrl = GetKeyState(VK_CONTROL) < 0;
  key.shift = GetKeyState(VK_SHIFT) < 0;
  w->events->onKeyDown(key);
  AfterHandler(w);
}

// Enter on a button that has the focus presses that button, as in a dialog
// box; the dialog keys alone would press the default button instead, since
// the form is not a dialog that moves the default to the focused button.
bool PressFocusedButton(const FormWindow& w, HWND focus) {
  const ui::Control* c = ShownControl(w, focus);
  if (!c || c->kind != ui::ControlKind::Button) return false;
  SendMessageW(focus, BM_CLICK, 0, 0);
  return true;
}

// Runs one message of the thread: for a form, its key preview, mouse
// reports and dialog keys (Tab, arrows, Enter, Esc); then the window's own
// handling.
void DispatchOne(MSG& msg) {
  FormWindow* w = FormOf(msg.hwnd);
  if (w) {
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        PreviewKey(w, msg);
        break;
      case WM_MOUSEMOVE:
        ReportMouseMove(w, msg);
        break;
      case BM_CLICK: {
        // Tools that drive windows click a link label as they click a button.
        const ui::Control* c = ShownControl(*w, msg.hwnd);
        if (c && c->kind == ui::ControlKind::Label) {
          if (c->visible && c->enabled) RaiseClick(w, c->name);
          return;
        }
        break;
      }
      default:
        break;
    }
    w = FormOf(msg.hwnd);
    if (w && msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN &&
        PressFocusedButton(*w, msg.hwnd))
      return;
    if (w && IsDialogMessageW(w->hwnd, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void OnCommand(FormWindow* w, WPARAM wp) {
  const int id = LOWORD(wp);
  const WORD code = HIWORD(wp);
  if (id == IDOK) {  // Enter
    const int def = DefaultButtonId(*w);
    if (def) SendMessageW(GetDlgItem(w->hwnd, def), BM_CLICK, 0, 0);
    return;
  }
  if (id == IDCANCEL) {
    // Esc takes the close box's way out, where the window has a close box.
    if (w->form->controlBox) SendMessageW(w->hwnd, WM_CLOSE, 0, 0);
    return;
  }
  const int index = id - kFirstControlId;
  auto it = w->children.find(index);
  if (it == w->children.end() || !it->second.hwnd ||
      static_cast<size_t>(index) >= w->form->controls.size())
    return;
  ChildWindow& child = it->second;
  ui::Control& c = w->form->controls[static_cast<size_t>(index)];
  const std::string name = c.name;  // handlers may change the form
  ui::FormEvents& events = *w->events;
  switch (c.kind) {
    case ui::ControlKind::ComboBox:
    case ui::ControlKind::ListBox: {
      const bool combo = c.kind == ui::ControlKind::ComboBox;
      if (code == (combo ? CBN_SELCHANGE : LBN_SELCHANGE)) {
        c.value =
            static_cast<int>(SendMessageW(child.hwnd, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        child.last.value = c.value;
        if (events.onChange) events.onChange(name);
      } else if (!combo && code == LBN_DBLCLK) {
        if (events.onDoubleClick) events.onDoubleClick(name);
      } else {
        return;
      }
      break;
    }
    case ui::ControlKind::TextBox: {
      // Only the user's typing: the host's own updates are not changes.
      if (code != EN_CHANGE || w->syncing) return;
      const int length = GetWindowTextLengthW(child.hwnd);
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      text.resize(static_cast<size_t>(GetWindowTextW(child.hwnd, &text[0], length + 1)));
      c.text = child.last.text = Utf8(text);
      if (events.onChange) events.onChange(name);
      break;
    }
    case ui::ControlKind::Label:
      if (code != STN_CLICKED) return;
      if (events.onClick) events.onClick(name);
      break;
    case ui::ControlKind::Button:
    case ui::ControlKind::CheckBox:
    case ui::ControlKind::OptionButton:
      if (code != BN_CLICKED) return;
      if (c.kind == ui::ControlKind::CheckBox)
        c.value = child.last.value = SendMessageW(child.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (c.kind == ui::ControlKind::OptionButton) ui::ChooseOption(*w->form, name);
      if (events.onClick) events.onClick(name);
      break;
    default:
      return;
  }
  AfterHandler(w);
}

LRESULT OnColour(FormWindow* w, HDC dc, HWND child) {
  const int index = IndexOfWindow(*w, child);
  if (index < 0) {
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(w->background);
  }
  const ui::Control& c = w->children.at(index).last;
  if (c.kind == ui::ControlKind::TextBox) {
    // A text box reads like a document: window colours, also when read-only.
    SetTextColor(dc, ColourOr(c.foreColour, COLOR_WINDOWTEXT));
    const COLORREF back = ColourOr(c.backColour, COLOR_WINDOW);
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(BrushFor(*w, back));
  }
  // Labels, check boxes, option buttons and pictures: their own back colour,
  // else whatever lies behind them.
  SetTextColor(dc, ColourOr(c.foreColour, COLOR_BTNTEXT));
  const COLORREF back = c.backColour != ui::kDefaultColour
                            ? static_cast<COLORREF>(c.backColour)
                            : BackgroundOf(*w, static_cast<size_t>(index));
  SetBkColor(dc, back);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(BrushFor(*w, back));
}

bool OnSetCursor(FormWindow* w, HWND over, WORD hit) {
  if (hit != HTCLIENT) return false;
  if (w->form->hourglass) {
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
    return true;
  }
  const ui::Control* c = nullptr;
  if (over == w->hwnd) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(w->hwnd, &p);
    const int index = MouseControlAt(*w, p);
    if (index >= 0) c = &w->form->controls[static_cast<size_t>(index)];
  } else {
    c = ShownControl(*w, over);
  }
  if (!c || !c->handPointer) return false;
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
  return true;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* w = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    w = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  }
  if (!w || !w->form || !w->hwnd) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_COMMAND:
      OnCommand(w, wp);
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      const int index = IndexOfWindow(*w, header->hwndFrom);
      if (index < 0 || static_cast<size_t>(index) >= w->form->controls.size() ||
          w->form->controls[static_cast<size_t>(index)].kind != ui::ControlKind::FolderTree)
        break;
      const auto chosen = FolderTreeNotify(header);
      if (chosen && !w->syncing) {
        ui::Control& c = w->form->controls[static_cast<size_t>(index)];
        c.text = w->children.at(index).last.text = Utf8(*chosen);
        const std::string name = c.name;
        if (w->events->onChange) w->events->onChange(name);
        AfterHandler(w);
      }
      return 0;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      const int index = IndexOfWindow(*w, item.hwndItem);
      if (index < 0) break;
      const ChildWindow& child = w->children.at(index);
      const ui::Control& c = child.last;
      const COLORREF background = BackgroundOf(*w, static_cast<size_t>(index));
      if (c.kind == ui::ControlKind::Button)
        DrawThemedButton(item, c, FontFor(c.font, w->dpi), child.picture, background, w->dpi);
      else if (c.kind == ui::ControlKind::ProgressBar)
        DrawProgressBar(item, c, FontFor(c.font, w->dpi), background);
      return TRUE;
    }
    case WM_TIMER: {
      const size_t index = wp - kFirstTimerId;
      if (index < w->form->timers.size() && w->form->timers[index].enabled) {
        if (w->events->onTimer) w->events->onTimer(w->form->timers[index].name);
        AfterHandler(w);
      }
      return 0;
    }
    case DM_GETDEFID: {
      const int def = DefaultButtonId(*w);
      return def ? MAKELRESULT(def, DC_HASDEFID) : 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        // Like a dialog, the window keeps the control that had the focus.
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) w->lastFocus = DirectChild(*w, focus);
        return 0;
      }
      if (w->lastFocus && IsChild(hwnd, w->lastFocus) && IsWindowVisible(w->lastFocus) &&
          IsWindowEnabled(w->lastFocus))
        SetFocus(w->lastFocus);
      else
        DefWindowProcW(hwnd, msg, wp, lp);
      if (w->events->onActivate) {
        w->events->onActivate();
        AfterHandler(w);
      }
      return 0;
    case WM_CLOSE:
      if (w->events->onCloseRequest) w->events->onCloseRequest();
      if (IsAlive(w) && !w->events->close) SyncControls(*w);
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
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      w->pressed = MouseControlAt(*w, p);
      break;
    }
    case WM_LBUTTONUP: {
      // A click on a control without a window of its own: down and up on it.
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      const int index = MouseControlAt(*w, p);
      const int pressed = w->pressed;
      w->pressed = -1;
      if (index >= 0 && index == pressed)
        RaiseClick(w, w->form->controls[static_cast<size_t>(index)].name);
      return 0;
    }
    case WM_SETCURSOR:
      if (OnSetCursor(w, reinterpret_cast<HWND>(wp), LOWORD(lp))) return TRUE;
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return OnColour(w, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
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

ATOM FormClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kFormClass;
    return RegisterClassExW(&wc);
  }();
  return atom;
}

// Creates the window of `w.form` with its controls, placed and synced but
// not yet shown.
bool CreateFormWindow(FormWindow& w) {
  if (!FormClass()) return false;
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
  SetName(hwnd, form.name);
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
  SyncControls(w);
  PlaceForm(hwnd, form, w.dpi);
  return true;
}

// While a modal form is up, the program's other windows take no input, as
// they do under a dialog box; they come back when it ends, before it goes,
// so that Windows activates the window below.
class ModalScope {
 public:
  explicit ModalScope(HWND modal) : modal_(modal) {
    EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(this));
    for (HWND window : disabled_) EnableWindow(window, FALSE);
  }
  ~ModalScope() {
    for (HWND window : disabled_)
      if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    auto* scope = reinterpret_cast<ModalScope*>(self);
    if (window != scope->modal_ && IsWindowVisible(window) && IsWindowEnabled(window))
      scope->disabled_.push_back(window);
    return TRUE;
  }
  HWND modal_;
  std::vector<HWND> disabled_;
};

}  // namespace

FormWindow* FormOf(HWND window) {
  if (!window) return nullptr;
  HWND root = GetAncestor(window, GA_ROOT);
  if (!root || GetClassLongPtrW(root, GCW_ATOM) != FormClass()) return nullptr;
  auto* w = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
  return IsAlive(w) && w->hwnd == root ? w : nullptr;
}

bool IsAlive(const FormWindow* w) { return w && LiveForms().count(w) != 0; }

Win32WindowHost::FormWindow::FormWindow() { LiveForms().insert(this); }

Win32WindowHost::FormWindow::~FormWindow() {
  LiveForms().erase(this);
  for (const auto& [id, interval] : timers) KillTimer(hwnd, id);
  if (hwnd) {
    // The messages of the window's end no longer reach the form's state.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    ForgetName(hwnd);
    for (auto& entry : children)
      if (entry.second.hwnd) ForgetName(entry.second.hwnd);
    DestroyWindow(hwnd);  // and the controls' windows with it
  }
  for (auto& [index, child] : children) {
    if (child.picture) DestroyIcon(child.picture);
    if (child.pictureList) ImageList_Destroy(child.pictureList);
    if (child.bitmap) DeleteObject(child.bitmap);
  }
  for (HICON icon : icons) DestroyIcon(icon);
  for (auto& [colour, brush] : brushes) DeleteObject(brush);
  if (ownBrush) DeleteObject(background);
}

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
  HGDIOBJ old = SelectObject(dc, FontFor(font, dpi_));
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
  HGDIOBJ old = SelectObject(dc, FontFor(font, dpi_));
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
  ModalScope scope(w.hwnd);
  w.lastFocus = InitialFocus(w);
  ShowWindow(w.hwnd, SW_SHOW);
  SetForegroundWindow(w.hwnd);
  if (HWND focus = InitialFocus(w)) SetFocus(focus);

  MSG msg;
  while (!events.close) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the loops outside
      break;
    }
    DispatchOne(msg);
  }
}

void Win32WindowHost::ShowModeless(ui::Form& form, ui::FormEvents& events) {
  auto w = std::make_unique<FormWindow>();
  w->form = &form;
  w->events = &events;
  w->dpi = dpi_;
  if (!CreateFormWindow(*w)) return;
  if (!w->lastFocus) w->lastFocus = InitialFocus(*w);
  FormWindow& shown = *w;
  modeless_[&form] = std::move(w);
  ShowWindow(shown.hwnd, SW_SHOW);
  UpdateWindow(shown.hwnd);
}

// Shows the logic's changes now, also of a modal form whose handler is still
// running (the wizard's busy state during the install).
void Win32WindowHost::Refresh(ui::Form& form) {
  for (const FormWindow* live : LiveForms()) {
    if (live->form != &form || !live->hwnd) continue;
    auto* w = const_cast<FormWindow*>(live);
    SyncControls(*w);
    UpdateWindow(w->hwnd);
    return;
  }
}

void Win32WindowHost::Hide(ui::Form& form) {
  for (const FormWindow* live : LiveForms())
    if (live->form == &form && live->hwnd) ShowWindow(live->hwnd, SW_HIDE);
}

void Win32WindowHost::Unload(ui::Form& form) { modeless_.erase(&form); }

void Win32WindowHost::DoEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchOne(msg);
  }
}

int Win32WindowHost::ScreenWidthPixels() { return GetSystemMetrics(SM_CXSCREEN); }

std::optional<ui::DeviceBitmap> Win32WindowHost::PictureBits(const ui::Control& picture) {
  return NaturalPictureBits(picture);
}

}  // namespace nyx::win32
