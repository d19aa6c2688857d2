// The state of one run, passed explicitly to every step: start-up values,
// the definition, the state shared by windows and engine, the log and the
// run-time flags. Tests build a fresh one per case.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "core/language.h"
#include "core/os_info.h"
#include "core/run_end.h"
#include "format/setup_definition.h"
#include "core/setup_settings.h"
#include "platform/form_model.h"

namespace nyx {

// Well-known folders, without trailing backslash.
struct KnownFolders {
  std::string WindowsFolder;
  std::string SystemFolder;
  std::string TempFolder;
  std::string SysWow64Folder;      // 64-bit Windows only
  std::string ProgramFilesFolder;
  std::string CommonFilesFolder;
  bool AdminFoldersUsed = false;   // the definition names folders of all users
};

// What one install attempt did and decided: the engine's lists, counters and
// flags, used by the roll-back and the uninstall data. Every attempt starts
// from a fresh one (InstallFlow::Run), so a retry after a stop never sees the
// backups, folders or flags of the attempt before it.
struct InstallRun {
  // This attempt's copy of the parsed entries; the driver appends its
  // support entries and the copy fills in the folders.
  std::vector<InstallEntry> Entries;
  std::vector<UpgradeFileEntry> UpgradeFiles;
  // This attempt's copy of the LINKS entries: the program folder and the
  // link-scope switches go into it, never into the parsed settings.
  std::vector<LinkEntry> Links;
  bool LinkError = false;  // a link could not be created; message 38 at the end
  std::vector<std::string> InstalledFileList;
  std::vector<std::string> CreatedFolders;
  // What the uninstall data removes beyond the installed files: the
  // UNINSTALLFILES lines, then every link path this attempt created; the
  // UNINSTALLREGISTRY statements, then the undo records of the registry
  // statements this attempt carried out.
  std::vector<std::string> UninstallFileList;
  std::vector<std::string> UninstallRegistryList;
  // The UNINSTALLRUNPROGRAMS lines, folders filled in.
  std::vector<std::string> UninstallRunList;
  // The uninstaller's file name in this attempt: UninstallerFileName, or for
  // a patch the installed program's; empty without uninstall support.
  std::string UninstallerFileName;
  // An upgrade: the earlier version's registry lines that this version's
  // uninstaller carries out, and whether it installs into the earlier
  // version's folder.
  std::vector<std::string> OldRegistryLines;
  bool UpgradeIntoOldFolder = false;
  // The UPGRADEFILES entries had lines, and their copies went to the
  // transfer folder; the number of the last copy.
  bool UpgradeFilesMoved = false;
  std::string UpgradeTransferFolder;
  // Where the earlier version is kept until the new one is complete.
  std::string KeepFolder;
  int UpgradeCopyCount = 0;
  // The earlier version's uninstaller has run (no progress step before the copy).
  bool OldVersionRemoved = false;
  // SETINSTALLEDPATCH: names that the earlier installation's patch record holds.
  std::string CarriedPatches;
  // A patch: the patched program's uninstall definition file that now runs
  // this patch's removal.
  std::string PatchedUninstallFile;
  // This attempt's copy of the RUNPROGRAMS commands, folders filled in.
  std::vector<RunEntry> RunEntries;
  // This attempt's registry statements: the REGISTRY section's, then those
  // that the file type associations add.
  RegistryStatements Registry;
  bool AbortInstall = false;
  bool CancelAllowed = false;
  // Progress steps for the wizard's activity bar: SHOWPROGRESSBAR: and the
  // wizard in use.
  bool ProgressBarOn = false;
  bool RollbackByUninstaller = false;
  // The uninstall definition file written for this install (full path);
  // empty until it is written.
  std::string UninstallFile;
  bool NoRestorePoint = false;
  // The sequence number of the restore point this attempt opened; 0 when
  // none is open.
  int64_t RestorePointSequence = 0;
  bool FilesNotInstalled = false;
  int InstalledFileCount = 0;
  int OverwrittenFileCount = 0;
  int InUseCount = 0;
  // System-file backups: how many this run made, and their numbered folder.
  int SystemBackupCount = 0;
  int SystemBackupFolder = 0;
  // Overwrite backups: the numbered folder (0 before the first) and the
  // open index file.
  int OverwriteBackupFolder = 0;
  std::unique_ptr<WritableFile> OverwriteIndex;
  bool OverwriteIndexUsed = false;
  // The redirection state changed by the last system file, to be restored.
  bool RedirectionChanged = false;
  // OPENPROGRAM:, OPENREADME: and ARPICON: with this attempt's program folder.
  std::string ProgramToOpen;
  std::string ReadmeToOpen;
  // The launcher file this run wrote (full path): a README line goes after
  // its program line; else the README starts its file anew, so that no
  // earlier run's line is handed to the launcher.
  std::string LauncherFileWritten;
  std::string ArpIcon;
};

// Whose link locations the definition names, as CheckLinkScope finds them
// for SHOWLINKCHANGEOPTION:; the windows offer the box of that scope.
enum class LinkScope { None, AllUsers, CurrentUser };

// What the user chose in the windows, as plain data: the windows show and
// change it, the install flow and the engine read it. Silent runs keep the
// defaults the definition gives.
struct InstallChoices {
  // The link check boxes: Programs folder, Start Menu, Desktop.
  bool ProgramsLink = true;
  bool StartMenuLink = true;
  bool DesktopLink = true;
  // The link-scope box ("for all users" or "for me only") left ticked; a
  // cleared box moves the links to the other scope (SHOWLINKCHANGEOPTION:).
  bool KeepLinkScope = true;
};

// Who an install is for: all users, or a non-administrator for himself.
enum class InstallRights { AllUsers, CurrentUser };

// What a notice window shows.
struct Notice {
  std::string text;
  std::string caption;  // empty: the window's own caption
};

// A custom prerequisite as this run evaluates and handles it: the parsed
// block (run files and requirements may be merged into it by a chain, and a
// needed Windows Installer may be appended), its last result and the
// diagnostic text of the full evaluation.
struct PrerequisiteStatus {
  Prerequisite Definition;
  bool Failed = false;
  std::string Diagnostics;  // lines joined by CR LF
};

// How a missing component is offered in the missing-requirement window.
enum class OfferKind : int16_t {
  None = 0,
  UpdaterOnLan = 1,  // the internet updater, on a LAN connection only
  WebPage = 2,
  Updater = 3,
  RunFiles = 4,      // the installers that ship with the setup
};

// The offer of the missing-requirement window, filled by PrepareOffer.
struct RequirementOffer {
  std::string RequirementProgram;  // the prerequisite's name
  OfferKind RequirementDownload = OfferKind::None;
  bool RequirementLongerWait = false;
  std::string RequirementWebpage;
  std::string RequirementWebpage64;
  std::string RequirementIUFile;   // the updater's component list
  std::string RequirementIUName;   // the component name(s), chained with " /DL:"
  std::string RequirementRunFile;  // commands joined by "<RUN>"
  int RequirementNumber = 0;       // index of the prerequisite, from 1
};

// State shared by the windows and the engine.
struct InstallState {
  std::string ProgramPath;        // the chosen program folder
  bool ProgramPathMade = false;   // the window created the program folder
  std::string InitCurrentDir;     // the setup folder, where the distribution lies
  std::string progpath;           // the default program path of the main window
  // The default folder (progpath \ INITIALFOLDER:) already existed when the
  // load computed it.
  bool DefaultFolderExisted = false;
  // The parent folders that the folder confirmation created above the
  // program folder, deepest first; the uninstaller removes them.
  std::vector<std::string> CreatedFolderList;
  LinkScope Links = LinkScope::None;
  // The link-scope switches of the load ("/CURRENTUSER" mode 1, "/ALLUSERS"
  // mode 2) and of the cleared scope box (0: none), decided before the run
  // and applied to each attempt's own copy of the links, in this order.
  std::vector<int> LoadLinkScopeSwitches;
  int BoxLinkScopeSwitch = 0;
  InstallChoices Choices;
  // The wizard's layout at this screen size has no room for the Programs box.
  bool ProgramsLinkBoxHidden = false;
  // The effective setup type: the declared TYPE:, or "Patch" for an upgrade
  // that found the earlier installation it works on.
  SetupType Type = SetupType::Application;
  // Programs are started with the setup's own (elevated) rights:
  // REQUIRESELEVATEDADMIN:, or a run that no non-elevated launcher started
  // (no "/BS", and not the diagnostic run). The log header reports it.
  bool RunElevated = false;
  std::string thelet;             // the drive letter chosen in the main window
  nyx::InstallRights InstallRights = nyx::InstallRights::AllUsers;
  bool AdminAccount = true;
  // The earlier installation that an upgrade or patch works on, found by
  // the upgrade search; an empty name means none was found.
  std::string OldProgramName;
  std::string OldInstallFolder;
  std::string OldUninstallString;  // its Add/Remove UninstallString
  std::string OldUninstaller;      // the uninstaller the UninstallString names
  std::string OldUninstallFile;    // and its uninstall definition file
  std::string OldUpgradeProgram;   // the "<RUN>" program of the target found
  int OldInstallCount = 0;         // how many upgrade targets were found
  bool PatchReboot = false;       // the notice offers "do not restart now"
  bool DoingTheInstall = false;
  // Where the disclaimer window takes its text: true the file DFullFileToOpen
  // (UTF-16 with a byte-order mark), false the DISCLAIMER section's text.
  bool DisclaimerFromFile = false;
  std::string DFullFileToOpen;
  bool NoAnimation = false;       // the please-wait window has no animation

  // The main window's load and first activation.
  std::string NYXVersion;         // version of the builder that made this setup
  std::string InitText1;          // the default install folder as first shown
  std::string FinalDirPath;       // the folder list's path after the load
  // The base folder of a non-administrator install, chosen by the rights
  // check; empty when none was chosen.
  std::string PerUserBaseFolder;
  // The setup type at the first activation; a new load of the main window
  // takes it back.
  std::optional<SetupType> IType;
  int CountTest = 0;              // 0 until the main window's first activation
  int numtotalcheckboxes = 0;     // visible link check boxes

  // The custom prerequisites of this run, evaluated at the load, and the
  // offer of the missing-requirement window.
  std::vector<PrerequisiteStatus> Prerequisites;
  RequirementOffer Offer;
};

struct InstallLog {
  std::unique_ptr<WritableFile> File;  // open while the log is written
  std::string LogFileName;             // "Install Log-" & program stem & ".txt"
  std::string LogFilePath;             // full path; stays set after closing
  // The install record beside the log: open from the log's creation until
  // the end of the run (the roll-back after a failure writes to it too).
  std::unique_ptr<WritableFile> Record;
  std::string RecordFilePath;  // empty when no record was made
};

// The computer as the log header reports it, measured when the header is
// written (MeasureSystemFacts). Unknown is an empty optional, an empty text
// or a zero number.
struct SystemFacts {
  std::optional<bool> AdminAccount;  // the token holds the Administrators group
  int VideoWidth = 0;   // pixels
  int VideoHeight = 0;
  int VideoBits = 0;
  std::string CpuSpeed;    // "2400 Mhz"
  std::string DiskTotal;   // of the reported drive, as SizeText writes it
  std::string DiskFree;
  std::string MemoryTotal;  // snapped to the nominal size (MemorySizeText)
  std::string MemoryFree;
  // The diagnostic text of each custom prerequisite, in definition order;
  // the log header writes the non-empty ones and clears them.
  std::vector<std::string> PrerequisiteResults;
};

// The music of the run: none, playing, or deferred until the main window
// has loaded.
enum class AudioState { Off, Playing, Deferred };

struct RunFlags {
  bool AnimationOff = false;
  bool AnimationUnavailable = false;
  nyx::AudioState AudioState = nyx::AudioState::Off;
  bool OfferKeepLog = false;
  bool KeepLogRequested = false;  // Alt+F12: keep the log whatever KEEPLOGFILE: says
  bool RemoveLogRequested = false;
  bool RestartRequest = false;
  bool ShellRefreshRequest = false;
  bool RestorePointRequested = false;
  bool WizardActive = false;
  bool Timer1Running = false;  // the splash fade timer
};

// The music chosen by StartAudio, so that StopAudio can stop the same kind.
struct AudioPlayback {
  std::string ShortPath;
  bool IsWave = false;
};

// How much of the run the user sees: an interactive run, "/SILENT" or
// "/VERYSILENT". The values are ordered: a very silent run is also silent.
enum class SilentLevel { Interactive, Silent, VerySilent };

// True for "/SILENT" and "/VERYSILENT" runs.
constexpr bool IsSilent(SilentLevel level) { return level != SilentLevel::Interactive; }

struct RunContext {
  RunContext(Platform& p, ui::WindowHost& h) : platform(p), host(h) {}

  Platform& platform;
  ui::WindowHost& host;

  OsInfo Os;
  std::string SetupFolder;
  std::string ExeFolder;
  std::string CommandLine;
  bool UseLongPathApi = false;
  bool SourceOnCd = false;

  SetupDefinition Definition;
  SetupSettings Settings;
  nyx::Language Language = nyx::Language::NotChosen;
  nyx::SilentLevel SilentLevel = nyx::SilentLevel::Interactive;
  // "/QUIET": an unattended run of any setup type. It is very silent as well
  // (SilentLevel), and no window of the setup shows at any moment: a
  // question takes the definition's default answer, a notice goes to the
  // return-error file and the log.
  bool Quiet = false;
  // How the run ends so far; EndSetup turns it into the exit code.
  RunEnd End = RunEnd::Failed;
  // The run's own folder in the temporary folder for the programs and files
  // it writes out and starts; empty until first needed (PrivateFolder).
  std::string PrivateFolderPath;

  KnownFolders Folders;
  InstallState State;
  InstallLog Log;
  RunFlags Flags;
  InstallRun Run;
  SystemFacts Facts;
  AudioPlayback Audio;
  // The registry view that the registry helpers use (SelectRegistryView).
  RegistryView RegistryViewInForce = RegistryView::Bits32;

  // Shows a notice window, modally. Wired by the program to the notice
  // window; the window logic lives above this layer.
  std::function<void(RunContext&, const Notice&)> showNotice;
  // Shows the splash window, whose end hands the run over to the main
  // window. Wired like showNotice; unset, the start-up shows no splash.
  std::function<void(RunContext&)> showSplash;
  // Takes the splash window off the screen; the first activation of the main
  // window calls it. Set by the splash while it is shown.
  std::function<void(RunContext&)> unloadSplash;

  // Shows the missing-requirement window for State.Offer, modally. It
  // returns when the component is now present; every other way out of the
  // window ends the run. Wired by the program; unset, the offer cannot be
  // made and the run ends as for a component that cannot be supplied.
  std::function<void(RunContext&)> showMissingRequirement;

  // Readers of the sections that the engine and the actions own. The full
  // pass of ParseSettings calls them in its fixed order; the custom
  // prerequisites are read by both passes.
  struct SectionReaders {
    std::function<void(RunContext&, ParsePass)> Prerequisites;
    std::function<void(RunContext&)> Install, UpgradeFiles, Links, Registry, UninstallFiles,
        UninstallRegistry, RunPrograms, UninstallRunPrograms;
  } sectionReaders;

  // What the engine asks of the windows and of later steps while it runs.
  struct EngineHooks {
    std::function<void(RunContext&)> ProgressStep;     // the wizard's activity bar
    std::function<void(RunContext&)> ClosePleaseWait;  // the classic path's busy window
    // The last roll-back steps: transferred upgrade files, the restore point.
    std::function<void(RunContext&)> AfterRollBack;
    // The wizard's title while a restore point is made (`creating`), and its
    // installing text again afterwards.
    std::function<void(RunContext&, bool creating)> RestorePointTitle;
    // Rests the thread for up to `ms` milliseconds between two message
    // checks of a minimum display time; unset, the wait only spins.
    std::function<void(RunContext&, uint32_t ms)> Sleep;
    // Asks whether the running programs named may be closed (`force`: they
    // did not close when asked, may they be ended by force); unset, the
    // answer is yes, as in a silent run.
    std::function<bool(RunContext&, const std::vector<std::string>& programs, bool force)>
        AskToClosePrograms;
  } engineHooks;

  // What the main window's load and Install Now call that lives in
  // subsystems not built yet; an unset hook does nothing.
  struct InstallWindowHooks {
    // Called after the custom prerequisites were checked and handled, once
    // the folders are known (not with "/BYPASSCHECKS").
    std::function<void(RunContext&)> CheckPrerequisites;
    // Install Now's look for an earlier installation of this program.
    std::function<void(RunContext&)> CheckAlreadyInstalled;
    // The search for an earlier installation that this upgrade works on
    // (the start-up's hand-off): true when one was found, with
    // State.OldProgramName and OldInstallFolder set; unset, none is found.
    std::function<bool(RunContext&)> FindEarlierInstallation;
    // The drive letters of the computer ("C", "D", ...) for the drive list;
    // unset, the list holds the drives the window itself uses.
    std::function<std::vector<std::string>(RunContext&)> ListDrives;
  } installWindowHooks;

  // The finishing actions that the completion windows start, in the order
  // the window decides; an unset action is skipped.
  struct FinishingActions {
    std::function<void(RunContext&)> RestartComputer, OpenProgram, OpenReadme;
    std::function<void(RunContext&, const std::string& url, bool checkOnline)> OpenWebPage;
  } finishingActions;
};

}  // namespace nyx
