/*
 * Carries an earlier installation over to the new version. The UpgradeFiles section is read first,
 * and the earlier version is found through its Add/Remove entry; FindEarlierInstallation stores
 * the Old* values that the later steps read. PreinstallUpgrade copies the listed user files into a
 * numbered transfer folder in the temporary folder and writes a list file beside them. It then
 * keeps the old version, runs the old uninstaller and waits for the uninstall mutex to disappear.
 * PostcopyUpgrade copies the files to their new places, and ReturnUpgradeFiles mode 1 puts them
 * back at their old places after a failure or an interrupted run. The patch helpers keep a hidden
 * record file of the patches applied to the program folder.
 */
#include "engine/upgrades.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "core/audio.h"
#include "core/command_line.h"
#include "core/install_log.h"
#include "core/registry_helpers.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "engine/install_failure.h"
#include "engine/install_section.h"
#include "engine/uninstall_support.h"
#include "engine/upgrade_keep.h"
#include "format/setup_definition.h"

namespace nyx {

namespace {

constexpr size_t npos = std::string::npos;
// Transfer folders are tried as the base name, then with suffixes 2 to 9, so at most nine upgrades
// can be pending at once.
constexpr int kTransferFolderChoices = 9;

// Each Notice text is shown to the user. Its ReturnError partner is written only in a very silent
// run, as UpgradeFailed shows.
constexpr char kOldDataUnreadableNotice[] =
    "Error: The OLD version's uninstall information could not be accessed.  The upgrade has "
    "failed.  You may wish to try backing up all your important data relating to this program "
    "and then try removing the old version manually. Then re-run this setup program.";
constexpr char kOldDataUnreadableReturnError[] =
    "The OLD version's uninstall information could not be accessed.";
constexpr char kOldNotRemovedNotice[] =
    "Error: The OLD version of the program WAS FOUND, but could NOT be removed.  The upgrade has "
    "failed.  You may wish to try removing the old version manually and then re-run this setup "
    "program.";
constexpr char kOldNotRemovedReturnError[] =
    "The OLD version of the program WAS FOUND, but could NOT be removed.";
constexpr char kOldUninstallerCrashedNotice[] =
    "Error: The OLD version of the program WAS FOUND, but could NOT be removed because the old "
    "version's uninstaller appears to have crashed.  The upgrade has failed.  You may wish to try "
    "removing the old version manually and then re-run this setup program.";
constexpr char kOldUninstallerCrashedReturnError[] =
    "The OLD version of the program WAS FOUND, but could NOT be removed due to an uninstaller "
    "crash.";
constexpr char kReverseNotice[] =
    "Because the upgrade failed in the middle of the upgrade procedure, when you click OK below, "
    "this program is going to try to reverse some of the changes already made to ensure there is "
    "no loss of your data. After clicking OK, it may take anywhere from a few seconds to several "
    "minutes for this to complete and it may appear that nothing is happening, but please "
    "continue waiting!";
constexpr char kReverseDoneNotice[] =
    "The attempted upgrade reversal has completed. When you click OK, Setup will end.";
constexpr char kInterruptedNotice[] =
    "Important: A previous upgrade installation failed but left behind some important data in an "
    "intermediate state.  When you click OK, Setup is going to try to restore that data to its "
    "original location. This may take anywhere from a few seconds to several minutes - please be "
    "patient!";
constexpr char kInterruptedDoneNotice[] =
    "The attempted upgrade reversal has completed. When you click OK, Setup will continue.";
constexpr char kOldRegistryReturnError[] =
    "An error occurred while getting the old version's registry lines.";
constexpr char kModifyPatchedReturnError[] =
    "Could not modify the uninstall settings file for the program to patch.";

// The two values are joined with no separator, so Name "Foo" and Version "2.0" give "Foo2.0". This
// string is both the Add/Remove key name and the first line of a transfer list.
std::string NameAndVersion(const RunContext& ctx) {
  return ctx.Settings.Name + ctx.Settings.Version;
}

std::string ProgramFolder(const RunContext& ctx) {
  return WithoutTrailingBackslash(ctx.State.ProgramPath);
}

// Both the run's state and the definition's declared type must say Patch.
bool PatchRun(const RunContext& ctx) {
  return ctx.State.Type == SetupType::Patch && ctx.Settings.DeclaredType == SetupType::Patch;
}

// Without a Sleep hook this returns at once, so the uninstall wait loop then counts passes instead
// of seconds.
void Pause(RunContext& ctx, uint32_t ms) {
  if (ctx.engineHooks.Sleep) ctx.engineHooks.Sleep(ctx, ms);
}

void Progress(RunContext& ctx) {
  if (ctx.Run.ProgressBarOn && ctx.engineHooks.ProgressStep) ctx.engineHooks.ProgressStep(ctx);
}

// A notice of this Part: not in a very silent run.
void Tell(RunContext& ctx, const std::string& text) {
  if (ctx.SilentLevel != SilentLevel::VerySilent) ShowNotice(ctx, text);
}

// The line is converted from UTF-8 to ANSI and given a CRLF ending. Callers ignore the returned
// write result.
bool AppendLine(WritableFile& file, RunContext& ctx, const std::string& line) {
  return file.Write(ctx.platform.Utf8ToAnsi(line) + "\r\n");
}

// The file name part and the folder part of a path.
struct Parts {
  std::string folder;
  std::string name;
};
// Splits at the last backslash, so "C:\A\b.txt" gives {"C:\A", "b.txt"}. A path with no backslash
// gives an empty folder, and a trailing backslash gives an empty name.
Parts SplitPath(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  if (slash == npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// Compares case-insensitively after trimming both sides.
bool SameText(const std::string& a, const std::string& b) {
  return Upper(Trim(a)) == Upper(Trim(b));
}

// The trimmed lines inside <UNINSTALLFILES> of the old uninstall definition
// files copied for this upgrade.
std::vector<std::string> OldRemovalLines(RunContext& ctx) {
  std::vector<std::string> out;
  // Numbering stops at the first missing copy: with nyxun-aff-1.dat and nyxun-aff-3.dat only the
  // first file is read. The lines of all files read are collected into one list.
  for (int n = 1;; ++n) {
    const std::string copy = ctx.Folders.TempFolder + "\\nyxun-aff-" + std::to_string(n) + ".dat";
    if (!FileExists(ctx, copy)) break;
    bool inside = false;
    for (const std::string& raw : ReadTextLines(ctx, copy)) {
      const std::string line = Trim(raw);
      const std::string upper = Upper(line);
      if (upper == "<UNINSTALLFILES>") inside = true;
      else if (upper == "</UNINSTALLFILES>") inside = false;
      else if (inside && !line.empty()) out.push_back(line);
    }
  }
  return out;
}

// An Add/Remove entry and its UninstallString, with or without the blank
// that ends a stored VERSION: (targets are written trimmed).
// The run's registry view first, then, on 64-bit Windows, the other one: an
// earlier version may have been a 32-bit or a 64-bit install.
std::optional<UninstallCommand> FindEntry(RunContext& ctx, const std::string& name,
                                          RegistryRoot root, std::string* whole = nullptr) {
  // The view in force is searched first, so its entry wins when both views hold one.
  std::vector<RegistryView> views = {ctx.RegistryViewInForce};
  if (ctx.Os.Is64Bit)
    views.push_back(ctx.RegistryViewInForce == RegistryView::Bits32 ? RegistryView::Bits64
                                                                  : RegistryView::Bits32);
  for (RegistryView view : views) {
    // The key name is tried exactly, then with a trailing blank.
    for (const std::string& keyName : {name, name + " "}) {
      const std::string key = kUninstallKey + keyName;
      if (!ctx.platform.RegistryKeyExists(root, key, view)) continue;
      RegistryValue value;
      if (ctx.platform.ReadRegistryValue(root, key, "UninstallString", view, value) != kRegistryOk)
        continue;
      const UninstallCommand command = ParseUninstallString(value.text);
      // An entry whose program lacks ".EXE" or whose definition file lacks ".DAT" is skipped, and
      // the next key name or view is tried.
      if (!Contains(Upper(command.Program), ".EXE") ||
          !Contains(Upper(command.DefinitionFile), ".DAT"))
        continue;
      // The caller receives the raw UninstallString, not the parsed parts.
      if (whole) *whole = value.text;
      return command;
    }
  }
  return std::nullopt;
}

// A first line of a transfer list that names this program's upgrade.
bool ListNamesThisProgram(RunContext& ctx, const std::string& folder) {
  // An empty or unreadable list returns false, so a transfer folder belonging to another program
  // is never restored here.
  const std::vector<std::string> lines = ReadTextLines(ctx, folder + "\\" + kUpgradeFileList);
  return !lines.empty() && Trim(lines.front()) == Trim(NameAndVersion(ctx));
}

// n = 1 gives the bare name; n = 3 gives the name followed by "3".
std::string TransferFolderCandidate(const RunContext& ctx, int n) {
  return ctx.Folders.TempFolder + "\\" + kUpgradeTransferFolder + (n > 1 ? std::to_string(n) : "");
}

// The reversal of the transfer when the old version could not be removed.
void Reverse(RunContext& ctx) {
  // Nothing was transferred unless UpgradeFilesToTemp finished, so there is nothing to reverse.
  // Mode 1 copies each file back to its <ORIGSOURCE> path.
  if (!ctx.Run.UpgradeFilesMoved) return;
  Tell(ctx, kReverseNotice);
  WriteLogLine(ctx, " - Now attempting to put back the upgraded files from the temp folder back "
                    "to the original locations.");
  ReturnUpgradeFiles(ctx, ctx.Run.UpgradeTransferFolder, 1);
  Tell(ctx, kReverseDoneNotice);
}

// The order is: log, notice, put the transferred files back, restore the kept version, write the
// return error (very silent only), remove temporary files, end. The function is declared
// [[noreturn]], so it relies on EndSetup not returning.
[[noreturn]] void UpgradeFailed(RunContext& ctx, const char* logLine, const char* notice,
                                const char* returnError) {
  WriteLogLine(ctx, logLine);
  Tell(ctx, notice);
  Reverse(ctx);
  // The old uninstaller may have removed part of the old version.
  RestoreKeptVersion(ctx);
  if (ctx.SilentLevel == SilentLevel::VerySilent) WriteReturnError(ctx, returnError);
  RemoveTemporaryFiles(ctx);
  EndSetup(ctx);
}

// One transferred file: its copy in the transfer folder and its list line.
// The original goes only once its copy exists, so that a failed copy never
// costs the user the file.
bool TransferOne(RunContext& ctx, WritableFile& list, const std::string& folder,
                 const std::string& oldPath, const std::string& newPath,
                 const std::vector<std::string>& removalLines) {
  // The counter is shared by every entry and incremented before use, so copies are named 1.dat,
  // 2.dat and so on, and never clash within the folder.
  const std::string copy = folder + "\\" + std::to_string(++ctx.Run.UpgradeCopyCount) + ".dat";
  WriteLogLine(ctx, " - UpgradeCopy: " + oldPath + "<TO>" + copy);
  if (CopyOneFile(ctx, oldPath, copy) != 0) {
    WriteLogLine(ctx, " - The file could not be copied, so the original stays where it is");
    return false;
  }
  // This is an exact, case-sensitive match against the trimmed lines of the old uninstall data. A
  // match adds <ORIGREM>, and in mode 0 that puts the target on InstalledFileList.
  const bool removedByOld = std::any_of(removalLines.begin(), removalLines.end(),
                                        [&](const std::string& l) { return l == Trim(oldPath); });
  // An example list line: "T\1.dat<TO>C:\New\a.ini<ORIGSOURCE>C:\Old\a.ini<ORIGREM>".
  AppendLine(list, ctx, copy + "<TO>" + newPath + "<ORIGSOURCE>" + oldPath +
                            (removedByOld ? "<ORIGREM>" : ""));
  return true;
}

bool IsPattern(const std::string& name) {
  return name.find('*') != npos || name.find('?') != npos;
}

// Patch records: "name/*\version" lines.
constexpr char kRecordSeparator[] = "/*\\";

}  // namespace

// --- the section ---------------------------------------------------------------------

void ReadUpgradeFilesSection(RunContext& ctx) {
  // The list is rebuilt from scratch from the lines strictly between the section's open and close
  // lines.
  std::vector<UpgradeFileEntry>& entries = ctx.Settings.UpgradeFiles;
  entries.clear();
  const SectionRange& r = ctx.Definition.Range(Section::UpgradeFiles);
  // An Open of 0 stops the loop at once, so a missing section leaves the list empty.
  for (int i = r.Open + 1; r.Open && i < r.Close; ++i) {
    const std::string& line = ctx.Definition.Line(i);
    // The position found in the upper-cased copy is used to cut the original line. Lines without
    // <TO> are ignored.
    const size_t to = Upper(line).find("<TO>");
    if (to == npos) continue;
    if (IsMultiFileSystemLine(ctx, line)) {
      // Timer1Running is cleared before the fatal notice for a multi-file-system line.
      ctx.Flags.Timer1Running = false;
      FatalNotice(ctx, kMultiFileSystemError);
    }
    UpgradeFileEntry e;
    e.OldPath = line.substr(0, to);
    e.NewPath = line.substr(to + 4);
    // One leading backslash is removed from each side: "\Data\a.ini<TO>\a.ini" becomes
    // "Data\a.ini" and "a.ini".
    for (std::string* part : {&e.OldPath, &e.NewPath})
      if (!part->empty() && part->front() == '\\') part->erase(0, 1);
    entries.push_back(e);
  }
}

// --- finding the earlier installation ---------------------------------------------------

std::string ReadUninstallEntry(RunContext& ctx, const std::string& name, RegistryRoot root) {
  // Returns the folder of the entry's definition file with no trailing backslash, or an empty
  // string when no usable entry exists.
  const auto command = FindEntry(ctx, name, root);
  return command ? SplitPath(command->DefinitionFile).folder : "";
}

// For each target, LocalMachine is checked before CurrentUser in an all-users install; otherwise
// only CurrentUser is checked. An entry counts only if its folder and definition file exist and
// the file name contains "NYXUN". The first counted target fills the Old* values; later ones only
// raise OldInstallCount.
bool FindEarlierInstallation(RunContext& ctx) {
  InstallState& s = ctx.State;
  // OldInstallCount ends as the number of targets found, which can exceed one even though only the
  // first is used.
  s.OldInstallCount = 0;
  bool found = false;
  for (const UpgradeTarget& target : ctx.Settings.UpgradeTargets) {
    std::vector<RegistryRoot> roots = {RegistryRoot::CurrentUser};
    if (s.InstallRights == InstallRights::AllUsers)
      roots = {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser};
    std::optional<UninstallCommand> command;
    std::string uninstallString;
    for (RegistryRoot root : roots)
      if ((command = FindEntry(ctx, target.ProgramName, root, &uninstallString))) break;
    if (!command) continue;
    const std::string folder = WithoutTrailingBackslash(SplitPath(command->DefinitionFile).folder);
    if (!FolderExists(ctx, folder) || !FileExists(ctx, command->DefinitionFile) ||
        !Contains(Upper(command->DefinitionFile), "NYXUN"))
      continue;
    ++s.OldInstallCount;
    if (found) continue;
    found = true;
    s.OldProgramName = target.ProgramName;
    s.OldInstallFolder = folder;
    s.OldUninstallString = uninstallString;
    s.OldUninstaller = Trim(command->Program);
    s.OldUninstallFile = Trim(command->DefinitionFile);
    s.OldUpgradeProgram = target.ProgramToRun;
  }
  return found;
}

// Ends setup when this name and version already has an Add/Remove key in any searched root, in
// either the 32-bit or the 64-bit view. Both views are searched whatever view is in force.
void CheckAlreadyInstalled(RunContext& ctx) {
  const RegistryView view = ctx.RegistryViewInForce;
  const std::string key = kUninstallKey + NameAndVersion(ctx);
  std::vector<RegistryView> views = {RegistryView::Bits32};
  if (ctx.Os.Is64Bit) views.push_back(RegistryView::Bits64);
  std::vector<RegistryRoot> roots = {RegistryRoot::CurrentUser};
  if (ctx.State.InstallRights == InstallRights::AllUsers)
    roots = {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser};
  // /Clear deletes the key in both roots and every view before the check, even those the check
  // itself will not search.
  if (HasSwitch(ctx.CommandLine, Switch::Clear)) {
    const Parts parts = SplitPath(key);
    for (RegistryView v : views)
      for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
        ctx.platform.DeleteRegistryKey(root, parts.folder, parts.name, v);
  }
  bool found = false;
  for (RegistryView v : views)
    for (RegistryRoot root : roots) found = found || ctx.platform.RegistryKeyExists(root, key, v);
  ctx.RegistryViewInForce = view;
  if (!found) return;
  StopAudio(ctx);
  EndWithMessage(ctx, kAlreadyInstalledNotice, kAlreadyInstalledReturnError);
}

// Returns 0 when the old uninstall data cannot be read, 2 when "REMPROGFOLDER:" before
// </PROGRAMINFO> is followed by 1, and 1 otherwise. For example "RemProgFolder: 1" gives 2 and
// "REMPROGFOLDER:0" gives 1; 14 is the length of that tag.
int OldUninstallDataState(RunContext& ctx) {
  bool read = false;
  const std::vector<std::string> lines = ReadTextLines(ctx, ctx.State.OldUninstallFile, &read);
  if (!read) return 0;
  for (const std::string& line : lines) {
    const std::string upper = Upper(line);
    if (Contains(upper, "</PROGRAMINFO>")) break;
    const size_t at = upper.find("REMPROGFOLDER:");
    if (at != npos) return Trim(line.substr(at + 14)) == "1" ? 2 : 1;
  }
  return 1;
}

// Collects the lines between <REGISTRY> and </REGISTRY>, leaving out the tag lines themselves.
// Unreadable data goes to FailInstall with error 53.
std::vector<std::string> OldRegistryLines(RunContext& ctx) {
  bool read = false;
  const std::vector<std::string> lines = ReadTextLines(ctx, ctx.State.OldUninstallFile, &read);
  if (!read) {
    const InstallError error{53, "The old version's uninstall information could not be read"};
    FailInstall(ctx, &error, kOldRegistryReturnError);
  }
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : lines) {
    const std::string upper = Upper(line);
    if (Contains(upper, "</REGISTRY>")) break;
    if (Contains(upper, "<REGISTRY>")) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    // DELETEKEY lines for the HKCU or HKLM Uninstall key are dropped, so the carried lines cannot
    // remove an Add/Remove entry.
    if (Contains(upper, "DELETEKEY:HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL") ||
        Contains(upper, "DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL"))
      continue;
    out.push_back(line);
  }
  return out;
}

// The later tests override the earlier ones. For example: 4000 bytes give 50, 12000 give 90, 50000
// give 120, 120000 give 150, 200000 give 200. An unknown size, which becomes 0, gives 50.
int UninstallWaitLimit(uint64_t bytes) {
  int limit = 120;
  if (bytes >= 100000) limit = 150;
  if (bytes >= 150000) limit = 200;
  if (bytes <= 15000) limit = 90;
  if (bytes <= 10000) limit = 65;
  if (bytes <= 5000) limit = 50;
  return limit;
}

// --- the transfer of the user's files ----------------------------------------------------

std::string NewUpgradeTransferFolder(RunContext& ctx) {
  // Takes the first candidate that holds no list file. When all nine hold one, the ninth is
  // returned, and PreinstallUpgrade deletes it before reuse.
  for (int n = 1; n <= kTransferFolderChoices; ++n) {
    const std::string folder = TransferFolderCandidate(ctx, n);
    if (!FileExists(ctx, folder + "\\" + kUpgradeFileList)) return folder;
  }
  return TransferFolderCandidate(ctx, kTransferFolderChoices);
}

// The transfer folder must already exist. If the list cannot be created, nothing is moved and
// UpgradeFilesMoved stays false, so neither Reverse nor PostcopyUpgrade acts.
void UpgradeFilesToTemp(RunContext& ctx) {
  const std::string& folder = ctx.Run.UpgradeTransferFolder;
  CollectOldUninstallFiles(ctx, ctx.State.OldUninstallFile);
  const std::vector<std::string> removalLines = OldRemovalLines(ctx);
  auto list = ctx.platform.CreateFileForWriting(folder + "\\" + kUpgradeFileList);
  if (!list) {
    WriteLogLine(ctx, " - ERROR: The upgrade list could not be written - no files are moved");
    return;
  }
  // The first list line names the program and version; ListNamesThisProgram and ReturnUpgradeFiles
  // depend on that.
  AppendLine(*list, ctx, NameAndVersion(ctx));
  WriteLogLine(ctx, " - Note: No upgrade errors will be shown here - any errors will be shown in "
                    "the Postcopy Upgrade processing section below");
  const bool leaveOld = ctx.Settings.UpgradeLeaveOld;
  for (const UpgradeFileEntry& e : ctx.Run.UpgradeFiles) {
    WriteLogLine(ctx, " - UpgradeProcess: " + e.OldPath + "<TO>" + e.NewPath);
    const Parts oldParts = SplitPath(e.OldPath);
    std::string pattern = oldParts.name;
    if (!IsPattern(pattern) && !Contains(Upper(pattern), "<RECURSIVE>")) {
      // A single file's original is deleted only when its copy and list line were made and old
      // files are not being left in place.
      if (TransferOne(ctx, *list, folder, e.OldPath, e.NewPath, removalLines) && !leaveOld) {
        WriteLogLine(ctx, " - Removing original file: " + e.OldPath);
        DeleteFileQuietly(ctx, e.OldPath);
      }
      continue;
    }
    // The 11 characters of "<RECURSIVE>" are cut out, so "*.ini<RECURSIVE>" becomes the recursive
    // pattern "*.ini".
    const size_t recursiveAt = Upper(pattern).find("<RECURSIVE>");
    const bool recursive = recursiveAt != npos;
    if (recursive) pattern.erase(recursiveAt, 11);
    pattern = Trim(pattern);
    const Parts newParts = SplitPath(e.NewPath);
    // A pattern target such as "C:\New\Data\*.*" gives the folder "C:\New\Data". A plain target is
    // itself taken as the folder.
    const std::string newFolder = IsPattern(newParts.name) ? newParts.folder : e.NewPath;
    std::vector<std::string> found;
    FindFileList(ctx, oldParts.folder, pattern, recursive ? FindKind::All : FindKind::Files,
                 recursive, false, found);
    std::vector<std::string> moved;
    for (const std::string& item : found) {
      // Folders are not copied; they are only listed so they can be removed after their contents.
      if (FolderExists(ctx, item)) {
        moved.push_back(item);  // removed only when empty
        continue;
      }
      // This keeps the part after the search folder. With folder "C:\Old\Data" and item
      // "C:\Old\Data\sub\a.ini" it gives "\sub\a.ini", so the target becomes
      // "C:\New\Data\sub\a.ini".
      const std::string below = item.substr(WithoutTrailingBackslash(oldParts.folder).size());
      if (TransferOne(ctx, *list, folder, item, WithoutTrailingBackslash(newFolder) + below,
                      removalLines))
        moved.push_back(item);
    }
    if (leaveOld) continue;
    // Walks the list backwards, and a folder removal succeeds only once the folder is empty. A
    // failed copy is never listed, so its original and the folders above it stay.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      WriteLogLine(ctx, " - Removing original file/folder: " + *it);
      SetAttributesLong(ctx, *it, attr::Normal);
      // A file delete is tried first, then a folder removal.
      if (!ctx.platform.DeleteOneFile(*it)) ctx.platform.RemoveFolder(*it);
    }
    WriteLogLine(ctx, " - Removing original file/folder: " + oldParts.folder);
    // The searched folder itself goes last, and it stays if anything is left in it.
    ctx.platform.RemoveFolder(oldParts.folder);
  }
  list->Close();
  // This is set only after every entry was processed; Reverse and PostcopyUpgrade act only when it
  // is set.
  ctx.Run.UpgradeFilesMoved = true;
}

void ReturnUpgradeFiles(RunContext& ctx, const std::string& folder, int mode) {
  const std::string listPath = folder + "\\" + kUpgradeFileList;
  const std::vector<std::string> lines = ReadTextLines(ctx, listPath);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string upper = Upper(line);
    const size_t to = upper.find("<TO>");
    const size_t source = upper.find("<ORIGSOURCE>");
    // Lines missing either tag, or with <ORIGSOURCE> before <TO>, are skipped.
    if (to == npos || source == npos || source < to) continue;
    const std::string copy = line.substr(0, to);
    const size_t removed = upper.find("<ORIGREM>", source);
    // 4 and 12 are the lengths of "<TO>" and "<ORIGSOURCE>". A trailing <ORIGREM> is cut from the
    // original path.
    std::string target = mode == 0 ? line.substr(to + 4, source - to - 4)
                                   : line.substr(source + 12, removed == npos ? npos
                                                                              : removed - source - 12);
    auto lineError = [&](uint32_t number) {
      WriteLogText(ctx, "");
      WriteLogLine(ctx, " - ERROR: Error relating to line: " + copy + "<TO>" + target);
      WriteLogLine(ctx, " - ERROR NUMBER/DESCRIPTION: " + std::to_string(number) + " - " +
                            ctx.platform.ErrorText(number));
      WriteLogLine(ctx, " - Resuming control with next statement");
      WriteLogText(ctx, "");
    };
    bool failed = false;
    const std::string targetFolder = SplitPath(target).folder;
    if (!targetFolder.empty() && !FolderExists(ctx, targetFolder)) {
      WriteLogLine(ctx, " - Target folder doesn't exist - creating: " + targetFolder);
      FolderError ignored;
      CreateFolderPath(ctx, targetFolder, 0, true, false, false, 0, ignored);
      // In mode 0 a folder created for the new version is passed to AdoptOldCreatedFolders.
      if (mode == 0) AdoptOldCreatedFolders(ctx, targetFolder);
    }
    // An existing target is deleted first, so the transferred copy replaces it.
    if (FileExists(ctx, target)) {
      WriteLogLine(ctx, " - Target file already exists - deleting current file: " + target);
      DeleteFileQuietly(ctx, target);
    }
    WriteLogLine(ctx, " - UpgradeCopy: " + copy + "<TO>" + target);
    const uint32_t error = CopyOneFile(ctx, copy, target);
    if (error) {
      lineError(error);
      failed = true;
    }
    // Only a successful mode 0 copy of an <ORIGREM> file adds its new path to InstalledFileList.
    if (mode == 0 && removed != npos && !failed) ctx.Run.InstalledFileList.push_back(target);
    // The copies stay until the new version is complete (a failure after
    // this step puts them back to the old places), and a copy that could not
    // be put back stays too, so that the user's file is never lost.
    if (mode == 0 || (failed && error != 2)) continue;
    // Error 2 still deletes the copy, logged as errors ignored.
    WriteLogLine(ctx, error == 2 ? " - Removing temp file (errors ignored): " + copy
                                 : " - Removing temp file: " + copy);
    DeleteFileQuietly(ctx, copy);
  }
  if (mode == 0) return;
  // The list and the folder go only when every copy went back.
  WriteLogLine(ctx, " - Removing the master upgrade file");
  std::vector<std::string> left;
  // When two or more .dat files are left, the list and the folder stay.
  FindFileList(ctx, folder, "*.dat", FindKind::Files, false, false, left);
  if (left.size() <= 1) {
    DeleteFileQuietly(ctx, listPath);
    WriteLogLine(ctx, " - Removing the temporary upgrade folder: " + folder);
    ctx.platform.RemoveFolder(folder);
  }
}

// --- the driver's steps ------------------------------------------------------------------

void RecoverInterruptedUpgrade(RunContext& ctx) {
  // All nine candidates are checked, and every one whose list names this program is put back, not
  // just the first.
  for (int n = 1; n <= kTransferFolderChoices; ++n) {
    const std::string folder = TransferFolderCandidate(ctx, n);
    if (!FolderExists(ctx, folder) || !ListNamesThisProgram(ctx, folder)) continue;
    WriteLogText(ctx, "");
    WriteLogLine(ctx, " - ERROR: Files from a previous upgrade installation were found in the "
                      "temp folder.");
    Tell(ctx, kInterruptedNotice);
    WriteLogLine(ctx, " - Now attempting to put the upgraded files from the temp folder back to "
                      "their original locations.");
    ReturnUpgradeFiles(ctx, folder, 1);
    Tell(ctx, kInterruptedDoneNotice);
    WriteLogText(ctx, "");
    WriteLogLine(ctx, " - Now continuing with Setup.");
  }
}

// Reads the Old* values from FindEarlierInstallation. Steps: check the old data, carry patch
// names, transfer files, keep the old version, run its uninstaller, wait, then tidy the folders.
void PreinstallUpgrade(RunContext& ctx) {
  const SetupSettings& s = ctx.Settings;
  InstallState& state = ctx.State;
  const int dataState = OldUninstallDataState(ctx);
  // Unreadable old uninstall data ends setup unless the old version is to be left in place.
  if (!s.UpgradeLeaveOld && dataState == 0) {
    WriteLogLine(ctx, " - CRITICAL ERROR: The OLD version's uninstall information could not be "
                      "accessed.");
    TellUser(ctx, kOldDataUnreadableNotice, kOldDataUnreadableReturnError);
    RemoveTemporaryFiles(ctx);
    EndSetup(ctx);
  }

  // Keeps the SetInstalledPatch names that the old folder's record already holds. For example, "A,
  // B,,C" with records for A and C gives "A,C".
  if (!Trim(s.SetInstalledPatch).empty()) {
    const std::string record = WithoutTrailingBackslash(state.OldInstallFolder) + "\\" + kPatchRecordFile;
    std::string carried;
    size_t start = 0;
    // The <= lets the last name after the final comma be read. The loop ends once start passes the
    // end.
    while (start <= s.SetInstalledPatch.size()) {
      size_t comma = s.SetInstalledPatch.find(',', start);
      if (comma == npos) comma = s.SetInstalledPatch.size();
      const std::string name = Trim(s.SetInstalledPatch.substr(start, comma - start));
      if (!name.empty() && HasPatchRecord(ctx, record, name))
        carried += (carried.empty() ? "" : ",") + name;
      start = comma + 1;
    }
    ctx.Run.CarriedPatches = carried;
  }

  if (!ctx.Run.UpgradeFiles.empty()) {
    WriteLogLine(ctx, " - Insert old version/new version paths into the upgrade files if not "
                      "specified");
    CompleteUpgradePaths(ctx);
    WriteLogLine(ctx, " - Make temporary upgrade location");
    const std::string folder = NewUpgradeTransferFolder(ctx);
    ctx.Run.UpgradeTransferFolder = folder;
    // A leftover folder, such as a reused ninth candidate, is deleted and created again empty.
    if (FolderExists(ctx, folder)) {
      WriteLogLine(ctx, " - Temporary upgrade location already exists - removing it before we "
                        "continue");
      RemoveFolderTree(ctx, folder);
    }
    ctx.platform.CreateFolder(folder);
    WriteLogLine(ctx, " - Temporary location made in: " + folder);
    WriteLogLine(ctx, " - Copy files listed in Upgrade section to the temporary location");
    UpgradeFilesToTemp(ctx);
    Progress(ctx);
  }

  if (s.UpgradeLeaveOld) {
    WriteLogLine(ctx, " - The OLD version will NOT be removed");
    return;
  }

  std::string switches = " /AUTO /NS";
  if (s.UpgradeLeaveOldRegistry) {
    WriteLogLine(ctx, " - The OLD version WILL be removed but the UNINSTALLREGISTRY section of the "
                      "old program will not be processed on removal");
    WriteLogLine(ctx, " - Now getting the REGISTRY statements for the OLD version to be put in the "
                      "UNINSTALLREGISTRY section of the NEW version instead");
    ctx.Run.OldRegistryLines = OldRegistryLines(ctx);
    // /NR is added when, as the log says, the old UNINSTALLREGISTRY section is not processed; its
    // lines are kept in OldRegistryLines instead.
    switches += " /NR";
  } else {
    WriteLogLine(ctx, " - The OLD version WILL be removed AND the uninstallregistry section of the "
                      "old program WILL be processed on removal");
  }
  // The command is built from the two paths, quoted, whatever form the
  // entry keeps: an unquoted path with blanks could start another program.
  const std::string command =
      MakeUninstallString(state.OldUninstaller, state.OldUninstallFile) + switches;
  // Until the new version is complete the old one is kept, so that a failure
  // from here on can put it back.
  if (!KeepOldVersion(ctx))
    UpgradeFailed(ctx,
                  " - CRITICAL ERROR: The OLD version could not be kept for a safe upgrade, so it "
                  "is not removed",
                  kOldNotRemovedNotice, kOldNotRemovedReturnError);
  // An empty result means the uninstaller could not be started.
  const auto exitCode = ctx.platform.RunAndWait(command);
  // 2: the removal failed; 1602: the user declined it.
  if (!exitCode || *exitCode == 2 || *exitCode == 1602)
    UpgradeFailed(ctx,
                  " - CRITICAL ERROR: The OLD version could NOT be removed - the uninstall either "
                  "could not be started or it failed!",
                  kOldNotRemovedNotice, kOldNotRemovedReturnError);

  // One pause comes before the loop, then one per pass. With a limit of 50 the 50th pass fails
  // before checking the mutex, so it is checked 49 times over about 51 seconds.
  Pause(ctx, 1000);
  const int limit = UninstallWaitLimit(ctx.platform.FileSize(state.OldUninstallFile).value_or(0));
  for (int waited = 0;;) {
    Pause(ctx, 1000);
    if (++waited >= limit)
      UpgradeFailed(ctx,
                    " - CRITICAL ERROR: The OLD version could NOT be removed - the uninstall "
                    "process seems to be taking a long time and the uninstaller may have "
                    "experienced a crash.",
                    kOldUninstallerCrashedNotice, kOldUninstallerCrashedReturnError);
    // The old uninstall counts as finished once its named mutex no longer exists.
    if (!ctx.platform.NamedMutexExists(kUninstallMutex)) break;
  }
  WriteLogLine(ctx, " - The OLD version was removed");
  ctx.Run.OldVersionRemoved = true;
  // With state 2 the old folder is removed; RemoveFolder leaves it if it is not empty.
  if (dataState == 2) ctx.platform.RemoveFolder(state.OldInstallFolder);

  if (SameText(WithoutTrailingBackslash(state.ProgramPath),
               WithoutTrailingBackslash(state.OldInstallFolder))) {
    WriteLogLine(ctx, " - Since the 2 folders are the same, attempt re-creating the folder (just "
                      "in case...)");
    ctx.platform.CreateFolder(ProgramFolder(ctx));
    // Records that the new version goes into the same folder as the old one.
    ctx.Run.UpgradeIntoOldFolder = true;
  }
  CollectOldCreatedFolders(ctx);
}

// Puts the transferred files in their new places (mode 0). It then places any upgrade program for
// the found version first in RunEntries, and the setup waits for it.
void PostcopyUpgrade(RunContext& ctx) {
  if (ctx.Run.UpgradeFilesMoved) {
    WriteLogLine(ctx, " - Copy files listed in Upgrade section from temporary location to the NEW "
                      "location");
    ReturnUpgradeFiles(ctx, ctx.Run.UpgradeTransferFolder, 0);
  }
  const std::string& program = ctx.State.OldUpgradeProgram;
  if (program.empty()) return;
  WriteLogLine(ctx, " - An external upgrade program was specified for upgrading FROM the version "
                    "found");
  WriteLogLine(ctx, " - Adding external upgrade program to the beginning of the RUNPROGRAM list for "
                    "execution at the end of installation");
  // A program named relative to the program folder lies inside it.
  const bool absolute = program.size() > 1 && (program[1] == ':' || program.rfind("\\\\", 0) == 0);
  RunEntry entry;
  entry.Command = absolute ? program : ProgramFolder(ctx) + "\\" + program;
  entry.Wait = true;
  ctx.Run.RunEntries.insert(ctx.Run.RunEntries.begin(), entry);
}

// Adds this run's uninstall command to the RUNPROGRAMS of the patched program's uninstall data. It
// writes the result to untemp.dat in the program folder, then copies that over the original,
// keeping the original's attributes.
void ModifyPatchedUninstallFile(RunContext& ctx) {
  WriteLogLine(ctx, " - BEGIN Modifying uninstall settings file for program we are patching");
  const std::string patched = ctx.State.OldUninstallFile;
  // The new uninstaller in the program folder is used when this run names one; otherwise the old
  // uninstaller is used.
  const std::string uninstaller = ctx.Run.UninstallerFileName.empty()
                                      ? ctx.State.OldUninstaller
                                      : ProgramFolder(ctx) + "\\" + ctx.Run.UninstallerFileName;
  const std::string entry = MakeUninstallString(uninstaller, ctx.Run.UninstallFile) + " /AUTO";
  auto fail = [&](const char* what) {
    const InstallError error{75, what};
    FailInstall(ctx, &error, kModifyPatchedReturnError);
  };
  bool read = false;
  const std::vector<std::string> lines = ReadTextLines(ctx, patched, &read);
  if (!read) fail("The uninstall settings file of the program to patch could not be read");
  std::vector<std::string> out;
  bool runPrograms = false;
  for (const std::string& line : lines) {
    const std::string upper = Upper(line);
    // If the first "*****END" line comes before any <RUNPROGRAMS> line, a new block holding the
    // entry is inserted just before it.
    if (!runPrograms && Contains(upper, "*****END")) {
      out.insert(out.end(), {"<RUNPROGRAMS>", entry, "</RUNPROGRAMS>", ""});
      runPrograms = true;
    }
    out.push_back(line);
    // An opening <RUNPROGRAMS> line not closed on the same line gets the entry right after it.
    if (Contains(upper, "<RUNPROGRAMS>") && !Contains(upper, "</RUNPROGRAMS>")) {
      out.push_back(entry);
      runPrograms = true;
    }
  }
  const std::string temp = ProgramFolder(ctx) + "\\untemp.dat";
  {
    auto file = ctx.platform.CreateFileForWriting(temp);
    std::string text;
    for (const std::string& line : out) text += line + "\r\n";
    if (!file || !file->Write(ctx.platform.Utf8ToAnsi(text))) fail("untemp.dat could not be written");
    file->Close();
  }
  // The attributes are read before being cleared. Hidden and read-only are the fallback when they
  // cannot be read.
  const uint32_t attributes = GetAttributesLong(ctx, patched).value_or(attr::Hidden | attr::ReadOnly);
  SetAttributesLong(ctx, patched, attr::Normal);
  // The patched program's file is replaced only by a complete copy.
  if (CopyOneFile(ctx, temp, patched) != 0) {
    // A failed replacement restores the original attributes before failing.
    SetAttributesLong(ctx, patched, attributes);
    fail("The uninstall settings file of the program to patch could not be replaced");
  }
  // If the old attributes cannot be set again, hidden and read-only are set instead.
  if (!SetAttributesLong(ctx, patched, attributes))
    SetAttributesLong(ctx, patched, attr::Hidden | attr::ReadOnly);
  DeleteFileQuietly(ctx, temp);
  ctx.Run.PatchedUninstallFile = patched;
  WriteLogLine(ctx, " - END Modifying uninstall settings file for program we are patching");
}

void AddPatchRecord(RunContext& ctx, const std::string& file, const std::string& name,
                    const std::string& version) {
  if (FileExists(ctx, file)) SetAttributesLong(ctx, file, attr::Normal);
  if (auto out = ctx.platform.OpenFileForAppend(file)) {
    AppendLine(*out, ctx, name + kRecordSeparator + version);
    out->Close();
  }
  SetAttributesLong(ctx, file, attr::Hidden | attr::ReadOnly);
}

bool HasPatchRecord(RunContext& ctx, const std::string& file, const std::string& name) {
  if (!FileExists(ctx, file)) return false;
  SetAttributesLong(ctx, file, attr::Normal);
  bool found = false;
  for (const std::string& line : ReadTextLines(ctx, file)) {
    const size_t at = line.find(kRecordSeparator);
    if (at != npos && SameText(line.substr(0, at), name)) found = true;
  }
  SetAttributesLong(ctx, file, attr::Hidden | attr::ReadOnly);
  return found;
}

void RecordPatches(RunContext& ctx) {
  const std::string record = ProgramFolder(ctx) + "\\" + kPatchRecordFile;
  if (PatchRun(ctx)) AddPatchRecord(ctx, record, ctx.Settings.Name, ctx.Settings.Version);
  const std::string& carried = ctx.Run.CarriedPatches;
  size_t start = 0;
  while (!carried.empty() && start <= carried.size()) {
    size_t comma = carried.find(',', start);
    if (comma == npos) comma = carried.size();
    const std::string name = Trim(carried.substr(start, comma - start));
    if (!name.empty() && !HasPatchRecord(ctx, record, name)) AddPatchRecord(ctx, record, name, "");
    start = comma + 1;
  }
}

}  // namespace nyx
