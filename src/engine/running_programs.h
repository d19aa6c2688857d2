// Closing running programs before a patch or an upgrade replaces their
// files: the programs that run a target file or from the program folder (or
// the earlier installation's folder) are found, named to the user, asked
// to close through their windows, and ended by force only when the user
// agrees (or a silent run stands in for him).
#pragma once

#include <string>
#include <vector>

#include "platform/processes.h"

namespace nyx {

struct RunContext;

enum class MatchMode { Folder, File };

constexpr char kProgramsNotEndedNotice[] =
    "One or more of the processes that needed to be closed for install to be successful, "
    "couldn't be ended. It is recommended that you manually close all of your non-Setup-related "
    "open programs before clicking OK.";
constexpr char kProgramsNotEndedReturnError[] =
    "One or more of your open processes needed to be closed for install to be successful, but "
    "couldn't be automatically ended.";
constexpr char kUpgradeBlockedNotice[] =
    "Because of the nature of this upgrade, since you chose not to end the interferring "
    "processes, the upgrade cannot continue.  You should manually close all open programs and "
    "then try again.";

// Adds to `matched` every listed process (except the first of the list and
// the setup itself) that runs from `path` (Folder) or runs `path` (File; on
// the 64-bit Windows XP and Server 2003 also a process listed by the file's
// bare name, unless that is a setup's own name). True when any was added.
bool MatchRunningProcesses(RunContext& ctx, const std::vector<RunningProcess>& list,
                           const std::string& path, MatchMode mode,
                           std::vector<RunningProcess>& matched);

// The driver's process step of a patch or upgrade run, with its log lines,
// question and notices. Ends the run when an upgrade into the earlier
// folder cannot go on.
void CloseProgramsUsingTargets(RunContext& ctx);

}  // namespace nyx
