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

// Starts a command line; `shown` asks for a normal, focused window.
// CreateProcessW may write into the command line it gets, so it gets a copy.
bool CreateCommandProcess(const std::string& commandLine, bool shown,
                          PROCESS_INFORMATION& process) {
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
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process) != FALSE;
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

std::optional<uint32_t> Win32Platform::RunAndWait(const std::string& commandLine) {
  PROCESS_INFORMATION process;
  if (!CreateCommandProcess(commandLine, false, process)) return std::nullopt;
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &exitCode) != FALSE;
  CloseHandle(process.hProcess);
  if (!known) return std::nullopt;
  return exitCode;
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
