// The dry run ("/PLAN=<file>"): the checks and the folder decision as a real
// run makes them, then, without changing anything on the computer, what the
// install would do, written as JSON with the install record's words. The
// file decisions come from the copy's own decision code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/install_failure.h"

namespace nyx {

struct RunContext;
class InstallFlow;

// One thing the install would do, in the record's words; `outcome` is the
// one the record would show ("done", "skipped" for a file that stays or a
// link the user declined, "failed" for a step the plan sees failing).
struct PlannedAction {
  std::string step;
  std::string action;
  std::string path;
  std::string key;
  std::string outcome;
  uint32_t error = 0;
  std::string text;
  // Files: where from, and how many bytes.
  std::string source;
  uint64_t size = 0;
  // Registry values: their kind and data; programs: whether the install waits.
  std::string type;
  std::string data;
  bool wait = false;
};

// How the install would end: it installs, it stops because its files are
// there already (the folder choice again), or it fails and rolls back.
enum class PlanOutcome { Install, Stop, Fail };

struct InstallPlan {
  std::string program;  // NAME: and VERSION:
  std::string folder;   // the program folder
  PlanOutcome outcome = PlanOutcome::Install;
  InstallError error;   // a failure the plan foresees
  std::vector<PlannedAction> folders, files, links, registry, run;
  bool addRemove = false;
  PlannedAction addRemoveEntry;
  std::vector<std::pair<std::string, std::string>> addRemoveValues;
  std::string drive;       // "C"
  uint64_t bytesNeeded = 0;  // the files it copies, and the backups it makes
  uint64_t bytesFree = 0;
  std::string required;    // HD:, as the definition gives it
};

// What the install of this attempt would do, for the program folder in
// ctx.State.ProgramPath; `programFolders` are the folders the folder
// decision would create. Changes nothing.
InstallPlan PlanAttempt(RunContext& ctx, const std::vector<std::string>& programFolders);

// The plan as a JSON document (UTF-8), one action a line.
std::string PlanJson(const InstallPlan& plan);

// The dry run after the load: the install's checks, the folder decision for
// `folderText` (a patch: none, its folder is set), the plan written to the
// "/PLAN=" file, and the end the install would come to.
[[noreturn]] void PlanInstall(InstallFlow& flow, const std::string& folderText, bool confirmFolder);

}  // namespace nyx
