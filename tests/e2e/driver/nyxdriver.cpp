// nyxdriver: drives the windows of another program for the end-to-end tests.
// It finds top-level windows by caption and their controls by text or id,
// clicks, types, reads and lists them, and can start a program and report
// that program's own exit code. Output is UTF-8 on stdout; failures go to
// stderr with a non-zero exit code.
//
//   nyxdriver windows
//   nyxdriver wait-window [--prefix] CAPTION [TIMEOUT_MS]
//   nyxdriver wait-gone   [--prefix] CAPTION [TIMEOUT_MS]
//   nyxdriver list  [--prefix] CAPTION
//   nyxdriver click [--prefix] CAPTION CONTROL
//   nyxdriver type  [--prefix] CAPTION CONTROL TEXT
//   nyxdriver read  [--prefix] CAPTION CONTROL
//   nyxdriver close [--prefix] CAPTION
//   nyxdriver tree       [--prefix] CAPTION CONTROL
//   nyxdriver tree-click [--prefix] CAPTION CONTROL ITEM
//   nyxdriver run [--timeout MS] [--cwd DIR] [--watch-windows] PROGRAM [ARGUMENTS]
//
// With --watch-windows, `run` looks at the screen every few milliseconds
// while the program runs and prints a line "shown<TAB>window..." for every
// visible top-level window, of any process, that was not there when the
// program started; at the end a line "looks=N" tells how often it looked.
//
// CONTROL is "#<id>", "@<name>" (the setup's name of the control) or the control's text, compared with '&' accelerator
// marks removed. ARGUMENTS of `run` is one string, passed on verbatim after
// the quoted program path.
//
// `tree` lists the items a tree view holds, one line each; an ITEM is named
// by the texts from its root down, joined by '\'. `tree-click` opens the
// item's parents, scrolls it into view and clicks its text as the mouse
// does. Both read the tree in the other process's memory, so the driver and
// the program must have the same bitness.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDefaultTimeoutMs = 10000;
constexpr DWORD kPollMs = 50;
constexpr UINT kSendTimeoutMs = 3000;

enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2, kTimedOut = 3 };

void Write(DWORD stdHandle, const std::wstring& text) {
  HANDLE h = GetStdHandle(stdHandle);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || text.empty()) return;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                  nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0],
                      bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

void Out(const std::wstring& line) { Write(STD_OUTPUT_HANDLE, line + L"\n"); }

int Fail(const std::wstring& message, int code = kFailed) {
  Write(STD_ERROR_HANDLE, L"nyxdriver: " + message + L"\n");
  return code;
}

std::wstring Num(long long n) { return std::to_wstring(n); }

// One line of output per value; tabs, line breaks and backslashes escaped so
// that a caller can split on tabs.
std::wstring Escape(const std::wstring& s) {
  std::wstring r;
  for (wchar_t c : s) {
    switch (c) {
      case L'\\': r += L"\\\\"; break;
      case L'\t': r += L"\\t"; break;
      case L'\r': r += L"\\r"; break;
      case L'\n': r += L"\\n"; break;
      default: r += c;
    }
  }
  return r;
}

// "&Next" reads as "Next"; "&&" is a literal ampersand.
std::wstring WithoutAccelerators(const std::wstring& s) {
  std::wstring r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'&') {
      if (i + 1 < s.size() && s[i + 1] == L'&') r += L'&', ++i;
      continue;
    }
    r += s[i];
  }
  return r;
}

std::wstring ClassOf(HWND w) {
  wchar_t buf[256] = {};
  GetClassNameW(w, buf, 256);
  return buf;
}

// The caption that the window manager keeps, read without a message: top-level
// windows are found by it at once, also while their program is busy.
std::wstring StoredTextOf(HWND w) {
  wchar_t buf[512] = L"";
  InternalGetWindowText(w, buf, 512);
  return buf;
}

// The text through WM_GETTEXT, so that it is the control's current text even
// in another process; a hung owner yields its stored caption instead of a hang.
std::wstring TextOf(HWND w) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &len))
    return StoredTextOf(w);
  std::vector<wchar_t> buf(len + 2, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &got))
    return StoredTextOf(w);
  return std::wstring(buf.data());
}

// The setup's own name of a window or control (its window property "NyxName", a
// global atom); empty for other windows.
std::wstring NameOf(HWND w) {
  const ATOM atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(w, L"NyxName")));
  wchar_t buf[256] = L"";
  if (atom == 0 || GlobalGetAtomNameW(atom, buf, 256) == 0) return L"";
  return buf;
}

// A top-level window by its caption, by the start of it (--prefix), or by
// the setup's name of the window ("@" & name).
struct Match {
  std::wstring caption;
  bool prefix = false;
  bool Accepts(HWND w) const {
    if (caption.size() > 1 && caption[0] == L'@') return NameOf(w) == caption.substr(1);
    const std::wstring text = StoredTextOf(w);
    return prefix ? text.compare(0, caption.size(), caption) == 0 : text == caption;
  }
};

// Window enumeration callbacks must be stdcall on x86, which lambdas are not.
BOOL CALLBACK CollectVisible(HWND w, LPARAM p) {
  if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

BOOL CALLBACK CollectAll(HWND w, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND FindTopLevel(const Match& m) {
  for (HWND w : TopLevelWindows())
    if (m.Accepts(w)) return w;
  return nullptr;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(parent, CollectAll, reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND FindControl(HWND parent, const std::wstring& control) {
  const bool byId = control.size() > 1 && control[0] == L'#';
  const bool byName = control.size() > 1 && control[0] == L'@';
  int id = byId ? _wtoi(control.c_str() + 1) : 0;
  std::wstring wanted = WithoutAccelerators(control);
  for (HWND c : Children(parent)) {
    if (byName ? NameOf(c) == control.substr(1)
               : byId ? GetDlgCtrlID(c) == id : WithoutAccelerators(TextOf(c)) == wanted)
      return c;
  }
  return nullptr;
}

// Rectangle of a window relative to `origin`'s client area: left,top,width,height.
std::wstring RectIn(HWND w, HWND origin) {
  RECT r = {};
  GetWindowRect(w, &r);
  MapWindowPoints(HWND_DESKTOP, origin, reinterpret_cast<POINT*>(&r), 2);
  return Num(r.left) + L"," + Num(r.top) + L"," + Num(r.right - r.left) + L"," +
         Num(r.bottom - r.top);
}

bool IsCheckable(HWND w) {
  if (ClassOf(w) != L"Button") return false;
  LONG type = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
         type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

std::wstring CheckedOf(HWND w) {
  if (!IsCheckable(w)) return L"-";
  DWORD_PTR state = 0;
  SendMessageTimeoutW(w, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &state);
  return Num(static_cast<long long>(state));
}

std::wstring WindowLine(HWND w) {
  RECT r = {}, c = {};
  GetWindowRect(w, &r);
  GetClientRect(w, &c);
  return L"window\tclass=" + Escape(ClassOf(w)) + L"\tname=" + Escape(NameOf(w)) +
         L"\ttext=" + Escape(StoredTextOf(w)) +
         L"\trect=" + Num(r.left) + L"," + Num(r.top) + L"," + Num(r.right - r.left) + L"," +
         Num(r.bottom - r.top) + L"\tclient=" + Num(c.right) + L"," + Num(c.bottom);
}

// ---- tree views -------------------------------------------------------------

// Memory in the process that owns a window, for the messages of common
// controls that pass pointers.
class RemoteMemory {
 public:
  RemoteMemory(HWND w, size_t size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_)
      base_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteMemory() {
    if (base_) VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool Ok() const { return base_ != nullptr; }
  char* At(size_t offset) const { return static_cast<char*>(base_) + offset; }
  bool Write(const void* remote, const void* data, size_t n) {
    return WriteProcessMemory(process_, const_cast<void*>(remote), data, n, nullptr) != 0;
  }
  bool Read(const void* remote, void* data, size_t n) {
    return ReadProcessMemory(process_, remote, data, n, nullptr) != 0;
  }

 private:
  HANDLE process_ = nullptr;
  void* base_ = nullptr;
};

constexpr size_t kTreeTextChars = 520;
constexpr size_t kTreeTextOffset = (sizeof(TVITEMW) + 15) & ~size_t(15);
constexpr size_t kTreeMemory = kTreeTextOffset + (kTreeTextChars + 1) * sizeof(wchar_t);

LRESULT SendTo(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(w, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
    return 0;
  return static_cast<LRESULT>(result);
}

HTREEITEM TreeNext(HWND tree, HTREEITEM item, UINT relation) {
  return reinterpret_cast<HTREEITEM>(
      SendTo(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

std::wstring TreeItemText(HWND tree, RemoteMemory& mem, HTREEITEM item) {
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = reinterpret_cast<wchar_t*>(mem.At(kTreeTextOffset));
  tv.cchTextMax = static_cast<int>(kTreeTextChars);
  const wchar_t empty = 0;
  if (!mem.Write(mem.At(0), &tv, sizeof tv) || !mem.Write(tv.pszText, &empty, sizeof empty) ||
      !SendTo(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(mem.At(0))) ||
      !mem.Read(mem.At(0), &tv, sizeof tv))
    return L"";
  // The control may answer with a text of its own instead of the buffer.
  std::vector<wchar_t> text(kTreeTextChars + 1, L'\0');
  if (!mem.Read(tv.pszText, text.data(), kTreeTextChars * sizeof(wchar_t))) return L"";
  return std::wstring(text.data());
}

bool TreeItemHas(HWND tree, HTREEITEM item, UINT state) {
  return (SendTo(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), state) & state) != 0;
}

void ListTreeItems(HWND tree, RemoteMemory& mem, HTREEITEM first, const std::wstring& above) {
  for (HTREEITEM item = first; item; item = TreeNext(tree, item, TVGN_NEXT)) {
    const std::wstring path =
        (above.empty() ? L"" : above + L"\\") + TreeItemText(tree, mem, item);
    Out(L"item\tpath=" + Escape(path) +
        L"\tselected=" + Num(TreeItemHas(tree, item, TVIS_SELECTED) ? 1 : 0) +
        L"\texpanded=" + Num(TreeItemHas(tree, item, TVIS_EXPANDED) ? 1 : 0));
    ListTreeItems(tree, mem, TreeNext(tree, item, TVGN_CHILD), path);
  }
}

// ---- commands -------------------------------------------------------------

struct Args {
  std::vector<std::wstring> items;
  size_t next = 0;
  bool Has() const { return next < items.size(); }
  std::wstring Take() { return Has() ? items[next++] : std::wstring(); }
  bool TakeFlag(const wchar_t* flag) {
    if (Has() && items[next] == flag) return ++next, true;
    return false;
  }
};

DWORD TimeoutArg(Args& a) {
  return a.Has() ? static_cast<DWORD>(_wtoi(a.Take().c_str())) : kDefaultTimeoutMs;
}

int CmdWindows() {
  for (HWND w : TopLevelWindows()) Out(WindowLine(w));
  return kOk;
}

// Polls until the window is there (wantPresent) or gone.
int CmdWait(Args& a, bool wantPresent) {
  Match m;
  m.prefix = a.TakeFlag(L"--prefix");
  if (!a.Has()) return Fail(L"missing caption", kUsage);
  m.caption = a.Take();
  DWORD timeout = TimeoutArg(a);
  ULONGLONG deadline = GetTickCount64() + timeout;
  for (;;) {
    HWND w = FindTopLevel(m);
    if ((w != nullptr) == wantPresent) {
      if (w) Out(WindowLine(w));
      return kOk;
    }
    if (GetTickCount64() >= deadline) break;
    Sleep(kPollMs);
  }
  return Fail(std::wstring(wantPresent ? L"no window \"" : L"window still there: \"") +
                  m.caption + L"\" after " + Num(timeout) + L" ms",
              kTimedOut);
}

// Finds the window named by the next arguments, or reports why not.
HWND TakeWindow(Args& a, int& error) {
  Match m;
  m.prefix = a.TakeFlag(L"--prefix");
  if (!a.Has()) return error = Fail(L"missing caption", kUsage), nullptr;
  m.caption = a.Take();
  HWND w = FindTopLevel(m);
  if (!w) error = Fail(L"no visible window \"" + m.caption + L"\"");
  return w;
}

HWND TakeControl(Args& a, HWND window, int& error) {
  if (!a.Has()) return error = Fail(L"missing control", kUsage), nullptr;
  std::wstring wanted = a.Take();
  HWND c = FindControl(window, wanted);
  if (!c) error = Fail(L"no control \"" + wanted + L"\" in \"" + TextOf(window) + L"\"");
  return c;
}

int CmdList(Args& a) {
  int error = kOk;
  HWND w = TakeWindow(a, error);
  if (!w) return error;
  Out(WindowLine(w));
  for (HWND c : Children(w)) {
    Out(L"control\tclass=" + Escape(ClassOf(c)) + L"\tid=" + Num(GetDlgCtrlID(c)) +
        L"\tname=" + Escape(NameOf(c)) + L"\ttext=" + Escape(TextOf(c)) + L"\tvisible=" + Num(IsWindowVisible(c) ? 1 : 0) +
        L"\tenabled=" + Num(IsWindowEnabled(c) ? 1 : 0) + L"\tchecked=" + CheckedOf(c) +
        L"\trect=" + RectIn(c, w));
  }
  return kOk;
}

// Posted, not sent: a click that opens a modal window must not block us.
int CmdClick(Args& a) {
  int error = kOk;
  HWND w = TakeWindow(a, error);
  if (!w) return error;
  HWND c = TakeControl(a, w, error);
  if (!c) return error;
  if (!IsWindowVisible(c) || !IsWindowEnabled(c))
    return Fail(L"control \"" + TextOf(c) + L"\" is hidden or disabled");
  if (ClassOf(c) == L"Static") {
    // A link label answers a mouse click, not BM_CLICK.
    PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    if (!PostMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(2, 2))) return Fail(L"click could not be posted");
    return kOk;
  }
  if (!PostMessageW(c, BM_CLICK, 0, 0)) return Fail(L"BM_CLICK could not be posted");
  return kOk;
}

int CmdType(Args& a) {
  int error = kOk;
  HWND w = TakeWindow(a, error);
  if (!w) return error;
  HWND c = TakeControl(a, w, error);
  if (!c) return error;
  if (!a.Has()) return Fail(L"missing text", kUsage);
  std::wstring text = a.Take();
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) ||
      !result)
    return Fail(L"WM_SETTEXT failed");
  return kOk;
}

int CmdRead(Args& a) {
  int error = kOk;
  HWND w = TakeWindow(a, error);
  if (!w) return error;
  HWND c = TakeControl(a, w, error);
  if (!c) return error;
  Write(STD_OUTPUT_HANDLE, TextOf(c));
  return kOk;
}

int CmdClose(Args& a) {
  int error = kOk;
  HWND w = TakeWindow(a, error);
  if (!w) return error;
  return PostMessageW(w, WM_CLOSE, 0, 0) ? kOk : Fail(L"WM_CLOSE could not be posted");
}

HWND TakeTree(Args& a, int& error, std::unique_ptr<RemoteMemory>& mem) {
  HWND w = TakeWindow(a, error);
  if (!w) return nullptr;
  HWND tree = TakeControl(a, w, error);
  if (!tree) return nullptr;
  if (ClassOf(tree) != WC_TREEVIEWW) return error = Fail(L"not a tree view"), nullptr;
  mem = std::make_unique<RemoteMemory>(tree, kTreeMemory);
  if (!mem->Ok()) return error = Fail(L"cannot reach the tree's process"), nullptr;
  return tree;
}

int CmdTree(Args& a) {
  int error = kOk;
  std::unique_ptr<RemoteMemory> mem;
  HWND tree = TakeTree(a, error, mem);
  if (!tree) return error;
  ListTreeItems(tree, *mem, TreeNext(tree, nullptr, TVGN_ROOT), L"");
  return kOk;
}

int CmdTreeClick(Args& a) {
  int error = kOk;
  std::unique_ptr<RemoteMemory> mem;
  HWND tree = TakeTree(a, error, mem);
  if (!tree) return error;
  if (!a.Has()) return Fail(L"missing item", kUsage);
  const std::wstring wanted = a.Take();
  HTREEITEM item = nullptr;
  HTREEITEM level = TreeNext(tree, nullptr, TVGN_ROOT);
  for (size_t start = 0; start <= wanted.size();) {
    size_t end = wanted.find(L'\\', start);
    if (end == std::wstring::npos) end = wanted.size();
    const std::wstring name = wanted.substr(start, end - start);
    if (item) {
      // Opening the parent lets its owner read the branch.
      if (!TreeItemHas(tree, item, TVIS_EXPANDED))
        SendTo(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
      level = TreeNext(tree, item, TVGN_CHILD);
    }
    item = nullptr;
    for (HTREEITEM at = level; at; at = TreeNext(tree, at, TVGN_NEXT))
      if (TreeItemText(tree, *mem, at) == name) {
        item = at;
        break;
      }
    if (!item) return Fail(L"no tree item \"" + wanted.substr(0, end) + L"\"");
    start = end + 1;
  }
  SendTo(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  // TVM_GETITEMRECT takes the item in the rectangle it fills.
  RECT r = {};
  std::memcpy(&r, &item, sizeof item);
  if (!mem->Write(mem->At(0), &r, sizeof r) ||
      !SendTo(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(mem->At(0))) ||
      !mem->Read(mem->At(0), &r, sizeof r))
    return Fail(L"cannot find where \"" + wanted + L"\" is drawn");
  // Posted, like `click`: a selection that opens a window must not block us.
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  if (!PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, at) ||
      !PostMessageW(tree, WM_LBUTTONUP, 0, at))
    return Fail(L"the click could not be posted");
  return kOk;
}

// Starts a program, waits for it and prints its own exit code. On timeout the
// program is terminated so that nothing is left behind.
// Waits for the started process, looking at the screen between short waits
// for windows that were not there before it started.
DWORD WaitWatchingWindows(HANDLE process, DWORD timeout) {
  const std::vector<HWND> before = TopLevelWindows();
  std::vector<HWND> reported;
  const ULONGLONG deadline = GetTickCount64() + timeout;
  unsigned looks = 0;
  DWORD waited = WAIT_TIMEOUT;
  // One look comes after the end too, so a program that ends within the
  // first wait is still seen at its start and at its end.
  for (bool ended = false;; ) {
    for (HWND w : TopLevelWindows()) {
      auto in = [w](const std::vector<HWND>& list) {
        for (HWND seen : list)
          if (seen == w) return true;
        return false;
      };
      if (in(before) || in(reported)) continue;
      reported.push_back(w);
      Out(L"shown\t" + WindowLine(w));
    }
    ++looks;
    if (ended) break;
    waited = WaitForSingleObject(process, 5);
    ended = waited != WAIT_TIMEOUT || GetTickCount64() >= deadline;
  }
  Out(L"looks=" + Num(looks));
  return waited;
}

int CmdRun(Args& a) {
  DWORD timeout = 30000;
  std::wstring cwd;
  bool watch = false;
  for (;;) {
    if (a.TakeFlag(L"--timeout")) timeout = static_cast<DWORD>(_wtoi(a.Take().c_str()));
    else if (a.TakeFlag(L"--cwd")) cwd = a.Take();
    else if (a.TakeFlag(L"--watch-windows")) watch = true;
    else break;
  }
  if (!a.Has()) return Fail(L"missing program", kUsage);
  std::wstring program = a.Take();
  std::wstring cmd = L"\"" + program + L"\"";
  if (a.Has()) cmd += L" " + a.Take();
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(program.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                      cwd.empty() ? nullptr : cwd.c_str(), &si, &pi)) {
    DWORD err = GetLastError();
    return Fail(L"cannot start " + cmd + L" (error " + Num(err) + L")");
  }
  CloseHandle(pi.hThread);
  DWORD waited =
      watch ? WaitWatchingWindows(pi.hProcess, timeout) : WaitForSingleObject(pi.hProcess, timeout);
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 259);
    CloseHandle(pi.hProcess);
    return Fail(L"program still running after " + Num(timeout) + L" ms; terminated", kTimedOut);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  Out(L"exit-code=" + Num(code));
  return kOk;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) a.items.push_back(argv[i]);
  std::wstring cmd = a.Take();
  if (cmd == L"windows") return CmdWindows();
  if (cmd == L"wait-window") return CmdWait(a, true);
  if (cmd == L"wait-gone") return CmdWait(a, false);
  if (cmd == L"list") return CmdList(a);
  if (cmd == L"click") return CmdClick(a);
  if (cmd == L"type") return CmdType(a);
  if (cmd == L"read") return CmdRead(a);
  if (cmd == L"close") return CmdClose(a);
  if (cmd == L"run") return CmdRun(a);
  if (cmd == L"tree") return CmdTree(a);
  if (cmd == L"tree-click") return CmdTreeClick(a);
  return Fail(L"usage: nyxdriver windows | wait-window | wait-gone | list | click | type | "
              L"read | close | run | tree | tree-click  (see the source for arguments)",
              kUsage);
}
