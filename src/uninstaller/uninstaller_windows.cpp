/*
 * Shows the uninstaller's message boxes and, during the removal, a small progress window on the
 * calling thread while the work runs on a worker thread. The worker reaches the window only
 * through WindowHost, which sends kProgressMessage and kQuestionMessage with pointers to data on
 * its own stack. SendMessageW blocks the worker until WindowProc has handled each message on the
 * window thread, so those pointers stay valid. RunWithProgress builds the window, starts the
 * worker, pumps messages until the worker ends, then destroys the window and its font. With no
 * window (a silent run, or a failed Create) the host shows nothing and answers No.
 */
#include "uninstaller/uninstaller_windows.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shlobj.h>

#include "platform/win32/plain_window.h"
#include "platform/win32/text_convert.h"

namespace nyx::uninstaller {

namespace {

using win32::Wide;

constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kQuestionMessage = WM_APP + 2;
constexpr wchar_t kWindowClass[] = L"NyxUninstallProgress";
constexpr int kClientWidth = 440;  // at 96 dots per inch
constexpr int kMargin = 14;
constexpr int kGap = 10;
constexpr int kBarHeight = 18;

// Maps the icon choice to a message box style; a value outside the four cases gets no icon.
int MessageBoxStyle(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::None: return 0;
    case MessageBoxIcon::Information: return MB_ICONINFORMATION;
    case MessageBoxIcon::Warning: return MB_ICONWARNING;
    case MessageBoxIcon::Error: return MB_ICONERROR;
  }
  return 0;
}

// MB_SETFOREGROUND is added to every style passed in, so each box is brought to the foreground.
int Box(HWND owner, const std::string& caption, const std::string& text, UINT style) {
  return MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), style | MB_SETFOREGROUND);
}

// Sent by pointer in kProgressMessage; `item` points at the caller's string, which is valid only
// while the sending call blocks.
struct ProgressUpdate {
  size_t done;
  size_t total;
  const std::string* item;
};

// Sent by pointer in kQuestionMessage; the window thread writes `answer`, and the sender reads it
// after SendMessageW returns.
struct Question {
  const std::vector<std::string>* folders;
  bool answer = false;
};

// The window's parts and what it asks; lives on the window thread's stack.
struct Window {
  const ProgressRun* run = nullptr;
  HWND hwnd = nullptr;
  HWND bar = nullptr;
  HWND item = nullptr;
  HFONT font = nullptr;
};

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // This is null until Create stores the pointer after CreateWindowExW; only the two app messages
  // dereference it, and the host can send them only once it holds the created window.
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case kProgressMessage: {
      const auto* u = reinterpret_cast<const ProgressUpdate*>(lParam);
      // The range is set again on every update, so the bar follows whatever total the work
      // reports, from 0 to total.
      SendMessageW(w->bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(u->total));
      SendMessageW(w->bar, PBM_SETPOS, static_cast<WPARAM>(u->done), 0);
      SetWindowTextW(w->item, Wide(*u->item).c_str());
      return 0;
    }
    case kQuestionMessage: {
      auto* q = reinterpret_cast<Question*>(lParam);
      // MB_DEFBUTTON2 makes No the default button, so pressing Enter does not allow deleting the
      // foreign files.
      q->answer = Box(hwnd, w->run->Caption, w->run->Question(*q->folders),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
      return 0;
    }
    // Returning 0 without calling DefWindowProcW ignores Alt+F4 and every other request to close.
    case WM_CLOSE: return 0;  // a removal half done is worse than one finished
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Creates a visible child control that fills `r`. The font is applied only when the child exists
// and a font was given; otherwise the control keeps its default font.
HWND Child(HWND parent, const wchar_t* cls, DWORD style, const RECT& r, HFONT font) {
  HWND child =
      CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                      r.bottom - r.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// A heading (wrapped to the width), the bar, and the item at work below it.
bool Create(Window& w) {
  // The progress bar class must be registered through InitCommonControlsEx before CreateWindowExW
  // can create one.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  win32::RegisterPlainWindowClass(kWindowClass, WindowProc);

  const int dpi = win32::ScreenDpi();
  // Scales a size given at 96 dots per inch to the screen: at 144 dpi, kMargin 14 becomes
  // MulDiv(14, 144, 96) = 21.
  auto px = [dpi](int x) { return MulDiv(x, dpi, 96); };
  w.font = win32::MessageFont();
  const std::wstring heading = Wide(w.run->Heading);

  // The heading's height at the window's width, in its font.
  const int width = px(kClientWidth);
  // With a fixed width and zero height, DT_CALCRECT wraps the heading at the client width less
  // both margins and sets text.bottom to the height it needs. At 96 dpi the width is 440 - 28 =
  // 412.
  RECT text{0, 0, width - 2 * px(kMargin), 0};
  HDC dc = GetDC(nullptr);
  // Measures in the label's font when MessageFont returned one, and in the stock GUI font
  // otherwise.
  HGDIOBJ old = SelectObject(dc, w.font ? w.font : GetStockObject(DEFAULT_GUI_FONT));
  DrawTextW(dc, heading.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The height of one line of item text: the font's height plus its external leading.
  const int lineHeight = tm.tmHeight + tm.tmExternalLeading;

  const int margin = px(kMargin);
  const RECT headingRect{margin, margin, width - margin, margin + text.bottom};
  const RECT barRect{margin, headingRect.bottom + px(kGap), width - margin,
                     headingRect.bottom + px(kGap) + px(kBarHeight)};
  const RECT itemRect{margin, barRect.bottom + px(kGap) / 2, width - margin,
                      barRect.bottom + px(kGap) / 2 + lineHeight};
  // The client area ends one margin below the item line; AdjustWindowRectEx turns that client size
  // into the outer size, with caption and borders added.
  RECT outer{0, 0, width, itemRect.bottom + margin};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  AdjustWindowRectEx(&outer, style, FALSE, WS_EX_APPWINDOW);
  const int outerWidth = outer.right - outer.left;
  const int outerHeight = outer.bottom - outer.top;
  // Centred on the primary screen using the outer size.
  w.hwnd = CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, Wide(w.run->Caption).c_str(), style,
                           (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2,
                           (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, outerWidth,
                           outerHeight, nullptr, nullptr, instance, nullptr);
  if (!w.hwnd) return false;
  // Lets WindowProc find this Window. The Window lives on RunWithProgress's stack, which outlasts
  // the window.
  SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&w));
  // No close box: the removal cannot be stopped halfway.
  EnableMenuItem(GetSystemMenu(w.hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  HWND label = Child(w.hwnd, L"STATIC", SS_LEFT | SS_NOPREFIX, headingRect, w.font);
  SetWindowTextW(label, heading.c_str());
  w.bar = Child(w.hwnd, PROGRESS_CLASSW, 0, barRect, nullptr);
  // SS_PATHELLIPSIS shortens a long path in its middle, so its file name stays visible.
  w.item = Child(w.hwnd, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, itemRect, w.font);
  ShowWindow(w.hwnd, SW_SHOWNORMAL);
  UpdateWindow(w.hwnd);
  SetForegroundWindow(w.hwnd);
  return true;
}

// Handed to the work. Progress and AllowForeignFilesRemoval run on the worker thread and block
// there until the window thread has handled the message.
class WindowHost final : public uninstall::RemovalHost {
 public:
  explicit WindowHost(HWND window) : window_(window) {}
  void Progress(size_t done, size_t total, const std::string& item) override {
    // Without a window (a silent run, or a failed Create) progress is dropped, and the question
    // below is answered No.
    if (!window_) return;
    ProgressUpdate u{done, total, &item};
    SendMessageW(window_, kProgressMessage, 0, reinterpret_cast<LPARAM>(&u));
  }
  bool AllowForeignFilesRemoval(const std::vector<std::string>& folders) override {
    if (!window_) return false;
    Question q{&folders};
    SendMessageW(window_, kQuestionMessage, 0, reinterpret_cast<LPARAM>(&q));
    return q.answer;
  }
  void RefreshShell() override {
    // Tells the shell that file associations changed, so it rereads them after the removal.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  }

 private:
  HWND window_;
};

// What WorkThread receives. Both pointers point into RunWithProgress's stack and stay valid until
// the thread has ended.
struct Work {
  const std::function<void(uninstall::RemovalHost&)>* work;
  WindowHost* host;
};

DWORD WINAPI WorkThread(LPVOID parameter) {
  auto* w = static_cast<Work*>(parameter);
  try {
    (*w->work)(*w->host);
  } catch (...) {
    return 1;  // the work reports what it finished; nothing may leave a thread
  }
  return 0;
}

}  // namespace

bool AskYesNo(const std::string& caption, const std::string& text, bool defaultNo) {
  return Box(nullptr, caption, text,
             MB_YESNO | MB_ICONQUESTION | (defaultNo ? MB_DEFBUTTON2 : MB_DEFBUTTON1)) == IDYES;
}

bool AskRetry(const std::string& caption, const std::string& text) {
  return Box(nullptr, caption, text, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
}

void Tell(const std::string& caption, const std::string& text, MessageBoxIcon icon) {
  Box(nullptr, caption, text, MB_OK | static_cast<UINT>(MessageBoxStyle(icon)));
}

void RunWithProgress(const ProgressRun& run,
                     const std::function<void(uninstall::RemovalHost&)>& work) {
  Window w;
  w.run = &run;
  // A failed Create leaves w.hwnd null, which the host treats the same as a silent run.
  if (!run.Silent) Create(w);
  WindowHost host(w.hwnd);
  Work job{&work, &host};
  HANDLE thread = CreateThread(nullptr, 0, WorkThread, &job, 0, nullptr);
  if (!thread) {
    WorkThread(&job);  // without a thread the window only shows the end
  } else {
    // The window thread answers the worker's messages until it ends.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    CloseHandle(thread);
  }
  // The window is destroyed before its font, because its children use the font until they are
  // destroyed.
  if (w.hwnd) DestroyWindow(w.hwnd);
  if (w.font) DeleteObject(w.font);
}

}  // namespace nyx::uninstaller
