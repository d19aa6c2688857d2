/*
 * Plays Windows in memory for the tests: files sit in a map keyed by upper-cased absolute path,
 * folders are a set of such keys, and side sets hold read-only folders, folder attributes and
 * files in use. Most Platform file calls pass the path through Resolve (long-path prefixes, the
 * current folder, WOW64 redirection) and then Key before any lookup, while the test's setup and
 * read-back helpers use Key alone. The Platform calls that change the machine first pass
 * InjectedFault, which counts them and can fail a chosen one. Failures store an error number
 * through Fail for LastErrorNumber, and programs, DLL calls, sounds and message boxes are recorded
 * for the test to inspect.
 */
#include "fake/fake_windows.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/text.h"
#include "base/wildcard.h"
#include "platform/fs_redirection.h"

namespace nyx::test {

// Writes go straight into files_ under the key, so the content is visible before Close. Writes
// after Close fail, and the object holds a reference to its FakeWindows, which must outlive it.
class FakeFile final : public WritableFile {
 public:
  FakeFile(FakeWindows& w, std::string key) : windows_(w), key_(std::move(key)) {}
  bool Write(const Bytes& data) override {
    if (closed_) return false;
    windows_.files_[key_].content += data;
    return true;
  }
  void Close() override { closed_ = true; }

 private:
  FakeWindows& windows_;
  std::string key_;
  bool closed_ = false;
};

FakeWindows::FakeWindows() {
  version.major = 5;
  version.minor = 1;
  version.build = 2600;
  version.platformId = 2;
  version.csdVersion = "Service Pack 3";
  version.extendedAvailable = true;
  version.servicePackMajor = 3;
  // These folders and their parents are made from the member values at construction, so changing
  // tempFolder or the others later doesn't create the new folders.
  AddFolder("C:\\dist");
  AddFolder(tempFolder);
  AddFolder(windowsFolder);
  AddFolder(systemFolder);
}

// Cuts a single trailing backslash, unlike the registry's Normal, then upper-cases. So "C:\dist\"
// and "c:\DIST" both give "C:\DIST", and "C:\" gives "C:".
std::string FakeWindows::Key(const std::string& path) {
  std::string_view p(path);
  if (!p.empty() && p.back() == '\\') p.remove_suffix(1);
  return Upper(p);
}

std::string FakeWindows::Absolute(const std::string& rawPath) const {
  // Long-path forms name the same file: \\?\C:\x is C:\x, \\?\UNC\s\x is \\s\x.
  std::string path = rawPath;
  if (Upper(path.substr(0, 8)) == "\\\\?\\UNC\\") path = "\\\\" + path.substr(8);
  else if (path.rfind("\\\\?\\", 0) == 0) path = path.substr(4);
  // A drive letter with a colon or a leading double backslash counts as absolute; anything else
  // hangs under the current folder, so "a.txt" in "C:\" becomes "C:\a.txt".
  const bool absolute = (path.size() > 1 && path[1] == ':') || path.rfind("\\\\", 0) == 0;
  if (absolute) return path;
  return WithoutTrailingBackslash(currentFolder_) + "\\" + path;
}

// Replaces any file at that key and adds each folder above it. The path is neither resolved nor
// redirected and keeps the case given.
void FakeWindows::AddFile(const std::string& path, const Bytes& content, uint32_t attributes) {
  files_[Key(path)] = File{path, content, attributes};
  for (std::string f = FolderOf(path); !f.empty(); f = FolderOf(f)) folders_.insert(Key(f));
}

void FakeWindows::AddFolder(const std::string& path) {
  for (std::string f = WithoutTrailingBackslash(path); !f.empty(); f = FolderOf(f))
    folders_.insert(Key(f));
}

std::optional<std::string> FakeWindows::EnvironmentVariable(const std::string& name) {
  // Looked up by the upper-cased name, so only upper-cased keys in environment can match.
  const auto found = environment.find(Upper(name));
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

std::string FakeWindows::ErrorText(uint32_t number) {
  static const std::map<uint32_t, std::string> kTexts = {
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {32, "The process cannot access the file because it is being used by another process."},
      {183, "Cannot create a file when that file already exists."},
  };
  auto it = kTexts.find(number);
  // Numbers without text here, such as 145 from RemoveFolder or 80 from CopyToNewFile, give
  // "Windows error 145" and so on.
  return it != kTexts.end() ? it->second : "Windows error " + std::to_string(number);
}

void FakeWindows::MakeFolderReadOnly(const std::string& path) { readOnlyFolders_.insert(Key(path)); }
void FakeWindows::MarkInUse(const std::string& path) { inUse_.insert(Key(path)); }

// Reads lines that start with a number and undoubles quotes in the text between the line's first
// and last quote. Other lines add nothing, a file that can't be opened adds nothing, and a
// repeated id keeps its last text.
void FakeWindows::LoadStringTable(const std::string& rcPath) {
  std::ifstream in(rcPath);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    int id = 0;
    if (!(s >> id)) continue;
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open) continue;
    std::string text;
    // Example: 12 "say ""hi""" stores id 12 as say "hi", while a lone quote inside the text is
    // kept as it is.
    for (size_t i = open + 1; i < close; ++i) {
      text += line[i];
      if (line[i] == '"' && i + 1 < close && line[i + 1] == '"') ++i;  // "" is one quote
    }
    strings[id] = text;
  }
}

// These read-back helpers use Key without Resolve, so the test passes absolute, unredirected
// paths. A missing file gives empty content or attributes 0.
bool FakeWindows::HasFile(const std::string& path) const { return files_.count(Key(path)) > 0; }

Bytes FakeWindows::FileContent(const std::string& path) const {
  auto it = files_.find(Key(path));
  return it == files_.end() ? Bytes() : it->second.content;
}

uint32_t FakeWindows::FileAttributes(const std::string& path) const {
  auto it = files_.find(Key(path));
  return it == files_.end() ? 0 : it->second.attributes;
}

std::optional<std::string> FakeWindows::VersionResourceString(const std::string& file,
                                                            const std::string& name) {
  // Only the own module has version strings, and the file path is compared by Key without
  // resolving.
  if (Key(file) != Key(modulePath)) return std::nullopt;
  auto it = versionStrings.find(name);
  if (it == versionStrings.end()) return std::nullopt;
  return it->second;
}

std::optional<Bytes> FakeWindows::OwnRcData(int id) {
  auto it = rcData.find(id);
  if (it == rcData.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> FakeWindows::OwnString(int id) {
  if (auto it = strings.find(id); it != strings.end()) return it->second;
  if (sharedStrings) {
    if (auto it = sharedStrings->find(id); it != sharedStrings->end()) return it->second;
  }
  return std::nullopt;
}

// The fake's code page is Latin-1: every byte is the code point of its value.
namespace {

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// Each byte from 0x80 up becomes two UTF-8 bytes, hence the reserve of twice the size. For
// example, 0xE9 gives 0xC3 0xA9 (0xC0|3, 0x80|0x29).
std::string FakeWindows::AnsiToUtf8(const Bytes& text) {
  if (IsAscii(text)) return text;  // the same in both
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

Bytes FakeWindows::Utf8ToAnsi(const std::string& text) {
  if (IsAscii(text)) return text;
  Bytes out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte. Any byte that is neither ASCII nor a two- or three-byte
    // lead, including a stray continuation byte, counts as four.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    unsigned cp = c;
    if (len == 2 && i + 1 < text.size())
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
    // Only a two-byte sequence with its second byte present is decoded, so C3 A9 gives 0xE9, and a
    // two-byte lead at the very end keeps its own value. Code points above 0xFF and every longer
    // sequence become one "?": C4 80 (0x100) gives "?", and so does E2 82 AC.
    out += (len == 1 || (len == 2 && cp < 0x100)) ? static_cast<char>(cp) : '?';
    i += len;
  }
  return out;
}

bool FakeWindows::FileExists(const std::string& path) { return files_.count(Key(Resolve(path))) > 0; }

bool FakeWindows::FolderExists(const std::string& path) {
  return folders_.count(Key(Resolve(path))) > 0;
}

std::optional<Bytes> FakeWindows::ReadWholeFile(const std::string& path) {
  auto it = files_.find(Key(Resolve(path)));
  if (it == files_.end()) return std::nullopt;
  ++wholeFileReads;
  return it->second.content;
}

namespace {

// Takes its own copy of the content when opened, so later writes to the file don't show. largest_
// refers to FakeWindows::largestRead.
class FakeReadFile final : public ReadableFile {
 public:
  FakeReadFile(Bytes content, size_t& largest) : content_(std::move(content)), largest_(largest) {}
  bool Read(size_t maxBytes, Bytes& out) override {
    // std::min keeps the start in range so substr doesn't throw. For example, 10 bytes read 4 at a
    // time give 4, 4 and 2 bytes, then empty reads, always returning true.
    out = content_.substr(std::min(at_, content_.size()), maxBytes);
    at_ += out.size();
    largest_ = std::max(largest_, out.size());
    return true;
  }

 private:
  Bytes content_;
  size_t at_ = 0;
  size_t& largest_;
};

}  // namespace

std::unique_ptr<ReadableFile> FakeWindows::OpenFileForReading(const std::string& path) {
  auto it = files_.find(Key(Resolve(path)));
  // Sets the error through Fail and returns null by the comma operator: 2 when the file is
  // missing, 32 when it is in use. Opening to read is not a change call.
  if (it == files_.end()) return Fail(2), nullptr;
  if (inUse_.count(it->first)) return Fail(32), nullptr;
  return std::make_unique<FakeReadFile>(it->second.content, largestRead);
}

std::unique_ptr<WritableFile> FakeWindows::CreateFileForWriting(const std::string& path) {
  // The change call is counted before any check, with the path as passed. The checks then follow
  // in order: folder missing 3, read-only folder 5, read-only file 5, file in use 32.
  if (InjectedFault("CreateFileForWriting", path)) return nullptr;
  const std::string abs = Resolve(path);
  const std::string folder = Key(FolderOf(abs));
  if (!folders_.count(folder)) return Fail(3), nullptr;
  if (readOnlyFolders_.count(folder)) return Fail(5), nullptr;
  auto it = files_.find(Key(abs));
  if (it != files_.end() && (it->second.attributes & attr::ReadOnly)) return Fail(5), nullptr;
  if (inUse_.count(Key(abs))) return Fail(32), nullptr;
  // Creating empties an existing file and resets its attributes to Archive, storing the resolved
  // path as its spelling.
  files_[Key(abs)] = File{abs, Bytes(), attr::Archive};
  return std::make_unique<FakeFile>(*this, Key(abs));
}

bool FakeWindows::DeleteOneFile(const std::string& path) {
  if (InjectedFault("DeleteOneFile", path)) return false;
  const std::string key = Key(Resolve(path));
  auto it = files_.find(key);
  // Fail returns false, so each error return yields false with the number set. The checks run in
  // the order missing 2, in use 32, read-only 5.
  if (it == files_.end()) return Fail(2);
  if (inUse_.count(key)) return Fail(32);
  if (it->second.attributes & attr::ReadOnly) return Fail(5);
  deletedFiles.push_back(it->second.path);
  files_.erase(it);
  return true;
}

std::optional<uint32_t> FakeWindows::GetAttributes(const std::string& path) {
  ++nameQueries;
  const std::string key = Key(Resolve(path));
  auto it = files_.find(key);
  // A file's attributes come first; a folder reports only the directory bit, without the
  // attributes SetAttributes stored for it.
  if (it != files_.end()) return it->second.attributes;
  if (folders_.count(key)) return attr::Directory;
  return std::nullopt;
}

bool FakeWindows::SetAttributes(const std::string& path, uint32_t attributes) {
  if (InjectedFault("SetAttributes", path)) return false;
  const std::string key = Key(Resolve(path));
  auto it = files_.find(key);
  if (it != files_.end()) {
    it->second.attributes = attributes;
    return true;
  }
  if (!folders_.count(key)) return Fail(2);
  folderAttributes_[key] = attributes;
  return true;
}

std::string FakeWindows::Resolve(const std::string& path) const {
  const std::string abs = Absolute(path);
  // Redirects only when runsOn64Bit is true (nullopt counts as false) and redirection is on.
  if (!runsOn64Bit.value_or(false) || !redirectionOn) return abs;
  return RedirectSystemPath(abs, systemFolder, sysWow64Folder);
}

std::vector<FolderEntry> FakeWindows::ListFolder(const std::string& pattern) {
  ++nameQueries;
  const std::string resolved = Resolve(pattern);
  const std::string folder = Key(FolderOf(resolved));
  // The pattern's last component is the wildcard and the rest names the folder, so "C:\dist\*.exe"
  // lists "C:\DIST" with "*.exe". With no backslash, npos+1 wraps to 0.
  const std::string wildcard = resolved.substr(resolved.find_last_of('\\') + 1);
  std::vector<FolderEntry> out;
  // Subfolders come first in set order, named from their upper-cased keys, with folderAttributes_
  // ORed in and size 0. Files follow in key order under their stored names. A missing folder gives
  // an empty list and no error.
  for (const auto& f : folders_) {
    if (Key(FolderOf(f)) != folder || f == folder) continue;
    const std::string name = f.substr(f.find_last_of('\\') + 1);
    auto a = folderAttributes_.find(f);
    if (MatchesWildcard(wildcard, name))
      out.push_back({name, attr::Directory | (a == folderAttributes_.end() ? 0 : a->second), 0});
  }
  for (const auto& [key, file] : files_) {
    if (Key(FolderOf(key)) != folder) continue;
    const std::string name = file.path.substr(file.path.find_last_of('\\') + 1);
    if (MatchesWildcard(wildcard, name)) out.push_back({name, file.attributes, file.content.size()});
  }
  return out;
}

std::optional<std::vector<FolderEntry>> FakeWindows::ReadFolder(const std::string& folder) {
  // Counted even when the read fails: 5 when folderReadsWork is false, 3 for a missing folder.
  ++folderReads;
  if (!folderReadsWork) return Fail(5), std::nullopt;
  if (!folders_.count(Key(Resolve(folder)))) return Fail(3), std::nullopt;
  --nameQueries;  // the listing below is part of this one read
  return ListFolder(WithoutTrailingBackslash(folder) + "\\*");
}

std::optional<uint64_t> FakeWindows::FileSize(const std::string& path) {
  auto it = files_.find(Key(Resolve(path)));
  if (it == files_.end()) return std::nullopt;
  return it->second.content.size();
}

bool FakeWindows::CreateFolder(const std::string& path) {
  if (InjectedFault("CreateFolder", path)) return false;
  const std::string key = Key(Resolve(path));
  if (folders_.count(key) || files_.count(key)) return Fail(183);  // a file blocks the name too
  const std::string parent = Key(FolderOf(Resolve(path)));
  // Parents are not made: a missing parent gives 3, a read-only one gives 5.
  if (!folders_.count(parent)) return Fail(3);
  if (readOnlyFolders_.count(parent)) return Fail(5);
  folders_.insert(key);
  return true;
}

bool FakeWindows::CreatePrivateFolder(const std::string& path) {
  if (!CreateFolder(path)) return false;
  privateFolders.insert(Key(Resolve(path)));
  return true;
}

bool FakeWindows::RemoveFolder(const std::string& path) {
  if (InjectedFault("RemoveFolder", path)) return false;
  const std::string key = Key(Resolve(path));
  if (!folders_.count(key)) return Fail(2);
  // Refuses with 145 while any folder or file lies directly inside. A read-only mark on the folder
  // stays after removal.
  for (const auto& f : folders_)
    if (f != key && Key(FolderOf(f)) == key) return Fail(145);
  for (const auto& [k, file] : files_)
    if (Key(FolderOf(k)) == key) return Fail(145);
  folders_.erase(key);
  folderAttributes_.erase(key);
  return true;
}

uint32_t FakeWindows::CopyToNewFile(const std::string& source, const std::string& target) {
  // beforeCopy runs first, so a file the test makes then already holds the name. The error 80 is
  // both set and returned.
  if (beforeCopy) beforeCopy(target);
  const std::string key = Key(Resolve(target));
  if (files_.count(key) || folders_.count(key)) return Fail(80), 80;
  return CopyBytesAndAttributes(source, target);
}

uint32_t FakeWindows::CopyWholeFile(const std::string& source, const std::string& target) {
  if (beforeCopy) beforeCopy(target);
  return CopyBytesAndAttributes(source, target);
}

uint32_t FakeWindows::CopyBytesAndAttributes(const std::string& source, const std::string& target) {
  auto src = files_.find(Key(Resolve(source)));
  if (src == files_.end()) return Fail(2), 2;
  // The source is copied before the target is created, because CreateFileForWriting empties the
  // file when source and target are the same. The source's attributes then replace the Archive the
  // new file got.
  const File copy = src->second;
  auto out = CreateFileForWriting(target);
  if (!out) return lastError_;
  out->Write(copy.content);
  files_[Key(Resolve(target))].attributes = copy.attributes;
  return 0;
}

std::unique_ptr<WritableFile> FakeWindows::OpenFileForAppend(const std::string& path) {
  const std::string abs = Resolve(path);
  auto it = files_.find(Key(abs));
  // A missing file is created instead and counted as CreateFileForWriting. An existing file counts
  // as OpenFileForAppend, fails with 5 when read-only, and has later writes appended to its
  // content.
  if (it == files_.end()) return CreateFileForWriting(path);
  if (InjectedFault("OpenFileForAppend", path)) return nullptr;
  if (it->second.attributes & attr::ReadOnly) return Fail(5), nullptr;
  return std::make_unique<FakeFile>(*this, Key(abs));
}

bool FakeWindows::MoveFileAtRestart(const std::string& source, const std::string& target) {
  if (InjectedFault("MoveFileAtRestart", source)) return false;
  movesAtRestart.emplace_back(source, target);
  return true;
}

std::optional<FixedVersion> FakeWindows::FileVersion(const std::string& path) {
  auto it = fileVersions.find(Key(Resolve(path)));
  if (it == fileVersions.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> FakeWindows::SpecialFolder(int id) {
  auto it = specialFolders.find(id);
  if (it == specialFolders.end()) return std::nullopt;
  return it->second;
}

bool FakeWindows::DisableFsRedirection() {
  // Refused on 32-bit or unknown Windows, or when the switch is set not to work, leaving
  // redirectionOn as it was.
  if (!runsOn64Bit.value_or(false) || !redirectionSwitchWorks) return false;
  redirectionOn = false;
  return true;
}

bool FakeWindows::RevertFsRedirection() {
  if (!runsOn64Bit.value_or(false) || !redirectionSwitchWorks) return false;
  redirectionOn = true;
  return true;
}

std::optional<uint32_t> FakeWindows::RunAndWait(const std::string& commandLine) {
  commandsRun.push_back(commandLine);
  // Recorded before the answer; with no runAndWait set, every command exits with 0.
  return runAndWait ? runAndWait(commandLine) : std::optional<uint32_t>(0);
}

std::optional<uint32_t> FakeWindows::RunAndWaitWithTempFolder(const std::string& commandLine,
                                                              const std::string& tempFolder) {
  tempFoldersGiven.push_back(tempFolder);
  return RunAndWait(commandLine);
}

bool FakeWindows::StartProgram(const std::string& commandLine) {
  programsStarted.push_back(commandLine);
  launches.push_back("start|" + commandLine + "|" + currentFolder_);
  return !unstartable.count(commandLine);
}

DllCallResult FakeWindows::CallDllEntryPoint(const std::string& path,
                                             const std::string& entryPoint, uint32_t) {
  dllCalls.push_back(path + "|" + entryPoint);
  // FileExists resolves the path. A missing file gives NotLoaded and an unset callDll gives
  // NoEntryPoint; the timeout is ignored.
  if (!FileExists(path)) return DllCallResult::NotLoaded;
  return callDll ? callDll(path, entryPoint) : DllCallResult::NoEntryPoint;
}

std::vector<std::string> FakeWindows::Files() const {
  std::vector<std::string> out;
  for (const auto& [key, f] : files_) out.push_back(f.path);
  return out;
}

std::vector<std::string> FakeWindows::Folders() const {
  return std::vector<std::string>(folders_.begin(), folders_.end());
}

bool FakeWindows::SetCurrentFolder(const std::string& path) {
  // A bare drive "C:" becomes "C:\". Any path whose key has two characters or fewer is accepted
  // without a folder check, so "D:" works though no D: folder exists, and the path is stored
  // unresolved.
  std::string p = path.size() == 2 && path[1] == ':' ? path + "\\" : path;
  if (!folders_.count(Key(p)) && Key(p).size() > 2) return false;
  currentFolder_ = p;
  return true;
}

std::optional<std::string> FakeWindows::ShortPathName(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  return Upper(path);
}

bool FakeWindows::PlayWaveFile(const std::string& path, bool loop) {
  soundCalls.push_back("wave:" + path + (loop ? " loop" : ""));
  return true;
}

void FakeWindows::StopWave() { soundCalls.push_back("stop"); }

bool FakeWindows::SendMciCommand(const std::string& command) {
  soundCalls.push_back("mci:" + command);
  return true;
}

void FakeWindows::ShowMessageBox(const std::string& text, const std::string& title,
                                 MessageBoxIcon) {
  messageBoxes.push_back(title + "|" + text);
}

}  // namespace nyx::test
