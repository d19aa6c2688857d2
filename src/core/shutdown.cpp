#include "core/shutdown.h"

#include <cstdlib>

#include "base/text.h"
#include "core/audio.h"
#include "core/install_log.h"
#include "core/install_record.h"
#include "core/run_context.h"

namespace nyx {

namespace {

void DeleteTempFiles(RunContext& ctx, std::initializer_list<std::string> names) {
  // Before the well-known folders are known there is nothing of ours in the
  // temporary folder; an empty folder must not turn the names into paths at
  // the root of the current drive.
  if (ctx.Folders.TempFolder.empty()) return;
  for (const std::string& name : names) {
    const std::string path = ctx.Folders.TempFolder + "\\" + name;
    if (ctx.platform.FileExists(path)) ctx.platform.DeleteOneFile(path);
  }
}

std::string UninstallerTempCopy(const RunContext& ctx) {
  const std::string& name = ctx.Run.UninstallerFileName.empty() ? ctx.Settings.UninstallerFileName
                                                                 : ctx.Run.UninstallerFileName;
  return "S-" + name;
}

void CloseLogFile(RunContext& ctx) {
  if (ctx.Log.File) {
    ctx.Log.File->Close();
    ctx.Log.File.reset();
  }
}

}  // namespace

bool LogLiesInProgramFolder(const RunContext& ctx) {
  return !ctx.Log.LogFilePath.empty() &&
         Upper(ctx.Log.LogFilePath) == Upper(ctx.State.ProgramPath + "\\" + ctx.Log.LogFileName);
}

void EndSetup(RunContext& ctx) {
  DeleteTempFiles(ctx, {"NYXTICA5.GIF", "NYXAnimSupport.exe", "NYXIU.EXE", "NYXTEMP.GIF",
                        UninstallerTempCopy(ctx)});
  if (ctx.Flags.AudioState == AudioState::Playing) StopAudio(ctx);
  CloseLogFile(ctx);
  CloseInstallRecord(ctx);
  ctx.platform.ExitProcess(0);
  std::abort();  // not reached: ExitProcess does not return
}

void ShowNotice(RunContext& ctx, const std::string& text, const std::string& caption) {
  if (ctx.showNotice) ctx.showNotice(ctx, Notice{text, caption});
}

void FatalNotice(RunContext& ctx, const std::string& text) {
  ShowNotice(ctx, text);
  EndSetup(ctx);
}

void TellUser(RunContext& ctx, const std::string& notice, const std::string& returnError) {
  if (ctx.SilentLevel == SilentLevel::VerySilent)
    WriteReturnError(ctx, returnError);
  else
    ShowNotice(ctx, notice);
}

void EndWithMessage(RunContext& ctx, const std::string& notice, const std::string& returnError) {
  TellUser(ctx, notice, returnError);
  EndSetup(ctx);
}

void RemoveTemporaryFiles(RunContext& ctx) {
  DeleteTempFiles(ctx, {"NYXTEMP.GIF", "NYXAnimSupport.exe", "NYXIU.EXE", UninstallerTempCopy(ctx)});
}

void CloseInstallLog(RunContext& ctx) {
  CloseLogFile(ctx);
  if (LogLiesInProgramFolder(ctx)) ctx.platform.SetAttributes(ctx.Log.LogFilePath, attr::ReadOnly);
  ProtectInstallRecord(ctx);
  RemoveTemporaryFiles(ctx);
}

void DeleteInstallLog(RunContext& ctx) {
  CloseLogFile(ctx);
  DeleteInstallRecord(ctx);
  if (ctx.Log.LogFilePath.empty()) return;
  ctx.platform.SetAttributes(ctx.Log.LogFilePath, attr::Normal);
  ctx.platform.DeleteOneFile(ctx.Log.LogFilePath);
}

}  // namespace nyx
