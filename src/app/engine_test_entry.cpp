#include "app/engine_test_entry.h"

#include "base/text.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "engine/install_driver.h"
#include "startup/command_line.h"
#include "startup/install_log.h"
#include "startup/run_context.h"
#include "startup/settings_parser.h"
#include "startup/shutdown.h"

namespace nyx {

namespace {
constexpr char kSwitch[] = "/NYXENGINETEST:";
}

bool RunEngineTestInstall(RunContext& ctx) {
  const size_t at = Upper(ctx.CommandLine).find(kSwitch);
  if (at == std::string::npos) return false;
  std::string folder = ctx.CommandLine.substr(at + sizeof(kSwitch) - 1);
  if (!folder.empty() && folder.front() == '"') {
    folder = folder.substr(1, folder.find('"', 1) - 1);
  } else {
    folder = folder.substr(0, folder.find(' '));
  }

  // What the main window's load does before the install.
  ctx.State.InitCurrentDir = ctx.SetupFolder;
  ResolveSystemFolders(ctx);
  ResolveProgramFilesFolders(ctx);
  ReplaceFolderKeywords(ctx);
  ParseSettings(ctx, ParsePass::Full);

  // What the folder confirmation does.
  ctx.State.ProgramPath = WithoutTrailingBackslash(folder);
  if (!FolderExists(ctx, ctx.State.ProgramPath)) {
    FolderError error;
    CreateFolderPath(ctx, ctx.State.ProgramPath, 1, true, true, false, 0, error);
    ctx.State.ProgramPathMade = true;
  }
  ctx.State.DoingTheInstall = true;
  RunInstall(ctx);
  if (ctx.State.DoingTheInstall) {
    CloseInstallLog(ctx);
    if (!ctx.Settings.KeepLogFile && !HasSwitch(ctx.CommandLine, Switch::NoRemoveLogFile))
      DeleteInstallLog(ctx);
  }
  return true;
}

}  // namespace nyx
