#include "startup/startup_sequence.h"

#include "base/text.h"
#include "startup/command_line.h"
#include "startup/definition_loader.h"
#include "startup/os_info.h"
#include "startup/run_context.h"
#include "startup/shutdown.h"

namespace nyx {

namespace {

constexpr size_t kMaxTitleLength = 39;

void ReadStartupValues(RunContext& ctx) {
  Platform& p = ctx.platform;
  ctx.Flags.Timer1Running = false;
  p.InitCommonControls();
  ctx.Os = ReadOsInfo(p, p.OwnCommandLine());
  ctx.UseLongPathApi = ctx.Os.MajorVersion > 4;

  const std::string module = p.OwnModulePath();
  const auto description = p.VersionResourceString(module, "FileDescription");
  const std::string title = ProgramTitle(description.value_or(""));
  if (!title.empty()) p.SetApplicationTitle(title);

  const SetupLocation loc = LocateSetup(module, p.OwnCommandLine());
  ctx.SetupFolder = loc.SetupFolder;
  ctx.ExeFolder = loc.ExeFolder;
  ctx.CommandLine = loc.CommandLine;
  p.SetCurrentFolder(ctx.SetupFolder);
}

void ResolveKnownFolders(RunContext& ctx) {
  ctx.Folders.WindowsFolder = WithoutTrailingBackslash(ctx.platform.WindowsFolder());
  ctx.Folders.SystemFolder = WithoutTrailingBackslash(ctx.platform.SystemFolder());
  ctx.Folders.TempFolder = WithoutTrailingBackslash(ctx.platform.TempFolder());
}

}  // namespace

std::string ProgramTitle(const std::string& fileDescription) {
  if (Trim(fileDescription).empty() || Contains(Upper(fileDescription), "NYX SETUP")) return "";
  return CharCount(fileDescription) > kMaxTitleLength ? "Setup" : fileDescription;
}

void RunStartup(RunContext& ctx) {
  ReadStartupValues(ctx);
  LoadDefinition(ctx);
  IndexSections(ctx);
  ResolveKnownFolders(ctx);
  ctx.SourceOnCd =
      ctx.platform.FileExists(WithoutTrailingBackslash(ctx.SetupFolder) + "\\cdflag.dat");
}

void UnknownStartupError(RunContext& ctx, int errorNumber) {
  FatalNotice(ctx, kUnknownErrorText + std::to_string(errorNumber) + ".");
}

}  // namespace nyx
