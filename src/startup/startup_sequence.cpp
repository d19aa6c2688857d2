#include "startup/startup_sequence.h"

#include "base/text.h"
#include "engine/folders.h"
#include "startup/audio.h"
#include "startup/command_line.h"
#include "startup/definition_loader.h"
#include "startup/languages.h"
#include "startup/messages.h"
#include "startup/os_info.h"
#include "startup/run_context.h"
#include "startup/settings_parser.h"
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

void ShowMessageOnStartup(RunContext& ctx) {
  const std::string& text = ctx.Settings.MessageOnStartup;
  if (!Trim(text).empty() && ctx.SilentLevel == 0) ShowNotice(ctx, text);
}

void PrepareMusic(RunContext& ctx) {
  if (!ctx.Settings.AudioPlay || ctx.SilentLevel != 0) return;
  if (ctx.Settings.ShowWelcome) {
    ctx.Flags.AudioState = 1;
    StartAudio(ctx, ctx.Settings.AudioLoop);
  } else {
    ctx.Flags.AudioState = 2;  // the main window starts it after its checks
  }
}

// The splash in an interactive run with SHOWWELCOME: on; its second timer
// hands the run over. Otherwise the caller hands over at once.
void ShowSplashWhenWanted(RunContext& ctx) {
  ctx.Flags.Timer1Running = true;
  if (ctx.SilentLevel == 0 && ctx.Settings.ShowWelcome && ctx.showSplash) {
    ctx.showSplash(ctx);
    return;
  }
  ctx.Flags.Timer1Running = false;
}

}  // namespace

ui::Font SplashLabelFont(const RunContext& ctx) {
  ui::Font f;
  f.face = "Arial";
  f.points = 24;
  f.bold = true;
  if (NeedsLanguageFont(ctx.LanguageBase)) ApplyLanguageFont(ctx.LanguageBase, f, 0);
  return f;
}

double SplashFontSize(int languageBase, const std::string& label1) {
  const size_t length = CharCount(label1);
  if (languageBase > 700 || length <= 23) return 24;
  if (length <= 27) return 20;
  if (length <= 31) return 18;
  return 16;
}

void CheckLanguageCanBeShown(RunContext& ctx) {
  const std::string welcome = Message(ctx, msg::Welcome);
  if (!ctx.host.CanShowText(SplashLabelFont(ctx), welcome)) ctx.LanguageBase = 100;
}

std::string ProgramTitle(const std::string& fileDescription) {
  if (Trim(fileDescription).empty() || Contains(Upper(fileDescription), "NYX SETUP")) return "";
  return CharCount(fileDescription) > kMaxTitleLength ? "Setup" : fileDescription;
}

void RunStartup(RunContext& ctx) {
  ReadStartupValues(ctx);
  ChooseLanguage(ctx);
  LoadDefinition(ctx);
  IndexSections(ctx);
  ParseSettings(ctx, ParsePass::Early);
  ChooseLanguage(ctx);
  ResolveSystemFolders(ctx);
  ShowMessageOnStartup(ctx);
  ctx.SourceOnCd =
      ctx.platform.FileExists(WithoutTrailingBackslash(ctx.SetupFolder) + "\\cdflag.dat");
  PrepareMusic(ctx);
  CheckLanguageCanBeShown(ctx);
  ShowSplashWhenWanted(ctx);
}

void UnknownStartupError(RunContext& ctx, int errorNumber) {
  FatalNotice(ctx, kUnknownErrorText + std::to_string(errorNumber) + ".");
}

}  // namespace nyx
