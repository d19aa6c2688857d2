/*
 * Copies each install entry to its destination, one entry at a time, through Copier. Run first
 * checks, outside a patch, for files already installed. ProcessEntry then sends every entry to the
 * system-file, wildcard, uninstaller or single-file path, and each path decides an action with
 * DecideFileAction, backs up or deletes what it replaces and writes a record line per file. A
 * failing step goes to Raise, where the entry's error mode either passes over it or ends the
 * install; a file in use throws NextEntry out of the current entry. FolderListing caches one
 * destination folder's names so most existence tests cost no system call, and is dropped whenever
 * the folder may change. After the loop Run tops up the progress bar to eleven steps, restores
 * file system redirection, and then either rolls back on abort or hides the backup folders.
 */
#include "engine/file_copy.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "base/text.h"
#include "engine/backups.h"
#include "engine/com_registration.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "engine/install_failure.h"
#include "core/install_log.h"
#include "core/install_record.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"

namespace nyx {

namespace {

// The progress bar gets at most this many steps per run: Progress stops counting at it, and Run
// tops up to it after the loop.
constexpr size_t kProgressSteps = 11;
// WildcardFolders gives up on the subfolders of a recursive source that has more than this many
// and copies only the top folder; the same number appears in WildcardFiles' message box text.
constexpr size_t kMaxSubfolders = 32760;

struct PathParts {
  std::string folder;
  std::string name;
};

// Splits at the last backslash, and a path with none has an empty folder: "a.txt" gives {"",
// "a.txt"} and C:\A\b.txt gives {C:\A, b.txt}.
PathParts Split(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string Joined(const std::string& folder, const std::string& name) {
  return WithoutTrailingBackslash(folder) + "\\" + name;
}

// Raised inside an entry for an error that its error mode decides on.
struct EntryError {
  uint32_t number;
  std::string description;
};

// Ends the entry early without an error (next entry).
struct NextEntry {};

// The window messages wait at most this long while files are copied: a
// look at the queue per file costs more than a small file's copy.
constexpr uint32_t kMessageBudgetMs = 50;

// What lies in the folder being filled, read once before its files are
// copied, so that "is the target there" costs no system call per file. Our
// own new copies are added to it; anything else that changes the folder (a
// backup, a delete, a folder made, another kind of entry) drops it. A file
// another program makes after the read is caught by the copy itself, which
// refuses a name that is taken (CopyToFreeName).
class FolderListing {
 public:
  // Reads `folder` unless it is the one held; false when it cannot be read.
  bool Hold(RunContext& ctx, const std::string& folder) {
    const std::string key = Upper(WithoutTrailingBackslash(folder));
    if (held_ && key == folderKey_) return true;
    // The old names are cleared before the read, so a failed read leaves nothing held and every
    // later Has answers nullopt.
    Drop();
    auto entries = ctx.platform.ReadFolder(LongPath(ctx, folder));
    if (!entries) return false;
    // Names are stored upper-cased, which makes every later lookup case-insensitive.
    for (const FolderEntry& e : *entries) names_.insert(Upper(e.name));
    folderKey_ = key;
    held_ = true;
    return true;
  }
  // A folder this run has just made is known to be empty without a read.
  void HoldEmpty(const std::string& folder) {
    // Clearing the names and marking the folder held lets Has answer false for every file in it
    // until Add records the copies.
    Drop();
    folderKey_ = Upper(WithoutTrailingBackslash(folder));
    held_ = true;
  }
  bool Holds(const std::string& folder) const {
    return held_ && Upper(WithoutTrailingBackslash(folder)) == folderKey_;
  }
  void Drop() {
    held_ = false;
    names_.clear();
  }
  // Whether anything (a file of any attributes, a folder) has the name of
  // `path`; nullopt when the listing cannot tell (another folder, a name
  // with wildcards).
  std::optional<bool> Has(const std::string& path) const {
    const size_t slash = path.find_last_of('\\');
    // Only a path whose parent is exactly the held folder is answered; a file in a subfolder, or a
    // bare name without a backslash, falls back to the caller's own existence test.
    if (!held_ || slash == std::string::npos || !Holds(path.substr(0, slash))) return std::nullopt;
    const std::string name = path.substr(slash + 1);
    // A wildcard name could match several entries, so the set cannot answer for it.
    if (name.find_first_of("*?") != std::string::npos) return std::nullopt;
    return names_.count(Upper(name)) > 0;
  }
  void Add(const std::string& path) {
    // Adds the name only when Has could have answered for this path, so a copy into another folder
    // never enters the held set.
    if (Has(path).has_value()) names_.insert(Upper(path.substr(path.find_last_of('\\') + 1)));
  }

 private:
  // True between a successful Hold or HoldEmpty and the next Drop; while it is false, the key and
  // the names mean nothing.
  bool held_ = false;
  std::string folderKey_;
  std::unordered_set<std::string> names_;  // upper-cased
};

// Walks the run's entries in order, and the members below carry state from one entry to the next
// (listing, progress, redirection); CopyFiles makes a fresh Copier for each call.
class Copier {
 public:
  // version_ is the version reader reused for every file whose version is compared; it reads
  // through the run's platform.
  explicit Copier(RunContext& ctx) : ctx_(ctx), version_(ctx.platform) {}
  void Run();

 private:
  // An error on the current entry: error mode 0 passes over it, any other
  // mode ends the install.
  void Raise(uint32_t number, const std::string& description);
  // Takes the description from the platform's text for the error number.
  void RaiseLastError(uint32_t number);
  // Stops the install whatever the entry's error mode says.
  [[noreturn]] void Stop(uint32_t number, const std::string& description);
  // Deleting an existing target failed: the file is in use.
  [[noreturn]] void InUse(const std::string& target, bool systemFile, bool is64Bit);
  bool DeleteTarget(const std::string& target);
  // Backs up an existing file before it is replaced. When the backup fails
  // the file stays as it is (nothing could put it back): the entry's error
  // mode decides whether the install stops; false means go on without it.
  bool BackUpOrKeep(const std::string& target, uint32_t attributes);
  // Attribute failures are ignored here; KeepOldAttributes is the one caller that reads the
  // attributes back to log whether they took.
  void SetAttributesQuietly(const std::string& path, uint32_t attributes);
  void Progress();
  // Lets the windows handle their messages (Cancel, repaints) when the
  // budget since the last look has run out.
  void KeepWindowsResponsive();

  bool ExistingFilesConflict();
  void ProcessEntry(size_t i);
  void SystemFile();
  void ReplaceSystemFile(const std::string& target, bool is64Bit);
  void SingleFile();
  void WildcardFiles();
  void CopyWildcardFile(const std::string& source, const std::string& target);
  // A patch gives the new file the attributes of the file it replaced.
  void KeepOldAttributes(const std::string& target, uint32_t attributes);
  void Uninstaller();
  // Makes `folder` and the levels above it that are missing; true when
  // `folder` itself was made here (so it is empty).
  bool EnsureFolder(const std::string& folder);
  void RestoreRedirection();
  bool Register(const std::string& path, bool is64Bit);
  bool Unregister(const std::string& path, bool is64Bit);
  std::string ReadVersion(const std::string& path);
  void FinishBackups();

  // The file the entry works on now and what it does with it, for the
  // record's line when that fails.
  void Doing(const std::string& path, FileAction action);
  // Copies and records; a failure goes to Raise (and the record).
  uint32_t CopyRecorded(const std::string& source, const std::string& target);
  // The copy to a target the listing says is free; `announce` goes to the
  // log once the name proved free. False when a file of that name turned up
  // since the listing was read: nothing is copied or logged then.
  bool CopyToFreeName(const std::string& source, const std::string& target,
                      const std::string& announce);
  // The listing's answer for a single file's target; it reads the folder
  // only when the next entry fills the same folder too.
  std::optional<bool> ListedSingleTarget(const std::string& target);
  void RecordKept(const std::string& target, FileAction action);

  RunContext& ctx_;
  cVersion version_;
  // The entry being processed. Stop sets it to null so that Raise skips both the record line and
  // the error mode and always ends the install.
  InstallEntry* entry_ = nullptr;
  // doingPath_ and doingAction_ name the file and the action that Raise writes to the record if
  // the next step fails; Doing updates them before each file.
  std::string doingPath_;
  FileAction doingAction_ = FileAction::New;
  // Index of the current entry, which ListedSingleTarget uses to look at the entry after it.
  size_t index_ = 0;
  // Entry indexes that each give one progress step, from PlanProgressEntries.
  std::vector<size_t> plannedEntries_;
  // Steps given so far, never above kProgressSteps.
  size_t stepsGiven_ = 0;
  // Set by the first wildcard entry that takes the left-over progress steps, so later wildcard
  // entries take none.
  bool wildcardStepsUsed_ = false;
  // Whether the declared setup type is a patch; a patch overwrites existing files after a backup
  // and gives the new files the old attributes.
  bool patch_ = false;
  FolderListing listing_;
  std::string logKey_;  // the log file's path, upper-cased
  // pumped_ stays false until the first DoEvents, so the first file always lets the windows run,
  // whatever the tick count says.
  bool pumped_ = false;
  // The tick count is taken after DoEvents returned, so the time spent handling messages does not
  // eat into the next budget.
  uint32_t lastPumpMs_ = 0;
};

// With uint32_t ticks the subtraction stays right across the counter's wrap: a last value of
// 4294967290 and now at 20 give 26 ms, which is under the 50 ms budget.
void Copier::KeepWindowsResponsive() {
  const uint32_t now = ctx_.platform.TickCount();
  if (pumped_ && now - lastPumpMs_ < kMessageBudgetMs) return;
  ctx_.host.DoEvents();
  pumped_ = true;
  lastPumpMs_ = ctx_.platform.TickCount();
}

// kErrorFileExists is the answer taken to mean that the name was taken after the listing was read.
// The listing is then stale, so it is dropped, and the caller falls back to FileExists and decides
// again.
bool Copier::CopyToFreeName(const std::string& source, const std::string& target,
                            const std::string& announce) {
  const uint32_t error = CopyOneFile(ctx_, source, target, true);
  if (error == kErrorFileExists) {
    listing_.Drop();
    return false;
  }
  // The announce line is written for every outcome except the taken name, and it comes before any
  // other error is raised, so the log shows which copy failed.
  WriteLogLine(ctx_, announce);
  if (error) {
    RaiseLastError(error);
  } else {
    WriteRecord(ctx_, ActionRecord(rec::kFile, FileActionWord(doingAction_), target));
    // The new copy joins the listing, so a later file of the same name in this folder is seen as
    // existing.
    listing_.Add(target);
  }
  return true;
}

// Example: entries 4 and 5 both go to C:\App, so on entry 4 the folder is read once and entry 5
// finds it held. A lone file in its folder, or one followed by the uninstaller, gets nullopt and a
// single FileExists instead of a folder read.
std::optional<bool> Copier::ListedSingleTarget(const std::string& target) {
  const std::string folder = Split(target).folder;
  if (!listing_.Holds(folder)) {
    const auto& entries = ctx_.Run.Entries;
    const bool nextFillsIt = index_ + 1 < entries.size() &&
                             !entries[index_ + 1].IsUninstaller &&
                             Upper(Split(entries[index_ + 1].Destination).folder) == Upper(folder);
    // A folder that cannot be read also gives nullopt, which leaves the existence test to the
    // caller.
    if (!nextFillsIt || !listing_.Hold(ctx_, folder)) return std::nullopt;
  }
  return listing_.Has(target);
}

void Copier::Doing(const std::string& path, FileAction action) {
  doingPath_ = path;
  doingAction_ = action;
}

// Returns the copy's error number, 0 on success. With error mode 0 Raise returns, so callers go on
// after a failed copy.
uint32_t Copier::CopyRecorded(const std::string& source, const std::string& target) {
  const uint32_t error = CopyOneFile(ctx_, source, target);
  if (error) {
    RaiseLastError(error);
  } else {
    WriteRecord(ctx_, ActionRecord(rec::kFile, FileActionWord(doingAction_), target));
  }
  return error;
}

// A file left as it was is still recorded, marked skipped, with the action that kept it.
void Copier::RecordKept(const std::string& target, FileAction action) {
  WriteRecord(ctx_, ActionRecord(rec::kFile, FileActionWord(action), target).Skipped());
}

// Every error on an entry is recorded against doingPath_ before the mode is checked, so mode 0
// still leaves a failed record line.
void Copier::Raise(uint32_t number, const std::string& description) {
  // The fatal ending writes its own line for an error without an entry.
  if (entry_)
    WriteRecord(ctx_, ActionRecord(rec::kFile, FileActionWord(doingAction_), doingPath_)
                          .Failed(number, description));
  if (entry_ && entry_->ErrorMode == 0) return;
  // Reached for every mode other than 0, and for Stop, whose null entry_ skips both checks above.
  const InstallError error{number, description};
  FailInstall(ctx_, &error);
}

void Copier::Stop(uint32_t number, const std::string& description) {
  entry_ = nullptr;
  Raise(number, description);
  std::abort();  // not reached: Raise ends the run without an entry
}

void Copier::RaiseLastError(uint32_t number) {
  Raise(number, ctx_.platform.ErrorText(number));
}

// Under current-user rights an in-use file ends the install outright. Otherwise the file goes to
// HandleFileInUse with the next in-use number (1 for the first in the run) and is recorded as
// replaced at restart. The NextEntry thrown at the end stops the entry; ProcessEntry catches it
// and the loop goes on.
void Copier::InUse(const std::string& target, bool systemFile, bool is64Bit) {
  if (ctx_.State.InstallRights == InstallRights::CurrentUser) FailInstall(ctx_, nullptr);
  if (systemFile)
    WriteLogLine(ctx_, is64Bit ? " - Call InUseProcess (64-bit)" : " - Call InUseProcess (32-bit)");
  HandleFileInUse(ctx_, ++ctx_.Run.InUseCount, entry_->Source, target, systemFile, is64Bit);
  if (!systemFile) ctx_.Run.InstalledFileList.push_back(target);
  LogAction(ctx_, " - Done processing this file",
            ActionRecord(rec::kFile, FileActionWord(FileAction::ReplaceAtRestart), target));
  throw NextEntry{};
}

// OverwriteBackup returning 0 means the backup was made; any other number is the error that gets
// raised.
bool Copier::BackUpOrKeep(const std::string& target, uint32_t attributes) {
  const uint32_t error = OverwriteBackup(ctx_, target, Split(target).name);
  if (error == 0) return true;
  WriteLogLine(ctx_, " - ERROR: The original file could not be backed up so it is not replaced");
  // Puts back the attributes read before the backup, since CopyWildcardFile sets the file to
  // Normal before this call; 0, which value_or gives for an unread value, becomes Normal.
  SetAttributesQuietly(target, attributes ? attributes : attr::Normal);
  Raise(error, "The original file could not be backed up: " + target);
  return false;
}

// Returns the platform's result as it is; every caller reads false as the file being in use.
bool Copier::DeleteTarget(const std::string& target) {
  return ctx_.platform.DeleteOneFile(LongPath(ctx_, target));
}

void Copier::SetAttributesQuietly(const std::string& path, uint32_t attributes) {
  SetAttributesLong(ctx_, path, attributes);  // failures are passed over
}

// Gives a step only while the bar is on and fewer than eleven have been given. The hook is
// optional, so without a ProgressStep the step is still counted.
void Copier::Progress() {
  if (!ctx_.Run.ProgressBarOn || stepsGiven_ >= kProgressSteps) return;
  ++stepsGiven_;
  if (ctx_.engineHooks.ProgressStep) ctx_.engineHooks.ProgressStep(ctx_);
}

// 32-bit files are registered in this process through RegisterServer; 64-bit files go through the
// system folder's regsvr32.exe via RegisterServer64.
bool Copier::Register(const std::string& path, bool is64Bit) {
  WriteLogLine(ctx_, is64Bit ? " - Register the file (64-bit)" : " - Register the file (32-bit)");
  return is64Bit ? RegisterServer64(ctx_, ctx_.Folders.SystemFolder, path)
                 : RegisterServer(ctx_, path);
}

// The result tells ReplaceSystemFile whether the old file was registered before it is replaced.
bool Copier::Unregister(const std::string& path, bool is64Bit) {
  WriteLogLine(ctx_, is64Bit ? " - Unregister existing file (64-bit)"
                             : " - Unregister existing file (32-bit)");
  return is64Bit ? UnregisterServer64(ctx_, ctx_.Folders.SystemFolder, path)
                 : UnregisterServer(ctx_, path);
}

// An empty string means no version could be read; SystemFile then keeps the existing file, and
// Uninstaller compares as -2.
std::string Copier::ReadVersion(const std::string& path) {
  version_.SetFileName(path);
  return version_.VersionInfoSuccess ? version_.Text() : "";
}

// The listing is dropped first because a folder may be made. Example: for C:\A\B\C with only C:\A
// present, CreatedFolders gains C:\A\B\C and then C:\A\B. The records go out as C:\A\B and then
// C:\A\B\C, and the result is true because the first new entry is C:\A\B\C itself.
bool Copier::EnsureFolder(const std::string& folder) {
  listing_.Drop();
  FolderError error;
  uint32_t attributes = 0;
  // Attributes are not copied from the source folder when the source is on CD; 0 is also passed
  // when the source folder's attributes cannot be read.
  const bool copyAttributes = !ctx_.SourceOnCd;
  if (copyAttributes) attributes = GetAttributesLong(ctx_, Split(entry_->Source).folder).value_or(0);
  const size_t before = ctx_.Run.CreatedFolders.size();
  CreateFolderPath(ctx_, folder, entry_->ErrorMode, false, false, copyAttributes, attributes, error);
  // Deepest first in the list; the record follows the order they were made.
  for (size_t i = ctx_.Run.CreatedFolders.size(); i-- > before;)
    WriteRecord(ctx_, ActionRecord(rec::kFolder, rec::kCreate, ctx_.Run.CreatedFolders[i]));
  // On failure, the folder asked for is recorded as failed and Raise decides; in mode 0 the entry
  // goes on.
  if (error.Failed) {
    WriteRecord(ctx_, ActionRecord(rec::kFolder, rec::kCreate, folder)
                          .Failed(error.Number, error.Description));
    Raise(error.Number, error.Description);
    return false;
  }
  // A folder that already existed gives false, so WildcardFiles reads it rather than assuming it
  // is empty.
  return ctx_.Run.CreatedFolders.size() > before &&
         Upper(ctx_.Run.CreatedFolders[before]) == Upper(WithoutTrailingBackslash(folder));
}

// A system file earlier in the run switched redirection against the install's bitness, and this
// switches it back before each entry and at the end of Run. A 32-bit install turned it off for a
// 64-bit target and turns it on again; a 64-bit install turned it on for a 32-bit target and turns
// it off again. Either failure stops the install, whatever the error mode.
void Copier::RestoreRedirection() {
  if (!ctx_.Run.RedirectionChanged) return;
  // The flag is cleared before the switch, so the switch back is tried only once.
  ctx_.Run.RedirectionChanged = false;
  if (!ctx_.Settings.InstallAs64Bit) {
    WriteLogLine(ctx_, " - Previously a system file turned off 64-bit file system redirection so "
                       "it must be re-enabled");
    if (ctx_.platform.RevertFsRedirection()) {
      WriteLogLine(ctx_, " - 64-bit file system redirection turned back on successfully");
      return;
    }
    WriteLogLine(ctx_, " - ERROR: 64-bit redirection could not be re-enabled.  Install MUST be "
                       "cancelled as the installation otherwise will not be correct!");
  } else {
    WriteLogLine(ctx_, " - Previously a system file turned on 64-bit file system redirection so "
                       "it must be turned back off");
    if (ctx_.platform.DisableFsRedirection()) {
      WriteLogLine(ctx_, " - 64-bit file system redirection turned back off successfully");
      return;
    }
    WriteLogLine(ctx_, " - ERROR: 64-bit redirection could not be turned back off.  Install MUST "
                       "be cancelled as the installation otherwise will not be correct!");
  }
  Stop(ctx_.platform.LastErrorNumber(), "64-bit file system redirection could not be switched");
}

// Uses AlreadyInstalledTarget; the first existing file found is recorded as a failed conflict, and
// nothing is copied.
bool Copier::ExistingFilesConflict() {
  const std::string found = AlreadyInstalledTarget(ctx_);
  if (found.empty()) return false;
  WriteRecord(ctx_, ActionRecord(rec::kFile, FileActionWord(FileAction::Conflict), found).Failed());
  return true;
}

void Copier::Run() {
  // A patch overwrites existing files, so only a non-patch run checks for them first.
  patch_ = ctx_.Settings.DeclaredType == SetupType::Patch;
  WriteLogLine(ctx_, " - VersionInfo object initiated");
  if (!patch_) {
    WriteLogLine(ctx_, " - Check to see if any files to copy already exist in the path the user "
                       "wants to install to");
    if (ExistingFilesConflict()) {
      if (ctx_.SilentLevel == SilentLevel::Interactive)
        ShowNotice(ctx_, Message(ctx_, msg::FilesExist));
      if (ctx_.SilentLevel == SilentLevel::VerySilent)
        WriteReturnError(ctx_, kFilesExistReturnError);
      // Returning here comes before any entry is copied, so there is nothing to roll back and no
      // backup folder to hide.
      ctx_.Run.AbortInstall = true;
      return;
    }
  }
  InstallRun& run = ctx_.Run;
  // These counters are reset before the loop; ReplaceSystemFile, EnsureFolder and the copy paths
  // add to them.
  run.SystemBackupCount = 0;
  run.SystemBackupFolder = 0;
  run.CreatedFolders.clear();
  run.InstalledFileCount = 0;
  run.FilesNotInstalled = false;
  // Each planned index gives one progress step as its entry starts; PlanProgressEntries spreads
  // them.
  plannedEntries_ = PlanProgressEntries(run.Entries.size());
  logKey_ = Upper(ctx_.Log.LogFilePath);

  WriteLogLine(ctx_, " - Start looping through files to install");
  // The loop stops before the next entry once one sets AbortInstall, as a wildcard conflict does.
  for (size_t i = 0; i < run.Entries.size() && !run.AbortInstall; ++i) ProcessEntry(i);
  // entry_ is cleared so that nothing after the loop records against the last entry.
  entry_ = nullptr;

  while (stepsGiven_ < kProgressSteps && ctx_.Run.ProgressBarOn) Progress();
  // The overwrite index is closed here, before FinishBackups sets the index file read-only.
  if (run.OverwriteIndex) {
    WriteLogText(ctx_, "");
    WriteLogLine(ctx_, " - Close overwrite index file");
    run.OverwriteIndex->Close();
    run.OverwriteIndex.reset();
  }
  // Redirection is restored even on abort, before the roll-back touches any file.
  RestoreRedirection();

  // A wildcard conflict ends here: the copies made so far are rolled back, and the same
  // files-exist message and return error as the early check are given.
  if (run.AbortInstall) {
    if (ctx_.SilentLevel == SilentLevel::VerySilent) WriteReturnError(ctx_, kFilesExistReturnError);
    ctx_.Flags.OfferKeepLog = false;
    RollBack(ctx_);
    if (ctx_.SilentLevel == SilentLevel::Interactive)
      ShowNotice(ctx_, Message(ctx_, msg::FilesExist));
    return;
  }
  FinishBackups();
  if (run.FilesNotInstalled && ctx_.SilentLevel == SilentLevel::Interactive)
    ShowNotice(ctx_, kNotInstalledNotice);
  // Both the numbered backup folder and its parent are hidden; a count brought back to 0 by a
  // restored system file skips this.
  if (run.SystemBackupCount > 0) {
    const std::string base = Joined(ctx_.State.ProgramPath, kSystemBackups);
    WriteLogText(ctx_, "");
    WriteLogLine(ctx_, " - System files were backed up so we're gonna hide the folder");
    SetAttributesQuietly(Joined(base, std::to_string(run.SystemBackupFolder)), attr::Hidden);
    SetAttributesQuietly(base, attr::Hidden);
    WriteLogLine(ctx_, " - SystemFileBackups folder now hidden");
  }
}

// Runs only when an overwrite backup was made. It sets the index file read-only and hides the
// numbered folder and its parent, as Run does for system backups.
void Copier::FinishBackups() {
  if (!ctx_.Run.OverwriteIndexUsed) return;
  const std::string base = Joined(ctx_.State.ProgramPath, kOverwriteBackups);
  const std::string folder = Joined(base, std::to_string(ctx_.Run.OverwriteBackupFolder));
  WriteLogLine(ctx_, " - Make overwrite index file read-only");
  SetAttributesQuietly(Joined(folder, kOverwriteIndex), attr::ReadOnly);
  WriteLogLine(ctx_, " - Make OverwriteFileBackups folder hidden");
  SetAttributesQuietly(folder, attr::Hidden);
  SetAttributesQuietly(base, attr::Hidden);
}

// Each entry starts with Doing on its destination, so an error before any file is chosen is
// recorded against it.
void Copier::ProcessEntry(size_t i) {
  // The windows stay responsive while files are copied (Cancel, repaints).
  KeepWindowsResponsive();
  index_ = i;
  entry_ = &ctx_.Run.Entries[i];
  Doing(entry_->Destination, FileAction::New);
  // A planned index gives its progress step before the work, so a failing entry still counts.
  if (std::find(plannedEntries_.begin(), plannedEntries_.end(), i) != plannedEntries_.end())
    Progress();
  try {
    WriteLogText(ctx_, "");
    WriteLogLine(ctx_, " - Processing file (ERROR MODE " + std::to_string(entry_->ErrorMode) +
                           "): " + entry_->Source + "<TO>" + entry_->Destination);
    // A destination holding kFolderNotFound could not be resolved. It is raised, and in mode 0 the
    // entry is passed over.
    if (Contains(entry_->Destination, kFolderNotFound)) {
      WriteLogLine(ctx_, " - ERROR: The folder could not be located - NOT copied.");
      Raise(3, "The folder could not be located");
      return;
    }
    WriteLogLine(ctx_, " - Getting just the folder path and just the filename of the TARGET");
    WriteLogLine(ctx_, " - Getting just the folder path and just the filename of the SOURCE");
    WriteLogLine(ctx_, " - Starting Conditional Testing");
    // Restored before every entry, so each one starts with the install's own redirection; a system
    // file may switch it again just below.
    RestoreRedirection();
    if (IsSystemFileEntry(ctx_, *entry_)) {
      WriteLogLine(ctx_, " - File is a system file");
      // System files are handled without the listing, which is dropped because their backups and
      // deletes could leave it stale.
      listing_.Drop();
      SystemFile();
      return;
    }
    WriteLogLine(ctx_, " - File is not a system file");
    const std::string targetFolder = Split(entry_->Destination).folder;
    // A held listing proves the folder exists, which spares the FolderExists call.
    if (!listing_.Holds(targetFolder) && !FolderExists(ctx_, targetFolder)) {
      WriteLogLine(ctx_, " - The target folder does not exist");
      WriteLogLine(ctx_, " - Creating target folder: " + targetFolder);
      // The result is not used here; a folder made this way is read like any other when the
      // listing is needed.
      EnsureFolder(targetFolder);
    }
    // A source name containing "*." marks a wildcard entry, and this test comes before the
    // uninstaller flag.
    if (Contains(Split(entry_->Source).name, "*."))
      WildcardFiles();
    else if (entry_->IsUninstaller)
      Uninstaller();
    else
      SingleFile();
  } catch (const NextEntry&) {
  }
}

// is64Bit starts as the install's bitness and flips when the target needs the other system folder;
// it chooses the registration form and the prefix of the backup name. Example: a 64-bit install on
// a 64-bit OS with a <SYSTEMFOLDER32BIT> target turns redirection on and handles the file as
// 32-bit.
void Copier::SystemFile() {
  bool is64Bit = ctx_.Settings.InstallAs64Bit;
  const SystemTarget where = ResolveSystemTarget(ctx_, entry_->Destination);
  if (where.to32Bit) {
    WriteLogLine(ctx_, " - This system file needs to go in 32-bit system folder");
    // Only a 64-bit install on a 64-bit OS switches here; in any other case redirection is left as
    // it is.
    if (ctx_.Settings.InstallAs64Bit && ctx_.Os.Is64Bit) {
      WriteLogLine(ctx_, " - Turning on 64-bit file system redirection");
      if (!ctx_.platform.RevertFsRedirection()) {
        WriteLogLine(ctx_, " - ERROR: 64-bit redirection could not be enabled.  Install MUST be "
                           "cancelled as the installation otherwise will not be correct!");
        Stop(ctx_.platform.LastErrorNumber(), "64-bit file system redirection could not be enabled");
      }
      WriteLogLine(ctx_, " - 64-bit file system redirection turned on successfully");
      is64Bit = false;
      ctx_.Run.RedirectionChanged = true;
    }
  }
  if (where.to64Bit) {
    WriteLogLine(ctx_, " - This system file needs to go in 64-bit system folder");
    // On a 32-bit OS the entry is passed over, with no copy and no record line.
    if (where.skipped) {
      WriteLogLine(ctx_, " - This OS is only 32-bit and thus this file cannot go to the 64-bit "
                         "system folder as it doesn't exist!");
      return;
    }
    if (!ctx_.Settings.InstallAs64Bit) {
      WriteLogLine(ctx_, " - Turning off 64-bit file system redirection");
      if (!ctx_.platform.DisableFsRedirection()) {
        WriteLogLine(ctx_, " - ERROR: 64-bit redirection could not be disabled.  Install MUST be "
                           "cancelled as the installation otherwise will not be correct!");
        Stop(ctx_.platform.LastErrorNumber(), "64-bit file system redirection could not be disabled");
      }
      WriteLogLine(ctx_, " - 64-bit file system redirection turned off successfully");
      is64Bit = true;
      ctx_.Run.RedirectionChanged = true;
    }
  }

  // The entry's destination is rewritten to the resolved path, so later users of the entry see the
  // real path instead of the keyword.
  entry_->Destination = where.path;
  const std::string target = where.path;
  TargetFacts facts;
  facts.exists = FileExists(ctx_, target);
  Doing(target, FileAction::New);
  if (!facts.exists) {
    WriteLogLine(ctx_, " - File does not already exist in system folder");
    WriteLogLine(ctx_, " - Copying file");
    // A new system file is registered whatever the copy returned, and a failed registration is
    // only logged, never raised.
    CopyRecorded(entry_->Source, target);
    WriteLogLine(ctx_, Register(target, is64Bit)
                           ? " - File registration succeeded"
                           : " - File registration failed but this is OK for this file because "
                             "the file is not self-registration capable");
    return;
  }
  WriteLogLine(ctx_, " - The system file already exists");
  WriteLogLine(ctx_, " - Getting source file version info");
  const std::string sourceVersion = ReadVersion(entry_->Source);
  // Without both versions nothing is compared: the existing file is kept and recorded as skipped.
  if (sourceVersion.empty()) {
    WriteLogLine(ctx_, " - Cannot get version info for the source file...file NOT copied!!!");
    RecordKept(target, DecideFileAction(EntryKind::System, facts));
    return;
  }
  WriteLogLine(ctx_, " - Source version: " + sourceVersion);
  WriteLogLine(ctx_, " - Getting file version info on already existing file");
  const std::string targetVersion = ReadVersion(target);
  if (targetVersion.empty()) {
    WriteLogLine(ctx_, " - Cannot get version info for the target file...file NOT copied!!!");
    RecordKept(target, DecideFileAction(EntryKind::System, facts));
    return;
  }
  WriteLogLine(ctx_, " - Target version: " + targetVersion);
  // CompareVersions answers 1 when the source is newer, 0 when it is older and -1 when the two are
  // equal, as the log lines below read them; only 1 replaces the file.
  facts.compared = CompareVersions(ctx_, sourceVersion, targetVersion, false);
  const FileAction action = DecideFileAction(EntryKind::System, facts);
  if (action != FileAction::BackUpReplace) {
    WriteLogLine(ctx_, facts.compared == -1
                           ? " - The file versions are the same so don't copy"
                           : " - The source is older than the already existing file - don't copy");
    RecordKept(target, action);
    return;
  }
  WriteLogLine(ctx_, " - The source version is greater than the one already existing");
  Doing(target, action);
  ReplaceSystemFile(target, is64Bit);
}

// The order matters. The old file is unregistered, copied to the backup folder with its own
// attributes, set to Normal and deleted. Only then is the new file copied, given the old
// attributes and registered. If the new file will not register but the old one was registered, the
// backup is put back and registered instead.
void Copier::ReplaceSystemFile(const std::string& target, bool is64Bit) {
  InstallRun& run = ctx_.Run;
  const bool wasRegistered = Unregister(target, is64Bit);
  WriteLogLine(ctx_, " - Get existing file attributes");
  const uint32_t attributes = GetAttributesLong(ctx_, target).value_or(0);
  WriteLogLine(ctx_, " - Set existing file attribute to normal");

  const std::string base = Joined(ctx_.State.ProgramPath, kSystemBackups);
  // The first system backup of the run makes the base folder and the first free numbered folder
  // under it: with 1 and 2 present, 3 is made and used by every later backup in the run.
  if (++run.SystemBackupCount == 1) {
    WriteLogLine(ctx_, " - Make SystemFileBackups folder");
    if (!FolderExists(ctx_, base)) ctx_.platform.CreateFolder(base);
    WriteLogLine(ctx_, " - SystemFileBackups folder created");
    int n = 1;
    while (FolderExists(ctx_, Joined(base, std::to_string(n)))) ++n;
    WriteLogLine(ctx_, " - Make SystemFileBackups #" + std::to_string(n) + " folder");
    ctx_.platform.CreateFolder(Joined(base, std::to_string(n)));
    WriteLogLine(ctx_, " - SystemFileBackups #" + std::to_string(n) + " folder created");
    run.SystemBackupFolder = n;
  }
  const std::string name = Split(target).name;
  const std::string backup =
      Joined(Joined(base, std::to_string(run.SystemBackupFolder)), (is64Bit ? "64BITNYX" : "") + name);
  WriteLogLine(ctx_, " - Copy the existing file to the SystemFileBackups folder");
  if (is64Bit) WriteLogLine(ctx_, " - Add 64-bit flag so uninstaller knows it's a 64-bit file");
  // The backup keeps the file's own attributes; only then is it made
  // deletable.
  if (const uint32_t error = CopyOneFile(ctx_, target, backup)) RaiseLastError(error);
  SetAttributesQuietly(target, attr::Normal);
  WriteLogLine(ctx_, " - Delete the existing file");
  // A failed delete hands the file to InUse, which throws, so the copy below is never tried over a
  // file still in place.
  if (!DeleteTarget(target)) InUse(target, true, is64Bit);
  WriteLogLine(ctx_, " - Copy the source file to target");
  CopyRecorded(entry_->Source, target);
  WriteLogLine(ctx_, " - Set the file attributes of the target to match the file that already "
                     "existed");
  SetAttributesQuietly(target, attributes ? attributes : attr::Normal);
  const bool registered = Register(target, is64Bit);
  if (!registered && wasRegistered) {
    WriteLogLine(ctx_, " - Registration failed but the original file WAS originally registered - "
                       "there is a problem so we'll try to restore the original file from the "
                       "backup");
    WriteLogLine(ctx_, " - Set the target file attribute to normal");
    SetAttributesQuietly(target, attr::Normal);
    WriteLogLine(ctx_, " - Delete the target file");
    ctx_.platform.DeleteOneFile(target);
    WriteLogLine(ctx_, " - Copy the original existing file from the SystemFileBackups folder back "
                       "to the target folder");
    if (is64Bit) WriteLogLine(ctx_, " - This file is a 64-bit file");
    CopyOneFile(ctx_, backup, target);
    WriteLogLine(ctx_, " - Delete the original existing file from the SystemFileBackups folder");
    if (is64Bit) WriteLogLine(ctx_, " - This is a 64-bit file");
    ctx_.platform.DeleteOneFile(backup);
    // The restored file no longer needs its backup, so the count drops; at 0, Run does not hide
    // the backup folders.
    --run.SystemBackupCount;
    WriteLogLine(ctx_, " - Set the file attributes back to the original attributes");
    SetAttributesQuietly(target, attributes ? attributes : attr::Normal);
    WriteLogLine(ctx_, " - Try to register the restored file");
    // A second registration failure is not undone: it is shown to the user, and the install goes
    // on.
    if (!Register(target, is64Bit)) {
      WriteLogLine(ctx_, " - Registration failed again - this means that the file which was "
                         "originally registered on the system is no longer registered...this "
                         "isn't good");
      WriteLogLine(ctx_, " - Original file may be corrupt. Display message to user and then "
                         "continue installation");
      ShowNotice(ctx_, "ERROR: A serious problem occurred!  The SYSTEM file: " + target +
                           " may be corrupted! Installation will now continue!");
    }
  } else {
    WriteLogLine(ctx_, registered ? " - File registration succeeded"
                                  : " - File registration failed but this is OK for this file "
                                    "because the file is not self-registration capable");
  }
  WriteLogLine(ctx_, " - Done processing this file");
}

// A patch forces overwrite mode 1, so an existing file is always backed up and replaced, and it
// skips the listing because it backs up and deletes. Otherwise a target the listing reports free
// is copied by CopyToFreeName. A name that turned up meanwhile is tested again with FileExists,
// and the action is decided anew.
void Copier::SingleFile() {
  if (patch_) entry_->OverwriteMode = 1;
  const std::string& target = entry_->Destination;
  TargetFacts facts;
  const std::optional<bool> listed = patch_ ? std::nullopt : ListedSingleTarget(target);
  facts.exists = listed ? *listed : FileExists(ctx_, target);
  facts.overwriteMode = entry_->OverwriteMode;
  facts.patch = patch_;
  FileAction action = DecideFileAction(EntryKind::Single, facts);
  Doing(target, action);
  if (listed && action == FileAction::New) {
    if (CopyToFreeName(entry_->Source, target, " - Copying file")) {
      ctx_.Run.InstalledFileList.push_back(target);
      ++ctx_.Run.InstalledFileCount;
      WriteLogLine(ctx_, entry_->ErrorMode == 0 ? " - Unsure if successful copy - error mode is 0"
                                                : " - File copied successfully");
      return;
    }
    facts.exists = FileExists(ctx_, target);
    action = DecideFileAction(EntryKind::Single, facts);
    Doing(target, action);
  }
  // Any action but New may back up or delete in this folder, so the listing is dropped.
  if (action != FileAction::New) listing_.Drop();
  uint32_t oldAttributes = 0;
  bool overwritten = false;
  if (action == FileAction::BackUpReplace) {
    WriteLogLine(ctx_, patch_ ? " - The file already exists but this is a patch install so we're "
                                "gonna overwrite it"
                              : " - The file already exists but OverWrite mode is set to " +
                                    std::to_string(entry_->OverwriteMode) +
                                    " so we're gonna overwrite it");
    // OverwrittenFileCount rises before the backup, so it also counts a file whose backup then
    // fails.
    ++ctx_.Run.OverwrittenFileCount;
    overwritten = true;
    WriteLogLine(ctx_, " - Change original file attribute to normal");
    oldAttributes = GetAttributesLong(ctx_, target).value_or(0);
    WriteLogLine(ctx_, " - Original file attributes: " + std::to_string(oldAttributes));
    // The backup is taken first, so that it keeps the file's own attributes
    // and a put-back gives the user a read-only or hidden file back as it was.
    if (!BackUpOrKeep(target, oldAttributes)) return;
    SetAttributesQuietly(target, attr::Normal);
    WriteLogLine(ctx_, " - Remove original file");
    // InUse throws NextEntry, so an in-use file is neither copied over nor counted here.
    if (!DeleteTarget(target)) InUse(target, false, false);
  } else if (action == FileAction::Keep) {
    WriteLogLine(ctx_, " - File already exists and Overwrite mode is 0 - file not overwritten");
    RecordKept(target, action);
    return;
  }
  WriteLogLine(ctx_, " - Copying file");
  CopyRecorded(entry_->Source, target);
  ctx_.Run.InstalledFileList.push_back(target);
  ++ctx_.Run.InstalledFileCount;
  WriteLogLine(ctx_, entry_->ErrorMode == 0 ? " - Unsure if successful copy - error mode is 0"
                                            : " - File copied successfully");
  // Only a patch gives the new file the replaced file's attributes.
  if (patch_ && overwritten) KeepOldAttributes(target, oldAttributes);
}

// Source folders come from WildcardFolders, with the top folder last, and each folder's matching
// files go to the same relative place under the destination folder. Example: source C:\Src, folder
// C:\Src\lib\x and destination folder C:\App give the target folder C:\App\lib\x.
void Copier::WildcardFiles() {
  const WildcardSource source = ParseWildcardSource(entry_->Source);
  const std::string& pattern = source.pattern;
  const bool recursive = source.recursive;
  if (recursive) {
    WriteLogLine(ctx_, " - Multiple files detected to be copied RECURSIVELY");
  } else {
    WriteLogLine(ctx_, " - Multiple files detected to be copied (non-recursive)");
  }
  if (recursive) WriteLogLine(ctx_, " - Looking for subfolders for recursive copy");
  bool tooMany = false;
  const std::vector<std::string> folders = WildcardFolders(ctx_, source, tooMany);
  // Too many subfolders only shows the message; the copy goes on with the top folder alone, as
  // WildcardFolders returned it.
  if (tooMany)
    ctx_.platform.ShowMessageBox("CRITICAL ERROR: More than 32,760 subfolders were found in " +
                                     source.folder + ". This is more than NYX Setup can handle.",
                                 "Error", MessageBoxIcon::Error);
  if (recursive) WriteLogLine(ctx_, " - End looking for subfolders for recursive copy");

  // The first wildcard entry takes the progress steps the entries left over.
  std::vector<size_t> folderSteps;
  // Example: 5 entries planned five steps, which leaves 6 missing, and the first wildcard entry
  // spreads them over its folders with PlanFolderSteps.
  const size_t missing = kProgressSteps - std::min(kProgressSteps, plannedEntries_.size());
  if (!wildcardStepsUsed_ && missing > 0) {
    wildcardStepsUsed_ = true;
    folderSteps = PlanFolderSteps(folders.size(), missing);
  }

  WriteLogLine(ctx_, " - Go through each file and copy one by one");
  const std::string targetBase = Split(entry_->Destination).folder;
  for (size_t f = 0; f < folders.size(); ++f) {
    if (std::find(folderSteps.begin(), folderSteps.end(), f) != folderSteps.end()) Progress();
    const std::string& folder = folders[f];
    const std::string relative = folder.substr(std::min(folder.size(), source.folder.size()));
    const std::string targetFolder = targetBase + relative;
    std::vector<FolderEntry> files = ctx_.platform.ListFolder(Joined(folder, pattern));
    // A folder with no matching file is passed over before its target folder is made, so no empty
    // target folders are created for it.
    if (files.empty()) continue;
    bool made = false;
    // A held listing proves the folder exists. made is true only when this call created the folder
    // itself, which lets the listing start empty below. Otherwise the folder is read once, and a
    // failed read leaves Has answering nullopt, so FileExists is used per file.
    if (!listing_.Holds(targetFolder) && !FolderExists(ctx_, targetFolder)) {
      WriteLogLine(ctx_, " - Creating target folder: " + targetFolder);
      made = EnsureFolder(targetFolder);
    }
    // A patch backs up and deletes what it replaces: it asks file by file.
    if (patch_)
      listing_.Drop();
    else if (made)
      listing_.HoldEmpty(targetFolder);
    else
      listing_.Hold(ctx_, targetFolder);
    // Whether the target folder lies under the program folder decides between Conflict and Keep
    // for a file that is already there.
    const bool inProgramFolder = IsInFolder(targetFolder, ctx_.State.ProgramPath);
    for (const FolderEntry& file : files) {
      // Subfolders in the listing are skipped; a recursive source reaches them as folders of their
      // own.
      if (file.attributes & attr::Directory) continue;
      KeepWindowsResponsive();
      const std::string from = Joined(folder, file.name);
      // The log file itself is never copied when it lies in a source folder.
      if (Upper(from) == logKey_) continue;
      const std::string to = Joined(targetFolder, file.name);
      // A patch takes each file through CopyWildcardFile, which tests existence on disk.
      if (patch_) {
        CopyWildcardFile(from, to);
        continue;
      }
      TargetFacts facts;
      const std::optional<bool> listed = listing_.Has(to);
      facts.exists = listed ? *listed : FileExists(ctx_, to);
      facts.inProgramFolder = inProgramFolder;
      FileAction action = DecideFileAction(EntryKind::Wildcard, facts);
      Doing(to, action);
      if (listed && action == FileAction::New) {
        if (CopyToFreeName(from, to, " - Copy file: " + from + "<TO>" + to)) {
          ctx_.Run.InstalledFileList.push_back(to);
          ++ctx_.Run.InstalledFileCount;
          continue;
        }
        facts.exists = FileExists(ctx_, to);
        action = DecideFileAction(EntryKind::Wildcard, facts);
        Doing(to, action);
      }
      if (action == FileAction::New) {
        WriteLogLine(ctx_, " - Copy file: " + from + "<TO>" + to);
        CopyRecorded(from, to);
        ctx_.Run.InstalledFileList.push_back(to);
        ++ctx_.Run.InstalledFileCount;
      } else if (action == FileAction::Conflict) {
        WriteLogLine(ctx_, " - File: " + to + " already exists in program folder - we're going to "
                                              "abort and bring up message.");
        WriteRecord(ctx_, ActionRecord(rec::kFile, FileActionWord(action), to).Failed());
        ctx_.Run.AbortInstall = true;
        break;
      } else {
        WriteLogLine(ctx_, " - File: " + to + " already exists in the folder. It is not in or "
                                              "under the program folder. For the protection of "
                                              "the user this file will not be copied but "
                                              "installation will continue.");
        RecordKept(to, action);
        ctx_.Run.FilesNotInstalled = true;
      }
    }
    if (ctx_.Run.AbortInstall) return;
  }
}

// Backs up and replaces an existing file as SingleFile does for a patch, but handles an in-use
// file itself: InUse would throw NextEntry and end the whole wildcard entry, while returning here
// goes on to the next file.
void Copier::CopyWildcardFile(const std::string& from, const std::string& to) {
  TargetFacts facts;
  facts.exists = FileExists(ctx_, to);
  facts.patch = true;
  Doing(to, DecideFileAction(EntryKind::Wildcard, facts));
  if (!facts.exists) {
    WriteLogLine(ctx_, " - Patch Copy file: " + from + "<TO>" + to);
    CopyRecorded(from, to);
    ctx_.Run.InstalledFileList.push_back(to);
    return;
  }
  WriteLogLine(ctx_, " - This is a patch install and file already exists - we're gonna overwrite "
                     "it.");
  ++ctx_.Run.OverwrittenFileCount;
  WriteLogLine(ctx_, " - Change original file attribute to normal");
  const uint32_t attributes = GetAttributesLong(ctx_, to).value_or(0);
  SetAttributesQuietly(to, attr::Normal);
  // A failed backup in mode 0 leaves the file as it was and moves on to the next one.
  if (!BackUpOrKeep(to, attributes)) return;
  WriteLogLine(ctx_, " - Remove original file");
  if (!DeleteTarget(to)) {
    // In use: parked for the restart like a single file, then on with the
    // next file of the folder.
    if (ctx_.State.InstallRights == InstallRights::CurrentUser) FailInstall(ctx_, nullptr);
    HandleFileInUse(ctx_, ++ctx_.Run.InUseCount, from, to, false, false);
    ctx_.Run.InstalledFileList.push_back(to);
    WriteRecord(ctx_, ActionRecord(rec::kFile, FileActionWord(FileAction::ReplaceAtRestart), to));
    return;
  }
  WriteLogLine(ctx_, " - Patch Copy file: " + from + "<TO>" + to);
  CopyRecorded(from, to);
  ctx_.Run.InstalledFileList.push_back(to);
  KeepOldAttributes(to, attributes);
}

// The attributes are read back after being set; a mismatch or an unreadable value changes only the
// log line.
void Copier::KeepOldAttributes(const std::string& target, uint32_t attributes) {
  WriteLogLine(ctx_, " - Since this is a patch install, we're going to set the file attributes to "
                     "match the overwritten file");
  WriteLogLine(ctx_, " - File attributes to set: " + std::to_string(attributes));
  SetAttributesQuietly(target, attributes ? attributes : attr::Normal);
  const auto now = GetAttributesLong(ctx_, target);
  WriteLogLine(ctx_, now && *now == attributes ? " - Attributes set" : " - Attributes NOT set");
}

// The uninstaller is copied when it is missing and replaced only when its version is higher. An
// unreadable version on either side compares as -2, which DecideFileAction keeps. Every path that
// reaches the end deletes the source copy.
void Copier::Uninstaller() {
  const std::string& source = entry_->Source;
  const std::string& target = entry_->Destination;
  listing_.Drop();
  WriteLogLine(ctx_, " - This is the uninstall file");
  WriteLogLine(ctx_, " - Check to see if uninstall file already exists");
  TargetFacts facts;
  facts.exists = FileExists(ctx_, target);
  Doing(target, FileAction::New);
  if (!facts.exists) {
    WriteLogLine(ctx_, " - Uninstall file does not already exist");
    WriteLogLine(ctx_, " - Copy the source Uninstall file to the target");
    CopyRecorded(source, target);
    WriteLogLine(ctx_, " - Uninstall file copied successfully");
  } else {
    WriteLogLine(ctx_, " - Uninstall file already exists");
    WriteLogLine(ctx_, " - Getting version info of the SOURCE Uninstall file");
    const std::string sourceVersion = ReadVersion(source);
    WriteLogLine(ctx_, " - Source version: " + sourceVersion);
    WriteLogLine(ctx_, " - Getting version info of the already existing Uninstall file");
    const std::string targetVersion = ReadVersion(target);
    WriteLogLine(ctx_, " - Target version: " + targetVersion);
    facts.compared = sourceVersion.empty() || targetVersion.empty()
                         ? -2
                         : CompareVersions(ctx_, sourceVersion, targetVersion, false);
    const FileAction action = DecideFileAction(EntryKind::Uninstaller, facts);
    Doing(target, action);
    if (action != FileAction::Replace) RecordKept(target, action);
    if (facts.compared == -1) {
      WriteLogLine(ctx_, " - They are the same versions - don't copy this file");
    } else if (facts.compared == 0) {
      WriteLogLine(ctx_, " - The source is older than the already existing file - don't copy");
    } else if (action == FileAction::Replace) {
      WriteLogLine(ctx_, " - The source Uninstall file is a greater version than the already "
                         "existing one");
      WriteLogLine(ctx_, " - Set file attributes of already existing Uninstall file to normal");
      SetAttributesQuietly(target, attr::Normal);
      WriteLogLine(ctx_, " - Delete the already existing Uninstall file");
      // InUse throws, so an in-use uninstaller also leaves its source file in place.
      if (!DeleteTarget(target)) InUse(target, false, false);
      WriteLogLine(ctx_, " - Copy the source Uninstall file to the target");
      CopyRecorded(source, target);
      WriteLogLine(ctx_, " - Uninstall file copied successfully");
    }
  }
  WriteLogLine(ctx_, " - Removing source uninstall file");
  ctx_.platform.DeleteOneFile(source);
}

}  // namespace

// Looks only at single-file entries, passing over wildcard and uninstaller entries, targets in the
// system folder and targets outside the program folder. Returns the first destination that exists,
// or an empty string when none does.
std::string AlreadyInstalledTarget(RunContext& ctx) {
  for (const InstallEntry& e : ctx.Run.Entries) {
    if (e.IsUninstaller || Contains(e.Source, "*.")) continue;
    if (IsInFolder(e.Destination, ctx.Folders.SystemFolder) ||
        !IsInFolder(e.Destination, ctx.State.ProgramPath))
      continue;
    if (FileExists(ctx, e.Destination)) return e.Destination;
  }
  return {};
}

// A missing target is always New. For an existing one, a system file backs up and replaces only on
// compare 1, and an uninstaller replaces without a backup on 1; for both, 0 keeps the newer file
// and any other value keeps the file. Wildcard files back up and replace in a patch; otherwise
// they conflict inside the program folder and are kept outside it.
FileAction DecideFileAction(EntryKind kind, const TargetFacts& facts) {
  if (!facts.exists) return FileAction::New;
  switch (kind) {
    case EntryKind::System:
      if (facts.compared == 1) return FileAction::BackUpReplace;
      return facts.compared == 0 ? FileAction::KeepNewer : FileAction::Keep;
    case EntryKind::Uninstaller:
      if (facts.compared == 1) return FileAction::Replace;
      return facts.compared == 0 ? FileAction::KeepNewer : FileAction::Keep;
    case EntryKind::Single:
      // Only 0 keeps an existing file. Every other value replaces it, and
      // always after the backup: without one a roll-back or the uninstaller
      // would delete the user's file instead of putting it back.
      return facts.patch || facts.overwriteMode != 0 ? FileAction::BackUpReplace
                                                     : FileAction::Keep;
    case EntryKind::Wildcard:
      if (facts.patch) return FileAction::BackUpReplace;
      return facts.inProgramFolder ? FileAction::Conflict : FileAction::Keep;
  }
  return FileAction::Keep;
}

// Maps each action to its record word; a value outside the enum falls back to the keep word.
const char* FileActionWord(FileAction action) {
  switch (action) {
    case FileAction::New: return rec::kNew;
    case FileAction::Replace: return rec::kReplace;
    case FileAction::BackUpReplace: return rec::kBackUpReplace;
    case FileAction::Keep: return rec::kKeep;
    case FileAction::KeepNewer: return rec::kKeepNewer;
    case FileAction::ReplaceAtRestart: return rec::kReplaceAtRestart;
    case FileAction::Conflict: return rec::kConflict;
  }
  return rec::kKeep;
}

// Each keyword is found in an upper-cased copy and replaced at the same place in the original
// path, so the match ignores case; only its first occurrence is replaced. Both keywords become the
// same SystemFolder path, and which folder that reaches follows the redirection that SystemFile
// sets. On a 32-bit OS a 64-bit keyword stays in the path and skipped is set.
SystemTarget ResolveSystemTarget(const RunContext& ctx, const std::string& destination) {
  SystemTarget out;
  out.path = destination;
  auto replaceKeyword = [&](const char* keyword) {
    const size_t p = Upper(out.path).find(keyword);
    if (p == std::string::npos) return false;
    out.path.replace(p, std::char_traits<char>::length(keyword), ctx.Folders.SystemFolder);
    return true;
  };
  out.to32Bit = replaceKeyword("<SYSTEMFOLDER32BIT>");
  if (Contains(Upper(out.path), "<SYSTEMFOLDER64BIT>")) {
    out.to64Bit = true;
    out.skipped = !ctx.Os.Is64Bit;
    if (!out.skipped) replaceKeyword("<SYSTEMFOLDER64BIT>");
  }
  return out;
}

// True for a destination under the system folder or carrying either system-folder keyword, in any
// case.
bool IsSystemFileEntry(const RunContext& ctx, const InstallEntry& entry) {
  const std::string dest = Upper(entry.Destination);
  return IsInFolder(dest, ctx.Folders.SystemFolder) || Contains(dest, "<SYSTEMFOLDER64BIT>") ||
         Contains(dest, "<SYSTEMFOLDER32BIT>");
}

// Example: C:\Src\*.dll<RECURSIVE> gives folder C:\Src, pattern *.dll and recursive true; the
// marker and anything after it are cut from the pattern.
WildcardSource ParseWildcardSource(const std::string& source) {
  const PathParts parts = Split(source);
  WildcardSource out{parts.folder, parts.name, false};
  const size_t recursiveAt = Upper(out.pattern).find("<RECURSIVE>");
  if (recursiveAt != std::string::npos) {
    out.recursive = true;
    out.pattern.erase(recursiveAt);
  }
  return out;
}

// A recursive source lists every subfolder first and the source folder last; more than 32,760
// subfolders set tooMany and keep only the source folder. A non-recursive source gives the source
// folder alone.
std::vector<std::string> WildcardFolders(RunContext& ctx, const WildcardSource& source,
                                         bool& tooMany) {
  std::vector<std::string> folders;
  tooMany = false;
  if (source.recursive) {
    std::vector<std::string> found;
    FindFileList(ctx, source.folder, "*.*", FindKind::Folders, true, false, found);
    tooMany = found.size() > kMaxSubfolders;
    if (!tooMany)
      for (const std::string& f : found) folders.push_back(WithoutTrailingBackslash(f));
  }
  folders.push_back(source.folder);
  return folders;
}

// Spreads up to eleven step positions evenly over the entries. Example: 25 entries give a width of
// 2 and positions 0, 2 … 20; 5 entries give 0 to 4, which leaves six steps for a wildcard entry or
// for Run's top-up; 0 entries give none.
std::vector<size_t> PlanProgressEntries(size_t entryCount) {
  std::vector<size_t> planned;
  const size_t width = entryCount < kProgressSteps ? 1 : entryCount / kProgressSteps;
  for (size_t i = 0; i < entryCount && planned.size() < kProgressSteps; i += width)
    planned.push_back(i);
  return planned;
}

// Example: 20 folders and 6 missing steps give a width of 19 / 6 = 3 and folders 0, 3, 6, 9, 12
// and 15; 4 folders give 0 to 3, and Run tops up the rest.
std::vector<size_t> PlanFolderSteps(size_t folders, size_t missing) {
  std::vector<size_t> steps;
  if (folders == 0 || missing == 0) return steps;
  const size_t width = folders <= missing + 1 ? 1 : (folders - 1) / missing;
  for (size_t f = 0; f < folders && steps.size() < missing; f += width) steps.push_back(f);
  return steps;
}

// A fresh Copier per call, so no listing, progress or redirection state carries over between runs.
void CopyFiles(RunContext& ctx) { Copier(ctx).Run(); }

}  // namespace nyx
