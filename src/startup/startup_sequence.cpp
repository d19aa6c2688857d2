#include "startup/startup_sequence.h"

#include "base/text.h"
#include "engine/folders.h"
#include "engine/upgrade_keep.h"
#include "core/audio.h"
#include "core/command_line.h"
#include "startup/definition_loader.h"
#include "core/install_log.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/os_info.h"
#include "core/private_folder.h"
#include "core/run_context.h"
#include "core/settings_parser.h"
#include "core/shutdown.h"

namespace nyx {

namespace {

constexpr size_t kMaxTitleLength = 39;

// The animation support program and what it leaves behind when it works: the
// animated-picture control in the system folder, the picture in the
// temporary folder.
constexpr char kAnimationSupportName[] = "NYXAnimSupport.exe";
constexpr int kAnimationSupportResource = 15;
constexpr char kAnimationControlName[] = "Gif89.dll";
constexpr char kAnimationPictureName[] = "NYXTEMP.GIF";

constexpr char kNotepadName[] = "notepad.exe";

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
  ctx.Quiet = HasSwitch(ctx.CommandLine, Switch::Quiet);
  p.SetCurrentFolder(ctx.SetupFolder);
}

void ShowMessageOnStartup(RunContext& ctx) {
  const std::string& text = ctx.Settings.MessageOnStartup;
  if (!Trim(text).empty() && ctx.SilentLevel == SilentLevel::Interactive) ShowNotice(ctx, text);
}

void PrepareMusic(RunContext& ctx) {
  if (!ctx.Settings.AudioPlay || IsSilent(ctx.SilentLevel)) return;
  if (ctx.Settings.ShowWelcome) {
    ctx.Flags.AudioState = AudioState::Playing;
    StartAudio(ctx, ctx.Settings.AudioLoop);
  } else {
    ctx.Flags.AudioState = AudioState::Deferred;  // the main window starts it after its checks
  }
}

// Extracts the support program carried as resource 15 into the run's
// private folder; every failure only leaves the program missing.
std::string ExtractAnimationSupport(RunContext& ctx) {
  Platform& p = ctx.platform;
  const std::optional<Bytes> program = p.OwnRcData(kAnimationSupportResource);
  if (!program) return "";
  const std::string path = InPrivateFolder(ctx, kAnimationSupportName);
  if (path.empty()) return "";
  std::unique_ptr<WritableFile> file = p.CreateFileForWriting(path);
  if (!file) return "";
  const bool written = file->Write(*program);
  file->Close();
  return written ? path : "";
}

// The animated picture of the please-wait windows needs its control and its
// picture, which the support program puts in place (it is waited for): the
// picture goes to its temporary folder, which is the run's private folder.
// Without them the animation stays off, whatever the definition asks.
void PrepareAnimationSupport(RunContext& ctx) {
  RunFlags& flags = ctx.Flags;
  if (flags.AnimationOff) {
    flags.AnimationUnavailable = true;
    return;
  }
  // A quiet run shows no picture, and starts no program it does not need.
  if (ctx.Quiet) {
    flags.AnimationUnavailable = flags.AnimationOff = true;
    return;
  }
  Platform& p = ctx.platform;
  const std::string& system = ctx.Folders.SystemFolder;
  const std::string beside =
      WithoutTrailingBackslash(ctx.SetupFolder) + "\\" + kAnimationSupportName;
  const std::string program = p.FileExists(beside) ? beside : ExtractAnimationSupport(ctx);
  const std::string folder = program.empty() ? "" : PrivateFolder(ctx);
  if (!folder.empty())
    p.RunAndWaitWithTempFolder(CommandLineWord(program) + " " + CommandLineWord(system), folder);
  const bool ready = !system.empty() && !folder.empty() &&
                     p.FileExists(system + "\\" + kAnimationControlName) &&
                     p.FileExists(AnimationPicturePath(ctx));
  if (!ready) flags.AnimationUnavailable = flags.AnimationOff = true;
}

// Another setup of this program may not run at the same time: two installs
// into one folder, or an install beside a removal, would mix their files.
// The lock is held until the process ends.
void HoldSetupLock(RunContext& ctx) {
  if (ctx.platform.HoldNamedMutex(SetupMutexName(ctx.Settings))) return;
  const std::string name = Trim(ctx.Settings.Name);
  ctx.End = RunEnd::AlreadyRunning;
  EndWithMessage(ctx,
                 "Another setup of " + name +
                     " is already running on this computer.  Wait until it has finished, then "
                     "start this setup again.",
                 "Another setup of " + name + " is already running.");
}

// The splash in an interactive run with SHOWWELCOME: on; its second timer
// hands the run over. Otherwise the caller hands over at once.
void ShowSplashWhenWanted(RunContext& ctx) {
  ctx.Flags.Timer1Running = true;
  if (ctx.SilentLevel == SilentLevel::Interactive && ctx.Settings.ShowWelcome && ctx.showSplash) {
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
  if (NeedsLanguageFont(ctx.Language)) ApplyLanguageFont(ctx.Language, f, 0);
  return f;
}

double SplashFontSize(Language language, const std::string& label1) {
  const size_t length = CharCount(label1);
  if (!IsLatinScript(language) || length <= 23) return 24;
  if (length <= 27) return 20;
  if (length <= 31) return 18;
  return 16;
}

void CheckLanguageCanBeShown(RunContext& ctx) {
  const std::string welcome = Message(ctx, msg::Welcome);
  if (!ctx.host.CanShowText(SplashLabelFont(ctx), welcome)) ctx.Language = Language::English;
}

std::string ProgramTitle(const std::string& fileDescription) {
  if (Trim(fileDescription).empty() || Contains(Upper(fileDescription), "NYX SETUP")) return "";
  return CharCount(fileDescription) > kMaxTitleLength ? "Setup" : fileDescription;
}

void RunStartup(RunContext& ctx) {
  ReadStartupValues(ctx);
  // Started from RunOnce after an upgrade that ended unexpectedly: the
  // earlier version is put back, and nothing else happens.
  if (HasSwitch(ctx.CommandLine, Switch::RestoreUpgrade)) {
    RestoreUnfinishedUpgrades(ctx);
    EndSetup(ctx, RunEnd::Succeeded);
  }
  ChooseLanguage(ctx);
  LoadDefinition(ctx);
  IndexSections(ctx);
  ParseSettings(ctx, ParsePass::Early);
  ChooseLanguage(ctx);
  HoldSetupLock(ctx);
  // This run's outcome is what the calling program is to read, not an
  // earlier run's.
  if (ctx.SilentLevel == SilentLevel::VerySilent) ClearReturnError(ctx);
  ResolveSystemFolders(ctx);
  // An upgrade of any program that ended before its new version was
  // complete: its earlier version comes back before anything else.
  RestoreUnfinishedUpgrades(ctx);
  ShowMessageOnStartup(ctx);
  ctx.SourceOnCd =
      ctx.platform.FileExists(WithoutTrailingBackslash(ctx.SetupFolder) + "\\cdflag.dat");
  PrepareAnimationSupport(ctx);
  PrepareMusic(ctx);
  CheckLanguageCanBeShown(ctx);
  ShowSplashWhenWanted(ctx);
}

std::string AnimationPicturePath(const RunContext& ctx) {
  return InExistingPrivateFolder(ctx, kAnimationPictureName);
}

std::string SetupMutexName(const SetupSettings& settings) {
  // The early pass has read the name but not yet made its file stem.
  return "NYXSetup-" + Upper(MakeProgramFileStem(Trim(settings.Name)));
}

void RunDiagnostic(RunContext& ctx) {
  CreateInstallLog(ctx);
  WriteLogHeader(ctx);
  CloseInstallLog(ctx);
  const std::string notepad = ctx.Folders.SystemFolder + "\\" + kNotepadName;
  if (!ctx.Folders.SystemFolder.empty() && ctx.platform.FileExists(notepad))
    ctx.platform.StartProgram(CommandLineWord(notepad) + " " +
                              CommandLineWord(ctx.Log.LogFilePath));
  EndSetup(ctx, RunEnd::Succeeded);
}

void UnknownStartupError(RunContext& ctx, int errorNumber) {
  FatalNotice(ctx, kUnknownErrorText + std::to_string(errorNumber) + ".");
}

}  // namespace nyx
