// The install record: beside the install log, one JSON object a line for
// every action the install takes (a file copied or kept, a folder made, a
// link, a registry statement, a program run, a failure, the roll-back), so
// that a deployment tool reads the outcome without parsing the log's prose.
// It lives and dies with the log: made with it, kept or deleted with it.
// The dry run's plan uses the same step and action words.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace nyx {

struct RunContext;

// The words of the record and the plan.
namespace rec {
// Steps.
constexpr char kInstall[] = "install";
constexpr char kFolder[] = "folder";
constexpr char kFile[] = "file";
constexpr char kLink[] = "link";
constexpr char kRegistry[] = "registry";
constexpr char kAddRemove[] = "addremove";
constexpr char kRun[] = "run";
constexpr char kRollBack[] = "rollback";
// What happens to a file.
constexpr char kNew[] = "new";                       // no file there: copied
constexpr char kReplace[] = "replace";               // replaced, no backup needed
constexpr char kBackUpReplace[] = "backup-replace";  // saved first, then replaced
constexpr char kKeep[] = "keep";                     // the file there stays
constexpr char kKeepNewer[] = "keep-newer";          // the installed file is newer: it stays
constexpr char kReplaceAtRestart[] = "replace-at-restart";  // in use: moved in at the restart
constexpr char kConflict[] = "conflict";  // already in the program folder: the install stops
// Other actions.
constexpr char kCreate[] = "create";
constexpr char kSetValue[] = "set-value";
constexpr char kCreateKey[] = "create-key";
constexpr char kDeleteKey[] = "delete-key";
constexpr char kDeleteValue[] = "delete-value";
constexpr char kRegister[] = "register";
constexpr char kStart[] = "start";
constexpr char kDelete[] = "delete";
constexpr char kRestore[] = "restore";
constexpr char kRemoveFolder[] = "remove-folder";
constexpr char kBegin[] = "begin";
constexpr char kComplete[] = "complete";
constexpr char kFail[] = "fail";
constexpr char kStop[] = "stop";
constexpr char kCancel[] = "cancel";
// Outcomes.
constexpr char kDone[] = "done";
constexpr char kFailed[] = "failed";
constexpr char kSkipped[] = "skipped";
}  // namespace rec

// One line of the record.
struct ActionRecord {
  ActionRecord(std::string step, std::string action, std::string path = {})
      : step(std::move(step)), action(std::move(action)), path(std::move(path)) {}
  // A registry statement's line names the key instead of a path.
  ActionRecord& OnKey(std::string registryKey) {
    key = std::move(registryKey);
    return *this;
  }
  ActionRecord& Failed(uint32_t number = 0, std::string description = {}) {
    outcome = rec::kFailed;
    error = number;
    text = std::move(description);
    return *this;
  }
  // Nothing was changed: the file there stays, the key was there already.
  ActionRecord& Skipped() {
    outcome = rec::kSkipped;
    return *this;
  }
  ActionRecord& Saying(std::string description) {
    text = std::move(description);
    return *this;
  }

  std::string step;
  std::string action;
  std::string path;  // a file, folder or link
  std::string key;   // a registry key, "<VALUE>" and the value's name
  std::string outcome = rec::kDone;
  uint32_t error = 0;
  std::string text;
};

// "Install Log-" & stem & ".jsonl"
std::string RecordFileNameFor(const std::string& programFileStem);

// The record's line for `record` at `time`: one JSON object, no line end.
std::string RecordLine(const ActionRecord& record, const std::string& time);

// Opens the record in `folder` (the log's), replacing an earlier one. A
// record that cannot be made is gone without a word: the log still is.
void OpenInstallRecord(RunContext& ctx, const std::string& folder);

// Appends one line; nothing when no record is open.
void WriteRecord(RunContext& ctx, const ActionRecord& record);

// The log line and the record line of one action, written together so that
// they never disagree.
void LogAction(RunContext& ctx, const std::string& logText, const ActionRecord& record);

// A record in the program folder becomes read-only, as the log does when it
// closes; it stays open for the roll-back's lines.
void ProtectInstallRecord(RunContext& ctx);

// Closes the record; one in the program folder becomes read-only, as the
// log does.
void CloseInstallRecord(RunContext& ctx);

// Closes and deletes the record.
void DeleteInstallRecord(RunContext& ctx);

}  // namespace nyx
