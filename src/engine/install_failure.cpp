#include "engine/install_failure.h"

#include "core/install_log.h"
#include "core/install_record.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "engine/backups.h"
#include "engine/file_routines.h"
#include "platform/files.h"

namespace nyx {

void FailInstall(RunContext& ctx, const InstallError* error, const char* returnError) {
  InstallRun& run = ctx.Run;
  if (run.OverwriteIndex) {
    run.OverwriteIndex->Close();
    run.OverwriteIndex.reset();
  }
  const bool logged = static_cast<bool>(ctx.Log.File);
  if (logged && error) WriteCriticalErrorBlock(ctx, error->number, error->description);
  WriteRecord(ctx, ActionRecord(rec::kInstall, rec::kFail, ctx.State.ProgramPath)
                       .Failed(error ? error->number : 0, error ? error->description : ""));
  CloseInstallLog(ctx);
  // The notice offers to keep a log that exists; without one there is
  // nothing to offer.
  ctx.Flags.OfferKeepLog = logged;
  if (ctx.SilentLevel != SilentLevel::VerySilent && ctx.engineHooks.ClosePleaseWait)
    ctx.engineHooks.ClosePleaseWait(ctx);
  RollBack(ctx);
  TellUser(ctx, Message(ctx, msg::InstallFailed), returnError);
  ctx.Flags.OfferKeepLog = false;
  if (ctx.Flags.RemoveLogRequested && !ctx.Log.LogFilePath.empty()) {
    // The roll-back kept the read-only log, and with it the program folder;
    // once the log may go, the second pass removes both.
    SetAttributesLong(ctx, ctx.Log.LogFilePath, attr::Normal);
    CloseInstallRecord(ctx);
    if (!ctx.Log.RecordFilePath.empty())
      SetAttributesLong(ctx, ctx.Log.RecordFilePath, attr::Normal);
    RollBack(ctx);
  }
  EndSetup(ctx);
}

}  // namespace nyx
