// Custom prerequisites: the PREREQUISITES blocks of a definition, their
// checks (check programs, files, registry keys and values), what happens to
// one that fails (end, offer, run the installers that ship with the setup),
// and the installers run just before the files are copied.
#pragma once

#include <string>

#include "core/run_context.h"

namespace nyx {

// The file a check program writes into the temporary folder when its checks
// failed; its first line is the reason.
constexpr char kCheckProgramResultFile[] = "nyxsetup-ret1.dat";

// Reads the PREREQUISITES blocks into ctx.Settings.Prerequisites, rebuilt
// from empty (both parser passes call it). A retired key, a block without
// its closing line within 100 lines, a block without a name, an action that
// does not exist or a number out of range ends the run with its message.
void ReadPrerequisitesSection(RunContext& ctx, ParsePass pass);

// index 0: evaluates every prerequisite of the definition into
// ctx.State.Prerequisites, with diagnostics (also handed to the log header).
// index n (from 1): evaluates prerequisite n again, without diagnostics;
// true when it still fails.
bool EvaluatePrerequisites(RunContext& ctx, int index = 0);

// What happens to each failed prerequisite after the start-up evaluation:
// its requirements first, then the end, the window or the preinstall run.
void HandleFailedPrerequisites(RunContext& ctx);

// The load's whole step: the evaluation (64-bit redirection off around it
// for a 64-bit install on 64-bit Windows) and, unless the command line is
// exactly "/DIAG", the handling of the failed ones.
void CheckPrerequisites(RunContext& ctx);

// The installers of the prerequisites that still fail and run their files
// before the copy; logged. A prerequisite still missing afterwards ends the
// run (after the web-page step where a connection exists).
void RunPreinstallPrerequisites(RunContext& ctx);

// Ends the run for a component that cannot be supplied: the notice (message
// 66 and the name), or the return-error text in a very silent run, and a new
// log with its header and the line that says why.
[[noreturn]] void EndForMissingComponent(RunContext& ctx, const std::string& name);

}  // namespace nyx
