// The services of the finishing actions: the program that opens a document
// (the default browser for an .html file), the Internet connection, and the
// restart of Windows.
#include <windows.h>
#include <shellapi.h>
#include <wininet.h>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"

namespace nyx::win32 {

std::optional<std::string> Win32Platform::FindExecutableFor(const std::string& document) {
  wchar_t program[MAX_PATH] = {};
  const auto result = reinterpret_cast<INT_PTR>(
      FindExecutableW(Wide(document).c_str(), nullptr, program));
  if (result <= 32 || program[0] == 0) return std::nullopt;
  return Utf8(program);
}

bool Win32Platform::IsConnected() {
  DWORD state = 0;
  if (!InternetGetConnectedState(&state, 0)) return false;
  return (state & INTERNET_CONNECTION_OFFLINE) == 0;
}

ConnectionReport Win32Platform::QueryConnection() {
  ConnectionReport report;
  DWORD flags = 0;
  report.connected = InternetGetConnectedState(&flags, 0) != FALSE;
  report.flags = flags;
  // The network-alive test lives in a library that is no known DLL: it is
  // loaded from the system folder only.
  if (HMODULE sens = LoadLibraryExW(L"sensapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    using IsNetworkAliveFn = BOOL(WINAPI*)(LPDWORD);
    auto isAlive = reinterpret_cast<IsNetworkAliveFn>(
        reinterpret_cast<void*>(GetProcAddress(sens, "IsNetworkAlive")));
    DWORD kinds = 0;
    if (isAlive && isAlive(&kinds)) report.alive = kinds;
    FreeLibrary(sens);
  }
  return report;
}

bool Win32Platform::RestartWindows() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    const bool found =
        LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) != FALSE;
    const bool adjusted =
        found && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) != FALSE;
    const DWORD error = GetLastError();  // ERROR_NOT_ALL_ASSIGNED: the privilege was not given
    CloseHandle(token);
    if (!adjusted || error == ERROR_NOT_ALL_ASSIGNED) return false;
  } else if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) {
    return false;  // the 9x family has no tokens and needs no privilege
  }
  return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED) !=
         FALSE;
}

}  // namespace nyx::win32
