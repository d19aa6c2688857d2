// The install benchmark's driver: starts one install inside the prefix and
// times it there, so that no method pays for a Linux-side `wine` start per
// click. Silent methods are only started and awaited; windowed ones are
// driven: Install Now! in the first window whose caption begins "Bench",
// then OK in the "Install Successful" window.
//
//   benchdrive silent|window FOLDER COMMANDLINE
//
// Prints one line: "startup=MS copying=MS total=MS code=N" (startup and
// copying only for windowed methods). Exit code 0, or 2 when the program
// could not be started or driven.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The first window is looked for often, since start-up is what is timed;
// later looks are fewer, since each costs the Wine server (and so the
// install) a few requests.
constexpr DWORD kFirstPollMs = 5;
constexpr DWORD kLaterPollMs = 20;
constexpr double kGiveUpMs = 30 * 60 * 1000;

LARGE_INTEGER g_frequency, g_start;

double Elapsed() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart - g_start.QuadPart) /
         static_cast<double>(g_frequency.QuadPart);
}

std::wstring Plain(const wchar_t* text) {
  std::wstring out;
  for (; *text; ++text)
    if (*text != L'&') out += *text;
  return out;
}

struct Search {
  DWORD pid;
  const wchar_t* text;
  bool prefix;
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND w, LPARAM p) {
  Search& s = *reinterpret_cast<Search*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != s.pid || !IsWindowVisible(w)) return TRUE;
  wchar_t caption[256] = L"";
  InternalGetWindowText(w, caption, 256);
  const size_t n = wcslen(s.text);
  if (s.prefix ? wcsncmp(caption, s.text, n) == 0 : wcscmp(caption, s.text) == 0) {
    s.found = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK MatchButton(HWND w, LPARAM p) {
  Search& s = *reinterpret_cast<Search*>(p);
  wchar_t text[128] = L"";
  GetWindowTextW(w, text, 128);
  if (IsWindowVisible(w) && IsWindowEnabled(w) && Plain(text) == s.text) {
    s.found = w;
    return FALSE;
  }
  return TRUE;
}

// Waits for the program's window (caption, or its start) to show the
// button, clicks it and returns the time the window was first seen; -1 when
// the program ended or the time ran out first.
double ClickWhenShown(HANDLE process, DWORD pid, const wchar_t* caption, bool prefix,
                      const wchar_t* button, DWORD pollMs) {
  double seen = -1;
  while (Elapsed() < kGiveUpMs) {
    Search window{pid, caption, prefix, nullptr};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&window));
    if (window.found) {
      if (seen < 0) seen = Elapsed();
      Search control{pid, button, false, nullptr};
      EnumChildWindows(window.found, MatchButton, reinterpret_cast<LPARAM>(&control));
      // Posted: the click may open a modal window.
      if (control.found && PostMessageW(control.found, BM_CLICK, 0, 0)) return seen;
    }
    if (WaitForSingleObject(process, pollMs) == WAIT_OBJECT_0) return -1;
  }
  return -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputws(L"usage: benchdrive silent|window FOLDER COMMANDLINE\n", stderr);
    return 2;
  }
  const bool windowed = std::wstring(argv[1]) == L"window";
  std::wstring command = argv[3];
  QueryPerformanceFrequency(&g_frequency);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  QueryPerformanceCounter(&g_start);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, argv[2], &si,
                      &pi)) {
    std::fwprintf(stderr, L"benchdrive: cannot start %ls (error %lu)\n", argv[3], GetLastError());
    return 2;
  }
  double startup = -1, clicked = -1, done = -1;
  if (windowed) {
    startup = ClickWhenShown(pi.hProcess, pi.dwProcessId, L"Bench", true, L"Install Now!",
                             kFirstPollMs);
    clicked = Elapsed();
    if (startup >= 0)
      done = ClickWhenShown(pi.hProcess, pi.dwProcessId, L"Install Successful", false, L"OK",
                            kLaterPollMs);
  }
  WaitForSingleObject(pi.hProcess, static_cast<DWORD>(kGiveUpMs));
  const double total = Elapsed();
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  if (windowed && (startup < 0 || done < 0)) {
    std::fwprintf(stderr, L"benchdrive: %ls ended (code %lu) before it was driven to its end\n",
                  argv[3], code);
    return 2;
  }
  if (windowed)
    std::wprintf(L"startup=%.1f copying=%.1f ", startup, done - clicked);
  std::wprintf(L"total=%.1f code=%lu\n", total, code);
  return 0;
}
