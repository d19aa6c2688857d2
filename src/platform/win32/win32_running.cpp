// Running programs of the Win32 platform: the process list with full
// program paths, a polite close request through the windows of a process,
// waiting for its end and ending it.
#include <windows.h>
#include <tlhelp32.h>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"

namespace nyx::win32 {

namespace {

// SeDebugPrivilege lets an administrator read the paths of other users'
// programs; it is switched on only while they are read or ended.
class DebugPrivilege {
 public:
  DebugPrivilege() { Switch(true); }
  ~DebugPrivilege() { Switch(false); }
  DebugPrivilege(const DebugPrivilege&) = delete;
  DebugPrivilege& operator=(const DebugPrivilege&) = delete;

 private:
  static void Switch(bool on) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
      return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    if (LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
      privileges.Privileges[0].Attributes = on ? SE_PRIVILEGE_ENABLED : 0;
      AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr);
    }
    CloseHandle(token);
  }
};

// The full image path of a process: QueryFullProcessImageNameW where
// Windows has it (Vista on), else the first module of a module snapshot,
// else the bare name the process snapshot gives.
std::wstring ImagePath(DWORD id, const wchar_t* snapshotName) {
  using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
  static const auto query = reinterpret_cast<QueryImageName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryFullProcessImageNameW")));
  if (query) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!process) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) return L"";
    wchar_t path[MAX_PATH * 4];
    DWORD size = static_cast<DWORD>(sizeof path / sizeof path[0]);
    const BOOL ok = query(process, 0, path, &size);
    CloseHandle(process);
    return ok ? std::wstring(path, size) : L"";
  }
  HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
  if (modules != INVALID_HANDLE_VALUE) {
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    const BOOL ok = Module32FirstW(modules, &module);
    CloseHandle(modules);
    if (ok) return module.szExePath;
  }
  return snapshotName;
}

struct CloseRequest {
  DWORD id;
  bool asked;
};

BOOL CALLBACK AskWindowToClose(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<CloseRequest*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == request->id && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    request->asked = true;
  }
  return TRUE;
}

}  // namespace

std::vector<RunningProcess> Win32Platform::ListRunningProcesses() {
  std::vector<RunningProcess> out;
  DebugPrivilege privilege;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == 0) continue;
    const std::wstring path = ImagePath(entry.th32ProcessID, entry.szExeFile);
    if (path.empty()) continue;
    out.push_back({Utf8(path), entry.th32ProcessID});
  }
  CloseHandle(snapshot);
  return out;
}

uint32_t Win32Platform::OwnProcessId() { return GetCurrentProcessId(); }

bool Win32Platform::RequestProcessClose(uint32_t id) {
  CloseRequest request{id, false};
  EnumWindows(AskWindowToClose, reinterpret_cast<LPARAM>(&request));
  return request.asked;
}

bool Win32Platform::WaitForProcessEnd(uint32_t id, uint32_t timeoutMs) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return true;  // gone already
  const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

bool Win32Platform::EndProcess(uint32_t id) {
  DebugPrivilege privilege;
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  const bool ended = TerminateProcess(process, 0) != FALSE;
  if (ended) WaitForSingleObject(process, 5000);
  CloseHandle(process);
  return ended;
}

}  // namespace nyx::win32
