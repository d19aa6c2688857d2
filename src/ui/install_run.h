// The folder confirmation and the install run that every main window shares:
// from the chosen folder text to the driver's return, the minimum busy time,
// the clean-up, and the one error handler of the whole sequence.
#pragma once

#include <cstdint>
#include <string>

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Asks whether a missing program folder may be created; true is Yes.
using CreateFolderQuestion = bool (*)(RunContext& ctx);

// Confirms `folderText` as the program folder: sets State.ProgramPath,
// checks the disk space, creates the folder (after `ask` when it is not the
// default one), refuses an upgrade into the old folder that stays.
// Returns true when the install may run; false means the window goes back to
// the folder choice (State.DoingTheInstall is then cleared). A silent upgrade
// refusal ends the run; an error from the folder creation on goes to
// InstallRunFailed.
bool ConfirmInstallFolder(RunContext& ctx, const std::string& folderText,
                          CreateFolderQuestion ask = nullptr);  // nullptr: the CreateDir window

// The HD: requirement against the free space of ProgramPath's drive. True
// when the space is too little, after the message (a silent run ends).
// Reads the requirement from Settings.Hd; moves to the requirement checks
// when they exist.
bool CheckDiskSpace(RunContext& ctx);
// 1 enough space, 0 too little, -1 unknown (counts as enough); the free
// space as SizeText writes it.
int DiskCheck(const std::string& requirement, const std::string& freeText);

// The window's two link-scope check boxes.
struct LinkScopeBoxes {
  bool allUsers = true;
  bool currentUser = true;
};

// 0 keep the links, 1 move them to the current user, 2 to all users.
int LinkScopeSwitchMode(const RunContext& ctx, LinkScopeBoxes boxes);

enum class RunResult { Installed, Stopped };

// The run after the window shows its busy state: the link scope, the
// driver. Stopped means the driver sent the user back to the folder choice.
// `elapsedMs` receives how long the driver ran.
RunResult RunConfirmedInstall(RunContext& ctx, LinkScopeBoxes boxes, uint32_t& elapsedMs);

enum class BusyWindow { Wizard, Classic };  // the patch window waits as the classic one

// How long the window stays busy after a short install, so that it does not
// flash by. `barStep`: the wizard then gives its activity bar one more step
// and waits one second more.
struct MinimumDisplay {
  uint32_t waitMs = 0;
  bool barStep = false;
};
MinimumDisplay MinimumDisplayTime(const RunContext& ctx, BusyWindow window, uint32_t elapsedMs);

// Waits out the minimum display time, letting window messages run.
void KeepBusyForMinimumTime(RunContext& ctx, BusyWindow window, uint32_t elapsedMs);

// Lets window messages run until `ms` milliseconds have passed.
void WaitProcessingMessages(RunContext& ctx, uint32_t ms);

// After a successful run: closes the log and deletes it unless it is to be
// kept (KEEPLOGFILE: or "/NOREMOVELOGFILE").
void CleanUpAfterInstall(RunContext& ctx);

// The error handler of the sequence: logs the error, rolls back, shows
// message 37 (or writes the return error in a very silent run), EndSetup.
[[noreturn]] void InstallRunFailed(RunContext& ctx, uint32_t number,
                                   const std::string& description);

}  // namespace nyx::ui
