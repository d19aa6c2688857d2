// The small file routines every engine step shares: existence tests with the
// system's rules, long-path attribute calls, the write test of a folder,
// version reading and comparison, folder creation, file search and the copy
// of one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace nyx {

struct RunContext;

// --- existence and attributes -------------------------------------------------
// True when the path names a file (a wildcard path: when any file matches).
bool FileExists(RunContext& ctx, const std::string& path);
bool FolderExists(RunContext& ctx, const std::string& path);
std::string WithTrailingBackslash(const std::string& text);
// `path` as the long-path calls take it ("\\?\" or "\\?\UNC\" prefix) when
// ctx.UseLongPathApi and the plain form would not reach it (too long for
// the plain calls, or a name ending in a dot or space, which they cut off);
// else unchanged.
std::string LongPath(const RunContext& ctx, const std::string& path);
// Attribute bits (0 for the plain normal attribute); nullopt when missing.
std::optional<uint32_t> GetAttributesLong(RunContext& ctx, const std::string& path);
bool SetAttributesLong(RunContext& ctx, const std::string& path, uint32_t attributes);
// Creates and removes a test folder and file inside `path` (creating `path`
// for the test when it is missing, and removing it again).
bool TestFolderWritable(RunContext& ctx, const std::string& path);

// --- versions -------------------------------------------------------------------
class cVersion {
 public:
  explicit cVersion(Platform& platform) : platform_(platform) {}
  // Reads the version of `path` at once.
  void SetFileName(const std::string& path);
  bool VersionInfoSuccess = false;
  uint32_t FileMajor = 0, FileMinor = 0, FileRevision = 0, FileBuild = 0;
  // "major.minor.revision.build"
  std::string Text() const;

 private:
  Platform& platform_;
};

// -1 when equal, 1 when `first` is greater, 0 when smaller; logs both
// numbers unless quiet.
int16_t CompareVersions(RunContext& ctx, const std::string& first, const std::string& second,
                        bool quiet);

// --- folders, search, copy --------------------------------------------------------
struct FolderError {
  bool Failed = false;
  uint32_t Number = 0;
  std::string Description;
};

// Creates `path` with its missing parents. Errors count unless `ignoreErrors`
// or the entry's error mode (`errorMode`) is 0 or less; the first counted
// error stops and fills `error`. Created folders are appended to
// ctx.Run.CreatedFolders, deepest first, unless `doNotRecord`.
bool CreateFolderPath(RunContext& ctx, const std::string& path, int errorMode, bool ignoreErrors,
                      bool doNotRecord, bool copyAttributes, uint32_t attributes,
                      FolderError& error);

enum class FindKind { All = 1, Files = 2, Folders = 3 };
constexpr size_t kMaxFoundPaths = 100000;

// Full paths under `folder` matching `pattern`, in the order found; capped.
void FindFileList(RunContext& ctx, const std::string& folder, const std::string& pattern,
                  FindKind kind, bool recursive, bool append, std::vector<std::string>& found);

// The lines of a text file in the system code page; empty (and `read`
// false) when it cannot be read.
std::vector<std::string> ReadTextLines(RunContext& ctx, const std::string& path,
                                       bool* read = nullptr);
// Replaces the file with the lines, each ended by CR LF, in the system code
// page. False when it could not be written completely.
bool WriteTextLines(RunContext& ctx, const std::string& path, const std::vector<std::string>& lines);
// Deletes a file whatever its attributes; errors are passed over.
void DeleteFileQuietly(RunContext& ctx, const std::string& path);
// Deletes a folder with everything in it, deepest first; errors are passed over.
void RemoveFolderTree(RunContext& ctx, const std::string& folder);

// Copies one file; 0 on success, else the Windows error number. With
// `toFreeName` the target's name must be free: anything there already gives
// kErrorFileExists and is left as it is.
constexpr uint32_t kErrorFileExists = 80;
uint32_t CopyOneFile(RunContext& ctx, const std::string& source, const std::string& target,
                     bool toFreeName = false);

}  // namespace nyx
