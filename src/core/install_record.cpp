/*
 * Writes the install record, one timestamped JSON line for each action, into a file opened beside
 * the log. The open file and its path are kept in ctx.Log and shared by every function here.
 * OpenInstallRecord must come first: until it succeeds, WriteRecord and LogAction write nothing to
 * the record. Closing or protecting makes a record in the program folder read-only; deleting
 * clears that attribute first.
 */
#include "core/install_record.h"

#include "base/text.h"
#include "core/install_log.h"
#include "core/json_text.h"
#include "core/run_context.h"

namespace nyx {

namespace {

bool InProgramFolder(const RunContext& ctx, const std::string& path) {
  // Compares folders without regard to case, and the program path without its trailing backslash.
  // For example, "C:\Prog\Install Log-x.jsonl" with ProgramPath "c:\prog\" matches. An empty path
  // on either side never matches.
  return !path.empty() && !ctx.State.ProgramPath.empty() &&
         Upper(FolderOf(path)) == Upper(WithoutTrailingBackslash(ctx.State.ProgramPath));
}

}  // namespace

std::string RecordFileNameFor(const std::string& programFileStem) {
  return "Install Log-" + programFileStem + ".jsonl";
}

std::string RecordLine(const ActionRecord& r, const std::string& time) {
  JsonObject line;
  line.Text("time", time).Text("step", r.step).Text("action", r.action);
  // Path and key are left out when empty, so a registry line carries a key and no path.
  if (!r.path.empty()) line.Text("path", r.path);
  if (!r.key.empty()) line.Text("key", r.key);
  line.Text("outcome", r.outcome).Number("error", r.error).Text("text", r.text);
  return line.str();
}

void OpenInstallRecord(RunContext& ctx, const std::string& folder) {
  // Closing first gives any earlier record its read-only treatment. Clearing the path means a
  // failed create leaves no stale path for ProtectInstallRecord or DeleteInstallRecord.
  CloseInstallRecord(ctx);
  ctx.Log.RecordFilePath.clear();
  const std::string path =
      WithoutTrailingBackslash(folder) + "\\" + RecordFileNameFor(ctx.Settings.ProgramFileStem);
  // Clears a read-only attribute left by an earlier close, so the create can replace that file.
  ctx.platform.SetAttributes(path, attr::Normal);
  if (auto file = ctx.platform.CreateFileForWriting(path)) {
    ctx.Log.Record = std::move(file);
    ctx.Log.RecordFilePath = path;
  }
}

void WriteRecord(RunContext& ctx, const ActionRecord& record) {
  if (!ctx.Log.Record) return;
  // JSON is UTF-8, whatever the system code page.
  ctx.Log.Record->Write(RecordLine(record, ctx.platform.NowIsoText()) + "\n");
}

void LogAction(RunContext& ctx, const std::string& logText, const ActionRecord& record) {
  WriteLogLine(ctx, logText);
  WriteRecord(ctx, record);
}

void ProtectInstallRecord(RunContext& ctx) {
  if (InProgramFolder(ctx, ctx.Log.RecordFilePath))
    ctx.platform.SetAttributes(ctx.Log.RecordFilePath, attr::ReadOnly);
}

void CloseInstallRecord(RunContext& ctx) {
  if (!ctx.Log.Record) return;
  ctx.Log.Record->Close();
  ctx.Log.Record.reset();
  if (InProgramFolder(ctx, ctx.Log.RecordFilePath))
    ctx.platform.SetAttributes(ctx.Log.RecordFilePath, attr::ReadOnly);
}

void DeleteInstallRecord(RunContext& ctx) {
  if (ctx.Log.Record) {
    ctx.Log.Record->Close();
    ctx.Log.Record.reset();
  }
  // The path outlives CloseInstallRecord, so a record that was closed earlier can still be deleted
  // here.
  if (ctx.Log.RecordFilePath.empty()) return;
  ctx.platform.SetAttributes(ctx.Log.RecordFilePath, attr::Normal);
  ctx.platform.DeleteOneFile(ctx.Log.RecordFilePath);
  ctx.Log.RecordFilePath.clear();
}

}  // namespace nyx
