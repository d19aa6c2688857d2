#include "engine/file_copy.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"
#include "engine/backups.h"
#include "engine/com_registration.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "engine/install_failure.h"
#include "core/install_log.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"

namespace nyx {

namespace {

constexpr size_t kProgressSteps = 11;
constexpr size_t kMaxSubfolders = 32760;

struct PathParts {
  std::string folder;
  std::string name;
};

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

class Copier {
 public:
  explicit Copier(RunContext& ctx) : ctx_(ctx), version_(ctx.platform) {}
  void Run();

 private:
  // An error on the current entry: error mode 0 passes over it, any other
  // mode ends the install.
  void Raise(uint32_t number, const std::string& description);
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
  void SetAttributesQuietly(const std::string& path, uint32_t attributes);
  void Progress();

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
  void EnsureFolder(const std::string& folder);
  void RestoreRedirection();
  bool Register(const std::string& path, bool is64Bit);
  bool Unregister(const std::string& path, bool is64Bit);
  std::string ReadVersion(const std::string& path);
  void FinishBackups();

  RunContext& ctx_;
  cVersion version_;
  InstallEntry* entry_ = nullptr;
  size_t index_ = 0;
  std::vector<size_t> plannedEntries_;
  size_t stepsGiven_ = 0;
  bool wildcardStepsUsed_ = false;
  bool patch_ = false;
};

void Copier::Raise(uint32_t number, const std::string& description) {
  if (entry_ && entry_->ErrorMode == 0) return;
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

void Copier::InUse(const std::string& target, bool systemFile, bool is64Bit) {
  if (ctx_.State.InstallRights == InstallRights::CurrentUser) FailInstall(ctx_, nullptr);
  if (systemFile)
    WriteLogLine(ctx_, is64Bit ? " - Call InUseProcess (64-bit)" : " - Call InUseProcess (32-bit)");
  HandleFileInUse(ctx_, ++ctx_.Run.InUseCount, entry_->Source, target, systemFile, is64Bit);
  if (!systemFile) ctx_.Run.InstalledFileList.push_back(target);
  WriteLogLine(ctx_, " - Done processing this file");
  throw NextEntry{};
}

bool Copier::BackUpOrKeep(const std::string& target, uint32_t attributes) {
  const uint32_t error = OverwriteBackup(ctx_, target, Split(target).name);
  if (error == 0) return true;
  WriteLogLine(ctx_, " - ERROR: The original file could not be backed up so it is not replaced");
  SetAttributesQuietly(target, attributes ? attributes : attr::Normal);
  Raise(error, "The original file could not be backed up: " + target);
  return false;
}

bool Copier::DeleteTarget(const std::string& target) {
  return ctx_.platform.DeleteOneFile(LongPath(ctx_, target));
}

void Copier::SetAttributesQuietly(const std::string& path, uint32_t attributes) {
  SetAttributesLong(ctx_, path, attributes);  // failures are passed over
}

void Copier::Progress() {
  if (!ctx_.Run.ProgressBarOn || stepsGiven_ >= kProgressSteps) return;
  ++stepsGiven_;
  if (ctx_.engineHooks.ProgressStep) ctx_.engineHooks.ProgressStep(ctx_);
}

bool Copier::Register(const std::string& path, bool is64Bit) {
  WriteLogLine(ctx_, is64Bit ? " - Register the file (64-bit)" : " - Register the file (32-bit)");
  return is64Bit ? RegisterServer64(ctx_, ctx_.Folders.SystemFolder, path)
                 : RegisterServer(ctx_, path);
}

bool Copier::Unregister(const std::string& path, bool is64Bit) {
  WriteLogLine(ctx_, is64Bit ? " - Unregister existing file (64-bit)"
                             : " - Unregister existing file (32-bit)");
  return is64Bit ? UnregisterServer64(ctx_, ctx_.Folders.SystemFolder, path)
                 : UnregisterServer(ctx_, path);
}

std::string Copier::ReadVersion(const std::string& path) {
  version_.SetFileName(path);
  return version_.VersionInfoSuccess ? version_.Text() : "";
}

void Copier::EnsureFolder(const std::string& folder) {
  FolderError error;
  uint32_t attributes = 0;
  const bool copyAttributes = !ctx_.SourceOnCd;
  if (copyAttributes) attributes = GetAttributesLong(ctx_, Split(entry_->Source).folder).value_or(0);
  CreateFolderPath(ctx_, folder, entry_->ErrorMode, false, false, copyAttributes, attributes, error);
  if (error.Failed) Raise(error.Number, error.Description);
}

void Copier::RestoreRedirection() {
  if (!ctx_.Run.RedirectionChanged) return;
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

bool Copier::ExistingFilesConflict() {
  for (const InstallEntry& e : ctx_.Run.Entries) {
    if (e.IsUninstaller || Contains(e.Source, "*.")) continue;
    if (IsInFolder(e.Destination, ctx_.Folders.SystemFolder) ||
        !IsInFolder(e.Destination, ctx_.State.ProgramPath))
      continue;
    if (FileExists(ctx_, e.Destination)) return true;
  }
  return false;
}

void Copier::Run() {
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
      ctx_.Run.AbortInstall = true;
      return;
    }
  }
  InstallRun& run = ctx_.Run;
  run.SystemBackupCount = 0;
  run.SystemBackupFolder = 0;
  run.CreatedFolders.clear();
  run.InstalledFileCount = 0;
  run.FilesNotInstalled = false;
  plannedEntries_ = PlanProgressEntries(run.Entries.size());

  WriteLogLine(ctx_, " - Start looping through files to install");
  for (size_t i = 0; i < run.Entries.size() && !run.AbortInstall; ++i) ProcessEntry(i);
  entry_ = nullptr;

  while (stepsGiven_ < kProgressSteps && ctx_.Run.ProgressBarOn) Progress();
  if (run.OverwriteIndex) {
    WriteLogText(ctx_, "");
    WriteLogLine(ctx_, " - Close overwrite index file");
    run.OverwriteIndex->Close();
    run.OverwriteIndex.reset();
  }
  RestoreRedirection();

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
  if (run.SystemBackupCount > 0) {
    const std::string base = Joined(ctx_.State.ProgramPath, kSystemBackups);
    WriteLogText(ctx_, "");
    WriteLogLine(ctx_, " - System files were backed up so we're gonna hide the folder");
    SetAttributesQuietly(Joined(base, std::to_string(run.SystemBackupFolder)), attr::Hidden);
    SetAttributesQuietly(base, attr::Hidden);
    WriteLogLine(ctx_, " - SystemFileBackups folder now hidden");
  }
}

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

void Copier::ProcessEntry(size_t i) {
  // The windows stay responsive while files are copied (Cancel, repaints).
  ctx_.host.DoEvents();
  index_ = i;
  entry_ = &ctx_.Run.Entries[i];
  if (std::find(plannedEntries_.begin(), plannedEntries_.end(), i) != plannedEntries_.end())
    Progress();
  try {
    WriteLogText(ctx_, "");
    WriteLogLine(ctx_, " - Processing file (ERROR MODE " + std::to_string(entry_->ErrorMode) +
                           "): " + entry_->Source + "<TO>" + entry_->Destination);
    if (Contains(entry_->Destination, kFolderNotFound)) {
      WriteLogLine(ctx_, " - ERROR: The folder could not be located - NOT copied.");
      Raise(3, "The folder could not be located");
      return;
    }
    WriteLogLine(ctx_, " - Getting just the folder path and just the filename of the TARGET");
    WriteLogLine(ctx_, " - Getting just the folder path and just the filename of the SOURCE");
    WriteLogLine(ctx_, " - Starting Conditional Testing");
    RestoreRedirection();
    const std::string dest = Upper(entry_->Destination);
    if (IsInFolder(dest, ctx_.Folders.SystemFolder) || Contains(dest, "<SYSTEMFOLDER64BIT>") ||
        Contains(dest, "<SYSTEMFOLDER32BIT>")) {
      WriteLogLine(ctx_, " - File is a system file");
      SystemFile();
      return;
    }
    WriteLogLine(ctx_, " - File is not a system file");
    const std::string targetFolder = Split(entry_->Destination).folder;
    if (!FolderExists(ctx_, targetFolder)) {
      WriteLogLine(ctx_, " - The target folder does not exist");
      WriteLogLine(ctx_, " - Creating target folder: " + targetFolder);
      EnsureFolder(targetFolder);
    }
    if (Contains(Split(entry_->Source).name, "*."))
      WildcardFiles();
    else if (entry_->IsUninstaller)
      Uninstaller();
    else
      SingleFile();
  } catch (const NextEntry&) {
  }
}

void Copier::SystemFile() {
  bool is64Bit = ctx_.Settings.InstallAs64Bit;
  std::string& dest = entry_->Destination;
  auto replaceKeyword = [&](const char* keyword) {
    const size_t p = Upper(dest).find(keyword);
    dest.replace(p, std::char_traits<char>::length(keyword), ctx_.Folders.SystemFolder);
  };
  if (Contains(Upper(dest), "<SYSTEMFOLDER32BIT>")) {
    WriteLogLine(ctx_, " - This system file needs to go in 32-bit system folder");
    replaceKeyword("<SYSTEMFOLDER32BIT>");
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
  if (Contains(Upper(dest), "<SYSTEMFOLDER64BIT>")) {
    WriteLogLine(ctx_, " - This system file needs to go in 64-bit system folder");
    if (!ctx_.Os.Is64Bit) {
      WriteLogLine(ctx_, " - This OS is only 32-bit and thus this file cannot go to the 64-bit "
                         "system folder as it doesn't exist!");
      return;
    }
    replaceKeyword("<SYSTEMFOLDER64BIT>");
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

  const std::string target = dest;
  if (!FileExists(ctx_, target)) {
    WriteLogLine(ctx_, " - File does not already exist in system folder");
    WriteLogLine(ctx_, " - Copying file");
    if (const uint32_t error = CopyOneFile(ctx_, entry_->Source, target)) RaiseLastError(error);
    WriteLogLine(ctx_, Register(target, is64Bit)
                           ? " - File registration succeeded"
                           : " - File registration failed but this is OK for this file because "
                             "the file is not self-registration capable");
    return;
  }
  WriteLogLine(ctx_, " - The system file already exists");
  WriteLogLine(ctx_, " - Getting source file version info");
  const std::string sourceVersion = ReadVersion(entry_->Source);
  if (sourceVersion.empty()) {
    WriteLogLine(ctx_, " - Cannot get version info for the source file...file NOT copied!!!");
    return;
  }
  WriteLogLine(ctx_, " - Source version: " + sourceVersion);
  WriteLogLine(ctx_, " - Getting file version info on already existing file");
  const std::string targetVersion = ReadVersion(target);
  if (targetVersion.empty()) {
    WriteLogLine(ctx_, " - Cannot get version info for the target file...file NOT copied!!!");
    return;
  }
  WriteLogLine(ctx_, " - Target version: " + targetVersion);
  const int16_t compared = CompareVersions(ctx_, sourceVersion, targetVersion, false);
  if (compared == -1) {
    WriteLogLine(ctx_, " - The file versions are the same so don't copy");
    return;
  }
  if (compared == 0) {
    WriteLogLine(ctx_, " - The source is older than the already existing file - don't copy");
    return;
  }
  WriteLogLine(ctx_, " - The source version is greater than the one already existing");
  ReplaceSystemFile(target, is64Bit);
}

void Copier::ReplaceSystemFile(const std::string& target, bool is64Bit) {
  InstallRun& run = ctx_.Run;
  const bool wasRegistered = Unregister(target, is64Bit);
  WriteLogLine(ctx_, " - Get existing file attributes");
  const uint32_t attributes = GetAttributesLong(ctx_, target).value_or(0);
  WriteLogLine(ctx_, " - Set existing file attribute to normal");

  const std::string base = Joined(ctx_.State.ProgramPath, kSystemBackups);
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
  if (!DeleteTarget(target)) InUse(target, true, is64Bit);
  WriteLogLine(ctx_, " - Copy the source file to target");
  if (const uint32_t error = CopyOneFile(ctx_, entry_->Source, target)) RaiseLastError(error);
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
    --run.SystemBackupCount;
    WriteLogLine(ctx_, " - Set the file attributes back to the original attributes");
    SetAttributesQuietly(target, attributes ? attributes : attr::Normal);
    WriteLogLine(ctx_, " - Try to register the restored file");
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

void Copier::SingleFile() {
  if (patch_) entry_->OverwriteMode = 1;
  const std::string& target = entry_->Destination;
  const bool exists = FileExists(ctx_, target);
  uint32_t oldAttributes = 0;
  bool overwritten = false;
  // Only 0 keeps an existing file. Every other value replaces it, and always
  // after the backup: without one a roll-back or the uninstaller would delete
  // the user's file instead of putting it back.
  if (exists && entry_->OverwriteMode != 0) {
    WriteLogLine(ctx_, patch_ ? " - The file already exists but this is a patch install so we're "
                                "gonna overwrite it"
                              : " - The file already exists but OverWrite mode is set to " +
                                    std::to_string(entry_->OverwriteMode) +
                                    " so we're gonna overwrite it");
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
    if (!DeleteTarget(target)) InUse(target, false, false);
  } else if (exists) {
    WriteLogLine(ctx_, " - File already exists and Overwrite mode is 0 - file not overwritten");
    return;
  }
  WriteLogLine(ctx_, " - Copying file");
  if (const uint32_t error = CopyOneFile(ctx_, entry_->Source, target)) RaiseLastError(error);
  ctx_.Run.InstalledFileList.push_back(target);
  ++ctx_.Run.InstalledFileCount;
  WriteLogLine(ctx_, entry_->ErrorMode == 0 ? " - Unsure if successful copy - error mode is 0"
                                            : " - File copied successfully");
  if (patch_ && overwritten) KeepOldAttributes(target, oldAttributes);
}

void Copier::WildcardFiles() {
  const PathParts source = Split(entry_->Source);
  std::string pattern = source.name;
  const size_t recursiveAt = Upper(pattern).find("<RECURSIVE>");
  const bool recursive = recursiveAt != std::string::npos;
  if (recursive) {
    WriteLogLine(ctx_, " - Multiple files detected to be copied RECURSIVELY");
    pattern.erase(recursiveAt);
  } else {
    WriteLogLine(ctx_, " - Multiple files detected to be copied (non-recursive)");
  }
  std::vector<std::string> folders;
  if (recursive) {
    WriteLogLine(ctx_, " - Looking for subfolders for recursive copy");
    std::vector<std::string> found;
    FindFileList(ctx_, source.folder, "*.*", FindKind::Folders, true, false, found);
    if (found.size() > kMaxSubfolders) {
      ctx_.platform.ShowMessageBox("CRITICAL ERROR: More than 32,760 subfolders were found in " +
                                       source.folder + ". This is more than NYX Setup can handle.",
                                   "Error", MessageBoxIcon::Error);
    } else {
      for (const std::string& f : found) folders.push_back(WithoutTrailingBackslash(f));
    }
    WriteLogLine(ctx_, " - End looking for subfolders for recursive copy");
  }
  folders.push_back(source.folder);

  // The first wildcard entry takes the progress steps the entries left over.
  std::vector<size_t> folderSteps;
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
    if (files.empty()) continue;
    if (!FolderExists(ctx_, targetFolder)) {
      WriteLogLine(ctx_, " - Creating target folder: " + targetFolder);
      EnsureFolder(targetFolder);
    }
    for (const FolderEntry& file : files) {
      if (file.attributes & attr::Directory) continue;
      ctx_.host.DoEvents();
      const std::string from = Joined(folder, file.name);
      if (Upper(from) == Upper(ctx_.Log.LogFilePath)) continue;
      const std::string to = Joined(targetFolder, file.name);
      if (patch_) {
        CopyWildcardFile(from, to);
        continue;
      }
      if (!FileExists(ctx_, to)) {
        WriteLogLine(ctx_, " - Copy file: " + from + "<TO>" + to);
        if (const uint32_t error = CopyOneFile(ctx_, from, to)) RaiseLastError(error);
        ctx_.Run.InstalledFileList.push_back(to);
        ++ctx_.Run.InstalledFileCount;
      } else if (IsInFolder(targetFolder, ctx_.State.ProgramPath)) {
        WriteLogLine(ctx_, " - File: " + to + " already exists in program folder - we're going to "
                                              "abort and bring up message.");
        ctx_.Run.AbortInstall = true;
        break;
      } else {
        WriteLogLine(ctx_, " - File: " + to + " already exists in the folder. It is not in or "
                                              "under the program folder. For the protection of "
                                              "the user this file will not be copied but "
                                              "installation will continue.");
        ctx_.Run.FilesNotInstalled = true;
      }
    }
    if (ctx_.Run.AbortInstall) return;
  }
}

void Copier::CopyWildcardFile(const std::string& from, const std::string& to) {
  if (!FileExists(ctx_, to)) {
    WriteLogLine(ctx_, " - Patch Copy file: " + from + "<TO>" + to);
    if (const uint32_t error = CopyOneFile(ctx_, from, to)) RaiseLastError(error);
    ctx_.Run.InstalledFileList.push_back(to);
    return;
  }
  WriteLogLine(ctx_, " - This is a patch install and file already exists - we're gonna overwrite "
                     "it.");
  ++ctx_.Run.OverwrittenFileCount;
  WriteLogLine(ctx_, " - Change original file attribute to normal");
  const uint32_t attributes = GetAttributesLong(ctx_, to).value_or(0);
  SetAttributesQuietly(to, attr::Normal);
  if (!BackUpOrKeep(to, attributes)) return;
  WriteLogLine(ctx_, " - Remove original file");
  if (!DeleteTarget(to)) {
    // In use: parked for the restart like a single file, then on with the
    // next file of the folder.
    if (ctx_.State.InstallRights == InstallRights::CurrentUser) FailInstall(ctx_, nullptr);
    HandleFileInUse(ctx_, ++ctx_.Run.InUseCount, from, to, false, false);
    ctx_.Run.InstalledFileList.push_back(to);
    return;
  }
  WriteLogLine(ctx_, " - Patch Copy file: " + from + "<TO>" + to);
  if (const uint32_t error = CopyOneFile(ctx_, from, to)) RaiseLastError(error);
  ctx_.Run.InstalledFileList.push_back(to);
  KeepOldAttributes(to, attributes);
}

void Copier::KeepOldAttributes(const std::string& target, uint32_t attributes) {
  WriteLogLine(ctx_, " - Since this is a patch install, we're going to set the file attributes to "
                     "match the overwritten file");
  WriteLogLine(ctx_, " - File attributes to set: " + std::to_string(attributes));
  SetAttributesQuietly(target, attributes ? attributes : attr::Normal);
  const auto now = GetAttributesLong(ctx_, target);
  WriteLogLine(ctx_, now && *now == attributes ? " - Attributes set" : " - Attributes NOT set");
}

void Copier::Uninstaller() {
  const std::string& source = entry_->Source;
  const std::string& target = entry_->Destination;
  WriteLogLine(ctx_, " - This is the uninstall file");
  WriteLogLine(ctx_, " - Check to see if uninstall file already exists");
  if (!FileExists(ctx_, target)) {
    WriteLogLine(ctx_, " - Uninstall file does not already exist");
    WriteLogLine(ctx_, " - Copy the source Uninstall file to the target");
    if (const uint32_t error = CopyOneFile(ctx_, source, target)) RaiseLastError(error);
    WriteLogLine(ctx_, " - Uninstall file copied successfully");
  } else {
    WriteLogLine(ctx_, " - Uninstall file already exists");
    WriteLogLine(ctx_, " - Getting version info of the SOURCE Uninstall file");
    const std::string sourceVersion = ReadVersion(source);
    WriteLogLine(ctx_, " - Source version: " + sourceVersion);
    WriteLogLine(ctx_, " - Getting version info of the already existing Uninstall file");
    const std::string targetVersion = ReadVersion(target);
    WriteLogLine(ctx_, " - Target version: " + targetVersion);
    const int16_t compared = sourceVersion.empty() || targetVersion.empty()
                                 ? -2
                                 : CompareVersions(ctx_, sourceVersion, targetVersion, false);
    if (compared == -1) {
      WriteLogLine(ctx_, " - They are the same versions - don't copy this file");
    } else if (compared == 0) {
      WriteLogLine(ctx_, " - The source is older than the already existing file - don't copy");
    } else if (compared == 1) {
      WriteLogLine(ctx_, " - The source Uninstall file is a greater version than the already "
                         "existing one");
      WriteLogLine(ctx_, " - Set file attributes of already existing Uninstall file to normal");
      SetAttributesQuietly(target, attr::Normal);
      WriteLogLine(ctx_, " - Delete the already existing Uninstall file");
      if (!DeleteTarget(target)) InUse(target, false, false);
      WriteLogLine(ctx_, " - Copy the source Uninstall file to the target");
      if (const uint32_t error = CopyOneFile(ctx_, source, target)) RaiseLastError(error);
      WriteLogLine(ctx_, " - Uninstall file copied successfully");
    }
  }
  WriteLogLine(ctx_, " - Removing source uninstall file");
  ctx_.platform.DeleteOneFile(source);
}

}  // namespace

std::vector<size_t> PlanProgressEntries(size_t entryCount) {
  std::vector<size_t> planned;
  const size_t width = entryCount < kProgressSteps ? 1 : entryCount / kProgressSteps;
  for (size_t i = 0; i < entryCount && planned.size() < kProgressSteps; i += width)
    planned.push_back(i);
  return planned;
}

std::vector<size_t> PlanFolderSteps(size_t folders, size_t missing) {
  std::vector<size_t> steps;
  if (folders == 0 || missing == 0) return steps;
  const size_t width = folders <= missing + 1 ? 1 : (folders - 1) / missing;
  for (size_t f = 0; f < folders && steps.size() < missing; f += width) steps.push_back(f);
  return steps;
}

void CopyFiles(RunContext& ctx) { Copier(ctx).Run(); }

}  // namespace nyx
