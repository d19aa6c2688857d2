/*
 * Confirms the program folder and runs the install driver, under one error handler.
 * ConfirmInstallFolder trims the folder text and checks disk space. It then resolves and creates
 * the folder and refuses an upgrade into the old folder; each refusal clears DoingTheInstall.
 * RunConfirmedInstall switches the link scope, times the driver, and reports whether it sent the
 * user back. KeepBusyForMinimumTime pads short runs, and CleanUpAfterInstall closes the log.
 * Guarded turns every exception in these steps into InstallRunFailed. That handler logs the error,
 * rolls back, reports and ends the run.
 */
#include "ui/install_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/error_numbers.h"
#include "base/text.h"
#include "engine/backups.h"
#include "engine/file_copy.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "engine/install_driver.h"
#include "core/command_line.h"
#include "core/install_log.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "core/system_facts.h"
#include "ui/create_dir.h"

namespace nyx::ui {

namespace {

constexpr char kNoFolderNotice[] = "Error: You have not selected a folder to install to.";
constexpr char kUpgradeFolderError[] =
    "ERROR: A version already resides in this folder location and is not set to be removed.  "
    "You must either allow the folder to be changed via the UPGRADEFOLDERMODE setting or allow "
    "the old version to be removed via the UPGRADELEAVEOLD setting.";
constexpr char kUpgradeFolderReturnError[] =
    "A version already resides in this folder location. Folder location is: ";

// The number used when the platform reports no error number for a failed folder creation.
constexpr uint32_t kPathAccessError = 75;

constexpr uint32_t kSecond = 1000;
constexpr uint32_t kShortInstall = 3000;     // below this the window is kept busy
constexpr uint32_t kVeryShortInstall = 1500;  // below this one second more
// Sleeps are cut into slices of at most 50 ms, so window messages run at least that often.
constexpr uint32_t kMaxSleepSlice = 50;

// A folder that could not be created, carried to the error handler.
struct FolderCreationError : std::runtime_error {
  uint32_t number;
  FolderCreationError(uint32_t n, const std::string& path)
      : std::runtime_error("Path/File access error: " + path), number(n) {}
};

// Runs `step`; any run-time error inside ends in the error handler.
template <typename Step>
auto Guarded(RunContext& ctx, Step step) -> decltype(step()) {
  // Each handler calls the no-return InstallRunFailed, so no value is needed after the catches.
  // FolderCreationError must come before std::exception, since it derives from runtime_error.
  try {
    return step();
  } catch (const FolderCreationError& e) {
    InstallRunFailed(ctx, e.number, e.what());
  } catch (const std::bad_alloc&) {
    InstallRunFailed(ctx, error::kOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    InstallRunFailed(ctx, error::kInternalError, e.what());
  }
}

// Compares case-insensitively by uppercasing both sides.
bool SameFolder(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

void CreateFolderOrFail(RunContext& ctx, const std::string& path) {
  if (!ctx.platform.CreateFolder(LongPath(ctx, path))) {
    const uint32_t error = ctx.platform.LastErrorNumber();
    // A zero error number from the platform becomes kPathAccessError, so the handler always gets a
    // nonzero number.
    throw FolderCreationError(error ? error : kPathAccessError, path);
  }
}

// Creates a folder the sequence picked itself. One that exists already (made
// since the window looked) is used as it is and not marked as made, so the
// roll-back never empties a folder this run did not create.
void CreateChosenFolder(RunContext& ctx) {
  if (FolderExists(ctx, ctx.State.ProgramPath)) return;
  CreateFolderOrFail(ctx, ctx.State.ProgramPath);
  ctx.State.ProgramPathMade = true;
}

// The path itself and every folder above it, shortest first.
std::vector<std::string> PathPrefixes(const std::string& path) {
  std::vector<std::string> out;
  // For "C:\A\B" this yields "C:", "C:\A", "C:\A\B". A backslash at position 0 is skipped, so no
  // empty prefix is produced.
  for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
    if (at > 0) out.push_back(path.substr(0, at));
  out.push_back(path);
  return out;
}

// A folder that can be made and removed again: it is missing and its parent
// exists.
bool CanCreateHere(RunContext& ctx, const std::string& path) {
  const std::string target = LongPath(ctx, path);
  // The probe succeeds only when the folder was missing and its parent exists. The folder is
  // removed at once, so probing leaves nothing behind.
  if (!ctx.platform.CreateFolder(target)) return false;
  ctx.platform.RemoveFolder(target);
  return true;
}

// Returns false when the user declined the new folder.
bool CreateMissingFolder(RunContext& ctx, CreateFolderQuestion ask) {
  const std::string& path = ctx.State.ProgramPath;
  const std::vector<std::string> prefixes = PathPrefixes(path);
  // The search goes from the full path toward the root and stops at the deepest prefix that can be
  // created. For "C:\A\B\C" with only "C:" existing, the stop is at "C:\A".
  size_t first = prefixes.size() - 1;  // nothing creatable: the creation fails below
  for (size_t i = prefixes.size(); i-- > 0;) {
    if (CanCreateHere(ctx, prefixes[i])) {
      first = i;
      break;
    }
  }
  // The question comes after probing but before any creation, so declining leaves no new folders.
  if (!ask(ctx)) return false;
  std::vector<std::string> parents;
  for (size_t i = first; i < prefixes.size(); ++i) {
    CreateFolderOrFail(ctx, prefixes[i]);
    // Every created folder except the program folder itself goes to parents; ProgramPathMade marks
    // that one.
    if (i + 1 < prefixes.size()) parents.push_back(prefixes[i]);
  }
  // Parents are appended deepest first. For "C:\A\B\C" the list gets "C:\A\B", then "C:\A".
  ctx.State.CreatedFolderList.insert(ctx.State.CreatedFolderList.end(), parents.rbegin(),
                                     parents.rend());
  ctx.State.ProgramPathMade = true;
  return true;
}

// Returns false when the user went back.
bool ResolveProgramFolder(RunContext& ctx, CreateFolderQuestion ask) {
  InstallState& s = ctx.State;
  const std::string& name = ctx.Settings.InitialFolder;
  const std::string defaultFolder = s.progpath + "\\" + name;
  // The default folder with dlpath "false" is created without asking.
  if (s.ProgramPath == defaultFolder && s.dlpath == "false") {
    CreateChosenFolder(ctx);
  } else if (!s.progpath.empty() && SameFolder(s.ProgramPath, s.progpath)) {
    // If progpath is "C:\Apps" and the name is "Tool", a typed "c:\apps" becomes "C:\Apps\Tool".
    s.ProgramPath = s.progpath + "\\" + name;  // a bare base folder gets the program's folder
    CreateChosenFolder(ctx);
  } else if (!ctx.Folders.ProgramFilesFolder.empty() &&
             SameFolder(s.ProgramPath, ctx.Folders.ProgramFilesFolder)) {
    s.ProgramPath = ctx.Folders.ProgramFilesFolder + "\\" + name;
    CreateChosenFolder(ctx);
  } else if (!FolderExists(ctx, s.ProgramPath)) {
    // Only a missing folder of the user's own choice is asked about; an existing one falls through
    // as accepted.
    return CreateMissingFolder(ctx, ask);
  }
  return true;
}

// An upgrade that keeps the old version may not install over it. Returns
// false (or ends a silent run) when it would.
bool UpgradeFolderAllowed(RunContext& ctx) {
  const SetupSettings& set = ctx.Settings;
  // An upgrade runs as Patch but was declared as something else.
  const bool upgrade = set.Type == SetupType::Patch && set.DeclaredType != SetupType::Patch;
  if (!upgrade || !set.UpgradeLeaveOld ||
      !SameFolder(ctx.State.ProgramPath, ctx.State.OldInstallFolder))
    return true;
  // Mode 1 uses the message table; any other mode uses the fixed English text that names both
  // settings.
  ctx.State.TheCaptionLine = set.UpgradeFolderMode == 1
                                 ? Message(ctx, msg::UpgradeFolderTaken)
                                 : std::string(kUpgradeFolderError);
  // Silent level 2 writes the return error instead of a notice. Any silent level then ends the
  // run.
  if (ctx.SilentLevel == 2)
    WriteReturnError(ctx, kUpgradeFolderReturnError + ctx.State.ProgramPath);
  else if (ctx.showNotice)
    ctx.showNotice(ctx);
  if (ctx.SilentLevel > 0) EndSetup(ctx);
  return false;
}

bool GoBack(RunContext& ctx) {
  // Returns false so that callers can go back in one statement.
  ctx.State.DoingTheInstall = false;
  return false;
}

// "500M" -> 500 and 'M'; no unit letter reads as bytes.
std::pair<double, char> SizeParts(const std::string& text) {
  const std::string t = Upper(Trim(text));
  char* end = nullptr;
  // strtod reads the leading number. "2.5 GB" gives 2.5 and 'G'; text with no number gives 0.
  const double value = std::strtod(t.c_str(), &end);
  const std::string rest = Trim(end ? std::string(end) : std::string());
  const char unit = rest.empty() ? 'B' : rest[0];
  return {value, unit};
}

bool SmallUnit(char unit) { return unit == 'B' || unit == 'K'; }

}  // namespace

// --- disk space ---------------------------------------------------------------------

int DiskCheck(const std::string& requirement, const std::string& freeText) {
  // An empty or "0B" free text, or one starting with '-', is unknown and counts as enough space.
  if (freeText.empty() || freeText == "0B" || freeText[0] == '-') return -1;
  auto [free, freeUnit] = SizeParts(freeText);
  auto [needed, neededUnit] = SizeParts(requirement);
  // Free space in bytes or KB means too little, whatever the requirement is.
  if (SmallUnit(freeUnit)) return 0;
  // A requirement in bytes or KB is met by any free space in larger units.
  if (SmallUnit(neededUnit)) return 1;
  if (neededUnit == 'M' && freeUnit == 'G') {
    if (needed < 1000) return 1;
    // MB is converted to GB with one decimal. Needing 1250M with "1.3G" free: nearbyint(12.5) is
    // 12, then 1.2 < 1.3 gives 1.
    needed = std::nearbyint(needed / 100) / 10;  // one decimal, halves to the even digit
  } else if (neededUnit == 'G' && freeUnit == 'M') {
    return 0;
  }
  // Equal amounts count as too little: 500M needed with 500M free gives 0.
  return needed < free ? 1 : 0;
}

bool CheckDiskSpace(RunContext& ctx) {
  const std::string needed = Trim(ctx.Settings.Hd);
  const std::string& path = ctx.State.ProgramPath;
  // With no HD: requirement or no path, nothing is checked and the install goes on.
  if (needed.empty() || path.empty()) return false;
  // The drive root is formed from the path's first letter: "D:\Games" gives "D:\". A failed query
  // is read as zero bytes.
  const auto freeBytes = ctx.platform.DiskFreeBytes(path.substr(0, 1) + ":\\");
  const std::string free = SizeText(freeBytes.value_or(0));
  // Only 0 stops here; unknown (-1) and enough (1) both pass.
  if (DiskCheck(needed, free) != 0) return false;
  ctx.State.TheCaptionLine =
      ctx.LanguageBase == 100
          ? "Error: The drive you selected does not have enough disk space to install this "
            "program. This program requires " +
                needed + "B of space.  The drive you selected has " + free +
                "B of space. Please select a different drive."
          : Message(ctx, msg::RequirementMissing) + " " + needed + "B HD disk space.";
  if (ctx.SilentLevel == 2)
    WriteReturnError(ctx, "Not enough disk space to install. " + needed +
                              "B of space is required, but your default drive only has " + free +
                              "B of space.");
  else if (ctx.showNotice)
    ctx.showNotice(ctx);
  if (ctx.SilentLevel > 0) EndSetup(ctx);
  return true;
}

// --- folder confirmation -----------------------------------------------------------

bool ConfirmInstallFolder(RunContext& ctx, const std::string& folderText,
                          CreateFolderQuestion ask) {
  InstallState& s = ctx.State;
  s.ProgramPath = WithoutTrailingBackslash(Trim(folderText));
  if (s.ProgramPath.empty()) {
    ShowNotice(ctx, kNoFolderNotice);
    return GoBack(ctx);
  }
  // Disk space is checked before any folder is created.
  if (CheckDiskSpace(ctx)) return GoBack(ctx);
  // Reset before resolving, so only a folder created in this pass is marked as made.
  s.ProgramPathMade = false;
  return Guarded(ctx, [&] {
    if (!ResolveProgramFolder(ctx, ask ? ask : AskToCreateFolder)) return GoBack(ctx);
    if (!UpgradeFolderAllowed(ctx)) return GoBack(ctx);
    return true;
  });
}

// --- the run ------------------------------------------------------------------------

int LinkScopeSwitchMode(const RunContext& ctx, LinkScopeBoxes boxes) {
  if (!ctx.Settings.ShowLinkChangeOption) return 0;
  // Scope "ALL" with the all-users box unticked gives 1; "USER" with the current-user box unticked
  // gives 2.
  if (ctx.State.LinkScope == "ALL" && !boxes.allUsers) return 1;
  if (ctx.State.LinkScope == "USER" && !boxes.currentUser) return 2;
  return 0;
}

RunResult RunConfirmedInstall(RunContext& ctx, LinkScopeBoxes boxes, uint32_t& elapsedMs) {
  return Guarded(ctx, [&] {
    if (const int mode = LinkScopeSwitchMode(ctx, boxes)) SwitchLinkScope(ctx, mode);
    const uint32_t start = ctx.platform.TickCount();
    ctx.State.DoingTheInstall = true;
    RunInstall(ctx);
    // Both ticks are taken around the driver alone, so the link-scope switch is not timed.
    elapsedMs = ctx.platform.TickCount() - start;
    // The driver clears DoingTheInstall when it sends the user back, which gives Stopped.
    return ctx.State.DoingTheInstall ? RunResult::Installed : RunResult::Stopped;
  });
}

MinimumDisplay MinimumDisplayTime(const RunContext& ctx, BusyWindow window, uint32_t elapsedMs) {
  MinimumDisplay out;
  // Example: the wizard with animation, after 1000 ms, waits 3000 + 1000 = 4000 ms. After 2000 ms
  // it waits 3000. A classic window with NoAnimation waits nothing.
  if (elapsedMs >= kShortInstall) return out;
  const uint32_t extra = elapsedMs < kVeryShortInstall ? kSecond : 0;
  if (window == BusyWindow::Wizard) {
    out.waitMs = (ctx.Flags.AnimationOff ? kSecond : 3 * kSecond) + extra;
    out.barStep = ctx.Settings.ShowProgressBar;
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
    // Example: with ms 120 and 100 passed, the sleep is 20. Without a Sleep hook the loop keeps
    // running DoEvents until the time is up.
    if (ctx.engineHooks.Sleep) ctx.engineHooks.Sleep(ctx, std::min(ms - passed, kMaxSleepSlice));
  }
}

void KeepBusyForMinimumTime(RunContext& ctx, BusyWindow window, uint32_t elapsedMs) {
  const MinimumDisplay wait = MinimumDisplayTime(ctx, window, elapsedMs);
  if (wait.waitMs > 0) WaitProcessingMessages(ctx, wait.waitMs);
  if (!wait.barStep) return;
  if (ctx.engineHooks.ProgressStep) ctx.engineHooks.ProgressStep(ctx);
  // The extra second after the bar step lets the step show.
  WaitProcessingMessages(ctx, kSecond);
}

void CleanUpAfterInstall(RunContext& ctx) {
  Guarded(ctx, [&] {
    CloseInstallLog(ctx);
    // Deletion is skipped when KEEPLOGFILE: is set or "/NOREMOVELOGFILE" is on the command line.
    if (!ctx.Settings.KeepLogFile && !HasSwitch(ctx.CommandLine, Switch::NoRemoveLogFile))
      DeleteInstallLog(ctx);
  });
}

// --- the error handler --------------------------------------------------------------

void InstallRunFailed(RunContext& ctx, uint32_t number, const std::string& description) {
  ctx.State.TheCaptionLine = Message(ctx, msg::InstallFailed) + ".";
  // The log block is written only when a log file is open. OfferKeepLog stays set through the
  // roll-back and the notice, then is cleared.
  if (ctx.Log.File) {
    WriteCriticalErrorBlock(ctx, number, description);
    CloseInstallLog(ctx);
    ctx.Flags.OfferKeepLog = true;
  }
  // Silent level 2 skips the please-wait close hook.
  if (ctx.SilentLevel != 2 && ctx.engineHooks.ClosePleaseWait) ctx.engineHooks.ClosePleaseWait(ctx);
  RollBack(ctx);
  if (ctx.SilentLevel == 2)
    WriteReturnError(ctx, kInstallFailedReturnError);
  else if (ctx.showNotice)
    ctx.showNotice(ctx);
  ctx.Flags.OfferKeepLog = false;
  if (ctx.Flags.RemoveLogRequested && !ctx.Log.LogFilePath.empty()) {
    // The roll-back kept the read-only log, and with it the program folder;
    // once the log may go, the second pass removes both.
    SetAttributesLong(ctx, ctx.Log.LogFilePath, attr::Normal);
    // The log's attributes are reset to normal before this second roll-back.
    RollBack(ctx);
  }
  EndSetup(ctx);
}

}  // namespace nyx::ui
