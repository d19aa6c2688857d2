// The RUNPROGRAMS section and the process operations around it: making a
// command absolute, running a program to its end while the windows stay
// responsive, and resting for a while.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nyx {

struct RunContext;

constexpr char kUpgraderNotice[] =
    "NYXset.dat ERROR: It appears that you have the upgrader program running in the "
    "<RUNPROGRAMS> section.  Starting with version 3.0 of NYX Setup, the upgrader program is NO "
    "LONGER USED! See the help file. NYX Setup will now end.";

// An exit code that asks for a restart of the computer.
constexpr uint32_t kRestartExitCode = 3010;

// Reads the RUNPROGRAMS section into ctx.Settings.RunEntries (the full
// parser pass calls it). A line naming the retired upgrader program ends the
// run with its notice.
void ReadRunProgramsSection(RunContext& ctx);

// Where a command's program lies.
struct ProgramPlace {
  std::string folder;
  std::string fileName;
};

// Makes `command` absolute under `baseFolder` (a relative command, or one
// with a single leading backslash, lies in that folder) and makes the
// program's folder current. Does nothing when either is empty.
ProgramPlace SplitCommandLine(RunContext& ctx, std::string& command, const std::string& baseFolder);

// Starts a command line in a normal, focused window and waits for its end,
// letting window messages run meanwhile. Its exit code, or nullopt when it
// could not be started; an exit code of 3010 sets the restart request.
std::optional<uint32_t> RunAndWait(RunContext& ctx, const std::string& commandLine);

// Rests for `seconds` (rounded to milliseconds), letting window messages run.
void Pause(RunContext& ctx, float seconds);

// Runs this attempt's RUNPROGRAMS commands in order, each logged; a command
// that fails is logged and the next one runs.
void RunPrograms(RunContext& ctx);

}  // namespace nyx
