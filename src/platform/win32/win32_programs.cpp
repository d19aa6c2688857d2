// Programs and libraries of the Win32 platform: running a command line to
// its end, starting one to be waited for in slices, opening a document
// through the shell, and calling an exported entry point of a DLL.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <vector>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"

namespace nyx::win32 {

namespace {

// The entry points called here (DllRegisterServer and its kind) take no
// arguments. A thread start routine takes one; on x86 a stdcall function
// without arguments started as a thread would unbalance the stack, so the
// thread starts here and calls the entry point with its own signature.
using DllEntryPoint = HRESULT(STDAPICALLTYPE*)();

DWORD WINAPI CallEntryPoint(LPVOID entryPoint) {
  reinterpret_cast<DllEntryPoint>(entryPoint)();
  return 0;
}

// This process's environment with TEMP and TMP set to `folder`, as a block
// for CreateProcessW: "NAME=value" strings, each ended by a NUL, and one more
// NUL at the end.
std::vector<wchar_t> EnvironmentWithTempFolder(const std::string& folder) {
  const std::wstring value = Wide(folder);
  std::vector<wchar_t> block;
  auto add = [&block](const std::wstring& entry) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  };
  if (wchar_t* own = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry; entry += lstrlenW(entry) + 1) {
      if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry, 5, L"TEMP=", 5) == CSTR_EQUAL ||
          CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry, 4, L"TMP=", 4) == CSTR_EQUAL)
        continue;
      add(entry);
    }
    FreeEnvironmentStringsW(own);
  }
  add(L"TEMP=" + value);
  add(L"TMP=" + value);
  block.push_back(L'\0');
  return block;
}

// Starts a command line; `shown` asks for a normal, focused window, an
// `environment` block replaces this process's for the program.
// CreateProcessW may write into the command line it gets, so it gets a copy.
bool CreateCommandProcess(const std::string& commandLine, bool shown,
                          PROCESS_INFORMATION& process, wchar_t* environment = nullptr) {
  const std::wstring wide = Wide(commandLine);
  std::vector<wchar_t> line(wide.begin(), wide.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (shown) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
  }
  process = PROCESS_INFORMATION{};
  const DWORD flags = environment ? CREATE_UNICODE_ENVIRONMENT : 0;
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, environment,
                        nullptr, &startup, &process) != FALSE;
}

// Waits for a started program to end; nullopt when its exit code cannot be
// read.
std::optional<uint32_t> WaitForExitCode(PROCESS_INFORMATION& process) {
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &exitCode) != FALSE;
  CloseHandle(process.hProcess);
  if (!known) return std::nullopt;
  return exitCode;
}

class Win32StartedProgram final : public StartedProgram {
 public:
  explicit Win32StartedProgram(HANDLE process) : process_(process) {}
  ~Win32StartedProgram() override { CloseHandle(process_); }
  Win32StartedProgram(const Win32StartedProgram&) = delete;
  Win32StartedProgram& operator=(const Win32StartedProgram&) = delete;

  bool WaitForEnd(uint32_t timeoutMs) override {
    // Wakes at the program's end or at input for this thread already in
    // the queue or arriving, so the caller can let it run at once.
    const DWORD woken =
        MsgWaitForMultipleObjectsEx(1, &process_, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_OBJECT_0) return true;
    // A handle that cannot be waited on would keep the caller waiting for
    // ever: count it as ended.
    return woken == WAIT_FAILED;
  }

  uint32_t ExitCode() override {
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return 0;
    return code;
  }

 private:
  HANDLE process_;
};

}  // namespace

std::unique_ptr<StartedProgram> Win32Platform::StartWatchedProgram(const std::string& commandLine) {
  PROCESS_INFORMATION process;
  if (!CreateCommandProcess(commandLine, true, process)) {
    Failed();
    return nullptr;
  }
  CloseHandle(process.hThread);
  return std::make_unique<Win32StartedProgram>(process.hProcess);
}

bool Win32Platform::OpenDocument(const std::string& path, const std::string& workingFolder) {
  if (path.empty()) return false;
  // Shell extensions that open the document may need COM on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring file = Wide(path);
  const std::wstring folder = Wide(workingFolder);
  // No verb: the default verb of the file's type.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr,
                    folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  return result > 32;
}

bool Win32Platform::NamedMutexExists(const std::string& name) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!mutex) return false;
  if (!existed) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return existed;
}

bool Win32Platform::HoldNamedMutex(const std::string& name) {
  // Every session's setups meet in the global namespace; Windows without
  // one (before terminal services) takes the plain name.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide("Global\\" + name).c_str());
  DWORD error = GetLastError();
  if (!mutex && error != ERROR_ACCESS_DENIED) {
    mutex = CreateMutexW(nullptr, FALSE, Wide(name).c_str());
    error = GetLastError();
  }
  // Made by a process of another user (an administrator, the system), it
  // exists even where this user may not open it. A mutex that cannot be
  // made for another reason must not keep the setup from running.
  if (!mutex) return error != ERROR_ACCESS_DENIED;
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  // Kept open: the mutex goes when the process ends, however it ends.
  return true;
}

std::optional<uint32_t> Win32Platform::RunAndWaitWithTempFolder(const std::string& commandLine,
                                                                const std::string& tempFolder) {
  std::vector<wchar_t> environment = EnvironmentWithTempFolder(tempFolder);
  PROCESS_INFORMATION process;
  if (!CreateCommandProcess(commandLine, false, process, environment.data())) return std::nullopt;
  return WaitForExitCode(process);
}

std::optional<uint32_t> Win32Platform::RunAndWait(const std::string& commandLine) {
  PROCESS_INFORMATION process;
  if (!CreateCommandProcess(commandLine, false, process)) return std::nullopt;
  return WaitForExitCode(process);
}

bool Win32Platform::StartProgram(const std::string& commandLine) {
  PROCESS_INFORMATION process;
  if (!CreateCommandProcess(commandLine, true, process)) return Failed();
  // The program runs on by itself, also after the setup has ended.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

DllCallResult Win32Platform::CallDllEntryPoint(const std::string& path,
                                               const std::string& entryPoint, uint32_t timeoutMs) {
  // A DLL that cannot load is an answer, not a "missing component" box.
  const UINT oldErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  HMODULE library = LoadLibraryExW(FilePath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) Failed();
  SetErrorMode(oldErrorMode);
  if (!library) return DllCallResult::NotLoaded;
  void* entry = reinterpret_cast<void*>(GetProcAddress(library, entryPoint.c_str()));
  if (!entry) {
    FreeLibrary(library);
    return DllCallResult::NoEntryPoint;
  }
  HANDLE thread = CreateThread(nullptr, 0, CallEntryPoint, entry, 0, nullptr);
  if (!thread) {
    FreeLibrary(library);
    return DllCallResult::NotLoaded;
  }
  const DWORD waited = WaitForSingleObject(thread, timeoutMs);
  CloseHandle(thread);
  // A call that has not returned may still run in the library: keep it.
  if (waited != WAIT_OBJECT_0) return DllCallResult::TimedOut;
  FreeLibrary(library);
  return DllCallResult::Completed;
}

}  // namespace nyx::win32
