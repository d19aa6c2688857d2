#include "flow/install_flow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "actions/links.h"
#include "base/error_numbers.h"
#include "base/text.h"
#include "core/audio.h"
#include "core/command_line.h"
#include "core/install_log.h"
#include "core/messages.h"
#include "core/settings_parser.h"
#include "core/shutdown.h"
#include "engine/backups.h"
#include "engine/file_routines.h"
#include "engine/uninstall_support.h"
#include "engine/upgrade_keep.h"
#include "engine/folders.h"
#include "flow/install_driver.h"
#include "requirements/system_checks.h"
#include "engine/install_failure.h"
#include "requirements/prerequisites.h"

namespace nyx {

namespace {

constexpr char kWriteTestFolder[] = "1928283Test";
constexpr char kProgramFilesName[] = "Program Files";
constexpr char kBuilderMark[] = "NYX SETUP V";

constexpr char kNoRightsNotice[] =
    "Error: Insufficient user rights.  This program can only be installed through an "
    "Administrator account.";
constexpr char kNoRightsReturnError[] =
    "Insufficient user rights. This program can only be installed through an Administrator "
    "account.";
constexpr char kUnknownLoadError[] =
    "An unknown error occurred. The program cannot be installed. Error #";
constexpr char kDisclaimerFileMissing[] =
    "The license/disclaimer file specified for this language cannot be found. You cannot "
    "install this program.";
constexpr char kNothingToUpgradeReturnError[] =
    "No previous installation could be found to upgrade.  This installation is an upgrade for "
    "prior versions.  One of these prior versions could not be found on your computer and so "
    "thus there is nothing to upgrade.";

constexpr char kFolderSwitchNotFullPath[] =
    "Setup Error: The folder given with /DIR= is not a full path (a drive or a network share "
    "and the folders below it): ";

constexpr char kNoFolderNotice[] = "Error: You have not selected a folder to install to.";
constexpr char kUpgradeFolderError[] =
    "ERROR: A version already resides in this folder location and is not set to be removed.  "
    "You must either allow the folder to be changed via the UPGRADEFOLDERMODE setting or allow "
    "the old version to be removed via the UPGRADELEAVEOLD setting.";
constexpr char kUpgradeFolderReturnError[] =
    "A version already resides in this folder location. Folder location is: ";

constexpr char kUserCancelledLine[] = "**USER CANCELLED INSTALLATION!**";
constexpr char kInstallFailedLine[] = "**INSTALL FAILED!**";
constexpr char kUninstallAutomatic[] = " /AUTO";

constexpr uint32_t kPathAccessError = error::kPathFileAccess;

constexpr uint32_t kSecond = 1000;
constexpr uint32_t kShortInstall = 3000;     // below this the window is kept busy
constexpr uint32_t kVeryShortInstall = 1500;  // below this one second more
constexpr uint32_t kMaxSleepSlice = 50;

// A folder that could not be created, carried to the error handler.
struct FolderCreationError : std::runtime_error {
  uint32_t number;
  FolderCreationError(uint32_t n, const std::string& path)
      : std::runtime_error("Path/File access error: " + path), number(n) {}
};

bool CanCreateAndRemove(RunContext& ctx, const std::string& path) {
  if (!ctx.platform.CreateFolder(path)) return false;
  ctx.platform.RemoveFolder(path);
  return true;
}

[[noreturn]] void UnknownLoadError(RunContext& ctx, uint32_t number) {
  const std::string text = kUnknownLoadError + std::to_string(number) + ".";
  EndWithMessage(ctx, text, text);
}

// The disclaimer file of the current language, else the DEFAULT one.
std::string DisclaimerFileName(const RunContext& ctx) {
  const auto& files = ctx.Settings.DisclaimerFiles;
  const size_t language = static_cast<size_t>(LanguageNumber(ctx.Language));
  if (language > 0 && language < files.size() && !files[language].empty()) return files[language];
  return files[kDisclaimerDefaultCell];
}

bool AdministratorMode(const RunContext& ctx) {
  return ctx.State.InstallRights != InstallRights::CurrentUser;
}

bool SameFolder(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

void CreateFolderOrFail(RunContext& ctx, const std::string& path) {
  if (!ctx.platform.CreateFolder(LongPath(ctx, path))) {
    const uint32_t error = ctx.platform.LastErrorNumber();
    throw FolderCreationError(error ? error : kPathAccessError, path);
  }
}

// Creates a folder the sequence picked itself. One that exists already (made
// since the window looked) is used as it is and not marked as made, so the
// roll-back never empties a folder this run did not create. A dry run only
// notes it (`planned`).
void CreateChosenFolder(RunContext& ctx, std::vector<std::string>* planned) {
  if (FolderExists(ctx, ctx.State.ProgramPath)) return;
  if (planned) {
    planned->push_back(ctx.State.ProgramPath);
    return;
  }
  CreateFolderOrFail(ctx, ctx.State.ProgramPath);
  ctx.State.ProgramPathMade = true;
}

// The path itself and every folder above it, shortest first.
std::vector<std::string> PathPrefixes(const std::string& path) {
  std::vector<std::string> out;
  for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
    if (at > 0) out.push_back(path.substr(0, at));
  out.push_back(path);
  return out;
}

// A folder that can be made and removed again: it is missing and its parent
// exists.
bool CanCreateHere(RunContext& ctx, const std::string& path) {
  const std::string target = LongPath(ctx, path);
  if (!ctx.platform.CreateFolder(target)) return false;
  ctx.platform.RemoveFolder(target);
  return true;
}

// The end of a cancelled install: the window's last step, the notice, the end.
[[noreturn]] void EndCancelled(RunContext& ctx, const std::function<void()>& beforeNotice) {
  if (beforeNotice) beforeNotice();
  ShowNotice(ctx, Message(ctx, msg::UserCancelled));
  EndSetup(ctx, RunEnd::Cancelled);
}

// A folder below a drive's root ("C:\Apps\App") or below a network share
// ("\\server\share\App"): it does not depend on the current drive or folder,
// is no root, has no "." or ".." part to lead it elsewhere, and no character
// that a name cannot hold.
bool IsFullFolderPath(const std::string& text) {
  const std::string path = WithoutTrailingBackslash(text);
  size_t rest;  // where the folders below the root begin
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      path[2] == '\\') {
    rest = 3;
  } else if (path.compare(0, 2, "\\\\") == 0) {
    const size_t share = path.find('\\', 2);
    if (share == std::string::npos || share == 2) return false;
    const size_t end = path.find('\\', share + 1);
    if (end == std::string::npos || end == share + 1) return false;
    rest = end + 1;
  } else {
    return false;
  }
  if (rest >= path.size()) return false;
  if (path.find_first_of("/:*?\"<>|", rest) != std::string::npos) return false;
  for (size_t start = rest; start <= path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = Trim(path.substr(start, end - start));
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool Upgrade(const RunContext& ctx) {
  return ctx.State.Type == SetupType::Patch && ctx.Settings.DeclaredType != SetupType::Patch;
}

}  // namespace

std::string DriveRoot(const std::string& letter) { return Upper(letter) + ":\\"; }

std::string FolderListForm(const std::string& path) {
  std::string p = Trim(path);
  if (p.size() <= 2) return p.empty() ? p : WithoutTrailingBackslash(p) + "\\";
  if (p.size() == 3 && p[1] == ':') return p;
  return WithoutTrailingBackslash(p);
}

std::string ChildPath(const std::string& folder, const std::string& name) {
  return (!folder.empty() && folder.back() == '\\' ? folder : folder + "\\") + name;
}

// --- the flow ---------------------------------------------------------------------------

InstallFlow::InstallFlow(RunContext& ctx, FlowPrompts prompts)
    : ctx_(ctx), prompts_(std::move(prompts)) {}

template <typename Step>
auto InstallFlow::Guarded(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const FolderCreationError& e) {
    Fail(e.number, e.what());
  } catch (const std::bad_alloc&) {
    Fail(error::kOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    Fail(error::kInternalError, e.what());
  }
}

void InstallFlow::Load() {
  try {
    LoadSteps();
    TakeFolderFromCommandLine();
  } catch (const std::bad_alloc&) {
    UnknownLoadError(ctx_, error::kOutOfMemory);
  } catch (const std::exception&) {
    UnknownLoadError(ctx_, error::kInternalError);
  }
}

// Follows the classic window's lists: the drive and the folder they show.
void InstallFlow::ShowFolder(const std::string& path) {
  defaults_.Drive = Upper(path.substr(0, 1));
  defaults_.FolderListPath = FolderListForm(path);
}

void InstallFlow::LoadSteps() {
  RunContext& ctx = ctx_;
  InstallState& s = ctx.State;
  s.NYXVersion = SetupBuilderVersion(ctx);
  s.InitCurrentDir = WithoutTrailingBackslash(ctx.SetupFolder);
  RunStartupChecks(ctx);

  // The folders the definition's keys depend on, then the keys once more.
  ResolveProgramFilesFolders(ctx);
  ReplaceFolderKeywords(ctx);
  ParseSettings(ctx, ParsePass::Full);
  if (!HasSwitch(ctx.CommandLine, Switch::BypassChecks)) {
    CheckPrerequisites(ctx);
    if (ctx.installWindowHooks.CheckPrerequisites) ctx.installWindowHooks.CheckPrerequisites(ctx);
  }
  if (ctx.Flags.AudioState == AudioState::Deferred) {
    ctx.Flags.AudioState = AudioState::Playing;
    StartAudio(ctx, ctx.Settings.AudioLoop);
  }

  const SetupSettings& set = ctx.Settings;
  // The link scope of the load is applied to each install attempt's links:
  // a non-administrator's install moves them to his own locations, the
  // command line may move an administrator's; the scope box is offered for
  // the scope the links then have.
  s.LoadLinkScopeSwitches.clear();
  const std::string base = DecideBaseFolder(ctx);
  if (AdministratorMode(ctx)) {
    if (HasSwitch(ctx.CommandLine, Switch::CurrentUser)) s.LoadLinkScopeSwitches.push_back(1);
    if (HasSwitch(ctx.CommandLine, Switch::AllUsers)) s.LoadLinkScopeSwitches.push_back(2);
    if (set.ShowLinkChangeOption) CheckLinkScope(ctx);
  }
  s.RunElevated = set.RequiresElevatedAdmin || (!HasSwitch(ctx.CommandLine, Switch::Diag) &&
                                                !HasSwitch(ctx.CommandLine, Switch::Bootstrapper));

  // The definition presets the link choices; the windows show them.
  InstallChoices& c = s.Choices;
  c = InstallChoices{};
  c.ProgramsLink = set.ProgramsCheckValue;
  c.StartMenuLink = set.StartMenuCheckValue;
  c.DesktopLink = set.DesktopCheckValue;

  const std::string start = base.empty() ? s.InitCurrentDir : base;
  ShowFolder(start);
  s.FinalDirPath = defaults_.FolderListPath;
  ChooseWritableDrive();

  s.Type = s.IType ? *s.IType : set.DeclaredType;

  if (base.empty() && !DecideDefaultFolder()) return;
  s.progpath = base.empty() ? s.progpath : base;
  s.DefaultFolderExisted = !CanCreateAndRemove(ctx, ChildPath(s.progpath, set.InitialFolder));
  // The folder list moves to the base folder; the drive list stays.
  defaults_.FolderListPath = FolderListForm(s.progpath.size() <= 2 ? s.progpath + "\\" : s.progpath);
  s.FinalDirPath = defaults_.FolderListPath;
  s.InitText1 = ChildPath(defaults_.FolderListPath, set.InitialFolder);
}

// "/DIR=<folder>" replaces the default folder that the windows offer and a
// silent run installs into. A patch works on the installed program's folder
// and takes none.
void InstallFlow::TakeFolderFromCommandLine() {
  RunContext& ctx = ctx_;
  const std::optional<std::string> folder = FolderSwitchValue(ctx.CommandLine);
  if (!folder || ctx.Settings.DeclaredType == SetupType::Patch) return;
  if (!IsFullFolderPath(*folder)) {
    const std::string text = kFolderSwitchNotFullPath + *folder;
    EndWithMessage(ctx, text, text);
  }
  ctx.State.InitText1 = WithoutTrailingBackslash(*folder);
}

// The folder list's path must be writable: else the other of drives C and D.
void InstallFlow::ChooseWritableDrive() {
  ctx_.State.thelet = defaults_.Drive;
  if (CanCreateAndRemove(ctx_, ChildPath(defaults_.FolderListPath, kWriteTestFolder))) return;
  const std::string other = defaults_.Drive == "C" ? "D" : "C";
  if (!ctx_.platform.FolderExists(DriveRoot(other)))
    EndWithMessage(ctx_, kNoRightsNotice, kNoRightsReturnError);
  ShowFolder(DriveRoot(other));
  if (!CanCreateAndRemove(ctx_, ChildPath(defaults_.FolderListPath, kWriteTestFolder)))
    EndWithMessage(ctx_, kNoRightsNotice, kNoRightsReturnError);
}

// Without a base folder: the drive's program files folder when it exists.
// Returns false when there is none either, and the load ends there.
bool InstallFlow::DecideDefaultFolder() {
  InstallState& s = ctx_.State;
  s.progpath = s.thelet + ":\\" + kProgramFilesName;
  if (!CanCreateAndRemove(ctx_, s.progpath)) return true;
  s.progpath.clear();
  if (defaults_.Drive != s.thelet) ShowFolder(DriveRoot(s.thelet));
  s.InitText1 = defaults_.FolderListPath;
  return false;
}

bool InstallFlow::SettleUpgradeType() {
  RunContext& ctx = ctx_;
  SetupType& type = ctx.State.Type;
  const auto& find = ctx.installWindowHooks.FindEarlierInstallation;
  const auto found = [&] { return find && find(ctx); };
  if (type == SetupType::ApplicationWithUpgradeSupport) {
    type = found() ? SetupType::Patch : SetupType::Application;
    return type == SetupType::Patch;
  }
  if (type == SetupType::UpgradeOnly) {
    if (!found())
      EndWithMessage(ctx, Message(ctx, msg::NoEarlierInstallation), kNothingToUpgradeReturnError);
    type = SetupType::Patch;
    return true;
  }
  return false;
}

void InstallFlow::RecordSetupType() { ctx_.State.IType = ctx_.State.Type; }

bool InstallFlow::PrepareInstallNow() {
  RunContext& ctx = ctx_;
  if (ctx.installWindowHooks.CheckAlreadyInstalled) ctx.installWindowHooks.CheckAlreadyInstalled(ctx);
  return DisclaimerSource(true);
}

bool InstallFlow::PreparePatchDisclaimer() { return DisclaimerSource(false); }

bool InstallFlow::DisclaimerSource(bool missingFileEnds) {
  RunContext& ctx = ctx_;
  InstallState& s = ctx.State;
  const std::string file = DisclaimerFileName(ctx);
  if (file.empty()) {
    if (ctx.Settings.DisclaimerText.empty()) return false;
    s.DisclaimerFromFile = false;
  } else {
    s.DFullFileToOpen = file[0] == '\\' ? s.InitCurrentDir + file : s.InitCurrentDir + "\\" + file;
    if (!ctx.platform.FileExists(s.DFullFileToOpen)) {
      if (missingFileEnds) FatalNotice(ctx, kDisclaimerFileMissing);
      return false;
    }
    s.DisclaimerFromFile = true;
  }
  return true;
}

void InstallFlow::RequireAcceptedDisclaimer() {
  if (ctx_.Quiet && !HasSwitch(ctx_.CommandLine, Switch::AcceptLicense))
    EndWithMessage(ctx_, kDisclaimerNotAccepted, kDisclaimerNotAccepted);
}

std::string InstallFlow::OfferedFolder() const {
  const RunContext& ctx = ctx_;
  if (ctx.State.Type == SetupType::Patch && ctx.Settings.UpgradeFolderMode == 3)
    return ctx.State.OldInstallFolder;
  return ctx.State.InitText1;
}

// --- folder confirmation ----------------------------------------------------------------

bool InstallFlow::GoBack() {
  ctx_.State.DoingTheInstall = false;
  return false;
}

bool InstallFlow::ConfirmFolder(const std::string& folderText,
                                std::vector<std::string>* plannedFolders) {
  planned_ = plannedFolders;
  InstallState& s = ctx_.State;
  s.ProgramPath = WithoutTrailingBackslash(Trim(folderText));
  if (s.ProgramPath.empty()) {
    ShowNotice(ctx_, kNoFolderNotice);
    return GoBack();
  }
  if (CheckDiskSpace(ctx_)) return GoBack();
  s.ProgramPathMade = false;
  return Guarded([&] {
    if (!ResolveProgramFolder()) return GoBack();
    if (!UpgradeFolderAllowed()) return GoBack();
    return true;
  });
}

// Returns false when the user went back.
bool InstallFlow::ResolveProgramFolder() {
  RunContext& ctx = ctx_;
  InstallState& s = ctx.State;
  const std::string& name = ctx.Settings.InitialFolder;
  const std::string defaultFolder = s.progpath + "\\" + name;
  if (s.ProgramPath == defaultFolder && !s.DefaultFolderExisted) {
    CreateChosenFolder(ctx, planned_);
  } else if (!s.progpath.empty() && SameFolder(s.ProgramPath, s.progpath)) {
    s.ProgramPath = s.progpath + "\\" + name;  // a bare base folder gets the program's folder
    CreateChosenFolder(ctx, planned_);
  } else if (!ctx.Folders.ProgramFilesFolder.empty() &&
             SameFolder(s.ProgramPath, ctx.Folders.ProgramFilesFolder)) {
    s.ProgramPath = ctx.Folders.ProgramFilesFolder + "\\" + name;
    CreateChosenFolder(ctx, planned_);
  } else if (!FolderExists(ctx, s.ProgramPath)) {
    return CreateMissingFolder();
  }
  return true;
}

// Returns false when the user declined the new folder.
bool InstallFlow::CreateMissingFolder() {
  RunContext& ctx = ctx_;
  const std::string& path = ctx.State.ProgramPath;
  const std::vector<std::string> prefixes = PathPrefixes(path);
  size_t first = prefixes.size() - 1;  // nothing creatable: the creation fails below
  // A dry run makes no test folder: the highest missing level is the one
  // whose parent exists.
  auto creatable = [&](size_t i) {
    if (!planned_) return CanCreateHere(ctx, prefixes[i]);
    return !FolderExists(ctx, prefixes[i]) && (i == 0 || FolderExists(ctx, prefixes[i - 1]));
  };
  for (size_t i = prefixes.size(); i-- > 0;) {
    if (creatable(i)) {
      first = i;
      break;
    }
  }
  if (planned_) {
    planned_->insert(planned_->end(), prefixes.begin() + static_cast<long>(first), prefixes.end());
    return true;
  }
  // A quiet run shows no question: the answer is the default, Yes.
  if (!ctx.Quiet && prompts_.askCreateFolder && !prompts_.askCreateFolder(ctx)) return false;
  std::vector<std::string> parents;
  for (size_t i = first; i < prefixes.size(); ++i) {
    CreateFolderOrFail(ctx, prefixes[i]);
    if (i + 1 < prefixes.size()) parents.push_back(prefixes[i]);
  }
  ctx.State.CreatedFolderList.insert(ctx.State.CreatedFolderList.end(), parents.rbegin(),
                                     parents.rend());
  ctx.State.ProgramPathMade = true;
  return true;
}

// An upgrade that keeps the old version may not install over it. Returns
// false (or ends a silent run) when it would.
bool InstallFlow::UpgradeFolderAllowed() {
  RunContext& ctx = ctx_;
  const SetupSettings& set = ctx.Settings;
  if (!Upgrade(ctx) || !set.UpgradeLeaveOld ||
      !SameFolder(ctx.State.ProgramPath, ctx.State.OldInstallFolder))
    return true;
  const std::string notice = set.UpgradeFolderMode == 1 ? Message(ctx, msg::UpgradeFolderTaken)
                                                        : std::string(kUpgradeFolderError);
  TellUser(ctx, notice, kUpgradeFolderReturnError + ctx.State.ProgramPath);
  if (IsSilent(ctx.SilentLevel)) EndSetup(ctx);
  return false;
}

// --- the run --------------------------------------------------------------------------------

RunResult InstallFlow::Run(uint32_t& elapsedMs) {
  RunContext& ctx = ctx_;
  return Guarded([&] {
    // Decided afresh for every attempt; the driver applies it to the
    // attempt's own copy of the links.
    ctx.State.BoxLinkScopeSwitch = LinkScopeSwitchMode(ctx);
    const uint32_t start = ctx.platform.TickCount();
    ctx.State.DoingTheInstall = true;
    RunInstall(ctx);
    elapsedMs = ctx.platform.TickCount() - start;
    return ctx.State.DoingTheInstall ? RunResult::Installed : RunResult::Stopped;
  });
}

void InstallFlow::KeepBusy(BusyWindow window, uint32_t elapsedMs) {
  const MinimumDisplay wait = MinimumDisplayTime(ctx_, window, elapsedMs);
  if (wait.waitMs > 0) WaitProcessingMessages(ctx_, wait.waitMs);
  if (!wait.barStep) return;
  if (ctx_.engineHooks.ProgressStep) ctx_.engineHooks.ProgressStep(ctx_);
  WaitProcessingMessages(ctx_, kSecond);
}

void InstallFlow::CleanUp() {
  RunContext& ctx = ctx_;
  Guarded([&] {
    CloseInstallLog(ctx);
    const bool keep = ctx.Settings.KeepLogFile || ctx.Flags.KeepLogRequested ||
                      HasSwitch(ctx.CommandLine, Switch::NoRemoveLogFile);
    if (!keep) DeleteInstallLog(ctx);
  });
}

void InstallFlow::EndStoppedSilentRun() {
  TellUser(ctx_, kCriticalErrorNotice, kCriticalErrorReturnError);
  CloseInstallLog(ctx_);
  EndSetup(ctx_);
}

void InstallFlow::FinishWithoutWizard(const std::function<void(RunContext&)>& showSuccess) {
  RunContext& ctx = ctx_;
  // A quiet run shows nothing and starts nothing; a restart it needs is
  // left to the calling program, which learns of it from the exit code.
  if (ctx.Quiet) EndSetup(ctx);
  const bool successWindowWanted =
      !HasSwitch(ctx.CommandLine, Switch::NoInstSuccessMsg) && ctx.Settings.ShowSuccessful;
  if (ctx.SilentLevel == SilentLevel::Interactive || ctx.Settings.Reboot != 0) {
    if (successWindowWanted && showSuccess) showSuccess(ctx);
  } else if (!ctx.Settings.ProgramToOpen.empty() &&
             !HasSwitch(ctx.CommandLine, Switch::NoAutorun) && ctx.finishingActions.OpenProgram) {
    ctx.finishingActions.OpenProgram(ctx);
  }
  EndSetup(ctx);
}

// The user stopped a running install: the installed uninstaller removes what
// the install already registered; before that point the roll-back removes
// the copied files.
void InstallFlow::CancelRunningInstall(const std::function<void()>& beforeNotice) {
  RunContext& ctx = ctx_;
  WriteLogText(ctx, kUserCancelledLine);
  WriteLogText(ctx, "");
  WriteLogText(ctx, kInstallFailedLine);

  if (ctx.Run.RollbackByUninstaller && !ctx.Run.UninstallFile.empty()) {
    const std::string uninstaller =
        WithoutTrailingBackslash(ctx.State.ProgramPath) + "\\" + ctx.Run.UninstallerFileName;
    const std::string command =
        MakeUninstallString(uninstaller, ctx.Run.UninstallFile) + kUninstallAutomatic;
    CloseInstallLog(ctx);
    DeleteInstallLog(ctx);
    if (ctx.platform.RunAndWait(command)) {
      RestoreKeptVersion(ctx);  // an upgrade puts the earlier version back
      EndCancelled(ctx, beforeNotice);
    }
    // The uninstaller could not be started: the roll-back still removes
    // the copied files.
  }
  // The log goes first: open (or read-only once closed) inside the program
  // folder, it would keep the roll-back from removing that folder.
  CloseInstallLog(ctx);
  DeleteInstallLog(ctx);
  RollBack(ctx);
  EndCancelled(ctx, beforeNotice);
}

void InstallFlow::RecordRestartStatus() { WriteRestartStatus(ctx_); }

void InstallFlow::Fail(uint32_t number, const std::string& description) {
  const InstallError error{number, description};
  FailInstall(ctx_, &error);
}

InstallSteps InstallSteps::Of(InstallFlow& flow, BusyWindow window) {
  InstallSteps s;
  s.confirmFolder = [&flow](RunContext&, const std::string& text) {
    return flow.ConfirmFolder(text);
  };
  s.run = [&flow](RunContext&, uint32_t& elapsedMs) { return flow.Run(elapsedMs); };
  s.keepBusy = [&flow, window](RunContext&, uint32_t elapsedMs) {
    flow.KeepBusy(window, elapsedMs);
  };
  s.cleanUp = [&flow](RunContext&) { flow.CleanUp(); };
  return s;
}

// --- link scope and busy time ---------------------------------------------------------

int LinkScopeSwitchMode(const RunContext& ctx) {
  if (!ctx.Settings.ShowLinkChangeOption || ctx.State.Choices.KeepLinkScope) return 0;
  if (ctx.State.Links == LinkScope::AllUsers) return 1;
  if (ctx.State.Links == LinkScope::CurrentUser) return 2;
  return 0;
}

MinimumDisplay MinimumDisplayTime(const RunContext& ctx, BusyWindow window, uint32_t elapsedMs) {
  MinimumDisplay out;
  if (elapsedMs >= kShortInstall) return out;
  const uint32_t extra = elapsedMs < kVeryShortInstall ? kSecond : 0;
  if (window == BusyWindow::Wizard) {
    out.waitMs = (ctx.Flags.AnimationOff ? kSecond : 3 * kSecond) + extra;
    out.barStep = ctx.Run.ProgressBarOn;
  } else if (!ctx.State.NoAnimation) {
    out.waitMs = 3 * kSecond + extra;
  }
  return out;
}

void WaitProcessingMessages(RunContext& ctx, uint32_t ms) {
  const uint32_t start = ctx.platform.TickCount();
  for (;;) {
    ctx.host.DoEvents();
    const uint32_t passed = ctx.platform.TickCount() - start;
    if (passed >= ms) return;
    if (ctx.engineHooks.Sleep) ctx.engineHooks.Sleep(ctx, std::min(ms - passed, kMaxSleepSlice));
  }
}

std::string SetupBuilderVersion(RunContext& ctx) {
  const std::string self = ctx.platform.OwnModulePath();
  const auto fixed = ctx.platform.FileVersion(self);
  const uint32_t major = fixed ? fixed->mostSignificant >> 16 : 0;
  const uint32_t minor = fixed ? fixed->mostSignificant & 0xFFFF : 0;
  std::string version = std::to_string(major) + "." + std::to_string(minor);
  if (major != 0) return version;
  for (const char* name : {"Comments", "Comments2"}) {
    const std::string comment = ctx.platform.VersionResourceString(self, name).value_or("");
    const size_t at = Upper(comment).find(kBuilderMark);
    if (at == std::string::npos) continue;
    const std::string rest = comment.substr(at + sizeof kBuilderMark - 1);
    version = rest.substr(0, rest.find(' '));
  }
  return version;
}

}  // namespace nyx
