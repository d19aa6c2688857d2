// The internet updater (NYXIU.exe while a setup runs it): downloads the
// components its command line names from a component list, verifies them,
// runs their installers and ends with an exit code the setup reads
// (docs/COMPONENT_LIST.md). What it does goes into "NYXIU.log" in the
// temporary folder.
#include <windows.h>

#include <cstdlib>

#include "platform/win32/text_convert.h"
#include "update/update_run.h"
#include "updater/updater_window.h"
#include "updater/win32_network.h"
#include "updater/win32_private_folder.h"
#include "updater/win32_sha256.h"

namespace {

using namespace nyx;

void LockDownDllSearch() {
  // Only the system folder may supply DLLs that Windows loads on demand:
  // the updater runs from the temporary folder, where anyone may put one.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  auto fn = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "SetDefaultDllDirectories")));
  if (fn) fn(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
  SetDllDirectoryW(L"");
}

class SteadyClock final : public update::Clock {
 public:
  std::uint64_t Milliseconds() override {
    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart ? static_cast<std::uint64_t>(now.QuadPart) * 1000 /
                                    static_cast<std::uint64_t>(frequency.QuadPart)
                              : GetTickCount();
  }
};

// "2026-12-13 15:04:05 - text" lines in UTF-8, the file made anew each run.
class FileLog final : public update::UpdateLog {
 public:
  FileLog() {
    wchar_t temp[MAX_PATH + 1] = L"";
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return;
    file_ = CreateFileW((std::wstring(temp, length) + L"NYXIU.log").c_str(), GENERIC_WRITE,
                        FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~FileLog() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  void Line(const std::string& text) override {
    if (file_ == INVALID_HANDLE_VALUE) return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    wsprintfA(stamp, "%04u-%02u-%02u %02u:%02u:%02u - ", t.wYear, t.wMonth, t.wDay, t.wHour,
              t.wMinute, t.wSecond);
    const std::string line = stamp + text + "\r\n";
    DWORD written = 0;
    WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

// The runtime's default handler for an escaped exception prints a demangled
// type name, which links the whole demangler into the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  LockDownDllSearch();
  try {
    FileLog log;
    const std::string commandLine = win32::Utf8(GetCommandLineW());
    log.Line("Command line: " + commandLine);
    const update::UpdateRequest request = update::ParseUpdateCommand(commandLine);
    updater::WinHttpNetwork network;
    updater::Win32PrivateFolder folder;
    updater::BCryptHashing hashing;
    SteadyClock clock;
    const update::UpdateResult result = updater::RunInWindow(
        [&](update::UpdateView& view) {
          update::UpdateServices services{network, folder, hashing, view, clock, log};
          return update::RunUpdate(request, services);
        },
        network);
    return static_cast<int>(result.exit);
  } catch (...) {
    return static_cast<int>(update::UpdateExit::NoPrivateFolder);
  }
}
