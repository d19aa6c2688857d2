/*
 * Runs the update work on a second thread while this thread shows a progress window and pumps its
 * messages. The worker reports through WindowView, which hands structures on its stack to the
 * window with SendMessageW, so it waits until the window thread has drawn them; a cancel goes the
 * other way through an interlocked flag and the network's Abort. When the work ends the worker
 * posts a done message: on success, a needed restart or a cancel the window closes, on anything
 * else it shows the message and waits for Close. Without a window the work runs on the calling
 * thread and shows nothing.
 */
#include "updater/updater_window.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "platform/win32/plain_window.h"
#include "platform/win32/text_convert.h"
#include "update/update_texts.h"

namespace nyx::updater {

namespace {

using update::UpdateResult;
using update::UpdateView;
using win32::Wide;

constexpr UINT kShowMessage = WM_APP + 1;
constexpr UINT kProgressMessage = WM_APP + 2;
constexpr UINT kDoneMessage = WM_APP + 3;
constexpr wchar_t kWindowClass[] = L"NyxUpdaterProgress";
constexpr int kButtonId = 100;
// The bar runs from 0 to 1000, so progress moves in tenths of a percent.
constexpr int kBarRange = 1000;
// Layout at 96 dots per inch.
constexpr int kClientWidth = 460, kMargin = 14, kGap = 10, kBarHeight = 18;
constexpr int kDetailLines = 4, kButtonWidth = 88, kButtonHeight = 26;

// Both point at the caller's strings, which stay valid only because SendMessageW returns after the
// window procedure has used them.
struct Shown {
  UpdateView::Stage stage;
  const std::string* component;
  size_t number, count;
};
struct Progressed {
  std::uint64_t done, total;
  const std::string* text;
};

// Shared by both threads: the window thread owns the controls, cancelOffered and finished; the
// worker reads cancel and writes result before it posts the done message.
struct Window {
  HWND hwnd = nullptr, heading = nullptr, bar = nullptr, detail = nullptr, button = nullptr;
  HFONT font = nullptr, bold = nullptr;
  WinHttpNetwork* network = nullptr;
  volatile LONG cancel = 0;
  // Cleared once the Installing stage is shown; from then on Cancel and closing do nothing until
  // the run ends.
  bool cancelOffered = true;
  bool finished = false;
  UpdateResult result;
};

// The names the test driver finds the window and its controls by.
void Name(HWND w, const wchar_t* name) {
  // The property holds the number of a global atom for the name rather than a pointer to it.
  SetPropW(w, L"NyxName", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(GlobalAddAtomW(name))));
}

void RequestCancel(Window& w) {
  // Does nothing once an installer runs or while a cancel is already under way, so a second click
  // or Esc changes nothing.
  if (!w.cancelOffered || w.cancel) return;
  InterlockedExchange(&w.cancel, 1);
  SetWindowTextW(w.button, Wide(update::kCancellingText).c_str());
  EnableWindow(w.button, FALSE);
  w.network->Abort();
}

void ShowFailure(Window& w) {
  SetWindowTextW(w.heading, Wide(update::kNotInstalledHeading).c_str());
  // The message takes the bar's place, right under the heading.
  RECT bar;
  GetWindowRect(w.bar, &bar);
  // Both rectangles come in screen coordinates and are mapped into the window's client area before
  // the detail text is moved.
  MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&bar), 2);
  ShowWindow(w.bar, SW_HIDE);
  RECT detail;
  GetWindowRect(w.detail, &detail);
  MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&detail), 2);
  // The detail text keeps its left, width and bottom but now starts where the bar was, giving the
  // message more room.
  SetWindowPos(w.detail, nullptr, detail.left, bar.top, detail.right - detail.left,
               detail.bottom - bar.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextW(w.button, Wide(update::kCloseText).c_str());
  EnableWindow(w.button, TRUE);
  SetFocus(w.button);
  // Makes Enter press Close through IsDialogMessageW in the message loop.
  SendMessageW(w.hwnd, DM_SETDEFID, kButtonId, 0);
  // The message comes last: whoever sees it sees the finished window.
  SetWindowTextW(w.detail, Wide(w.result.message).c_str());
  FlashWindow(w.hwnd, TRUE);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Set by Create right after the window exists; the messages handled below only come after that.
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case kShowMessage: {
      const auto* s = reinterpret_cast<const Shown*>(lParam);
      SetWindowTextW(w->heading,
                     Wide(update::StageHeading(s->stage, *s->component, s->number, s->count)).c_str());
      if (s->stage == UpdateView::Stage::Installing) {
        // An installer under way cannot be stopped halfway.
        w->cancelOffered = false;
        EnableWindow(w->button, FALSE);
        SendMessageW(w->bar, PBM_SETPOS, kBarRange, 0);
        SetWindowTextW(w->detail, Wide(update::kInstallingDetail).c_str());
      } else if (s->stage == UpdateView::Stage::Reading) {
        SetWindowTextW(w->detail, L"");
      }
      return 0;
    }
    case kProgressMessage: {
      const auto* p = reinterpret_cast<const Progressed*>(lParam);
      // A total of 0 leaves the bar at the start instead of dividing by zero; 3 MB done of 12 MB
      // gives 3 * 1000 / 12 = 250.
      const auto pos = p->total ? static_cast<int>(p->done * kBarRange / p->total) : 0;
      SendMessageW(w->bar, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
      SetWindowTextW(w->detail, Wide(*p->text).c_str());
      return 0;
    }
    // Posted by the worker after it has written result, so result is complete here.
    case kDoneMessage:
      w->finished = true;
      if (w->result.exit == update::UpdateExit::Installed ||
          w->result.exit == update::UpdateExit::RestartNeeded ||
          w->result.exit == update::UpdateExit::Cancelled) {
        // Leads to WM_DESTROY and PostQuitMessage, which ends the loop in RunInWindow.
        DestroyWindow(hwnd);
      } else {
        ShowFailure(*w);
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kButtonId || LOWORD(wParam) == IDCANCEL) {
        // IDCANCEL comes from Esc through IsDialogMessageW; before the end both it and the button
        // only ask to cancel, after the end they close.
        if (w->finished) DestroyWindow(hwnd);
        else RequestCancel(*w);
      }
      return 0;
    case WM_CLOSE:
      if (w->finished) DestroyWindow(hwnd);
      else RequestCancel(*w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

class WindowView final : public UpdateView {
 public:
  explicit WindowView(Window& w) : w_(w) {}
  // Runs on the worker thread; SendMessageW blocks until the window thread has handled the
  // message, which keeps s alive while it is read.
  void Show(Stage stage, const std::string& component, size_t number, size_t count) override {
    Shown s{stage, &component, number, count};
    SendMessageW(w_.hwnd, kShowMessage, 0, reinterpret_cast<LPARAM>(&s));
  }
  void Progress(std::uint64_t done, std::uint64_t total, const std::string& text) override {
    Progressed p{done, total, &text};
    SendMessageW(w_.hwnd, kProgressMessage, 0, reinterpret_cast<LPARAM>(&p));
  }
  // The window thread sets the flag; volatile so each call reads it afresh.
  bool CancelRequested() override { return w_.cancel != 0; }

 private:
  Window& w_;
};

struct Work {
  const UpdateWork* work;
  Window* window;
  WindowView* view;
};

DWORD WINAPI WorkThread(LPVOID parameter) {
  auto* work = static_cast<Work*>(parameter);
  try {
    // Any exception becomes an exit code, so the done message below still follows and the window
    // can end.
    work->window->result = (*work->work)(*work->view);
  } catch (...) {
    work->window->result = {update::UpdateExit::NoPrivateFolder,
                            "The updater ran out of memory. Nothing was installed."};
  }
  // Posted rather than sent, so the worker ends without waiting for the window to handle it.
  PostMessageW(work->window->hwnd, kDoneMessage, 0, 0);
  return 0;
}

HWND Child(HWND parent, const wchar_t* cls, DWORD style, int x, int y, int width, int height,
           HFONT font, const wchar_t* name, int id = 0) {
  HWND child = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (child) Name(child, name);
  return child;
}

bool Create(Window& w) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  win32::RegisterPlainWindowClass(kWindowClass, WindowProc);

  // Sizes are written at 96 dpi and scaled by px; the line height comes from the message font, or
  // the default GUI font when there is none.
  const int dpi = win32::ScreenDpi();
  w.font = win32::MessageFont(false);
  w.bold = win32::MessageFont(true);
  TEXTMETRICW tm{};
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, w.font ? w.font : GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsW(screen, &tm);
  SelectObject(screen, old);
  if (screen) ReleaseDC(nullptr, screen);
  auto px = [dpi](int x) { return MulDiv(x, dpi, 96); };
  const int line = tm.tmHeight + tm.tmExternalLeading;

  const int width = px(kClientWidth), margin = px(kMargin), inner = width - 2 * margin;
  const int headingY = margin;
  const int barY = headingY + line + px(kGap);
  const int detailY = barY + px(kBarHeight) + px(kGap) / 2;
  // Heading, bar, detail and button stack downward with scaled gaps; the client height ends one
  // margin below the button.
  const int buttonY = detailY + kDetailLines * line + px(kGap);
  RECT outer{0, 0, width, buttonY + px(kButtonHeight) + margin};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Grows the client rectangle by caption and border, so the client area is exactly as laid out;
  // the window is then centred on the primary screen.
  AdjustWindowRectEx(&outer, style, FALSE, WS_EX_APPWINDOW);
  const int outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
  w.hwnd = CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, Wide(update::kWindowCaption).c_str(),
                           style, (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2,
                           (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, outerWidth,
                           outerHeight, nullptr, nullptr, instance, nullptr);
  if (!w.hwnd) return false;
  // Lets WindowProc find the shared state from the handle.
  SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&w));
  Name(w.hwnd, L"frmUpdater");
  w.heading = Child(w.hwnd, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, margin, headingY,
                    inner, line, w.bold, L"lblComponent");
  w.bar = Child(w.hwnd, PROGRESS_CLASSW, 0, margin, barY, inner, px(kBarHeight), nullptr,
                L"barProgress");
  SendMessageW(w.bar, PBM_SETRANGE32, 0, kBarRange);
  w.detail = Child(w.hwnd, L"STATIC", SS_LEFT | SS_NOPREFIX, margin, detailY, inner,
                   kDetailLines * line, w.font, L"lblDetail");
  w.button = Child(w.hwnd, L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, width - margin - px(kButtonWidth),
                   buttonY, px(kButtonWidth), px(kButtonHeight), w.font, L"cmdCancel", kButtonId);
  SetWindowTextW(w.button, Wide(update::kCancelText).c_str());
  ShowWindow(w.hwnd, SW_SHOWNORMAL);
  UpdateWindow(w.hwnd);
  SetForegroundWindow(w.hwnd);
  return true;
}

// A view for a run without a window (none could be made): it shows nothing.
class NoView final : public UpdateView {
 public:
  void Show(Stage, const std::string&, size_t, size_t) override {}
  void Progress(std::uint64_t, std::uint64_t, const std::string&) override {}
  bool CancelRequested() override { return false; }
};

}  // namespace

UpdateResult RunInWindow(const UpdateWork& work, WinHttpNetwork& network) {
  Window w;
  w.network = &network;
  // Without a window the work runs here on the calling thread, and nothing can be cancelled.
  if (!Create(w)) {
    NoView view;
    return work(view);
  }
  WindowView view(w);
  Work job{&work, &w, &view};
  // The worker gets pointers to w, view and job, all on this stack; the wait below keeps them
  // alive until it has ended.
  HANDLE thread = CreateThread(nullptr, 0, WorkThread, &job, 0, nullptr);
  if (!thread) {
    // No thread means no done message, so the window is taken down here and the work never runs.
    DestroyWindow(w.hwnd);
    return {update::UpdateExit::NoPrivateFolder, "The updater could not start its work."};
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Gives the window Tab, Enter and Esc handling as in a dialog.
    if (!IsDialogMessageW(w.hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The window is destroyed only after the done message, so result is written; the wait lets the
  // thread return before its structures go.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (w.font) DeleteObject(w.font);
  if (w.bold) DeleteObject(w.bold);
  return w.result;
}

}  // namespace nyx::updater
