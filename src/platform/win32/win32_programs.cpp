// Programs and libraries of the Win32 platform: running a command line to
// its end, and calling an exported entry point of a DLL.
#include <windows.h>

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

}  // namespace

std::optional<uint32_t> Win32Platform::RunAndWait(const std::string& commandLine) {
  // CreateProcessW may write into the command line it gets.
  const std::wstring wide = Wide(commandLine);
  std::vector<wchar_t> line(wide.begin(), wide.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return std::nullopt;
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &exitCode) != FALSE;
  CloseHandle(process.hProcess);
  if (!known) return std::nullopt;
  return exitCode;
}

bool Win32Platform::StartProgram(const std::string& commandLine) {
  const std::wstring wide = Wide(commandLine);
  std::vector<wchar_t> line(wide.begin(), wide.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return Failed();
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
