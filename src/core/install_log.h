// The install log and the status files for calling programs.
#pragma once

#include <cstdint>
#include <string>

namespace nyx {

struct RunContext;

constexpr char kLogCannotBeCreated[] =
    "Setup Error: The Installation Log file cannot be created.  The program cannot be installed.";

// "Install Log-" & stem & ".txt"
std::string LogFileNameFor(const std::string& programFileStem);

// Creates or empties the log (removing stale ones first) in the first folder
// that accepts it; ends the run when none does.
void CreateInstallLog(RunContext& ctx);

// The header; its diagnostic form when the command line is exactly "/DIAG".
void WriteLogHeader(RunContext& ctx);

// Appends the current date and time followed by `text` (which begins with
// " - " for step lines); an empty text writes an empty line.
void WriteLogLine(RunContext& ctx, const std::string& text);
// Appends `text` as it is, without date and time.
void WriteLogText(RunContext& ctx, const std::string& text);

// The failure block: error number, description, "**INSTALL FAILED!**".
void WriteCriticalErrorBlock(RunContext& ctx, uint32_t number, const std::string& description);

// "nyxreturnerror.dat" in the temporary folder, for a calling program.
void WriteReturnError(RunContext& ctx, const std::string& text);

// Removes a "nyxreturnerror.dat" an earlier run left, so that a very silent
// run that ends well leaves none behind for its calling program to misread.
void ClearReturnError(RunContext& ctx);

// The hand-back file of a calling launcher ("NYXBSreturn.dat", or
// "NYXIUBSreturn.dat" when the internet update module started the setup):
// the command line of the program to open, then the README's when given.
void WriteLauncherFile(RunContext& ctx, const std::string& programCommand,
                       const std::string& readmeCommand);

// Alt+F12: keep the log, and tell the user where to find it.
void KeepLogRequested(RunContext& ctx);

}  // namespace nyx
