// The floors of the install benchmark: a plain CopyFileW loop over a folder
// tree, and (built with BENCH_WINDOW) the smallest window whose Install Now!
// button runs the same loop and then shows an "Install Successful" box.
// Built also with BENCH_THEMED, the window is that of a program with the
// setup's system libraries: the common controls 6 manifest (visual styles),
// a progress bar, and the shell and COM libraries it imports, with a shell
// folder asked for before the window shows. It tells the cost of those
// libraries apart from the setup's own work.
//
//   benchcopyloop SOURCE TARGET
//   benchcopywindow SOURCE TARGET
//   benchcopythemed SOURCE TARGET
//
// Exit code 0 when every file was copied, 1 otherwise.
#include <windows.h>
#ifdef BENCH_THEMED
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#endif

#include <string>

namespace {

std::wstring g_source, g_target;

// Copies every file below `from` to the same place below `to`, making the
// folders on the way. False at the first failure.
bool CopyTree(const std::wstring& from, const std::wstring& to) {
  if (!CreateDirectoryW(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return false;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((from + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    const wchar_t* n = found.cFileName;
    if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
    const std::wstring a = from + L"\\" + n, b = to + L"\\" + n;
    ok = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CopyTree(a, b)
                                                             : CopyFileW(a.c_str(), b.c_str(), TRUE);
  } while (ok && FindNextFileW(h, &found));
  FindClose(h);
  return ok;
}

// The two paths after the program's own name, each quoted or without
// spaces (no shell32: the floors load no more than they need).
bool ReadArguments() {
  const wchar_t* p = GetCommandLineW();
  std::wstring parts[3];
  for (std::wstring& part : parts) {
    while (*p == L' ' || *p == L'\t') ++p;
    const bool quoted = *p == L'"';
    if (quoted) ++p;
    while (*p && (quoted ? *p != L'"' : (*p != L' ' && *p != L'\t'))) part += *p++;
    if (quoted && *p) ++p;
  }
  g_source = parts[1];
  g_target = parts[2];
  return !g_source.empty() && !g_target.empty();
}

#ifdef BENCH_WINDOW
constexpr int kInstallNow = 1;
bool g_copied = false;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == kInstallNow) {
    g_copied = CopyTree(g_source, g_target);
    MessageBoxW(hwnd, g_copied ? L"Done." : L"Failed.", L"Install Successful", MB_OK);
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  if (!ReadArguments()) return 2;
#ifdef BENCH_THEMED
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  wchar_t folder[MAX_PATH];
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, folder);
  if (!PathIsDirectoryW(folder)) CoTaskMemFree(nullptr);
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_READ, &key) == ERROR_SUCCESS)
    RegCloseKey(key);
#endif
#ifdef BENCH_WINDOW
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"BenchCopyWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(wc.lpszClassName, L"Bench 1.0 Setup Program", WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, 420, 200, nullptr, nullptr, instance,
                            nullptr);
  CreateWindowW(L"BUTTON", L"Install Now!", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 140, 60,
                120, 32, hwnd, reinterpret_cast<HMENU>(kInstallNow), instance, nullptr);
#ifdef BENCH_THEMED
  CreateWindowW(PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 20, 110, 360, 20, hwnd, nullptr,
                instance, nullptr);
#endif
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return g_copied ? 0 : 1;
#else
  (void)instance;
  (void)show;
  return CopyTree(g_source, g_target) ? 0 : 1;
#endif
}
