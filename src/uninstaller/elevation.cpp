/*
 * Asks Windows whether this process's token is elevated and, when rights are needed, starts the
 * uninstaller again through the shell's runas verb, waiting for its exit code.
 */
#include "uninstaller/elevation.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/win32/text_convert.h"

namespace nyx::uninstaller {

bool RunsWithAdministratorRights() {
  HANDLE token = nullptr;
  // A token that cannot be opened counts as having the rights, so no elevation is asked for.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool known =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  CloseHandle(token);
  return !known || elevation.TokenIsElevated != 0;
}

Elevated RunAsAdministrator(const std::string& ownFile, const std::string& arguments) {
  const std::wstring file = win32::Wide(ownFile);
  const std::wstring parameters = win32::Wide(arguments);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || !info.hProcess) {
    const DWORD error = GetLastError();
    // The shell sets ERROR_CANCELLED when the user turns the request down; any other error counts
    // as a start that failed.
    return {std::nullopt, error == ERROR_CANCELLED};
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  // Stays 2, a failure, when the exit code cannot be read.
  DWORD code = 2;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  return {static_cast<int>(code), false};
}

}  // namespace nyx::uninstaller
