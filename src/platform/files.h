// Files and folders: the kernel's file services in the setup's own terms.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nyx {

// Raw bytes (file contents, resources, single-byte code-page text).
using Bytes = std::string;

// File attribute bits, as Windows numbers them.
namespace attr {
constexpr uint32_t ReadOnly = 0x1;
constexpr uint32_t Hidden = 0x2;
constexpr uint32_t System = 0x4;
constexpr uint32_t Directory = 0x10;
constexpr uint32_t Archive = 0x20;
constexpr uint32_t Normal = 0x80;
constexpr uint32_t ReparsePoint = 0x400;  // a junction or link: never entered by a removal
}  // namespace attr

// One entry of a folder listing.
struct FolderEntry {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t lastWrite = 0;  // FILETIME ticks; only ReadFolder fills it
};

// The fixed file version of a version resource: four 16-bit parts.
struct FixedVersion {
  uint32_t mostSignificant = 0;   // major << 16 | minor
  uint32_t leastSignificant = 0;  // revision << 16 | build
};

// A file opened for writing; closed by Close() or when destroyed.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual bool Write(const Bytes& data) = 0;
  virtual void Close() = 0;
};

// A file opened for reading; closed when destroyed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // The next bytes, at most `maxBytes`, in place of what `out` held; empty
  // at the end. False on a read error.
  virtual bool Read(size_t maxBytes, Bytes& out) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual std::optional<Bytes> ReadWholeFile(const std::string& path) = 0;
  virtual std::unique_ptr<ReadableFile> OpenFileForReading(const std::string& path) = 0;
  // Creates or empties the file.
  virtual std::unique_ptr<WritableFile> CreateFileForWriting(const std::string& path) = 0;
  virtual bool DeleteOneFile(const std::string& path) = 0;
  // True when another program holds the file open so that it cannot be
  // deleted now (it would be replaced at the next restart). Asks without
  // changing the file.
  virtual bool FileInUse(const std::string& path) = 0;
  virtual std::optional<uint32_t> GetAttributes(const std::string& path) = 0;
  virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
  // Entries matching `pattern` (a folder & "\\" & wildcard, as the system's
  // file search takes it), without "." and "..", hidden and system included.
  virtual std::vector<FolderEntry> ListFolder(const std::string& pattern) = 0;
  // Everything in `folder` in one read, for answering many "what lies at
  // this name" questions at once: names, attributes, sizes and write times,
  // without "." and "..". nullopt when the folder cannot be read (missing).
  virtual std::optional<std::vector<FolderEntry>> ReadFolder(const std::string& folder) = 0;
  virtual std::optional<uint64_t> FileSize(const std::string& path) = 0;
  virtual bool CreateFolder(const std::string& path) = 0;
  virtual bool RemoveFolder(const std::string& path) = 0;  // only an empty folder
  // Makes a new folder that only the user the process runs as, the
  // administrators and the system can open: its rights are given as it is
  // made and are not inherited from the folder above. False when the path
  // exists already (a folder is never taken over) or cannot be made.
  virtual bool CreatePrivateFolder(const std::string& path) = 0;
  // Copies a file, replacing an existing target; 0 on success, else the
  // Windows error number.
  virtual uint32_t CopyWholeFile(const std::string& source, const std::string& target) = 0;
  // The same copy to a name that must be free: fails with 80 (the file
  // exists) when anything has the target's name, and changes nothing then.
  virtual uint32_t CopyToNewFile(const std::string& source, const std::string& target) = 0;
  // Opens a file for appending (created when missing).
  virtual std::unique_ptr<WritableFile> OpenFileForAppend(const std::string& path) = 0;
  // Windows error number of the last failed file call of this interface.
  virtual uint32_t LastErrorNumber() = 0;
  // Asks Windows to move `source` onto `target` at the next restart (an
  // empty target deletes `source` then), replacing an existing target.
  virtual bool MoveFileAtRestart(const std::string& source, const std::string& target) = 0;
  // The version resource's fixed file version; nullopt when the file has no
  // version information.
  virtual std::optional<FixedVersion> FileVersion(const std::string& path) = 0;
  // A string of the version resource of a file ("FileDescription", ...).
  virtual std::optional<std::string> VersionResourceString(const std::string& file,
                                                           const std::string& name) = 0;
  // The manifest a program carries (resource 1 of the manifest type), cut to
  // `maxBytes`; nullopt when the program has none or cannot be loaded as
  // data.
  virtual std::optional<Bytes> EmbeddedManifest(const std::string& program, size_t maxBytes) = 0;
  // Free bytes on the volume of `path` (all of them, not the caller's quota)
  // and the volume's size.
  virtual std::optional<uint64_t> DiskFreeBytes(const std::string& path) = 0;
  virtual std::optional<uint64_t> DiskTotalBytes(const std::string& path) = 0;
  // The 8.3 form of a path; nullopt when Windows cannot give one.
  virtual std::optional<std::string> ShortPathName(const std::string& path) = 0;

  virtual std::string CurrentFolder() = 0;
  // Changes the current drive and folder; also accepts network paths.
  virtual bool SetCurrentFolder(const std::string& path) = 0;
  // Well-known folders, without trailing backslash.
  virtual std::string TempFolder() = 0;
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  // The 32-bit system folder of 64-bit Windows; empty elsewhere.
  virtual std::string SysWow64Folder() = 0;

  // --- 64-bit file-system redirection ----------------------------------------
  // As a 32-bit setup on 64-bit Windows sees it: while redirection is on
  // (the start state), the 64-bit system folder means the 32-bit one. The x64
  // build plays that redirection itself so that it installs what the x86
  // build installs. Both return false when the switch is not available.
  virtual bool DisableFsRedirection() = 0;
  virtual bool RevertFsRedirection() = 0;
};

}  // namespace nyx
