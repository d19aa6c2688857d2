// The services of the finishing actions: the program that opens a document
// (the default browser for an .html file), the Internet connection, the
// restart of Windows, a program's embedded manifest, the restore service and
// the shell's association notice.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <srrestoreptapi.h>
#include <wininet.h>

#include <algorithm>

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

std::optional<Bytes> Win32Platform::EmbeddedManifest(const std::string& program,
                                                     size_t maxBytes) {
  // Loaded as data only: none of the program's code runs, and a program of
  // the other bitness loads as well.
  HMODULE module = LoadLibraryExW(Wide(program).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) module = LoadLibraryExW(Wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return std::nullopt;
  std::optional<Bytes> text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data) text = Bytes(static_cast<const char*>(data), std::min<size_t>(size, maxBytes));
  }
  FreeLibrary(module);
  return text;
}

namespace {

// The restore service's client library, from the system folder only; absent
// on Windows without System Restore (and under Wine it refuses every call).
HMODULE RestoreClient() {
  static HMODULE module = [] {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return HMODULE{};
    return LoadLibraryW((std::wstring(folder) + L"\\srclient.dll").c_str());
  }();
  return module;
}

using SetRestorePointCall = BOOL(WINAPI*)(RESTOREPOINTINFOW*, STATEMGRSTATUS*);
using RemoveRestorePointCall = DWORD(WINAPI*)(DWORD);

std::optional<int64_t> SetRestorePoint(DWORD event, DWORD type, int64_t sequence,
                                       const std::wstring& description) {
  HMODULE client = RestoreClient();
  if (!client) return std::nullopt;
  auto call = reinterpret_cast<SetRestorePointCall>(
      reinterpret_cast<void*>(GetProcAddress(client, "SRSetRestorePointW")));
  if (!call) return std::nullopt;
  RESTOREPOINTINFOW info = {};
  info.dwEventType = event;
  info.dwRestorePtType = type;
  info.llSequenceNumber = sequence;
  description.copy(info.szDescription, std::min<size_t>(description.size(), MAX_DESC));
  STATEMGRSTATUS status = {};
  if (!call(&info, &status)) return std::nullopt;
  return status.llSequenceNumber;
}

}  // namespace

std::optional<int64_t> Win32Platform::BeginSystemChange(const std::string& description, int type) {
  return SetRestorePoint(BEGIN_SYSTEM_CHANGE, static_cast<DWORD>(type), 0, Wide(description));
}

bool Win32Platform::EndSystemChange(int64_t sequence) {
  return SetRestorePoint(END_SYSTEM_CHANGE, APPLICATION_INSTALL, sequence, L"").has_value();
}

bool Win32Platform::DeleteRestorePoint(int64_t sequence) {
  HMODULE client = RestoreClient();
  if (!client) return false;
  auto call = reinterpret_cast<RemoveRestorePointCall>(
      reinterpret_cast<void*>(GetProcAddress(client, "SRRemoveRestorePoint")));
  return call && call(static_cast<DWORD>(sequence)) == ERROR_SUCCESS;
}

namespace {

DWORD WINAPI TellShellAssociationsChanged(void*) {
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return 0;
}

}  // namespace

// The notice can take a while (some shells start a program for it), and
// nothing after it depends on it: it goes on beside the completion window,
// and the exit waits for it (see ExitProcess). Told here directly when no
// thread can be made.
void Win32Platform::NotifyAssociationsChanged() {
  if (shellNotice_) {  // an earlier notice goes first
    WaitForSingleObject(shellNotice_, 10000);
    CloseHandle(shellNotice_);
  }
  shellNotice_ = CreateThread(nullptr, 0, TellShellAssociationsChanged, nullptr, 0, nullptr);
  if (!shellNotice_) TellShellAssociationsChanged(nullptr);
}

}  // namespace nyx::win32
