/*
 * Keeps a complete copy of an old version before an upgrade removes it, so that a failed or
 * interrupted upgrade can put it back. KeepOldVersion picks a free keep folder in the temporary
 * folder, writes owner.dat (process id, setup path, transfer folder, whether it made the RunOnce
 * key), then uses a Keeper to copy files and record folders and registry items as hex-encoded
 * lines of the keep list, between a header and an end line. It also sets a RunOnce restore entry
 * and stores the folder in ctx.Run.KeepFolder. Afterwards exactly one of DiscardKeptVersion
 * (success) or RestoreKeptVersion (failure) should follow. RestoreUnfinishedUpgrades handles keeps
 * left behind by runs that no longer exist.
 */
#include "engine/upgrade_keep.h"

#include <functional>
#include <set>
#include <vector>

#include "base/text.h"
#include "core/install_log.h"
#include "core/registry_key.h"
#include "core/run_context.h"
#include "engine/backups.h"
#include "engine/file_routines.h"
#include "engine/uninstall_support.h"
#include "engine/upgrades.h"
#include "format/setup_definition.h"

namespace nyx {

namespace {

constexpr size_t npos = std::string::npos;
// Keep folders are named kKeepFolderName, then kKeepFolderName2 up to kKeepFolderName9; when all
// nine exist, nothing can be kept.
constexpr int kKeepFolderChoices = 9;
// Values of a key this many levels below the kept key are still recorded, but its subkeys are not
// descended into.
constexpr int kKeyDepthLimit = 16;
constexpr char kOwnerFile[] = "owner.dat";
constexpr char kDoneFile[] = "done.dat";  // the new version is complete
// A keep list whose first line is not this header, or whose last line is not kEnd, counts as
// incomplete, and nothing of it is put back.
constexpr char kHeader[] = "NYXUPGRADEKEEP";
constexpr char kEnd[] = "END";
// The leading blank separates the switch from the setup path in the RunOnce command.
constexpr char kRestoreSwitch[] = " /RESTOREUPGRADE";
constexpr char kRunOnceKeyName[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr char kOldCreatedFoldersList[] = "nyxun-cf.dat";

// Each byte becomes two uppercase digits, so "A|" becomes "417C". A path or value therefore never
// brings a bar, colon or line end into a keep-list field.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Reads only the uppercase digits Hex writes. An odd last character is dropped, and an empty text
// gives an empty result.
std::string Unhex(const std::string& text) {
  auto value = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(value(text[i]) << 4 | value(text[i + 1]));
  return out;
}

// Splits at every bar, keeping empty fields: "a||b" gives three fields and "" gives one.
// RestoreFrom relies on these exact counts to recognise each line kind.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t bar = text.find('|'); bar != npos; bar = text.find('|', start)) {
    out.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  out.push_back(text.substr(start));
  return out;
}

// Falls back to the platform's temporary folder when the run has not set one.
std::string TempFolderOf(RunContext& ctx) {
  return ctx.Folders.TempFolder.empty() ? ctx.platform.TempFolder() : ctx.Folders.TempFolder;
}

// For n = 1 this is the plain keep folder name; for n = 3 it is that name with "3" appended.
std::string KeepFolderCandidate(RunContext& ctx, int n) {
  return WithoutTrailingBackslash(TempFolderOf(ctx)) + "\\" + kKeepFolderName +
         (n > 1 ? std::to_string(n) : "");
}

// Runs `step` with 64-bit file-system redirection off when the path is one
// of a 64-bit install (or a <64BIT> line) on 64-bit Windows.
template <typename Step>
auto InView(RunContext& ctx, bool bits64, Step step) -> decltype(step()) {
  // Redirection is only touched on 64-bit Windows, and it is always reverted after the step,
  // whatever the step returns.
  const bool switchOff = bits64 && ctx.Os.Is64Bit;
  if (switchOff) ctx.platform.DisableFsRedirection();
  auto result = step();
  if (switchOff) ctx.platform.RevertFsRedirection();
  return result;
}

// The restore reads the stored "1"/"0" flag back through this same mapping.
RegistryView ViewOf(bool bits64) { return bits64 ? RegistryView::Bits64 : RegistryView::Bits32; }

// Roots are stored as their numeric enum value; RestoreFrom casts the number back to RegistryRoot.
std::string RootNumber(RegistryRoot root) { return std::to_string(static_cast<int>(root)); }

// Collects what is kept: the lines of keep.dat and the copies beside it.
class Keeper {
 public:
  // folder_ is the keep folder; the file copies and the keep list end up there.
  Keeper(RunContext& ctx, std::string folder) : ctx_(ctx), folder_(std::move(folder)) {}

  // Returns false only when an existing file cannot be copied. A path already seen (compared
  // case-insensitively) or one that no longer exists counts as success. The copy number is taken
  // first and handed back when the file is gone, so copies stay numbered 1.dat, 2.dat, … without
  // gaps. The line records number, attributes, view flag and hex path.
  bool File(const std::string& path, bool bits64) {
    if (!seenFiles_.insert(Upper(path)).second) return true;
    const std::string copy = folder_ + "\\" + std::to_string(++files_) + ".dat";
    const auto attributes = InView(ctx_, bits64, [&] { return GetAttributesLong(ctx_, path); });
    if (!attributes) {  // gone already: nothing to keep
      --files_;
      return true;
    }
    const uint32_t error = InView(ctx_, bits64, [&] { return CopyOneFile(ctx_, path, copy); });
    if (error) {
      WriteLogLine(ctx_, " - ERROR: Could not keep " + path + " (" + ctx_.platform.ErrorText(error) +
                             ")");
      return false;
    }
    lines_.push_back("FILE:" + std::to_string(files_) + "|" + std::to_string(*attributes) + "|" +
                     (bits64 ? "1" : "0") + "|" + Hex(path));
    return true;
  }

  // Only folders that exist now are recorded, each once regardless of case, so that a restore
  // recreates exactly those.
  void Folder(const std::string& path, bool bits64) {
    if (!seenFolders_.insert(Upper(path)).second) return;
    if (InView(ctx_, bits64, [&] { return FolderExists(ctx_, path); }))
      lines_.push_back(std::string("FOLDER:") + (bits64 ? "1" : "0") + "|" + Hex(path));
  }

  // Every file below `folder` (and the folders themselves).
  bool Tree(const std::string& folder, bool bits64) {
    // Each found item's type is checked again with the file system to decide between Folder and
    // File. The top folder is recorded before its contents. The walk stops at the first file that
    // cannot be copied.
    std::vector<std::string> found;
    InView(ctx_, bits64, [&] {
      FindFileList(ctx_, folder, "*.*", FindKind::All, true, false, found);
      return true;
    });
    Folder(folder, bits64);
    for (const std::string& item : found) {
      if (InView(ctx_, bits64, [&] { return FolderExists(ctx_, item); }))
        Folder(item, bits64);
      else if (!File(item, bits64))
        return false;
    }
    return true;
  }

  // The key, its values and its subkeys, as they are now.
  void Key(RegistryRoot root, RegistryView view, const std::string& written, int depth = 0) {
    // A key whose values cannot be listed (for example, a missing key) records nothing, its
    // subkeys included. At the top level, WithAncestors writes the key and its parents with the
    // registry's own casing; below that, only the key's own line is needed. Subkeys are then
    // listed under that corrected path.
    const auto values = ctx_.platform.ListRegistryValues(root, written, view);
    if (!values) return;
    std::string subKey = written;
    if (depth == 0)
      subKey = WithAncestors(root, view, written);
    else
      KeyLine(root, view, subKey);
    for (const RawRegistryValue& v : *values) Value(root, view, subKey, v);
    if (depth >= kKeyDepthLimit) return;
    for (const std::string& child : ctx_.platform.ListRegistrySubKeys(root, subKey, view).value_or(
             std::vector<std::string>{}))
      Key(root, view, subKey + "\\" + child, depth + 1);
  }

  // One value as it is now (with its key, so that the key comes back too).
  void NamedValue(RegistryRoot root, RegistryView view, const std::string& subKey,
                  const std::string& name) {
    // Only the value whose name matches case-insensitively is kept; an empty name matches the
    // default value. The key and its parents are recorded only when the key can be listed.
    const auto values = ctx_.platform.ListRegistryValues(root, subKey, view);
    if (!values) return;
    const std::string named = WithAncestors(root, view, subKey);
    for (const RawRegistryValue& v : *values)
      if (Upper(v.name) == Upper(name)) Value(root, view, named, v);
  }

  // A key the old version's removal creates: it goes again on restore.
  void AbsentKey(RegistryRoot root, RegistryView view, const std::string& subKey) {
    // A key that exists now is left out. A missing one is recorded so that the restore deletes it
    // after the old removal has created it.
    if (ctx_.platform.RegistryKeyExists(root, subKey, view)) return;
    lines_.push_back("ABSENTKEY:" + RootNumber(root) + "|" + (view == RegistryView::Bits64 ? "1" : "0") +
                     "|" + Hex(subKey));
  }

  // Returns a mutable reference; KeepOldVersion replaces the whole list with its header lines
  // before any item is added.
  std::vector<std::string>& lines() { return lines_; }
  int files() const { return files_; }
  size_t registryItems() const { return registryItems_; }

 private:
  // The key as the registry names it (a statement may write it in other
  // case), after a line for each of its parents, so that a restore makes
  // every level again as it was named.
  std::string WithAncestors(RegistryRoot root, RegistryView view, const std::string& written) {
    // Example: "SOFTWARE\foo" with a registry holding "Software\Foo" lists the root's subkeys,
    // matches "Software", then lists its subkeys and matches "Foo". It emits KEY lines for
    // "Software" and "Software\Foo". A level that is not found keeps its written case. An empty
    // key gives one KEY line with an empty path. The loop ends when start passes the text's end
    // after the last level.
    std::string path;
    size_t start = 0;
    while (start <= written.size()) {
      size_t slash = written.find('\\', start);
      if (slash == npos) slash = written.size();
      std::string level = written.substr(start, slash - start);
      for (const std::string& name :
           ctx_.platform.ListRegistrySubKeys(root, path, view).value_or(std::vector<std::string>{}))
        if (Upper(name) == Upper(level)) level = name;
      path += (path.empty() ? "" : "\\") + level;
      KeyLine(root, view, path);
      start = slash + 1;
    }
    return path;
  }

  // A line already written is not repeated, and registryItems_ counts only lines actually added.
  void KeyLine(RegistryRoot root, RegistryView view, const std::string& subKey) {
    const std::string line = "KEY:" + RootNumber(root) + "|" +
                             (view == RegistryView::Bits64 ? "1" : "0") + "|" + Hex(subKey);
    if (seenKeys_.insert(Upper(line)).second) {
      lines_.push_back(line);
      ++registryItems_;
    }
  }
  // Kind, name and data are stored raw (data hex-encoded), so binary and multi-string data come
  // back byte for byte through WriteRawRegistryValue.
  void Value(RegistryRoot root, RegistryView view, const std::string& subKey,
             const RawRegistryValue& v) {
    const std::string line = "VALUE:" + RootNumber(root) + "|" +
                             (view == RegistryView::Bits64 ? "1" : "0") + "|" + Hex(subKey) + "|" +
                             std::to_string(v.kind) + "|" + Hex(v.name) + "|" + Hex(v.data);
    if (seenValues_.insert(Upper(line)).second) {
      lines_.push_back(line);
      ++registryItems_;
    }
  }

  RunContext& ctx_;
  std::string folder_;
  std::vector<std::string> lines_;
  // Each set holds uppercase forms, so repeats that differ only in case are dropped.
  std::set<std::string> seenFiles_, seenFolders_, seenKeys_, seenValues_;
  // The number of the last copy made; it also names that copy.
  int files_ = 0;
  size_t registryItems_ = 0;
};

// The sections of an uninstall definition file that say what its removal
// touches.
struct OldUninstallData {
  // 1 puts the files, the Add/Remove key and the other registry statements in the 64-bit view; 2
  // does so only for the files and the Add/Remove key (see KeepFiles and KeepRegistry).
  int mode64 = 0;  // 64BITMODE
  std::vector<std::string> removalLines;   // UNINSTALLFILES before the flag
  std::vector<std::string> createdFolders;  // after the flag, and REMOVEPROGRAMFOLDERS
  std::vector<std::string> registry;
};

// Tracks the current section line by line. The created-folders flag switches from the file lines
// to the created folders inside UNINSTALLFILES, and any closing tag ends the section. Blank lines
// are skipped before the registry branch, so find_first_not_of never returns npos there.
OldUninstallData ReadOldData(RunContext& ctx, const std::string& file) {
  OldUninstallData data;
  enum { None, Files, Created, Registry, Parents } in = None;
  for (const std::string& raw : ReadTextLines(ctx, file)) {
    const std::string line = Trim(raw);
    const std::string upper = Upper(line);
    // 10 is the length of "64BITMODE:".
    if (upper.rfind("64BITMODE:", 0) == 0) data.mode64 = std::atoi(line.c_str() + 10);
    if (upper == "<UNINSTALLFILES>") in = Files;
    else if (upper == "<REGISTRY>") in = Registry;
    else if (upper == "<REMOVEPROGRAMFOLDERS>") in = Parents;
    else if (upper.rfind("</", 0) == 0) in = None;
    else if (line == kCreatedFoldersFlag) in = Created;
    else if (line.empty()) continue;
    else if (in == Files) data.removalLines.push_back(line);
    else if (in == Created || in == Parents) data.createdFolders.push_back(line);
    // A registry key may end with a blank (NAME & VERSION): only the left is trimmed.
    else if (in == Registry) data.registry.push_back(raw.substr(raw.find_first_not_of(" \t")));
  }
  return data;
}

// The path of an UNINSTALLFILES line, without its system folder marker.
std::string RemovalPath(const std::string& line, bool& bits64) {
  // A marker counts only at the very end; both markers are seven characters. "C:\X.DLL<64BIT>"
  // gives bits64 = true and "C:\X.DLL". Without a marker, bits64 keeps the caller's value.
  std::string path = line;
  const std::string upper = Upper(path);
  for (const char* marker : {"<64BIT>", "<32BIT>"}) {
    const size_t at = upper.rfind(marker);
    if (at != npos && at + 7 == upper.size()) {
      bits64 = marker[1] == '6';
      path.erase(at);
    }
  }
  return Trim(path);
}

// Add/Remove keys (those containing \CurrentVersion\Uninstall\) follow the general 64-bit setting;
// every other statement follows the stricter one. DELETEKEY keeps its whole subtree and keeps a
// trailing blank in the key. CREATEKEY becomes an absent key. DELETEVALUE and SETKEYVALUE keep the
// named value.
void KeepRegistry(RunContext& ctx, Keeper& keeper, const OldUninstallData& data) {
  const bool statements64 = data.mode64 == 1 && ctx.Os.Is64Bit;
  const bool general64 = (data.mode64 == 1 || data.mode64 == 2) && ctx.Os.Is64Bit;
  for (const std::string& line : data.registry) {
    const std::string upper = Upper(line);
    auto keyAfter = [&](const char* keyword) { return line.substr(std::string(keyword).size()); };
    if (upper.rfind("DELETEKEY:", 0) == 0) {
      const RegistryKeyPath key = ParseRegistryKey(keyAfter("DELETEKEY:"));
      const bool arp = Contains(Upper(key.subKey), "\\CURRENTVERSION\\UNINSTALL\\");
      keeper.Key(key.root, ViewOf(arp ? general64 : statements64), key.subKey);
    } else if (upper.rfind("CREATEKEY:", 0) == 0) {
      const RegistryKeyPath key = ParseRegistryKey(Trim(keyAfter("CREATEKEY:")));
      keeper.AbsentKey(key.root, ViewOf(statements64), key.subKey);
    } else if (upper.rfind("DELETEVALUE:", 0) == 0 || upper.rfind("SETKEYVALUE:", 0) == 0) {
      const size_t value = upper.find("<VALUE>");
      if (value == npos) continue;
      const size_t to = upper.find("<TO>", value);
      // Both "DELETEVALUE:" and "SETKEYVALUE:" are 12 characters long; the key runs from there up
      // to <VALUE>.
      const RegistryKeyPath key = ParseRegistryKey(Trim(line.substr(12, value - 12)));
      // The name runs from after <VALUE> (7 characters) to <TO>, or to the end of the line when
      // there is no <TO>.
      std::string name = Trim(line.substr(value + 7, to == npos ? npos : to - value - 7));
      if (Upper(name) == "(DEFAULT)") name.clear();
      keeper.NamedValue(key.root, ViewOf(statements64), key.subKey, name);
    }
  }
}

// Returns false at the first file that cannot be copied. Lines without a drive-letter path are
// skipped. A wildcard name keeps the matching files of its folder, an existing folder keeps its
// whole tree, and anything else is kept as a single file. The created folders are recorded last,
// and only those that exist.
bool KeepFiles(RunContext& ctx, Keeper& keeper, const OldUninstallData& data) {
  const bool base64 = data.mode64 == 1 || data.mode64 == 2;
  for (const std::string& line : data.removalLines) {
    bool bits64 = base64;
    const std::string path = RemovalPath(line, bits64);
    if (path.size() < 3 || path[1] != ':') continue;  // not a full path: nothing of ours
    const size_t slash = path.find_last_of('\\');
    const std::string name = path.substr(slash + 1);
    if (name.find('*') != npos || name.find('?') != npos) {
      std::vector<std::string> found;
      InView(ctx, bits64, [&] {
        FindFileList(ctx, path.substr(0, slash), name, FindKind::Files, false, false, found);
        return true;
      });
      for (const std::string& file : found)
        if (!keeper.File(file, bits64)) return false;
    } else if (InView(ctx, bits64, [&] { return FolderExists(ctx, path); })) {
      if (!keeper.Tree(path, bits64)) return false;
    } else if (!keeper.File(path, bits64)) {
      return false;
    }
  }
  for (const std::string& folder : data.createdFolders) keeper.Folder(folder, base64);
  return true;
}

// A keep's setup still runs: its folder is its own.
bool OwnerRuns(RunContext& ctx, const std::string& folder) {
  // Both the process id and the full setup path must match (path compared case-insensitively), so
  // a reused id in another program does not count. A missing owner.dat or PID line gives id 0, and
  // the keep is treated as abandoned.
  uint32_t id = 0;
  std::string setup;
  for (const std::string& line : ReadTextLines(ctx, folder + "\\" + kOwnerFile)) {
    if (line.rfind("PID:", 0) == 0) id = static_cast<uint32_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
    if (line.rfind("SETUP:", 0) == 0) setup = Unhex(line.substr(6));
  }
  if (id == 0) return false;
  for (const RunningProcess& p : ctx.platform.ListRunningProcesses())
    if (p.Id == id && Upper(p.Path) == Upper(setup)) return true;
  return false;
}

// Empty when owner.dat is missing or has no TRANSFER line.
std::string TransferOf(RunContext& ctx, const std::string& folder) {
  for (const std::string& line : ReadTextLines(ctx, folder + "\\" + kOwnerFile))
    if (line.rfind("TRANSFER:", 0) == 0) return Unhex(line.substr(9));
  return "";
}

// The restore entry goes; so does the RunOnce key when the keep made it and
// nothing else is in it now.
void ForgetRestoreEntry(RunContext& ctx, const std::string& folder) {
  // The restore value is always deleted. The RunOnce key goes only when owner.dat says this keep
  // created it and the key now has no values and no subkeys. It is deleted by naming its parent
  // and "RunOnce".
  Platform& p = ctx.platform;
  const RegistryRoot user = RegistryRoot::CurrentUser;
  p.DeleteRegistryValue(user, kRunOnceKeyName, kKeepRunOnceValue, RegistryView::Bits32);
  bool made = false;
  for (const std::string& line : ReadTextLines(ctx, folder + "\\" + kOwnerFile))
    made = made || line == "RUNONCEMADE:1";
  if (!made) return;
  const auto values = p.ListRegistryValues(user, kRunOnceKeyName, RegistryView::Bits32);
  const auto keys = p.ListRegistrySubKeys(user, kRunOnceKeyName, RegistryView::Bits32);
  if (values && values->empty() && keys && keys->empty())
    p.DeleteRegistryKey(user, "Software\\Microsoft\\Windows\\CurrentVersion", "RunOnce",
                        RegistryView::Bits32);
}

// Removes a keep that is no longer needed. The mark that it is done with
// goes last, only once its list is gone: whatever of it cannot be removed
// now is never put back over the new version.
void DropKeep(RunContext& ctx, const std::string& folder) {
  // done.dat is written first. If removal stops partway, a later RestoreFrom sees the mark and
  // only calls DropKeep again, never putting the old version back. A list that cannot be deleted
  // leaves the folder in place for that later run.
  const std::string done = folder + "\\" + kDoneFile;
  if (!FileExists(ctx, done)) WriteTextLines(ctx, done, {"DONE"});
  ForgetRestoreEntry(ctx, folder);
  DeleteFileQuietly(ctx, folder + "\\" + kKeepList);
  if (FileExists(ctx, folder + "\\" + kKeepList)) {
    WriteLogLine(ctx, " - The kept OLD version's list is in use - it is removed by a later run");
    return;
  }
  RemoveFolderTree(ctx, folder);
}

// Puts back what `folder` keeps (when its keep is complete), then the user's
// transferred files, then removes the keep.
void RestoreFrom(RunContext& ctx, const std::string& folder) {
  // A keep interrupted before its list was written has no lines, so it is incomplete. Nothing is
  // put back, but transferred files are still returned and the keep is removed.
  const std::vector<std::string> lines = ReadTextLines(ctx, folder + "\\" + kKeepList);
  const bool complete = !lines.empty() && lines.front() == kHeader && lines.back() == kEnd;
  // A keep of an upgrade that completed is only removed.
  if (FileExists(ctx, folder + "\\" + kDoneFile)) return DropKeep(ctx, folder);
  if (complete) {
    WriteLogLine(ctx, " - Putting the OLD version back from: " + folder);
    int files = 0, failed = 0;
    // Lines are replayed in their written order. KEY lines come before the VALUE lines of the same
    // key, and a tree's folders before its files; header lines have no matching field count and
    // are passed over.
    for (const std::string& line : lines) {
      const size_t colon = line.find(':');
      if (colon == npos) continue;
      const std::string kind = line.substr(0, colon);
      const std::vector<std::string> f = Fields(line.substr(colon + 1));
      if (kind == "FOLDER" && f.size() == 2) {
        InView(ctx, f[0] == "1", [&] {
          FolderError ignored;
          return CreateFolderPath(ctx, Unhex(f[1]), 0, true, true, false, 0, ignored);
        });
      } else if (kind == "FILE" && f.size() == 4) {
        const std::string path = Unhex(f[3]);
        const std::string copy = folder + "\\" + f[0] + ".dat";
        // An existing file is set to normal attributes so that read-only or hidden does not block
        // its deletion. The kept attributes are set again only when the copy succeeded.
        const bool ok = InView(ctx, f[2] == "1", [&] {
          FolderError ignored;
          CreateFolderPath(ctx, FolderOf(path), 0, true, true, false, 0, ignored);
          if (FileExists(ctx, path)) {
            SetAttributesLong(ctx, path, attr::Normal);
            ctx.platform.DeleteOneFile(path);
          }
          const bool copied = CopyOneFile(ctx, copy, path) == 0;
          if (copied) SetAttributesLong(ctx, path, static_cast<uint32_t>(std::stoul(f[1])));
          return copied;
        });
        ++files;
        if (!ok) {
          ++failed;
          WriteLogLine(ctx, " - ERROR: Could not put back " + path);
        }
      } else if (kind == "KEY" && f.size() == 3) {
        ctx.platform.CreateRegistryKey(static_cast<RegistryRoot>(std::stoi(f[0])), Unhex(f[2]),
                                       ViewOf(f[1] == "1"));
      } else if (kind == "VALUE" && f.size() == 6) {
        // Fields: 0 root, 1 view flag, 2 hex key, 3 kind, 4 hex name, 5 hex data.
        const RawRegistryValue v{Unhex(f[4]), static_cast<uint32_t>(std::stoul(f[3])), Unhex(f[5])};
        ctx.platform.WriteRawRegistryValue(static_cast<RegistryRoot>(std::stoi(f[0])), Unhex(f[2]), v,
                                           ViewOf(f[1] == "1"));
      } else if (kind == "ABSENTKEY" && f.size() == 3) {
        // Only the last level is deleted, under its parent; a top-level key has an empty parent.
        const std::string subKey = Unhex(f[2]);
        const size_t slash = subKey.find_last_of('\\');
        ctx.platform.DeleteRegistryKey(static_cast<RegistryRoot>(std::stoi(f[0])),
                                       slash == npos ? "" : subKey.substr(0, slash),
                                       slash == npos ? subKey : subKey.substr(slash + 1),
                                       ViewOf(f[1] == "1"));
      }
    }
    WriteLogLine(ctx, " - The OLD version was put back (" + std::to_string(files - failed) + " of " +
                          std::to_string(files) + " files)");
    // A file that could not be put back stays kept, with the restore entry.
    if (failed) return;
  }
  // Reached after a full restore or for an incomplete keep; the user's transferred files go back
  // in both cases.
  const std::string transfer = TransferOf(ctx, folder);
  if (!transfer.empty() && FileExists(ctx, transfer + "\\" + kUpgradeFileList)) {
    WriteLogLine(ctx, " - Now attempting to put back the upgraded files from the temp folder back "
                      "to the original locations.");
    ReturnUpgradeFiles(ctx, transfer, 1);
  }
  ForgetRestoreEntry(ctx, folder);
  RemoveFolderTree(ctx, folder);
}

}  // namespace

bool KeepOldVersion(RunContext& ctx) {
  std::string folder;
  for (int n = 1; n <= kKeepFolderChoices && folder.empty(); ++n)
    if (!FolderExists(ctx, KeepFolderCandidate(ctx, n))) folder = KeepFolderCandidate(ctx, n);
  if (folder.empty() || !ctx.platform.CreateFolder(folder)) {
    WriteLogLine(ctx, " - ERROR: No folder to keep the OLD version in could be made");
    return false;
  }
  WriteLogLine(ctx, " - Keeping the OLD version until the new one is complete, in: " + folder);
  // Recorded before the key is created, so that ForgetRestoreEntry later deletes RunOnce only if
  // this run made it.
  const bool runOnceMade =
      !ctx.platform.RegistryKeyExists(RegistryRoot::CurrentUser, kRunOnceKeyName, RegistryView::Bits32);
  // owner.dat comes before anything is kept. A crash during keeping leaves a folder whose owner no
  // longer runs and which has no list, and RestoreUnfinishedUpgrades then cleans it up.
  WriteTextLines(ctx, folder + "\\" + kOwnerFile,
             {"PID:" + std::to_string(ctx.platform.OwnProcessId()),
              "SETUP:" + Hex(ctx.platform.OwnModulePath()),
              "TRANSFER:" + Hex(ctx.Run.UpgradeTransferFolder),
              std::string("RUNONCEMADE:") + (runOnceMade ? "1" : "0")});
  Keeper keeper(ctx, folder);
  keeper.lines() = {kHeader, "FOR:" + ctx.Settings.Name + ctx.Settings.Version,
                    "OLD:" + ctx.State.OldProgramName};
  // All old uninstall definition files are listed before anything is kept; the first one's mode
  // decides the view of the install folder and of the Add/Remove entry.
  const std::vector<std::string> files = UninstallFileChain(ctx, ctx.State.OldUninstallFile);
  const OldUninstallData first = ReadOldData(ctx, ctx.State.OldUninstallFile);
  // The whole old install folder is kept first; then each definition file itself (32-bit view) and
  // everything its removal touches.
  bool kept = keeper.Tree(WithoutTrailingBackslash(ctx.State.OldInstallFolder),
                          first.mode64 == 1 || first.mode64 == 2);
  for (const std::string& file : files) {
    if (!kept) break;
    const OldUninstallData data = ReadOldData(ctx, file);
    kept = keeper.File(file, false) && KeepFiles(ctx, keeper, data);
    KeepRegistry(ctx, keeper, data);
  }
  // The Add/Remove entry, wherever the search found it.
  for (RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser})
    for (const std::string& name : {ctx.State.OldProgramName, ctx.State.OldProgramName + " "})
      keeper.Key(root, ViewOf((first.mode64 == 1 || first.mode64 == 2) && ctx.Os.Is64Bit),
                 kUninstallKey + name);
  keeper.lines().push_back(kEnd);
  // On any failure the keep folder is removed, no restore entry is set and ctx.Run.KeepFolder
  // stays empty, so RestoreKeptVersion only returns transferred files.
  if (!kept || !WriteTextLines(ctx, folder + "\\" + kKeepList, keeper.lines())) {
    WriteLogLine(ctx, " - ERROR: The OLD version could not be kept completely");
    RemoveFolderTree(ctx, folder);
    return false;
  }
  // The RunOnce value is set only after the list is complete. A restart before the upgrade
  // finishes then runs this setup with /RESTOREUPGRADE at the next logon.
  ctx.Run.KeepFolder = folder;
  const std::string command = CommandLineWord(ctx.platform.OwnModulePath()) + kRestoreSwitch;
  if (runOnceMade)
    ctx.platform.CreateRegistryKey(RegistryRoot::CurrentUser, kRunOnceKeyName, RegistryView::Bits32);
  ctx.platform.SetRegistryString(RegistryRoot::CurrentUser, kRunOnceKeyName, kKeepRunOnceValue,
                                 command, false, RegistryView::Bits32);
  WriteLogLine(ctx, " - Kept " + std::to_string(keeper.files()) + " files and " +
                        std::to_string(keeper.registryItems()) + " registry keys and values");
  return true;
}

void RestoreKeptVersion(RunContext& ctx) {
  InstallRun& run = ctx.Run;
  // The copied list of old created folders is removed so that no later step adopts folders of the
  // version being put back.
  DeleteFileQuietly(ctx, WithoutTrailingBackslash(TempFolderOf(ctx)) + "\\" + kOldCreatedFoldersList);
  if (!run.KeepFolder.empty()) {
    RestoreFrom(ctx, run.KeepFolder);
    run.KeepFolder.clear();
    return;
  }
  // No keep (the old version stays anyway): the user's files go back.
  const std::string& transfer = run.UpgradeTransferFolder;
  if (!transfer.empty() && FileExists(ctx, transfer + "\\" + kUpgradeFileList))
    ReturnUpgradeFiles(ctx, transfer, 1);
}

// Called once the new version is complete. Removes the transfer folder, then drops the keep with
// its done mark and restore entry, and clears ctx.Run.KeepFolder.
void DiscardKeptVersion(RunContext& ctx) {
  InstallRun& run = ctx.Run;
  // The old version's created folders were adopted where they were needed.
  DeleteFileQuietly(ctx, WithoutTrailingBackslash(TempFolderOf(ctx)) + "\\" + kOldCreatedFoldersList);
  if (!run.UpgradeTransferFolder.empty() && FolderExists(ctx, run.UpgradeTransferFolder)) {
    WriteLogLine(ctx, " - Removing the temporary upgrade folder: " + run.UpgradeTransferFolder);
    RemoveFolderTree(ctx, run.UpgradeTransferFolder);
  }
  if (run.KeepFolder.empty()) return;
  WriteLogLine(ctx, " - The new version is complete - the kept OLD version is removed: " +
                        run.KeepFolder);
  DropKeep(ctx, run.KeepFolder);
  run.KeepFolder.clear();
}

// Checks all nine keep folders. One whose setup still runs belongs to an upgrade in progress and
// is left alone. Each of the others is restored, or only removed when marked done.
void RestoreUnfinishedUpgrades(RunContext& ctx) {
  for (int n = 1; n <= kKeepFolderChoices; ++n) {
    const std::string folder = KeepFolderCandidate(ctx, n);
    if (!FolderExists(ctx, folder) || OwnerRuns(ctx, folder)) continue;
    RestoreFrom(ctx, folder);
  }
}

}  // namespace nyx
