#include "uninstaller/self_removal.h"

#include <windows.h>

#include "platform/win32/text_convert.h"

namespace nyx::uninstaller {

namespace {

using win32::Wide;

constexpr DWORD kLauncherWaitMs = 60000;
constexpr int kFreeFileTries = 30;
constexpr DWORD kFreeFileRestMs = 100;
constexpr int kFailed = 2;

// A handle that closes when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  HANDLE* out() { return &h_; }
  void Close() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_;
};

using InitializeListFn = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD, PSIZE_T);
using UpdateListFn = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T,
                                   PVOID, PSIZE_T);

template <typename Fn>
Fn Kernel32(const char* name) {
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), name)));
}

// Starts the copy so that it inherits exactly `handles` where Windows can
// say so (Vista and later), else every inheritable handle of this process.
bool StartCopy(const std::wstring& file, std::wstring commandLine, const std::wstring& folder,
               HANDLE* handles, DWORD count, PROCESS_INFORMATION& process) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  DWORD flags = 0;
  std::string list;
  const auto initialize = Kernel32<InitializeListFn>("InitializeProcThreadAttributeList");
  const auto update = Kernel32<UpdateListFn>("UpdateProcThreadAttribute");
  SIZE_T size = 0;
  if (initialize && update) {
    initialize(nullptr, 1, 0, &size);
    list.resize(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(&list[0]);
    if (initialize(attributes, 1, 0, &size) &&
        update(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
               nullptr, nullptr)) {
      startup.StartupInfo.cb = sizeof startup;
      startup.lpAttributeList = attributes;
      flags = EXTENDED_STARTUPINFO_PRESENT;
    }
  }
  const BOOL started = CreateProcessW(file.c_str(), &commandLine[0], nullptr, nullptr, TRUE, flags,
                                      nullptr, folder.c_str(), &startup.StartupInfo, &process);
  if (flags) {
    using DeleteListFn = VOID(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST);
    if (const auto remove = Kernel32<DeleteListFn>("DeleteProcThreadAttributeList"))
      remove(startup.lpAttributeList);
  }
  return started != FALSE;
}

}  // namespace

std::optional<int> HandOverToCopy(const uninstall::Invocation& invocation,
                                  const std::string& ownFile, const std::string& tempFolder) {
  const std::wstring temp = Wide(tempFolder);
  wchar_t copyName[MAX_PATH + 1] = L"";
  // A unique name of its own, made (empty) at once so no other run takes it.
  if (!GetTempFileNameW(temp.c_str(), L"nyx", 0, copyName)) return std::nullopt;
  const std::wstring copy = copyName;
  if (!CopyFileW(Wide(ownFile).c_str(), copy.c_str(), FALSE)) {
    DeleteFileW(copy.c_str());
    return std::nullopt;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  // The copy's file lives as long as this handle in the copy's process.
  Handle keep(CreateFileW(copy.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                          &inherited, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!keep.get()) {
    DeleteFileW(copy.c_str());
    return std::nullopt;
  }
  Handle resultRead, resultWrite, self;
  if (!CreatePipe(resultRead.out(), resultWrite.out(), &inherited, 0) ||
      !SetHandleInformation(resultRead.get(), HANDLE_FLAG_INHERIT, 0) ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), self.out(),
                       SYNCHRONIZE, TRUE, 0))
    return std::nullopt;  // closing `keep` deletes the copy

  const std::string arguments =
      uninstall::SecondPhaseArguments(invocation, reinterpret_cast<uintptr_t>(self.get()),
                                      reinterpret_cast<uintptr_t>(resultWrite.get()), ownFile);
  std::wstring commandLine = L"\"" + copy + L"\" " + Wide(arguments);
  HANDLE handles[] = {keep.get(), resultWrite.get(), self.get()};
  // The copy's windows may come to the front: the user started this process.
  AllowSetForegroundWindow(ASFW_ANY);
  PROCESS_INFORMATION process{};
  if (!StartCopy(copy, commandLine, temp, handles, 3, process)) return std::nullopt;
  CloseHandle(process.hThread);
  Handle copyProcess(process.hProcess);
  // The copy holds its own ends now; the pipe breaks when it ends.
  keep.Close();
  resultWrite.Close();
  self.Close();

  unsigned char result = kFailed;
  DWORD read = 0;
  if (!ReadFile(resultRead.get(), &result, 1, &read, nullptr) || read != 1) result = kFailed;
  return result == 0 ? 0 : kFailed;
}

LauncherLink::LauncherLink(const uninstall::Invocation& invocation)
    : process_(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(invocation.LauncherProcess))),
      pipe_(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(invocation.ResultPipe))),
      file_(invocation.LauncherFile) {}

LauncherLink::~LauncherLink() {
  Report(kFailed);  // a second phase that ends early never leaves the first waiting
  if (process_) CloseHandle(process_);
}

void LauncherLink::Report(int exitCode) {
  if (!pipe_) return;
  const unsigned char code = static_cast<unsigned char>(exitCode);
  DWORD written = 0;
  WriteFile(pipe_, &code, 1, &written, nullptr);
  CloseHandle(pipe_);
  pipe_ = nullptr;
}

void LauncherLink::WaitForLauncherEnd() {
  if (process_) WaitForSingleObject(process_, kLauncherWaitMs);
  // Windows may hold an ended program's file for a moment longer; the file
  // is free once it opens with no sharing at all.
  const std::wstring file = Wide(file_);
  for (int tries = 0; tries < kFreeFileTries; ++tries) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED) return;
    Sleep(kFreeFileRestMs);
  }
}

}  // namespace nyx::uninstaller
