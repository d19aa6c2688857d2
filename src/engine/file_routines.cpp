#include "engine/file_routines.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/text.h"
#include "core/install_log.h"
#include "core/run_context.h"
#include "format/setup_definition.h"

namespace nyx {

namespace {

constexpr char kLongPrefix[] = "\\\\?\\";
constexpr char kLongUncPrefix[] = "\\\\?\\UNC\\";
constexpr char kWriteTestFolder[] = "1928283Test";
constexpr char kWriteTestFile[] = "kdjkfjpop.dat";
constexpr char kWriteTestLine[] = "H\r\n";
constexpr char kSourceVersionLine[] = " - Source version compare: ";
constexpr char kTargetVersionLine[] = " - Target version compare: ";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A failed call whose platform left no error number still fails.
uint32_t ErrorOr(uint32_t number, uint32_t fallback) { return number != 0 ? number : fallback; }

// --- version comparison ---------------------------------------------------------

// The four parts of a dotted version: the texts before the first three dots,
// then the text after the last dot in the first part still empty.
std::array<std::string, 4> VersionParts(std::string text) {
  if (text.find('.') == std::string::npos) text += ".0";
  std::vector<size_t> dots;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '.') dots.push_back(i);
  std::array<std::string, 4> parts;
  for (size_t i = 0; i < 3 && i < dots.size(); ++i) {
    const size_t start = i == 0 ? 0 : dots[i - 1] + 1;
    parts[i] = Trim(std::string_view(text).substr(start, dots[i] - start));
  }
  if (parts[0].empty()) parts[0] = "0";
  const std::string last = Trim(std::string_view(text).substr(dots.back() + 1));
  for (auto& part : parts)
    if (part.empty()) {
      part = last;
      break;
    }
  return parts;
}

// The leading decimal number of `text` (after blanks) as digits without
// leading zeros, "0" when there is none. Kept as text: the joined parts can
// be longer than any machine number.
std::string LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = i;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  while (i < end && text[i] == '0') ++i;
  return i == end ? "0" : text.substr(i, end - i);
}

// <0, 0, >0 as `a` is smaller, equal or greater; both without leading zeros.
int CompareNumbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

// --- folder search ------------------------------------------------------------

// How FindFileList matches file names against a pattern other than "*.*".
struct NamePattern {
  bool all = true;
  std::string extension;  // lower case; the name must contain it
  std::string prefix;     // lower case; when set, found before the extension
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

NamePattern ParsePattern(const std::string& pattern) {
  NamePattern p;
  if (pattern == "*.*") return p;
  p.all = false;
  // Without "*." the whole pattern is the text the name must contain.
  const size_t star = pattern.find("*.");
  if (star == std::string::npos) {
    p.extension = Lower(pattern);
    return p;
  }
  p.extension = Lower(pattern.substr(star + 1));
  p.prefix = Lower(pattern.substr(0, star));
  return p;
}

bool NameMatches(const NamePattern& p, const std::string& name) {
  if (p.all) return true;
  const std::string lower = Lower(name);
  const size_t ext = lower.find(p.extension);
  if (ext == std::string::npos) return false;
  if (p.prefix.empty()) return true;
  const size_t prefix = lower.find(p.prefix);
  return prefix != std::string::npos && prefix < ext;
}

void SearchFolder(Platform& platform, const std::string& folder, const NamePattern& pattern,
                  FindKind kind, bool recursive, std::vector<std::string>& found) {
  const std::string base = WithTrailingBackslash(folder);
  for (const FolderEntry& entry : platform.ListFolder(base + "*.*")) {
    if (found.size() >= kMaxFoundPaths) return;
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = base + entry.name;
    if (entry.attributes & attr::Directory) {
      if (kind != FindKind::Files) found.push_back(path);
      if (recursive) SearchFolder(platform, path, pattern, kind, recursive, found);
    } else if (kind != FindKind::Folders && NameMatches(pattern, entry.name)) {
      found.push_back(path);
    }
  }
}

// --- folder creation ----------------------------------------------------------

// The path cut at every backslash, then the whole path: C:, C:\A, C:\A\B.
// Empty cuts (the start of a network path) are left out.
std::vector<std::string> PathPrefixes(const std::string& path) {
  std::vector<std::string> prefixes;
  const size_t first = path.find_first_not_of('\\');
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] == '\\' && first < i) prefixes.push_back(path.substr(0, i));
  prefixes.push_back(path);
  return prefixes;
}

}  // namespace

// --- existence and attributes ---------------------------------------------------

bool FileExists(RunContext& ctx, const std::string& path) {
  if (path.empty()) return false;
  // Plain files through the listing (wildcards match any file), then hidden
  // and system files through their attributes. The listing closes its
  // search at once, so no extra listing is needed to release the folder.
  constexpr uint32_t kNotPlain = attr::Directory | attr::Hidden | attr::System;
  for (const FolderEntry& entry : ctx.platform.ListFolder(path))
    if (!(entry.attributes & kNotPlain)) return true;
  const auto attributes = GetAttributesLong(ctx, path);
  return attributes && *attributes != 0;
}

bool FolderExists(RunContext& ctx, const std::string& path) {
  const auto attributes = GetAttributesLong(ctx, WithTrailingBackslash(path));
  return attributes && (*attributes & attr::Directory);
}

std::string WithTrailingBackslash(const std::string& text) {
  return !text.empty() && text.back() == '\\' ? text : text + "\\";
}

namespace {

// Whether the plain calls reach `path` as written: shorter than the plain
// limit of a folder path (which leaves room for an 8.3 name), and no part
// ending in a dot or a space, which the plain calls drop.
bool PlainFormReaches(const std::string& path) {
  constexpr size_t kPlainFolderLimit = 248;
  if (path.size() >= kPlainFolderLimit) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    const bool onlyDots = part.find_first_not_of('.') == std::string_view::npos;
    if (!part.empty() && !onlyDots && (part.back() == '.' || part.back() == ' ')) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string LongPath(const RunContext& ctx, const std::string& path) {
  if (!ctx.UseLongPathApi || StartsWith(path, kLongPrefix) || PlainFormReaches(path)) return path;
  if (StartsWith(path, "\\\\")) return kLongUncPrefix + path.substr(2);
  return kLongPrefix + path;
}

std::optional<uint32_t> GetAttributesLong(RunContext& ctx, const std::string& path) {
  const auto attributes = ctx.platform.GetAttributes(LongPath(ctx, path));
  if (!attributes) return std::nullopt;
  return *attributes == attr::Normal ? 0 : *attributes;
}

bool SetAttributesLong(RunContext& ctx, const std::string& path, uint32_t attributes) {
  return ctx.platform.SetAttributes(LongPath(ctx, path), attributes);
}

bool TestFolderWritable(RunContext& ctx, const std::string& path) {
  Platform& platform = ctx.platform;
  const std::string base = WithTrailingBackslash(path);
  const std::string testFolder = base + kWriteTestFolder;
  const std::string testFile = base + kWriteTestFile;
  bool createdFolder = false;
  std::unique_ptr<WritableFile> file;

  const bool written = [&] {
    if (!FolderExists(ctx, path)) {
      if (!platform.CreateFolder(path)) return false;
      createdFolder = true;
    }
    if (!platform.CreateFolder(testFolder)) return false;
    file = platform.CreateFileForWriting(testFile);
    if (!file || !file->Write(kWriteTestLine)) return false;
    file->Close();
    file.reset();
    if (!platform.DeleteOneFile(testFile)) return false;
    if (!platform.RemoveFolder(testFolder)) return false;
    return !createdFolder || platform.RemoveFolder(path);
  }();
  if (written) return true;

  // Leave nothing behind; these may fail for what was never made.
  if (file) file->Close();
  file.reset();
  platform.DeleteOneFile(testFile);
  platform.RemoveFolder(testFolder);
  if (createdFolder) platform.RemoveFolder(path);
  return false;
}

// --- versions -------------------------------------------------------------------

void cVersion::SetFileName(const std::string& path) {
  VersionInfoSuccess = false;
  FileMajor = FileMinor = FileRevision = FileBuild = 0;
  const auto version = platform_.FileVersion(path);
  if (!version) return;
  VersionInfoSuccess = true;
  FileMajor = version->mostSignificant >> 16;
  FileMinor = version->mostSignificant & 0xFFFF;
  FileRevision = version->leastSignificant >> 16;
  FileBuild = version->leastSignificant & 0xFFFF;
}

std::string cVersion::Text() const {
  return std::to_string(FileMajor) + "." + std::to_string(FileMinor) + "." +
         std::to_string(FileRevision) + "." + std::to_string(FileBuild);
}

int16_t CompareVersions(RunContext& ctx, const std::string& first, const std::string& second,
                        bool quiet) {
  auto a = VersionParts(first), b = VersionParts(second);
  std::string joinedA, joinedB;
  for (size_t i = 0; i < a.size(); ++i) {
    // Padding to equal widths makes 2 against 10 compare as 02 against 10.
    const size_t width = std::max(a[i].size(), b[i].size());
    joinedA += std::string(width - a[i].size(), '0') + a[i];
    joinedB += std::string(width - b[i].size(), '0') + b[i];
  }
  const std::string numberA = LeadingNumber(joinedA), numberB = LeadingNumber(joinedB);
  if (!quiet) {
    WriteLogLine(ctx, kSourceVersionLine + numberA);
    WriteLogLine(ctx, kTargetVersionLine + numberB);
  }
  const int order = CompareNumbers(numberA, numberB);
  return order == 0 ? -1 : order > 0 ? 1 : 0;
}

// --- folders, search, copy --------------------------------------------------------

bool CreateFolderPath(RunContext& ctx, const std::string& path, int errorMode, bool ignoreErrors,
                      bool doNotRecord, bool copyAttributes, uint32_t attributes,
                      FolderError& error) {
  Platform& platform = ctx.platform;
  error.Failed = false;
  // Without a trailing backslash, or the last level would be made twice.
  const std::string whole = path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':'
                                ? WithoutTrailingBackslash(path)
                                : path;
  const std::vector<std::string> prefixes = PathPrefixes(whole);
  const bool errorsCount = !ignoreErrors && errorMode > 0;

  // The deepest level that can be made is the highest missing folder whose
  // parent exists; it is kept, and the levels below it follow.
  std::vector<std::string> created;
  size_t start = prefixes.size();
  bool startMade = false;
  for (size_t i = prefixes.size(); i-- > 0;) {
    if (!platform.CreateFolder(prefixes[i])) continue;
    start = i;
    startMade = true;
    break;
  }
  if (!startMade) {
    if (FolderExists(ctx, whole)) return true;
    // No level can be made: start below the deepest existing folder, so that
    // the failure that blocks the path is the one reported.
    start = 0;
    for (size_t i = prefixes.size(); i-- > 0;)
      if (FolderExists(ctx, prefixes[i])) {
        start = i + 1;
        break;
      }
  }

  bool ok = true;
  for (size_t i = start; i < prefixes.size(); ++i) {
    uint32_t failure = 0;
    if (!(i == start && startMade) && !platform.CreateFolder(prefixes[i])) {
      failure = ErrorOr(platform.LastErrorNumber(), 3);
    } else {
      created.push_back(prefixes[i]);
      if (copyAttributes && !SetAttributesLong(ctx, prefixes[i], attributes))
        failure = ErrorOr(platform.LastErrorNumber(), 5);
    }
    if (failure != 0 && errorsCount) {
      error.Failed = true;
      error.Number = failure;
      error.Description = platform.ErrorText(failure);
      ok = false;
      break;
    }
  }
  // Recorded even after a failure, so that a roll-back removes what was made.
  if (!doNotRecord)
    ctx.Run.CreatedFolders.insert(ctx.Run.CreatedFolders.end(), created.rbegin(), created.rend());
  return ok;
}

void FindFileList(RunContext& ctx, const std::string& folder, const std::string& pattern,
                  FindKind kind, bool recursive, bool append, std::vector<std::string>& found) {
  if (!append) found.clear();
  if (Trim(folder).empty()) return;
  SearchFolder(ctx.platform, folder, ParsePattern(pattern), kind, recursive, found);
}

uint32_t CopyOneFile(RunContext& ctx, const std::string& source, const std::string& target,
                     bool toFreeName) {
  Platform& platform = ctx.platform;
  // The system's copy carries the read-only attribute of a CD's files over
  // to the target, so with the source on a CD only the plain copy is made.
  if (!ctx.SourceOnCd) {
    const uint32_t error = toFreeName ? platform.CopyToNewFile(source, target)
                                      : platform.CopyWholeFile(source, target);
    if (error == 0) return 0;
    if (toFreeName && error == kErrorFileExists) return error;
  }
  if (toFreeName && platform.GetAttributes(target)) return kErrorFileExists;
  // The plain copy goes piece by piece: a large file is never held whole.
  auto in = platform.OpenFileForReading(source);
  if (!in) return platform.FileExists(source) ? ErrorOr(platform.LastErrorNumber(), 5) : 2;
  auto out = platform.CreateFileForWriting(target);
  if (!out) return ErrorOr(platform.LastErrorNumber(), 5);
  constexpr size_t kPiece = 256 * 1024;
  Bytes piece;
  while (true) {
    if (!in->Read(kPiece, piece)) {
      // Nothing half-copied stays behind a read error.
      const uint32_t error = ErrorOr(platform.LastErrorNumber(), 30);
      out->Close();
      platform.DeleteOneFile(target);
      return error;
    }
    if (piece.empty()) break;
    if (!out->Write(piece)) return ErrorOr(platform.LastErrorNumber(), 29);
  }
  out->Close();
  return 0;
}

std::vector<std::string> ReadTextLines(RunContext& ctx, const std::string& path, bool* read) {
  const auto bytes = ctx.platform.ReadWholeFile(path);
  if (read) *read = bytes.has_value();
  return bytes ? SplitFileLines(ctx.platform.AnsiToUtf8(*bytes)) : std::vector<std::string>{};
}

bool WriteTextLines(RunContext& ctx, const std::string& path, const std::vector<std::string>& lines) {
  auto file = ctx.platform.CreateFileForWriting(path);
  if (!file) return false;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  const bool written = file->Write(ctx.platform.Utf8ToAnsi(text));
  file->Close();
  return written;
}

void DeleteFileQuietly(RunContext& ctx, const std::string& path) {
  SetAttributesLong(ctx, path, attr::Normal);
  ctx.platform.DeleteOneFile(path);
}

void RemoveFolderTree(RunContext& ctx, const std::string& folder) {
  if (!FolderExists(ctx, folder)) return;
  std::vector<std::string> found;
  FindFileList(ctx, folder, "*.*", FindKind::All, true, false, found);
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    SetAttributesLong(ctx, *it, attr::Normal);
    if (!ctx.platform.DeleteOneFile(*it)) ctx.platform.RemoveFolder(*it);
  }
  ctx.platform.RemoveFolder(folder);
}

}  // namespace nyx
