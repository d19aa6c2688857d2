// Files and folders of the Win32 platform, and the 64-bit file-system
// redirection that decides which system folder their paths reach.
#include <windows.h>
#include <sddl.h>

#include <vector>

#include "platform/fs_redirection.h"
#include "platform/win32/text_convert.h"
#include "platform/win32/win32_helpers.h"
#include "platform/win32/win32_platform.h"

namespace nyx::win32 {

namespace {

// Keeps the error of a failed write where the platform reports it. The
// platform outlives every file it opens.
class Win32File final : public WritableFile {
 public:
  Win32File(HANDLE h, uint32_t* lastError) : handle_(h), lastError_(lastError) {}
  ~Win32File() override { Close(); }
  bool Write(const Bytes& data) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    if (!WriteFile(handle_, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) {
      *lastError_ = GetLastError();
      return false;
    }
    return written == data.size();
  }
  void Close() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
  uint32_t* lastError_;
};

std::string SysWow64FolderOfWindows() {
  using GetSystemWow64DirectoryFn = UINT(WINAPI*)(LPWSTR, UINT);
  const auto fn = Kernel32Function<GetSystemWow64DirectoryFn>("GetSystemWow64DirectoryW");
  if (!fn) return {};
  // Fails on 32-bit Windows, which has no such folder.
  return NoTrailingBackslash(Utf8(FillString([fn](wchar_t* b, DWORD n) { return fn(b, n); })));
}

// The rights of a private folder: full control for the system, the
// administrators and the user the process runs as, inherited by what is
// made inside it; nothing from the folder above (protected) and nobody else.
// Empty when the user cannot be named.
std::wstring PrivateFolderRights() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::wstring user;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      user = sid;
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  if (user.empty()) return {};
  return L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + L")";
}

#ifdef _WIN64
// A long-path name, or a full path with a drive and nothing for the system
// to resolve (no forward slash, no "." or ".." part, no doubled backslash).
bool IsTakenAsWritten(const std::string& path) {
  if (path.rfind("\\\\?\\", 0) == 0) return true;
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  if (path.find('/') != std::string::npos) return false;
  for (size_t i = path.find('\\'); i != std::string::npos; i = path.find('\\', i + 1))
    if (i + 1 < path.size() && (path[i + 1] == '.' || path[i + 1] == '\\')) return false;
  return path.back() != '.' && path.back() != ' ';
}
#endif

}  // namespace

Win32Platform::Win32Platform() {
#ifdef _WIN64
  systemFolder_ = SystemFolder();
  sysWow64Folder_ = SysWow64FolderOfWindows();
#endif
}

std::wstring Win32Platform::FilePath(const std::string& path) const {
#ifdef _WIN64
  if (redirectionOn_) {
    // Judge the full path the call would reach, so that relative paths,
    // forward slashes and ".." are redirected as WOW64 redirects them. A
    // long-path name is taken as written, as Windows takes it, and so is a
    // plain full path (the common case, kept cheap: every file call passes).
    const std::wstring wide = Wide(path);
    const std::string full = IsTakenAsWritten(path)
                                 ? path
                                 : Utf8(FillString([&wide](wchar_t* b, DWORD n) {
                                     return GetFullPathNameW(wide.c_str(), n, b, nullptr);
                                   }));
    const std::string mapped = RedirectSystemPath(full, systemFolder_, sysWow64Folder_);
    return mapped == full ? wide : Wide(mapped);
  }
#endif
  return Wide(path);
}

bool Win32Platform::Failed() {
  lastError_ = GetLastError();
  return false;
}

std::string Win32Platform::SysWow64Folder() { return SysWow64FolderOfWindows(); }

bool Win32Platform::DisableFsRedirection() {
#ifdef _WIN64
  redirectionOn_ = false;
  return true;
#else
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  const auto fn = Kernel32Function<DisableFn>("Wow64DisableWow64FsRedirection");
  PVOID previous = nullptr;
  if (!fn || !fn(&previous)) return false;
  // A second disable must not lose the state to revert to.
  if (!redirectionDisabled_) redirectionOldValue_ = previous;
  redirectionDisabled_ = true;
  return true;
#endif
}

bool Win32Platform::RevertFsRedirection() {
#ifdef _WIN64
  redirectionOn_ = true;
  return true;
#else
  using RevertFn = BOOL(WINAPI*)(PVOID);
  const auto fn = Kernel32Function<RevertFn>("Wow64RevertWow64FsRedirection");
  if (!fn || !fn(redirectionOldValue_)) return false;
  redirectionDisabled_ = false;
  return true;
#endif
}

bool Win32Platform::FileExists(const std::string& path) {
  const DWORD a = GetFileAttributesW(FilePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32Platform::FolderExists(const std::string& path) {
  const DWORD a = GetFileAttributesW(FilePath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<Bytes> Win32Platform::ReadWholeFile(const std::string& path) {
  HANDLE h = CreateFileW(FilePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(), std::nullopt;
  Bytes out;
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr)) && got > 0) out.append(buf, got);
  if (!ok) Failed();
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return out;
}

namespace {

class Win32ReadFile final : public ReadableFile {
 public:
  Win32ReadFile(HANDLE h, uint32_t* lastError) : handle_(h), lastError_(lastError) {}
  ~Win32ReadFile() override { CloseHandle(handle_); }
  bool Read(size_t maxBytes, Bytes& out) override {
    out.resize(maxBytes);
    DWORD got = 0;
    if (!ReadFile(handle_, out.data(), static_cast<DWORD>(maxBytes), &got, nullptr)) {
      *lastError_ = GetLastError();
      out.clear();
      return false;
    }
    out.resize(got);
    return true;
  }

 private:
  HANDLE handle_;
  uint32_t* lastError_;
};

}  // namespace

std::unique_ptr<ReadableFile> Win32Platform::OpenFileForReading(const std::string& path) {
  HANDLE h = CreateFileW(FilePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(), nullptr;
  return std::make_unique<Win32ReadFile>(h, &lastError_);
}

std::unique_ptr<WritableFile> Win32Platform::CreateFileForWriting(const std::string& path) {
  HANDLE h = CreateFileW(FilePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(), nullptr;
  return std::make_unique<Win32File>(h, &lastError_);
}

std::unique_ptr<WritableFile> Win32Platform::OpenFileForAppend(const std::string& path) {
  HANDLE h = CreateFileW(FilePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(), nullptr;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) {
    Failed();
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<Win32File>(h, &lastError_);
}

bool Win32Platform::FileInUse(const std::string& path) {
  // Deleting needs DELETE access with every other handle sharing delete;
  // asking for that access tells whether the delete would be refused. The
  // handle is closed at once, so the file stays as it is.
  HANDLE h = CreateFileW(FilePath(path).c_str(), DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(h);
  return false;
}

bool Win32Platform::DeleteOneFile(const std::string& path) {
  return DeleteFileW(FilePath(path).c_str()) || Failed();
}

std::optional<uint32_t> Win32Platform::GetAttributes(const std::string& path) {
  const DWORD a = GetFileAttributesW(FilePath(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return a;
}

bool Win32Platform::SetAttributes(const std::string& path, uint32_t attributes) {
  return SetFileAttributesW(FilePath(path).c_str(), attributes) || Failed();
}

std::vector<FolderEntry> Win32Platform::ListFolder(const std::string& pattern) {
  std::vector<FolderEntry> out;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(FilePath(pattern).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const wchar_t* n = found.cFileName;
    if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
    out.push_back({Utf8(std::wstring(n)), found.dwFileAttributes,
                   (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return out;
}

std::optional<std::vector<FolderEntry>> Win32Platform::ReadFolder(const std::string& folder) {
  const std::wstring pattern = FilePath(folder + (folder.empty() || folder.back() != '\\' ? "\\*" : "*"));
  WIN32_FIND_DATAW found;
  // The basic listing without short names, fetched in large batches: one
  // read of a folder of thousands of files. Windows before 7 knows neither
  // and is asked the plain way.
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
    h = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &found, FindExSearchNameMatch,
                         nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    // An empty folder still lists "." and ".."; no entry at all means no folder.
    Failed();
    return std::nullopt;
  }
  std::vector<FolderEntry> out;
  do {
    const wchar_t* n = found.cFileName;
    if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
    out.push_back({Utf8(std::wstring(n)), found.dwFileAttributes,
                   (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow,
                   (uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32) |
                       found.ftLastWriteTime.dwLowDateTime});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return out;
}

std::optional<uint64_t> Win32Platform::FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(FilePath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool Win32Platform::CreateFolder(const std::string& path) {
  return CreateDirectoryW(FilePath(path).c_str(), nullptr) || Failed();
}

bool Win32Platform::CreatePrivateFolder(const std::string& path) {
  const std::wstring rights = PrivateFolderRights();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (rights.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            rights.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return Failed();
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // Fails on an existing name, whoever made it: such a folder is never used.
  const bool made = CreateDirectoryW(FilePath(path).c_str(), &attributes) != FALSE;
  if (!made) Failed();
  LocalFree(descriptor);
  return made;
}

bool Win32Platform::RemoveFolder(const std::string& path) {
  return RemoveDirectoryW(FilePath(path).c_str()) || Failed();
}

uint32_t Win32Platform::CopyWholeFile(const std::string& source, const std::string& target) {
  if (CopyFileW(FilePath(source).c_str(), FilePath(target).c_str(), FALSE)) return 0;
  Failed();
  return lastError_;
}

uint32_t Win32Platform::CopyToNewFile(const std::string& source, const std::string& target) {
  if (CopyFileW(FilePath(source).c_str(), FilePath(target).c_str(), TRUE)) return 0;
  Failed();
  // A folder of that name refuses the copy as denied access; it is taken
  // as the name being in use too.
  if (lastError_ == ERROR_ACCESS_DENIED) {
    const DWORD a = GetFileAttributesW(FilePath(target).c_str());
    if (a != INVALID_FILE_ATTRIBUTES) lastError_ = ERROR_FILE_EXISTS;
  }
  return lastError_;
}

bool Win32Platform::MoveFileAtRestart(const std::string& source, const std::string& target) {
  const std::wstring from = FilePath(source);
  const std::wstring to = target.empty() ? std::wstring() : FilePath(target);
  const DWORD flags =
      MOVEFILE_DELAY_UNTIL_REBOOT | (target.empty() ? 0 : MOVEFILE_REPLACE_EXISTING);
  return MoveFileExW(from.c_str(), target.empty() ? nullptr : to.c_str(), flags) || Failed();
}

std::optional<FixedVersion> Win32Platform::FileVersion(const std::string& path) {
  const std::wstring file = FilePath(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return std::nullopt;
  return FixedVersion{info->dwFileVersionMS, info->dwFileVersionLS};
}

namespace {

struct VolumeSpace {
  uint64_t total = 0;
  uint64_t free = 0;
};

// The query takes a folder that exists; a folder still to be made is
// answered by the nearest one above it.
std::optional<VolumeSpace> SpaceOfVolume(const std::wstring& path) {
  std::wstring folder = path;
  while (!folder.empty()) {
    if (folder.back() != L'\\') folder += L'\\';
    ULARGE_INTEGER available{}, total{}, free{};
    if (GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free))
      return VolumeSpace{total.QuadPart, free.QuadPart};
    const size_t cut = folder.find_last_of(L'\\', folder.size() - 2);
    if (cut == std::wstring::npos || cut < 2) break;  // never above a root
    folder.resize(cut + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> Win32Platform::DiskFreeBytes(const std::string& path) {
  if (const auto space = SpaceOfVolume(Wide(path))) return space->free;
  return std::nullopt;
}

std::optional<uint64_t> Win32Platform::DiskTotalBytes(const std::string& path) {
  if (const auto space = SpaceOfVolume(Wide(path))) return space->total;
  return std::nullopt;
}

}  // namespace nyx::win32
