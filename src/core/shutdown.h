// The end of every run: EndSetup is the one way out of the program.
#pragma once

#include <string>

namespace nyx {

struct RunContext;

// Removes the run's temporary files, stops the music, closes every open file
// and ends the process with exit code 0. Does not return.
[[noreturn]] void EndSetup(RunContext& ctx);

// Shows `text` in the notice window, then EndSetup.
[[noreturn]] void FatalNotice(RunContext& ctx, const std::string& text);

// Shows `text` in the notice window (with `caption`, or the window's own) and
// returns when the user closed it.
void ShowNotice(RunContext& ctx, const std::string& text, const std::string& caption = {});

// Tells the user `notice`, or in a very silent run writes `returnError` to
// the return-error file for the calling program.
void TellUser(RunContext& ctx, const std::string& notice, const std::string& returnError);

// The one way to end a run with a message: TellUser, then EndSetup.
[[noreturn]] void EndWithMessage(RunContext& ctx, const std::string& notice,
                                 const std::string& returnError);

// Deletes the temporary files that a failed or stopped install leaves:
// NYXTEMP.GIF, NYXAnimSupport.exe, NYXIU.EXE and the uninstaller's copy.
void RemoveTemporaryFiles(RunContext& ctx);

// Closes the install log; a log in the program folder becomes read-only, and
// so does the install record beside it (which stays open for the roll-back).
void CloseInstallLog(RunContext& ctx);

// Closes and deletes the install log and its record.
void DeleteInstallLog(RunContext& ctx);

// True when the log lies in the program folder.
bool LogLiesInProgramFolder(const RunContext& ctx);

}  // namespace nyx
