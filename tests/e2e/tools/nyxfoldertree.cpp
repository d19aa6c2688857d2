// Test program for the end-to-end tests: a window "Folder tree" with the
// setup's folder tree, shown at a folder, so that a test can look at the
// tree and drive it.
//   nyxfoldertree START [RELOAD]
// Prints, one line each, UTF-8 on stdout:
//   start<TAB>PATH      the selected folder after the tree was shown at START
//   selected<TAB>PATH   a folder the user selected
//   reloaded<TAB>PATH   the selected folder after the button "Reload" showed
//                       the tree at RELOAD (the button exists only with RELOAD)
// Closing the window ends the program with exit code 0.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cmath>
#include <string>

#include "platform/win32/win32_folder_tree.h"

namespace {

constexpr int kTreeId = 100;
constexpr int kReloadId = 101;
// The tree has the size of the folder window's tree (5895 x 1815 twips)
// and a margin around it; sizes at 96 dots per inch.
constexpr int kMargin = 8;
constexpr int kTreeWidth = 393;
constexpr int kTreeHeight = 121;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr double kFontPoints = 8.25;

struct App {
  HWND tree = nullptr;
  std::wstring reloadAt;
  int dpi = 96;
};
App app;

int Scaled(int pixels) { return MulDiv(pixels, app.dpi, 96); }

void Print(const wchar_t* what, const std::wstring& path) {
  const std::wstring line = std::wstring(what) + L"\t" + path + L"\n";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), &utf8[0], bytes,
                      nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()),
            &written, nullptr);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      if (auto path = nyx::win32::FolderTreeNotify(reinterpret_cast<NMHDR*>(lParam)))
        Print(L"selected", *path);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kReloadId && HIWORD(wParam) == BN_CLICKED) {
        nyx::win32::ShowFolderTreeAt(app.tree, app.reloadAt);
        Print(L"reloaded", nyx::win32::FolderTreeSelection(app.tree));
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    Print(L"usage", L"nyxfoldertree START [RELOAD]");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (argc > 2) app.reloadAt = argv[2];
  HDC screen = GetDC(nullptr);
  app.dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"NyxFolderTreeTest";
  RegisterClassW(&wc);

  const bool reload = !app.reloadAt.empty();
  RECT frame = {0, 0, Scaled(kTreeWidth + 2 * kMargin),
                Scaled(kTreeHeight + 2 * kMargin + (reload ? kButtonHeight + kMargin : 0))};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"Folder tree", style, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, wc.hInstance,
                                nullptr);
  HFONT font = CreateFontW(-static_cast<int>(std::lround(kFontPoints * app.dpi / 72.0)), 0, 0, 0,
                           FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                           L"Microsoft Sans Serif");
  const RECT treeRect = {Scaled(kMargin), Scaled(kMargin), Scaled(kMargin + kTreeWidth),
                         Scaled(kMargin + kTreeHeight)};
  app.tree = nyx::win32::CreateFolderTree(window, kTreeId, treeRect, font);
  if (reload) {
    HWND button = CreateWindowExW(
        0, L"BUTTON", L"Reload", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        Scaled(kMargin + kTreeWidth - kButtonWidth), Scaled(2 * kMargin + kTreeHeight),
        Scaled(kButtonWidth), Scaled(kButtonHeight), window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kReloadId)), wc.hInstance, nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  nyx::win32::ShowFolderTreeAt(app.tree, argv[1]);
  Print(L"start", nyx::win32::FolderTreeSelection(app.tree));
  ShowWindow(window, SW_SHOW);
  SetFocus(app.tree);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DeleteObject(font);
  CoUninitialize();
  return 0;
}
