/*
 * Runs one install attempt as a fixed sequence of numbered steps, from writing the log and record
 * through the file copy to registry, links, uninstall data and the final records. StartAttempt
 * first rebuilds ctx.Run from the parsed settings, so every step that edits a list edits only this
 * attempt's copy; ctx.State carries what the folder confirmation decided. Both a true patch and an
 * upgrade have State.Type Patch; Patch and Upgrade tell them apart by the declared type. Around
 * the file steps, 64-bit file redirection is switched off and on in pairs, but only for a 64-bit
 * install on a 64-bit system.
 */
#include "flow/install_driver.h"

#include "actions/finishing_actions.h"
#include "actions/run_programs.h"
#include "actions/file_types.h"
#include "actions/registry_statements.h"
#include "actions/links.h"
#include "actions/registry_section.h"
#include "engine/install_section.h"
#include "engine/restore_points.h"
#include "base/text.h"
#include "engine/file_copy.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "engine/uninstall_support.h"
#include "engine/running_programs.h"
#include "engine/upgrade_keep.h"
#include "engine/upgrades.h"
#include "format/definition_format.h"
#include "core/command_line.h"
#include "core/install_log.h"
#include "core/install_record.h"
#include "core/registry_helpers.h"
#include "core/run_context.h"
#include "core/private_folder.h"
#include "core/shutdown.h"
#include "requirements/prerequisites.h"
#include "requirements/updater_preparation.h"

namespace nyx {

namespace {

// A setup file of 100 KB or less is not copied as nyxexec.dat: an 80 KB Setup.exe is skipped, a
// 250 KB one is added.
constexpr double kSupportMinimumKb = 100;

// A true patch: the resolved type and the definition's declared type are both Patch.
bool Patch(const RunContext& ctx) {
  return ctx.State.Type == SetupType::Patch && ctx.Settings.DeclaredType == SetupType::Patch;
}
// An upgrade: the run was resolved to Patch while the definition declared another type.
bool Upgrade(const RunContext& ctx) {
  return ctx.State.Type == SetupType::Patch && ctx.Settings.DeclaredType != SetupType::Patch;
}

// When this is false, RedirectionOff and RedirectionOn do nothing and write no log lines.
bool Redirects(const RunContext& ctx) { return ctx.Settings.InstallAs64Bit && ctx.Os.Is64Bit; }

// firstLine lets the second switch-off after the copy be logged as "(again)". A failed call only
// chooses the error line; the run goes on.
void RedirectionOff(RunContext& ctx, const char* firstLine = " - DISABLE 64-BIT File Redirection") {
  if (!Redirects(ctx)) return;
  WriteLogLine(ctx, firstLine);
  WriteLogLine(ctx, ctx.platform.DisableFsRedirection()
                        ? " - 64-BIT File Redirection disabled"
                        : " - ERROR: Redirection NOT disabled - this is going to be a serious "
                          "problem...");
}

void RedirectionOn(RunContext& ctx) {
  if (!Redirects(ctx)) return;
  WriteLogLine(ctx, " - RE-ENABLE 64-BIT File Redirection");
  WriteLogLine(ctx, ctx.platform.RevertFsRedirection()
                        ? " - 64-BIT File Redirection re-enabled"
                        : " - ERROR: Redirection NOT re-enabled - this could cause problems...");
}

// The bar moves only when this attempt turned it on (setting plus active wizard) and the hook is
// wired.
void Progress(RunContext& ctx) {
  if (ctx.Run.ProgressBarOn && ctx.engineHooks.ProgressStep) ctx.engineHooks.ProgressStep(ctx);
}

// Begin and end lines of a step, with the step between them.
template <typename Step>
void Framed(RunContext& ctx, const std::string& what, Step step) {
  // If the step throws, the END line is never written; the empty text after END separates the
  // blocks in the log.
  WriteLogLine(ctx, " - BEGIN " + what);
  step();
  WriteLogLine(ctx, " - END " + what);
  WriteLogText(ctx, "");
}

void DecideRestorePoint(RunContext& ctx) {
  // Precedence: the setting gives the default, the builder key or the "no" switch turn the point
  // off, and the "yes" switch or the requested flag turn it back on, so "yes" wins over "no".
  ctx.Run.NoRestorePoint = ctx.Settings.NoSystemRestore;
  const bool builderKey = ctx.platform.RegistryKeyExists(RegistryRoot::LocalMachine, kBuilderKey,
                                                         RegistryView::Bits32);
  if (builderKey || HasSwitch(ctx.CommandLine, Switch::RestorePointNo))
    ctx.Run.NoRestorePoint = true;
  if (HasSwitch(ctx.CommandLine, Switch::RestorePointYes) || ctx.Flags.RestorePointRequested)
    ctx.Run.NoRestorePoint = false;
}

// The elevation check of the program to open, and what it found. Without a
// program to open there is nothing to report.
void LogOpenProgramElevation(RunContext& ctx) {
  if (Trim(ctx.Run.ProgramToOpen).empty()) return;
  const ElevationCheck check = CheckOpenProgramElevation(ctx);
  // An empty level means no manifest level was found and produces the Vista warning. The elevation
  // note below is logged independently of it.
  if (!check.level.empty()) {
    WriteLogLine(ctx, " - OpenProgram's detected requestedExecutionLevel: " + check.level);
  } else {
    WriteLogLine(ctx, " - OpenProgram's detected requestedExecutionLevel: None detected");
    WriteLogText(ctx, "");
    WriteLogLine(ctx,
                 " - WARNING: The lack of a requestedExecutionLevel in a manifest signifies that "
                 "your program may not be fully Windows Vista-aware and thus may not operate as "
                 "expected on Vista (or greater OS). It should install fine, but you may want to "
                 "make sure your program operates as you expect it to on Vista.");
    WriteLogText(ctx, "");
  }
  if (check.elevated)
    WriteLogLine(ctx,
                 " - Because the requestedExecutionLevel specifies needing admin or "
                 "highestavailable, the program has been changed to be run as an elevated admin");
}

double SizeKb(RunContext& ctx, const std::string& path) {
  // A size that cannot be read counts as 0 KB, so such a file is treated as too small; 204800
  // bytes gives 200 KB.
  return static_cast<double>(ctx.platform.FileSize(path).value_or(0)) / 1024.0;
}

void AppendEntry(RunContext& ctx, const std::string& source, const std::string& target) {
  InstallEntry e;
  e.Source = source;
  e.Destination = target;
  e.ErrorMode = 0;
  e.OverwriteMode = 0;
  ctx.Run.Entries.push_back(e);
}

// The run stopped because target files exist: back to the folder choice.
void StopForExistingFiles(RunContext& ctx) {
  // Writes the stop record with the files-exist error, closes and drops the log file, and removes
  // the temporary files. With DoingTheInstall false, InstallFlow::Run reports Stopped.
  ctx.Run.AbortInstall = false;
  WriteRecord(ctx, ActionRecord(rec::kInstall, rec::kStop, ctx.State.ProgramPath)
                       .Failed(0, kFilesExistReturnError));
  if (ctx.engineHooks.ClosePleaseWait) ctx.engineHooks.ClosePleaseWait(ctx);
  if (ctx.Log.File) {
    ctx.Log.File->Close();
    ctx.Log.File.reset();
  }
  RemoveTemporaryFiles(ctx);
  // Only an interactive run deletes the log; a silent run keeps it.
  if (ctx.SilentLevel == SilentLevel::Interactive) DeleteInstallLog(ctx);
  ctx.State.DoingTheInstall = false;
}

// The record's first lines: the install and the folders that the folder
// confirmation made before the log existed, highest first.
void RecordBegin(RunContext& ctx) {
  WriteRecord(ctx, ActionRecord(rec::kInstall, rec::kBegin, ctx.State.ProgramPath)
                       .Saying(Trim(ctx.Settings.Name + ctx.Settings.Version)));
  const auto& parents = ctx.State.CreatedFolderList;
  // CreatedFolderList holds the parents deepest first, so reading it backwards records them
  // highest first. Example: for C:\A\B\App with C:\A missing, the list is C:\A\B, C:\A; the record
  // gets C:\A, C:\A\B, then C:\A\B\App below, because ProgramPathMade is set.
  for (auto it = parents.rbegin(); it != parents.rend(); ++it)
    WriteRecord(ctx, ActionRecord(rec::kFolder, rec::kCreate, *it));
  if (ctx.State.ProgramPathMade)
    WriteRecord(ctx, ActionRecord(rec::kFolder, rec::kCreate, ctx.State.ProgramPath));
}

// Step 24: the REGISTRY section's statements by kind, in the view of the
// statement rule; the run's view again afterwards.
void ProcessRegistry(RunContext& ctx) {
  // The view chosen by the statement rule is used only to pick the log line; the statements
  // themselves run in whatever view is now selected.
  const bool registry64 =
      SelectRegistryView(ctx, RegistryViewRule::Statements) == RegistryView::Bits64;
  WriteLogLine(ctx, " - BEGIN Processing Registry");
  WriteLogLine(ctx, registry64 ? " - Processing Registry as 64-Bit" : " - Processing Registry as 32-Bit");
  const struct {
    const char* kind;
    void (*run)(RunContext&);
  } runners[] = {{"DeleteValue", RunDeleteValueStatements},
                 {"DeleteKey", RunDeleteKeyStatements},
                 {"CreateKey", RunCreateKeyStatements},
                 {"SetKeyValue", RunSetKeyValueStatements}};
  for (const auto& r : runners) {
    WriteLogLine(ctx, std::string(" - BEGIN Processing Registry ") + r.kind + " Statements");
    r.run(ctx);
    WriteLogLine(ctx, std::string(" - END Processing Registry ") + r.kind + " Statements");
  }
  WriteLogLine(ctx, " - END Processing Registry");
  WriteLogText(ctx, "");
  // Returns to the run's general view so that the Add/Remove registration and later steps do not
  // inherit the statement view.
  SelectRegistryView(ctx, RegistryViewRule::General);
}

}  // namespace

void WireSectionReaders(RunContext& ctx) {
  // Only assigns function pointers; the readers run when the full parser pass uses them.
  RunContext::SectionReaders& r = ctx.sectionReaders;
  r.Prerequisites = ReadPrerequisitesSection;
  r.Install = ReadInstallSection;
  r.UpgradeFiles = ReadUpgradeFilesSection;
  r.Links = ReadLinksSection;
  r.Registry = ReadRegistrySection;
  r.UninstallFiles = ReadUninstallFilesSection;
  r.UninstallRegistry = ReadUninstallRegistrySection;
  r.RunPrograms = ReadRunProgramsSection;
  r.UninstallRunPrograms = ReadUninstallRunProgramsSection;
}

void AddSupportEntries(RunContext& ctx) {
  const std::string program = WithoutTrailingBackslash(ctx.State.ProgramPath);
  // A true patch carries no copy of the setup program.
  if (!Patch(ctx)) {
    const std::string base = WithoutTrailingBackslash(ctx.State.InitCurrentDir);
    bool allSmall = true;
    // Every one of these names found in the setup's start folder that is larger than the threshold
    // is appended, each with the destination nyxexec.dat.
    for (const char* name : {"\\Setup.exe", "\\ZSet1.exe", "\\ZSet2.exe", "\\SetupProgram.exe"}) {
      const std::string path = base + name;
      if (!FileExists(ctx, path)) continue;
      if (SizeKb(ctx, path) > kSupportMinimumKb) {
        AppendEntry(ctx, path, program + "\\nyxexec.dat");
        allSmall = false;
      }
    }
    const std::string exeSetup = WithoutTrailingBackslash(ctx.ExeFolder) + "\\Setup.exe";
    // The exe folder's Setup.exe is a fallback, used only when no start-folder file qualified.
    // allSmall also stays true when none of those files exist.
    if (!ctx.ExeFolder.empty() && allSmall && FileExists(ctx, exeSetup) &&
        SizeKb(ctx, exeSetup) > kSupportMinimumKb)
      AppendEntry(ctx, exeSetup, program + "\\nyxexec.dat");
  }
  const std::string updater = InExistingPrivateFolder(ctx, kUpdaterCopyName);
  // The update module is added for patches too; it needs the private copy, the InstallIU setting
  // and no PatchStub switch.
  if (!updater.empty() && FileExists(ctx, updater) && ctx.Settings.InstallIU &&
      !HasSwitch(ctx.CommandLine, Switch::PatchStub)) {
    WriteLogLine(ctx, " - Internet Update Module was detected and has been added to be installed");
    WriteLogText(ctx, "");
    AppendEntry(ctx, updater, program + "\\NYXInternetUpdater.exe");
  }
}

void StartAttempt(RunContext& ctx) {
  // A fresh attempt: nothing of an earlier stopped attempt (its backup folder
  // numbers, its open index, its lists) may steer this one.
  ctx.Run = InstallRun{};
  // Copied from Settings so that edits such as InsertProgramFolder, the file-type statements and
  // AppendEntry change only this attempt; a later attempt starts again from the parsed lists.
  ctx.Run.Entries = ctx.Settings.InstallEntries;
  ctx.Run.UpgradeFiles = ctx.Settings.UpgradeFiles;
  ctx.Run.Links = ctx.Settings.Links;
  ctx.Run.UninstallFileList = ctx.Settings.UninstallFiles;
  ctx.Run.UninstallRegistryList = ctx.Settings.UninstallRegistry;
  ctx.Run.UninstallRunList = ctx.Settings.UninstallRunPrograms;
  ctx.Run.UninstallerFileName = ctx.Settings.UninstallerFileName;
  ctx.Run.RunEntries = ctx.Settings.RunEntries;
  ctx.Run.Registry = ctx.Settings.Registry;
  // The link-scope decisions go into this attempt's copy of the links: the
  // load's command-line switch, then the scope box the user cleared.
  for (int mode : ctx.State.LoadLinkScopeSwitches) SwitchLinkScope(ctx, mode);
  if (ctx.State.BoxLinkScopeSwitch) SwitchLinkScope(ctx, ctx.State.BoxLinkScopeSwitch);
}

void RunInstall(RunContext& ctx) {
  StartAttempt(ctx);

  // 1-2: flags, the log and its header, the file types as registry statements.
  // Without the wizard there is no activity bar to move.
  ctx.Run.ProgressBarOn = ctx.Settings.ShowProgressBar && ctx.Flags.WizardActive;
  // With RollbackByUninstaller false, a cancel before the uninstall file is written rolls back the
  // copied files instead of running the uninstaller.
  ctx.Run.CancelAllowed = true;
  ctx.Run.RollbackByUninstaller = false;
  CreateInstallLog(ctx);
  WriteLogHeader(ctx);
  RecordBegin(ctx);
  AddFileTypeStatements(ctx);

  // 3: the chosen folder into the definition's lists.
  WriteLogLine(ctx, " - BEGIN inserting the user chosen program path into the NYXset.dat file");
  InsertProgramFolder(ctx);
  WriteLogLine(ctx, " - END inserting the user chosen program path into the NYXset.dat file");
  WriteLogText(ctx, "");

  // 4-6: running programs that use the target files (patch or upgrade).
  RedirectionOff(ctx);
  // Programs holding target files are closed for patches and upgrades alike, while redirection is
  // off.
  if (ctx.State.Type == SetupType::Patch) CloseProgramsUsingTargets(ctx);
  RedirectionOn(ctx);

  // 7-8: the restore point, when one is wanted.
  DecideRestorePoint(ctx);
  // The general registry view is selected before the restore point is created.
  SelectRegistryView(ctx, RegistryViewRule::General);
  if (!ctx.Run.NoRestorePoint) CreateInstallRestorePoint(ctx);
  Progress(ctx);

  // 9-12: preinstall prerequisites, an interrupted upgrade's files put
  // back, and the upgrade's transfer and removal of the old version.
  RunPreinstallPrerequisites(ctx);
  RedirectionOff(ctx);
  Progress(ctx);
  // Called for every attempt, not only for upgrades.
  RecoverInterruptedUpgrade(ctx);
  if (Upgrade(ctx)) Framed(ctx, "Preinstall Upgrade Processing", [&] { PreinstallUpgrade(ctx); });
  if (!ctx.Run.UpgradeFilesMoved) Progress(ctx);

  // 13-15: the uninstaller and the support entries.
  PrepareUninstaller(ctx);
  AddSupportEntries(ctx);

  // 16-17: the copy.
  if (!ctx.Run.OldVersionRemoved) Progress(ctx);
  WriteLogLine(ctx, " - BEGIN Copying Files");
  CopyFiles(ctx);
  // Redirection is switched back on before the abort check, so a stopped attempt leaves it
  // enabled.
  RedirectionOn(ctx);
  // CopyFiles sets AbortInstall when target files exist; the END Copying line is then never
  // written, and the caller returns to the folder choice.
  if (ctx.Run.AbortInstall) {
    StopForExistingFiles(ctx);
    return;
  }

  // 18-21: after the copy.
  WriteLogLine(ctx, " - END Copying Files");
  WriteLogText(ctx, "");
  RedirectionOff(ctx, " - DISABLE 64-BIT File Redirection (again)");
  Progress(ctx);
  if (Upgrade(ctx)) Framed(ctx, "Postcopy Upgrade Processing", [&] { PostcopyUpgrade(ctx); });
  Framed(ctx, "Getting the Uninstall File Path", [&] { ChooseUninstallFile(ctx); });
  if (Patch(ctx))
    Framed(ctx, "Special Patch Processing", [&] { ModifyPatchedUninstallFile(ctx); });

  // 22-28: links, registry, removal registration, uninstall data, programs.
  Progress(ctx);
  // Cancelling is refused while links, registry, the Add/Remove entry and the uninstall file are
  // written. Afterwards a cancel runs the new uninstaller, which can undo what was registered.
  ctx.Run.CancelAllowed = false;
  // The patch's uninstall link is added only when an uninstaller file name was copied from the
  // settings.
  if (Patch(ctx) && !ctx.Run.UninstallerFileName.empty()) AddPatchUninstallLink(ctx);
  WriteLogLine(ctx, " - BEGIN Processing Links");
  CreateLinks(ctx);
  WriteLogText(ctx, "");
  WriteLogLine(ctx, " - END Processing Links");
  WriteLogText(ctx, "");
  ProcessRegistry(ctx);
  Framed(ctx, "Putting Uninstall info in Add/Remove Programs", [&] { RegisterAddRemove(ctx); });
  Framed(ctx, "OpenProgram requestedExecutionLevel Processing", [&] { LogOpenProgramElevation(ctx); });
  Framed(ctx, "Writing Uninstall Info File", [&] { WriteUninstallFile(ctx); });
  Progress(ctx);
  ctx.Run.CancelAllowed = true;
  ctx.Run.RollbackByUninstaller = true;
  Framed(ctx, "Processing Run Program items", [&] { RunPrograms(ctx); });

  // 29-32: records, the restore point closed, the end, the shell told. The
  // new version is complete: the kept earlier version is no longer needed.
  RecordPatches(ctx);
  if (!ctx.Run.NoRestorePoint) FinalizeInstallRestorePoint(ctx);
  // Dropped only after every earlier step succeeded; a cancel before this point can still restore
  // the kept version.
  DiscardKeptVersion(ctx);
  WriteLogLine(ctx, " - END Program Installation");
  WriteLogText(ctx, "");
  WriteLogText(ctx, "**PROGRAM INSTALLATION COMPLETE!**");
  RefreshShell(ctx);
  RecordInstallComplete(ctx);
  WriteRecord(ctx, ActionRecord(rec::kInstall, rec::kComplete, ctx.State.ProgramPath));
  Progress(ctx);
}

}  // namespace nyx
