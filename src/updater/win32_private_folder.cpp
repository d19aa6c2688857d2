#include "updater/win32_private_folder.h"

#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>
#include <shellapi.h>

#include "platform/win32/text_convert.h"

namespace nyx::updater {

namespace {

using win32::Utf8;
using win32::Wide;

constexpr DWORD kErrorElevationRequired = 740;

// The access list of the folder: the user (its owner) and the system only,
// inherited by everything made in it, none inherited from the folder above.
std::wstring FolderSecurity() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::wstring descriptor;
  if (size > 0) {
    std::string buffer(size, '\0');
    if (GetTokenInformation(token, TokenUser, &buffer[0], size, &size)) {
      wchar_t* sid = nullptr;
      if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &sid)) {
        descriptor = std::wstring(L"O:") + sid + L"D:P(A;OICI;FA;;;" + sid + L")(A;OICI;FA;;;SY)";
        LocalFree(sid);
      }
    }
  }
  CloseHandle(token);
  return descriptor;
}

std::wstring RandomName() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  unsigned long long x = static_cast<unsigned long long>(counter.QuadPart) ^
                         (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                         GetTickCount();
  // A step of a 64-bit mixer, so that names made close together differ widely.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring name = L"NYXIU-";
  for (int i = 0; i < 12; ++i) name += kHex[(x >> (i * 4)) & 15];
  return name;
}

class Writer final : public update::FileWriter {
 public:
  explicit Writer(HANDLE file) : file_(file) {}
  ~Writer() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  bool Write(const char* data, unsigned long size, std::string& error) override {
    DWORD written = 0;
    if (!WriteFile(file_, data, size, &written, nullptr) || written != size) {
      error = SystemErrorText(GetLastError());
      return false;
    }
    return true;
  }
  bool Close(std::string& error) override {
    const BOOL ok = FlushFileBuffers(file_) && CloseHandle(file_);
    const DWORD code = GetLastError();
    file_ = INVALID_HANDLE_VALUE;
    if (!ok) error = SystemErrorText(code);
    return ok != FALSE;
  }

 private:
  HANDLE file_;
};

class Held final : public update::HeldFile {
 public:
  Held(HANDLE file, std::wstring path) : file_(file), path_(std::move(path)) {}
  ~Held() override { CloseHandle(file_); }
  long Read(char* buffer, unsigned long size) override {
    DWORD got = 0;
    if (!ReadFile(file_, buffer, size, &got, nullptr)) return -1;
    return static_cast<long>(got);
  }
  RunResult Run(const std::string& arguments, bool installerPackage) override {
    RunResult r;
    std::wstring program = path_;
    std::wstring parameters = Wide(arguments);
    if (installerPackage) {
      wchar_t system[MAX_PATH] = L"";
      GetSystemDirectoryW(system, MAX_PATH);
      program = std::wstring(system) + L"\\msiexec.exe";
      parameters = L"/i \"" + path_ + L"\"" + (parameters.empty() ? L"" : L" " + parameters);
    }
    const std::wstring folder = path_.substr(0, path_.find_last_of(L'\\'));
    std::wstring commandLine = L"\"" + program + L"\"" + (parameters.empty() ? L"" : L" " + parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    HANDLE handle = nullptr;
    if (CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                       folder.c_str(), &startup, &process)) {
      CloseHandle(process.hThread);
      handle = process.hProcess;
    } else if (GetLastError() == kErrorElevationRequired) {
      // An installer that asks for administrator rights: the shell asks the user.
      SHELLEXECUTEINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
      info.lpVerb = L"runas";
      info.lpFile = program.c_str();
      info.lpParameters = parameters.c_str();
      info.lpDirectory = folder.c_str();
      info.nShow = SW_SHOWNORMAL;
      if (ShellExecuteExW(&info)) handle = info.hProcess;
    }
    if (!handle) {
      r.error = SystemErrorText(GetLastError());
      return r;
    }
    WaitForSingleObject(handle, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(handle, &code);
    CloseHandle(handle);
    r.started = true;
    r.exitCode = code;
    return r;
  }

 private:
  HANDLE file_;
  std::wstring path_;
};

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // A link inside is removed as itself, never followed.
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text ? Utf8(text) : "";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code)
                         : message + " (error " + std::to_string(code) + ")";
}

Win32PrivateFolder::~Win32PrivateFolder() { Remove(); }

bool Win32PrivateFolder::Create(std::string& error) {
  const std::wstring security = FolderSecurity();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (security.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                              security.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    error = "its access list cannot be made: " + SystemErrorText(GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  wchar_t temp[MAX_PATH + 1] = L"";
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base(temp, length);
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  DWORD code = ERROR_ALREADY_EXISTS;
  // A name that exists is never used: whatever lies there is someone else's.
  for (int attempt = 0; attempt < 8 && code == ERROR_ALREADY_EXISTS; ++attempt) {
    const std::wstring path = base + L"\\" + RandomName();
    if (CreateDirectoryW(path.c_str(), &attributes)) {
      root_ = path;
      code = ERROR_SUCCESS;
    } else {
      code = GetLastError();
    }
  }
  LocalFree(descriptor);
  if (root_.empty()) {
    error = SystemErrorText(code);
    return false;
  }
  return true;
}

std::wstring Win32PrivateFolder::Path(const std::string& name) const {
  return root_ + L"\\" + Wide(name);
}

std::unique_ptr<update::FileWriter> Win32PrivateFolder::NewFile(const std::string& name,
                                                                std::string& error) {
  const std::wstring path = Path(name);
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  if (folder != root_ && !CreateDirectoryW(folder.c_str(), nullptr)) {
    error = SystemErrorText(GetLastError());
    return nullptr;
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemErrorText(GetLastError());
    return nullptr;
  }
  return std::make_unique<Writer>(file);
}

std::unique_ptr<update::HeldFile> Win32PrivateFolder::Hold(const std::string& name,
                                                           std::string& error) {
  const std::wstring path = Path(name);
  // Others may read it (the installer's own process must), never write,
  // rename or delete it while it is held.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemErrorText(GetLastError());
    return nullptr;
  }
  return std::make_unique<Held>(file, path);
}

bool Win32PrivateFolder::Delete(const std::string& name) {
  return DeleteFileW(Path(name).c_str()) != FALSE;
}

void Win32PrivateFolder::Remove() {
  if (root_.empty()) return;
  RemoveTree(root_);
  root_.clear();
}

}  // namespace nyx::updater
