/*
 * Ends a setup run and tidies up after it. EndSetup removes the run's private folder, stops any
 * audio that is playing, closes the log and the install record, then exits with the code for
 * ctx.End. The other end helpers set ctx.End or tell the user first, then finish through EndSetup.
 * Notices go to a window, or in a quiet run to the return error and the log.
 */
#include "core/shutdown.h"

#include <cstdlib>

#include "base/text.h"
#include "core/audio.h"
#include "core/install_log.h"
#include "core/private_folder.h"
#include "core/install_record.h"
#include "core/run_context.h"

namespace nyx {

namespace {

// What the run wrote out into its private folder under fixed names.
constexpr char kAnimationSupport[] = "NYXAnimSupport.exe";
constexpr char kAnimationPicture[] = "NYXTEMP.GIF";
constexpr char kUpdaterCopy[] = "NYXIU.EXE";

constexpr char kQuietNoticeLine[] = " - Notice, not shown in a quiet run: ";

// Names whose private-folder path comes back empty are skipped, as are files that do not exist.
void DeletePrivateFiles(RunContext& ctx, std::initializer_list<std::string> names) {
  for (const std::string& name : names) {
    const std::string path = InExistingPrivateFolder(ctx, name);
    if (!path.empty() && ctx.platform.FileExists(path)) ctx.platform.DeleteOneFile(path);
  }
}

// The run's uninstaller name takes precedence over the settings' one; for example,
// "Uninstall-App.exe" gives "S-Uninstall-App.exe".
std::string UninstallerTempCopy(const RunContext& ctx) {
  const std::string& name = ctx.Run.UninstallerFileName.empty() ? ctx.Settings.UninstallerFileName
                                                                 : ctx.Run.UninstallerFileName;
  return "S-" + name;
}

// Resetting after Close leaves File empty, so a second call does nothing.
void CloseLogFile(RunContext& ctx) {
  if (ctx.Log.File) {
    ctx.Log.File->Close();
    ctx.Log.File.reset();
  }
}

}  // namespace

// The comparison ignores case, and an empty log path never counts as lying in the program folder.
bool LogLiesInProgramFolder(const RunContext& ctx) {
  return !ctx.Log.LogFilePath.empty() &&
         Upper(ctx.Log.LogFilePath) == Upper(ctx.State.ProgramPath + "\\" + ctx.Log.LogFileName);
}

void EndSetup(RunContext& ctx) {
  // Only the run's own folder is cleared: files of these names elsewhere in
  // the temporary folder belong to someone else.
  RemovePrivateFolder(ctx);
  if (ctx.Flags.AudioState == AudioState::Playing) StopAudio(ctx);
  CloseLogFile(ctx);
  CloseInstallRecord(ctx);
  ctx.platform.ExitProcess(ExitCodeFor(ctx.End));
  std::abort();  // not reached: ExitProcess does not return
}

void EndSetup(RunContext& ctx, RunEnd end) {
  ctx.End = end;
  EndSetup(ctx);
}

// A Failed end becomes Cancelled; any other end already recorded, such as Succeeded, is kept.
void EndCancelledByUser(RunContext& ctx) {
  EndSetup(ctx, ctx.End == RunEnd::Failed ? RunEnd::Cancelled : ctx.End);
}

// Only records the end; the process goes on until EndSetup is called.
void RecordInstallComplete(RunContext& ctx) {
  const bool restart = ctx.Settings.Reboot == 1 || ctx.Flags.RestartRequest;
  ctx.End = restart ? RunEnd::SucceededRestartNeeded : RunEnd::Succeeded;
}

void ShowNotice(RunContext& ctx, const std::string& text, const std::string& caption) {
  if (ctx.Quiet) {
    // No window in an unattended run: the calling program reads the text.
    WriteReturnError(ctx, text);
    WriteLogLine(ctx, kQuietNoticeLine + text);
    return;
  }
  if (ctx.showNotice) ctx.showNotice(ctx, Notice{text, caption});
}

void FatalNotice(RunContext& ctx, const std::string& text) {
  ShowNotice(ctx, text);
  EndSetup(ctx);
}

void TellUser(RunContext& ctx, const std::string& notice, const std::string& returnError) {
  // A very silent run that is not quiet writes only the return error; a quiet run also logs the
  // notice text.
  if (ctx.SilentLevel == SilentLevel::VerySilent || ctx.Quiet) {
    WriteReturnError(ctx, returnError);
    if (ctx.Quiet) WriteLogLine(ctx, kQuietNoticeLine + notice);
  } else {
    ShowNotice(ctx, notice);
  }
}

void EndWithMessage(RunContext& ctx, const std::string& notice, const std::string& returnError) {
  TellUser(ctx, notice, returnError);
  EndSetup(ctx);
}

void RemoveTemporaryFiles(RunContext& ctx) {
  DeletePrivateFiles(ctx, {kAnimationPicture, kAnimationSupport, kUpdaterCopy,
                           UninstallerTempCopy(ctx)});
}

void CloseInstallLog(RunContext& ctx) {
  CloseLogFile(ctx);
  // Only a log inside the program folder is made read-only.
  if (LogLiesInProgramFolder(ctx)) ctx.platform.SetAttributes(ctx.Log.LogFilePath, attr::ReadOnly);
  ProtectInstallRecord(ctx);
  RemoveTemporaryFiles(ctx);
}

void DeleteInstallLog(RunContext& ctx) {
  CloseLogFile(ctx);
  DeleteInstallRecord(ctx);
  if (ctx.Log.LogFilePath.empty()) return;
  // Normal attributes come first because CloseInstallLog may have left the log read-only.
  ctx.platform.SetAttributes(ctx.Log.LogFilePath, attr::Normal);
  ctx.platform.DeleteOneFile(ctx.Log.LogFilePath);
}

}  // namespace nyx
