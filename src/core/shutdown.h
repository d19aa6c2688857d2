// The end of every run: EndSetup is the one way out of the program, and its
// exit code tells the calling program how the run ended.
#pragma once

#include <string>

#include "core/run_end.h"

namespace nyx {

struct RunContext;

// Removes the run's private folder with the files in it, stops the music,
// closes every open file and ends the process with the exit code of how the
// run ended (RunContext::End: a failure unless a step recorded otherwise).
// Does not return.
[[noreturn]] void EndSetup(RunContext& ctx);
// Records how the run ended, then EndSetup.
[[noreturn]] void EndSetup(RunContext& ctx, RunEnd end);

// The user closed the setup or declined to go on: the run ends as cancelled,
// unless its install is already complete (a finish screen closed), which
// keeps its success.
[[noreturn]] void EndCancelledByUser(RunContext& ctx);

// The install is complete: the run ends in success, or in success that
// needs a restart (REBOOT: 1, a file replaced at the restart, a program run
// that asked for one).
void RecordInstallComplete(RunContext& ctx);

// Shows `text` in the notice window, then EndSetup.
[[noreturn]] void FatalNotice(RunContext& ctx, const std::string& text);

// Shows `text` in the notice window (with `caption`, or the window's own) and
// returns when the user closed it. A quiet run shows no window: the text goes
// to the return-error file and the log.
void ShowNotice(RunContext& ctx, const std::string& text, const std::string& caption = {});

// Tells the user `notice`, or in a very silent or quiet run writes
// `returnError` to the return-error file for the calling program (a quiet
// run writes the notice to the log too).
void TellUser(RunContext& ctx, const std::string& notice, const std::string& returnError);

// The one way to end a run with a message: TellUser, then EndSetup.
[[noreturn]] void EndWithMessage(RunContext& ctx, const std::string& notice,
                                 const std::string& returnError);

// Deletes the files that a failed or stopped install leaves in the private
// folder: NYXTEMP.GIF, NYXAnimSupport.exe, NYXIU.EXE and the uninstaller's
// copy.
void RemoveTemporaryFiles(RunContext& ctx);

// Closes the install log; a log in the program folder becomes read-only, and
// so does the install record beside it (which stays open for the roll-back).
void CloseInstallLog(RunContext& ctx);

// Closes and deletes the install log and its record.
void DeleteInstallLog(RunContext& ctx);

// True when the log lies in the program folder.
bool LogLiesInProgramFolder(const RunContext& ctx);

}  // namespace nyx
