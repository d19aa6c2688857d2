/*
 * Wraps whole-file reading, atomic writing and file-type checks behind small per-platform helpers.
 * On Windows each UTF-8 path is turned into UTF-16 and passed to the wide C runtime and Win32
 * calls; elsewhere the path goes straight to the C library. ReadWholeFile checks the size with
 * stat before opening and checks it again while reading, so a file that grows past the limit after
 * the stat is still refused. WriteFileAtomically writes a temporary file named after the process
 * id beside the target, and renames it over the target only when every write step succeeded.
 */
#include "file_io.h"

#include <cstdio>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#include <climits>
#endif

namespace nyxbuild {

namespace {

#ifdef _WIN32
// The first call passes length -1, so the count it returns includes the terminating null. The
// second call fills the buffer, and the resize then drops that null. When the conversion fails, n
// is 0, the buffer holds a single null and the result is empty.
std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? static_cast<size_t>(n) : 1u, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
  w.resize(w.size() - 1);
  return w;
}
FILE* Open(const std::string& path, bool write) { return _wfopen(Wide(path).c_str(), write ? L"wb" : L"rb"); }
bool Stat(const std::string& path, struct _stat64& st) { return _wstat64(Wide(path).c_str(), &st) == 0; }
using StatBuffer = struct _stat64;
// MOVEFILE_REPLACE_EXISTING lets the move overwrite an existing target, which is what rename does
// on POSIX.
bool Replace(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
void Remove(const std::string& path) { _wremove(Wide(path).c_str()); }
int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }
#else
FILE* Open(const std::string& path, bool write) { return std::fopen(path.c_str(), write ? "wb" : "rb"); }
using StatBuffer = struct stat;
bool Stat(const std::string& path, StatBuffer& st) { return ::stat(path.c_str(), &st) == 0; }
bool Replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
void Remove(const std::string& path) { std::remove(path.c_str()); }
int ProcessId() { return static_cast<int>(getpid()); }
#endif

}  // namespace

ReadResult ReadWholeFile(const std::string& path, uint64_t limit) {
  ReadResult r;
  StatBuffer st{};
  if (!Stat(path, st)) {
    r.error = "cannot find " + path;
    return r;
  }
  // stat also succeeds for folders and devices; only regular files are read.
  if ((st.st_mode & S_IFMT) != S_IFREG) {
    r.error = path + " is not a file";
    return r;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    r.error = path + " is too large (" + std::to_string(static_cast<uint64_t>(st.st_size)) +
              " bytes; at most " + std::to_string(limit) + ")";
    return r;
  }
  FILE* f = Open(path, false);
  if (!f) {
    r.error = "cannot open " + path;
    return r;
  }
  Bytes data;
  char buffer[65536];
  size_t n;
  // Reads in 64 KB chunks. The limit check inside the loop stops a file that grew after the stat,
  // so at most limit plus one chunk is ever held.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    data.append(buffer, n);
    if (data.size() > limit) break;
  }
  // A zero from fread means either end of file or an error; ferror tells them apart, and it must
  // be asked before fclose.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    r.error = "cannot read " + path;
  } else if (data.size() > limit) {
    r.error = path + " is too large (more than " + std::to_string(limit) + " bytes)";
  } else {
    r.bytes = std::move(data);
  }
  return r;
}

std::string WriteFileAtomically(const std::string& path, const Bytes& bytes) {
  // For example, "out.exe" written by process 4321 goes first to "out.exe.nyxbuild-4321.tmp". That
  // file is in the same folder, so the rename stays on one volume, and two runs at once do not
  // share a temporary.
  const std::string temporary = path + ".nyxbuild-" + std::to_string(ProcessId()) + ".tmp";
  FILE* f = Open(temporary, true);
  if (!f) return "cannot create " + temporary;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool flushed = std::fflush(f) == 0;
#ifndef _WIN32
  // fsync runs only after a successful flush, so the data reaches the disk before the rename makes
  // it visible. On Windows only the flush is checked.
  const bool synced = flushed && fsync(fileno(f)) == 0;
#else
  const bool synced = flushed;
#endif
  const bool closed = std::fclose(f) == 0;
  // Any failed step removes the temporary, so no stray file is left beside the target.
  if (!written || !synced || !closed) {
    Remove(temporary);
    return "cannot write " + temporary;
  }
  if (!Replace(temporary, path)) {
    Remove(temporary);
    return "cannot replace " + path;
  }
  return "";
}

bool IsRegularFile(const std::string& path) {
  StatBuffer st{};
  return Stat(path, st) && (st.st_mode & S_IFMT) == S_IFREG;
}

bool IsFolder(const std::string& path) {
  StatBuffer st{};
  return Stat(path, st) && (st.st_mode & S_IFMT) == S_IFDIR;
}

std::string OwnFolder(const char* argv0) {
  std::string self;
#ifndef _WIN32
  char buffer[PATH_MAX];
  // readlink does not add a terminating null, so one byte is kept spare and the returned length is
  // used instead.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) self.assign(buffer, static_cast<size_t>(n));
#endif
  // On Windows, or when /proc cannot be read, the path falls back to argv0. A path with no
  // separator, such as "nyxbuild", gives ".".
  if (self.empty() && argv0) self = argv0;
  const size_t slash = self.find_last_of("/\\");
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

}  // namespace nyxbuild
