// RunInstall: one installation, from the confirmed folder to the last
// post-copy step, in its fixed order of steps, each framed in the log.
#pragma once

namespace nyx {

struct RunContext;

// Every call is one attempt from a fresh InstallRun (the parsed entries
// copied in). Returns after success, and after a stop caused by existing
// files (then State.DoingTheInstall is false and the window goes back to the
// folder choice). Fatal errors end the process inside.
void RunInstall(RunContext& ctx);

// Writes the uninstaller image to the temporary folder and points the
// reserved entry at it (or drops the entry when the setup carries none).
void PrepareUninstaller(RunContext& ctx);

// Appends the copies of the setup program (nyxexec.dat) and the internet
// update module to the install entries.
void AddSupportEntries(RunContext& ctx);

}  // namespace nyx
