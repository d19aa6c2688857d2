#include "app/engine_test_entry.h"

#include "base/text.h"
#include "engine/folders.h"
#include "startup/run_context.h"
#include "startup/settings_parser.h"
#include "ui/install_run.h"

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

  // The shared confirmation and run; nobody is asked in this silent stand-in,
  // and it has no busy window to keep on screen.
  ctx.State.DoingTheInstall = true;
  if (!ui::ConfirmInstallFolder(ctx, folder, [](RunContext&) { return true; })) return true;
  uint32_t elapsedMs = 0;
  if (ui::RunConfirmedInstall(ctx, ui::LinkScopeBoxes{}, elapsedMs) == ui::RunResult::Installed)
    ui::CleanUpAfterInstall(ctx);
  return true;
}

}  // namespace nyx
