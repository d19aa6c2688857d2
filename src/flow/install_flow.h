// InstallFlow: one install from the main window's load to the driver's
// return, as plain logic over the run context. It does the load-time work
// (checks, the full parser pass, the default folder), holds the user's
// choices (InstallState::Choices), confirms the folder, runs the install
// with a fresh attempt state each time, keeps the busy time, cleans up, and
// ends a failed install the one way there is. The wizard, the classic window
// and a silent run are its drivers: they show and change the choices and
// call these actions; none of them holds state another needs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/run_context.h"

namespace nyx {

// Where the folder lists of the windows start after the load: the drive
// and the folder the classic window's lists show. The text to offer is
// InstallState::InitText1.
struct FolderDefaults {
  std::string Drive;           // "C"
  std::string FolderListPath;  // "C:\Program Files", "C:\" for a root
};

// What the flow asks of the windows while it works; wired by the window
// layer to its question windows. Unset, the create-folder question is
// answered Yes.
struct FlowPrompts {
  std::function<bool(RunContext&)> askCreateFolder;
};

enum class RunResult { Installed, Stopped };

enum class BusyWindow { Wizard, Classic };  // the patch window waits as the classic one

// How long the window stays busy after a short install, so that it does not
// flash by. `barStep`: the wizard then gives its activity bar one more step
// and waits one second more.
struct MinimumDisplay {
  uint32_t waitMs = 0;
  bool barStep = false;
};

constexpr char kDisclaimerNotAccepted[] =
    "Setup Error: The license agreement of this program has not been accepted.  An unattended "
    "install (/QUIET) accepts it only with /ACCEPTLICENSE on the command line.";

constexpr char kCriticalErrorNotice[] =
    "Error: A critical error occurred which prevents this program from installing.";
constexpr char kCriticalErrorReturnError[] =
    "A critical error occurred which prevents this program from installing.";

class InstallFlow {
 public:
  explicit InstallFlow(RunContext& ctx, FlowPrompts prompts = {});

  RunContext& context() { return ctx_; }
  InstallChoices& choices() { return ctx_.State.Choices; }
  const FolderDefaults& defaults() const { return defaults_; }

  // The load: builder version, setup folder, the computer checks, the
  // folders and the full parser pass, the prerequisites, the music, the base
  // folder, the link-scope switches, the writable drive and the default
  // folder, the link choices as the definition presets them. A failure ends
  // the run with its notice. Run again after a stopped install.
  void Load();

  // The effective type of an upgrade setup: "Patch" when it found the
  // earlier installation it works on (true then). An UpgradeOnly setup with
  // nothing to upgrade ends the run.
  bool SettleUpgradeType();
  // The main window's first activation: a later load keeps this setup type.
  void RecordSetupType();

  // Install Now's first steps: the look for an earlier installation and the
  // disclaimer source. True when a disclaimer is to be shown; a disclaimer
  // file that is missing ends the run.
  bool PrepareInstallNow();
  // A disclaimer that an unattended run cannot show: a quiet run without
  // "/ACCEPTLICENSE" ends here with the return-error text, before anything
  // is installed.
  void RequireAcceptedDisclaimer();
  // The patch window's disclaimer source: as Install Now's, but a disclaimer
  // file that is missing is passed over (no disclaimer, no message).
  bool PreparePatchDisclaimer();
  // The folder text the classic window offers: the earlier installation's
  // folder for an upgrade that keeps it (UPGRADEFOLDERMODE: 3), else the
  // default.
  std::string OfferedFolder() const;

  // Confirms `folderText` as the program folder: sets ProgramPath, checks
  // the disk space, creates the folder (after the question when it is not
  // the default one), refuses an upgrade into the old folder that stays.
  // False: back to the folder choice (DoingTheInstall is then cleared). A
  // silent refusal ends the run; a folder that cannot be made ends it with
  // message 37. With `plannedFolders` (a dry run) nothing is made and
  // nothing asked: the folders a real run would create are appended there,
  // highest first.
  bool ConfirmFolder(const std::string& folderText,
                     std::vector<std::string>* plannedFolders = nullptr);

  // One install attempt from a fresh attempt state: the link-scope switch
  // of the choices is recorded for the driver, then the driver runs. Stopped: the user goes back to the folder
  // choice. `elapsedMs` receives how long the driver ran.
  RunResult Run(uint32_t& elapsedMs);

  // Waits out the minimum display time, letting window messages run.
  void KeepBusy(BusyWindow window, uint32_t elapsedMs);
  // After a successful run: closes the log and deletes it unless it is to
  // be kept (KEEPLOGFILE:, Alt+F12 or "/NOREMOVELOGFILE").
  void CleanUp();
  // A stopped install where nobody can choose again (a silent run): the
  // critical-error notice or return error, then the end.
  [[noreturn]] void EndStoppedSilentRun();
  // After success without a window to finish in: the completion window
  // when one is wanted (`showSuccess`), else the silent rules (the program
  // is opened); then the end.
  [[noreturn]] void FinishWithoutWizard(const std::function<void(RunContext&)>& showSuccess);
  // The user stopped the running install (the wizard's Cancel): the
  // installed uninstaller or the roll-back removes it, then the notice
  // (`beforeNotice` lets the window stop its animation) and the end.
  [[noreturn]] void CancelRunningInstall(const std::function<void()>& beforeNotice);

  // A silent patch or upgrade: the restart status file for the calling
  // program ("nyxrebtemp.dat" in the program folder).
  void RecordRestartStatus();

  // The error handler of the whole sequence: the one fatal ending.
  [[noreturn]] void Fail(uint32_t number, const std::string& description);

 private:
  void LoadSteps();
  void TakeFolderFromCommandLine();
  bool DisclaimerSource(bool missingFileEnds);
  void ChooseWritableDrive();
  bool DecideDefaultFolder();
  void ShowFolder(const std::string& path);
  bool ResolveProgramFolder();
  bool CreateMissingFolder();
  bool UpgradeFolderAllowed();
  bool GoBack();
  template <typename Step>
  auto Guarded(Step step) -> decltype(step());

  RunContext& ctx_;
  FlowPrompts prompts_;
  std::vector<std::string>* planned_ = nullptr;  // a dry run's folders to make
  FolderDefaults defaults_;
};

// The steps of the flow that a window's test replaces with recorders; the
// real ones call the flow.
struct InstallSteps {
  std::function<bool(RunContext&, const std::string& folderText)> confirmFolder;
  std::function<RunResult(RunContext&, uint32_t& elapsedMs)> run;
  std::function<void(RunContext&, uint32_t elapsedMs)> keepBusy;
  std::function<void(RunContext&)> cleanUp;

  static InstallSteps Of(InstallFlow& flow, BusyWindow window);
};

// 0 keep the links, 1 move them to the current user, 2 to all users.
int LinkScopeSwitchMode(const RunContext& ctx);

MinimumDisplay MinimumDisplayTime(const RunContext& ctx, BusyWindow window, uint32_t elapsedMs);
// Lets window messages run until `ms` milliseconds have passed.
void WaitProcessingMessages(RunContext& ctx, uint32_t ms);

// The folder lists' path rules: a drive's root ("C:\\"), a path as the
// folder list holds it ("C:" and "C:\\" are the root, any other path loses
// its trailing backslash), and a name below a folder.
std::string DriveRoot(const std::string& letter);
std::string FolderListForm(const std::string& path);
std::string ChildPath(const std::string& folder, const std::string& name);

// The builder version recorded in the setup program's own version resource.
std::string SetupBuilderVersion(RunContext& ctx);

}  // namespace nyx
