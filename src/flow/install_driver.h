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

// The start of every attempt, real or planned: a fresh InstallRun with the
// parsed entries, links, statements and programs copied in, and the
// link-scope decisions applied to its links.
void StartAttempt(RunContext& ctx);

// Wires the readers of the sections that the engine and the actions own
// (INSTALL, LINKS, REGISTRY, RUNPROGRAMS and the uninstall sections) into
// the full parser pass.
void WireSectionReaders(RunContext& ctx);

// Appends the copies of the setup program (nyxexec.dat) and the internet
// update module to the install entries.
void AddSupportEntries(RunContext& ctx);

}  // namespace nyx
