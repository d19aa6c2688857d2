/*
 * Carries out a removal plan's steps in order against the platform: running programs,
 * unregistering servers, deleting files, putting backups back, undoing registry changes, removing
 * the Add/Remove Programs entry, settling folders that hold other files, and removing folders.
 * File steps first switch file-system redirection to the side they need through UseSide, and a run
 * always ends on the 32-bit side. A file or folder that cannot go now is left for the next restart
 * and listed in the outcome's Scheduled list, which later steps read: foreign-file checks ignore
 * scheduled files, and a folder holding only scheduled entries is scheduled too. Every action goes
 * to the log; failures also go to Problems.
 */
#include "uninstall/removal.h"

#include <algorithm>

#include "base/text.h"
#include "engine/com_registration.h"
#include "uninstall/path_rules.h"
#include "uninstall/registry_undo.h"

namespace nyx::uninstall {

namespace {

constexpr char kOverwriteIndex[] = "ovindex.dat";
constexpr char kRunOnceKey[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE";
constexpr char kRunOnceValue[] = "NYXRegMod";
// Error numbers from LastErrorNumber after a failed delete that mean the file is already gone, so
// nothing is left for the restart.
constexpr uint32_t kNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
// Attributes that block a delete or an overwrite; they are cleared first and, for a folder that
// stays, set again.
constexpr uint32_t kNotNormal = attr::ReadOnly | attr::Hidden | attr::System;

// Case and a trailing backslash are ignored: "C:\App\" and "c:\app" are the same path.
bool SamePath(const std::string& a, const std::string& b) {
  return Upper(WithoutTrailingBackslash(a)) == Upper(WithoutTrailingBackslash(b));
}

bool Listed(const std::vector<std::string>& list, const std::string& path) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& p) { return SamePath(p, path); });
}

// The item text shown with each step's progress; empty for a foreign-file step without folders.
std::string Describe(const Step& step) {
  switch (step.Kind) {
    case StepKind::Registry: return "registry";
    case StepKind::RemoveAddRemoveEntry: return step.Path;
    case StepKind::ResolveForeignFiles:
      return step.Folders.empty() ? std::string() : step.Folders.front();
    default: return step.Path;
  }
}

}  // namespace

Removal::Removal(Platform& platform, RemovalHost& host, bool windows64, std::string programFolder)
    : platform_(platform),
      host_(host),
      windows64_(windows64),
      programFolder_(std::move(programFolder)) {}

// Progress is reported before each step with its index, then once more with done equal to total so
// the host can show completion; the closing UseSide call leaves redirection on the 32-bit side.
void Removal::CarryOut(const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    host_.Progress(i, steps.size(), Describe(steps[i]));
    Run(steps[i]);
  }
  UseSide(FileSide::Bits32);
  host_.Progress(steps.size(), steps.size(), "");
}

void Removal::Problem(const std::string& line) {
  outcome_.Problems.push_back(line);
  Note(line);
}

// Returns whether the step may run. On 32-bit Windows only the 32-bit side exists, so a 64-bit
// step is skipped; on 64-bit Windows the result is whether disabling or reverting redirection
// succeeded.
bool Removal::UseSide(FileSide side) {
  if (!windows64_) return side == FileSide::Bits32;
  return side == FileSide::Bits64 ? platform_.DisableFsRedirection()
                                  : platform_.RevertFsRedirection();
}

void Removal::Run(const Step& step) {
  switch (step.Kind) {
    case StepKind::RunProgram: return RunProgram(step);
    case StepKind::UnregisterServer: return Unregister(step);
    case StepKind::DeleteInstalledFile:
      if (UseSide(step.Side)) DeleteOne(step.Path);
      return;
    case StepKind::DeleteMatchingFiles:
      if (UseSide(step.Side)) DeleteMatching(step.Path);
      return;
    case StepKind::DeleteFolderFiles:
      if (UseSide(step.Side)) DeleteFolderFiles(step.Path);
      return;
    case StepKind::PutBackOverwritten: return PutBackOverwritten(step);
    case StepKind::PutBackSystemFiles: return PutBackSystemFiles(step);
    case StepKind::Registry: {
      const RegistryOutcome r = CarryOutStatements(platform_, step.Statements, step.View);
      for (const std::string& line : r.Log) Note("Registry: " + line);
      for (const std::string& line : r.NotUndone)
        Note("Registry statement not carried out: " + line);
      return;
    }
    case StepKind::RemoveAddRemoveEntry: return RemoveAddRemoveEntry(step);
    case StepKind::RemoveEntryParent: {
      // Not recursive: a key that holds other entries stays.
      const size_t slash = step.Path.rfind('\\');
      if (platform_.DeleteRegistryKey(step.Root, slash == std::string::npos ? "" : step.Path.substr(0, slash),
                                      step.Path.substr(slash + 1), step.View) == kRegistryOk)
        Note("Removed the empty key " + step.Path);
      return;
    }
    case StepKind::DeleteRunOnceValue:
      platform_.DeleteRegistryValue(RegistryRoot::CurrentUser, kRunOnceKey, kRunOnceValue,
                                    RegistryView::Bits32);
      Note("Removed the RunOnce value " + std::string(kRunOnceValue));
      return;
    case StepKind::ResolveForeignFiles: return ResolveForeignFiles(step);
    case StepKind::RemoveFolder: UseSide(FileSide::Bits32); return RemoveFolder(step.Path);
    case StepKind::RefreshShell: host_.RefreshShell(); return;
  }
}

void Removal::RunProgram(const Step& step) {
  // A patch removed on its own leaves its line in the program's file.
  if (!step.Target.empty() && !platform_.FileExists(step.Target)) {
    Note("Not run, its uninstall definition file is gone: " + step.Path);
    return;
  }
  UseSide(FileSide::Bits32);
  // The program folder is made current so that a command's relative paths resolve there;
  // RunAndWait's empty result means the program did not start.
  platform_.SetCurrentFolder(programFolder_);
  if (step.Wait) {
    const auto exitCode = platform_.RunAndWait(step.Path);
    Note(exitCode ? "Ran (exit code " + std::to_string(*exitCode) + "): " + step.Path
                  : "Could not start: " + step.Path);
  } else {
    Note((platform_.StartProgram(step.Path) ? "Started: " : "Could not start: ") + step.Path);
  }
  // The program folder must not stay this process's current folder: it
  // could not be removed then.
  platform_.SetCurrentFolder(platform_.TempFolder());
}

// A file that is absent or whose side cannot be used is skipped silently; a 64-bit file on 64-bit
// Windows is called through the system folder's 64-bit path.
void Removal::Unregister(const Step& step) {
  if (!UseSide(step.Side) || !platform_.FileExists(step.Path)) return;
  const bool done =
      windows64_ && step.Side == FileSide::Bits64
          ? CallServer64(platform_, platform_.SystemFolder(), step.Path, ServerCall::Unregister)
          : CallServer(platform_, step.Path, ServerCall::Unregister);
  Note((done ? "Unregistered: " : "Not unregistered (not self-registering): ") + step.Path);
}

void Removal::DeleteOne(const std::string& path) {
  const auto attributes = platform_.GetAttributes(path);
  // A missing path, or one that is a folder, only logs "Not found".
  if (!attributes || (*attributes & attr::Directory)) {
    Note("Not found: " + path);
    return;
  }
  if (*attributes & kNotNormal) platform_.SetAttributes(path, attr::Normal);
  if (platform_.DeleteOneFile(path)) {
    Note("Deleted: " + path);
    return;
  }
  const uint32_t error = platform_.LastErrorNumber();
  // The file vanished between the attribute check and the delete, so the goal is already met.
  if (error == kNotFound || error == kPathNotFound) return;
  LeaveForRestart(path, "");
}

// An empty target means delete at restart; otherwise path is moved onto target then. On success
// path joins Scheduled, which RestartNeeded reads; on failure a Problem is recorded. Returns
// whether it was scheduled.
bool Removal::LeaveForRestart(const std::string& path, const std::string& target) {
  if (platform_.MoveFileAtRestart(path, target)) {
    outcome_.Scheduled.push_back(path);
    Note((target.empty() ? "In use, deleted at the next restart: "
                         : "In use, put back at the next restart: ") +
         path + (target.empty() ? "" : " -> " + target));
    return true;
  }
  Problem(target.empty()
              ? "Could not delete: " + path
              : "Could not put back: " + target + " (its old copy stays in " + path + ")");
  return false;
}

bool Removal::IsScheduled(const std::string& path) const {
  return Listed(outcome_.Scheduled, path);
}

void Removal::DeleteMatching(const std::string& pattern) {
  // For "C:\App\Install Log-*.txt" the folder is "C:\App" and the wildcard "Install Log-*.txt";
  // each listed name is checked against the wildcard again and subfolders are skipped.
  const std::string folder = ParentOf(pattern);
  const std::string wildcard = NameOf(pattern);
  for (const FolderEntry& e : platform_.ListFolder(pattern))
    if (!(e.attributes & attr::Directory) && MatchesPattern(wildcard, e.name))
      DeleteOne(folder + "\\" + e.name);
}

void Removal::DeleteFolderFiles(const std::string& folder) {
  // Only files directly in the folder go; subfolders are left to the folder steps.
  for (const FolderEntry& e : platform_.ListFolder(folder + "\\*"))
    if (!(e.attributes & attr::Directory)) DeleteOne(folder + "\\" + e.name);
}

bool Removal::PutBack(const BackupItem& item) {
  // A missing backup counts as done, so it does not hold back the index file.
  if (!platform_.FileExists(item.Backup)) {
    Note("Backup missing, not put back: " + item.Target);
    return true;
  }
  if (const auto a = platform_.GetAttributes(item.Target); a && (*a & kNotNormal))
    platform_.SetAttributes(item.Target, attr::Normal);
  // A nonzero result is a failed copy: the backup is scheduled to move over the target at restart,
  // and false tells the caller it is not back yet.
  if (platform_.CopyWholeFile(item.Backup, item.Target) != 0) {
    LeaveForRestart(item.Backup, item.Target);
    return false;  // not back yet
  }
  Note("Put back: " + item.Target);
  DeleteOne(item.Backup);
  return true;
}

void Removal::PutBackOverwritten(const Step& step) {
  UseSide(FileSide::Bits32);
  bool allBack = true;
  // PutBack is called first so every item is tried even after an earlier failure.
  for (const BackupItem& item : step.Items) allBack = PutBack(item) && allBack;
  const std::string index = step.Path + "\\" + kOverwriteIndex;
  if (!platform_.FileExists(index)) return;
  if (allBack) {
    DeleteOne(index);
  } else if (std::all_of(step.Items.begin(), step.Items.end(), [&](const BackupItem& i) {
               return !platform_.FileExists(i.Backup) || IsScheduled(i.Backup);
             })) {
    // The index goes after the backups it names, at the same restart.
    platform_.SetAttributes(index, attr::Normal);
    LeaveForRestart(index, "");
  }
}

// Each item's current file is unregistered before its backup is copied over it; only when that
// unregistering worked, the put-back finished now and the file exists is the restored copy
// registered again.
void Removal::PutBackSystemFiles(const Step& step) {
  for (const BackupItem& item : step.Items) {
    if (!UseSide(item.Side)) continue;
    const bool bits64 = windows64_ && item.Side == FileSide::Bits64;
    const std::string system = platform_.SystemFolder();
    auto call = [&](ServerCall c) {
      return bits64 ? CallServer64(platform_, system, item.Target, c)
                    : CallServer(platform_, item.Target, c);
    };
    // Registered before: the file put back is registered again.
    const bool wasRegistered = platform_.FileExists(item.Target) && call(ServerCall::Unregister);
    if (PutBack(item) && wasRegistered && platform_.FileExists(item.Target)) {
      Note((call(ServerCall::Register) ? "Registered again: " : "Could not register again: ") +
           item.Target);
    }
  }
  UseSide(FileSide::Bits32);
}

void Removal::RemoveAddRemoveEntry(const Step& step) {
  const size_t slash = step.Path.rfind('\\');
  const uint32_t r = platform_.DeleteRegistryKey(step.Root, step.Path.substr(0, slash),
                                                 step.Path.substr(slash + 1), step.View);
  // A key that is already missing is neither logged nor a problem.
  if (r == kRegistryOk)
    Note("Removed the Add/Remove Programs entry " + step.Path);
  else if (r != kRegistryNotFound)
    Problem("Could not remove the Add/Remove Programs entry " + step.Path);
}

std::vector<std::string> Removal::RemainingFiles(const std::string& folder,
                                                 const std::vector<std::string>& laterDeleted) {
  std::vector<std::string> out;
  for (const FolderEntry& e : platform_.ListFolder(folder + "\\*")) {
    const std::string path = folder + "\\" + e.name;
    if (e.attributes & attr::Directory) {
      if (!(e.attributes & attr::ReparsePoint)) {
        const auto inner = RemainingFiles(path, laterDeleted);
        out.insert(out.end(), inner.begin(), inner.end());
      }
      continue;
    }
    // Files in laterDeleted (those removed by the plan's final steps) and files already scheduled
    // do not count as remaining.
    if (!IsScheduled(path) && !Listed(laterDeleted, path)) out.push_back(path);
  }
  return out;
}

// Deletes every file below folder except scheduled and later-deleted ones, then removes each
// subfolder; the top folder itself stays for a RemoveFolder step.
void Removal::EmptyFolder(const std::string& folder, const std::vector<std::string>& laterDeleted) {
  for (const FolderEntry& e : platform_.ListFolder(folder + "\\*")) {
    const std::string path = folder + "\\" + e.name;
    if (!(e.attributes & attr::Directory)) {
      if (!IsScheduled(path) && !Listed(laterDeleted, path)) DeleteOne(path);
      continue;
    }
    // A junction is removed as the link it is; what it points to stays.
    if (!(e.attributes & attr::ReparsePoint)) EmptyFolder(path, laterDeleted);
    RemoveFolder(path);
  }
}

// Depth first, so a folder whose subfolders were all empty is empty by the time it is checked;
// junctions are left alone and the top folder is not removed here.
void Removal::RemoveEmptySubfolders(const std::string& folder) {
  for (const FolderEntry& e : platform_.ListFolder(folder + "\\*")) {
    if (!(e.attributes & attr::Directory) || (e.attributes & attr::ReparsePoint)) continue;
    const std::string path = folder + "\\" + e.name;
    RemoveEmptySubfolders(path);
    if (platform_.ListFolder(path + "\\*").empty()) RemoveFolder(path);
  }
}

// Folders without foreign files only lose their empty subfolders; the others are collected so the
// host is asked once for all of them, and only under the Ask policy. Otherwise, or when the user
// declines, each is kept and listed in KeptFolders.
void Removal::ResolveForeignFiles(const Step& step) {
  UseSide(FileSide::Bits32);
  std::vector<std::string> holding;
  for (const std::string& folder : step.Folders) {
    if (!platform_.FolderExists(folder)) continue;
    if (RemainingFiles(folder, step.LaterDeleted).empty()) {
      RemoveEmptySubfolders(folder);  // empty folders hold nothing of the user's
      continue;
    }
    holding.push_back(folder);
  }
  if (holding.empty()) return;
  const bool remove =
      step.Policy == ForeignFilePolicy::Ask && host_.AllowForeignFilesRemoval(holding);
  for (const std::string& folder : holding) {
    if (remove) {
      Note("The user agreed to delete the other files in " + folder);
      EmptyFolder(folder, step.LaterDeleted);
    } else {
      Note("Kept, it holds files the install did not put there: " + folder);
      outcome_.KeptFolders.push_back(folder);
    }
  }
}

void Removal::RemoveFolder(const std::string& folder) {
  const auto attributes = platform_.GetAttributes(folder);
  // A missing path, or a file, is ignored without a log line.
  if (!attributes || !(*attributes & attr::Directory)) return;
  if (*attributes & kNotNormal) platform_.SetAttributes(folder, attr::Normal);
  if (platform_.RemoveFolder(folder)) {
    Note("Removed folder: " + folder);
    return;
  }
  // A folder that holds only what the restart deletes goes at that restart.
  const auto inside = platform_.ListFolder(folder + "\\*");
  const bool onlyScheduled =
      !inside.empty() && std::all_of(inside.begin(), inside.end(), [&](const FolderEntry& e) {
        return IsScheduled(folder + "\\" + e.name);
      });
  if (onlyScheduled && LeaveForRestart(folder, "")) return;
  // Only the blocking attributes the folder had before are set again.
  if (*attributes & kNotNormal) platform_.SetAttributes(folder, *attributes & kNotNormal);
  Note("Folder not removed, it is not empty: " + folder);
}

}  // namespace nyx::uninstall
