/*
 * Runs the window that applies a patch to an installed program. The constructor designs the form
 * and wires OK, Cancel, the close box, the setup keys and the first activation. Load must run
 * first. It sets the captions, runs the search hook for an earlier installation and checks the
 * uninstall registry key. It then leaves the window in one of three states: ready, already
 * installed or nothing found. ShowPatch then shows the window modally, while PatchWithoutWindow
 * calls Next at once. Next runs the InstallNowSteps into the old install folder, shows the result
 * or records the restart status, and ends the setup. State.DoingTheInstall makes both Next and
 * Cancel ignore any click after the first Next.
 */
#include "ui/patch_window.h"

#include "base/text.h"
#include "core/install_log.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "ui/inst_success.h"
#include "ui/setup_keys.h"

namespace nyx::ui {

namespace {

constexpr Colour kHighlight = Rgb(0, 0, 128);
// Message numbers passed to Message(ctx, ...) for the status, instruction, result and description
// texts.
constexpr int kAlreadyInstalled = 54;
constexpr int kNothingFound = 55;
constexpr int kRemovable = 56;
constexpr int kNotRemovable = 57;
constexpr int kApplyTo = 58;
constexpr int kPatched = 59;
constexpr int kDescription = 60;
// Separates the patched message from the restart note in the notice text.
constexpr char kLineBreak[] = "\r\n";

Form DesignPatch() {
  Form f;
  f.name = "Patch1";
  f.icon = "APPICON";
  f.width = 7395;
  f.height = 3315;
  f.showInTaskbar = true;
  auto label = [](const char* name, Rect rect, Font font) {
    Control c{name, ControlKind::Label};
    c.rect = rect;
    c.font = font;
    c.wordWrap = true;
    return c;
  };
  Control title = label("lblPatchTitle", {120, 120, 7335, 495}, SansSerif(18, true));
  title.foreColour = kHighlight;
  Font underlined = SansSerif(9.75, true);
  underlined.underline = true;
  Control descriptionTitle = label("lblPatchDescriptionTitle", {120, 720, 7212, 372}, underlined);
  Control info = label("lblPatchInfo", {120, 1080, 7212, 852}, SansSerif(9.75));
  Control instructions = label("lblPatchInstructions", {120, 1920, 7215, 855}, SansSerif(12));
  instructions.foreColour = kHighlight;
  Control cancel{"cmdPatchCancel", ControlKind::Button};
  cancel.rect = {3600, 2760, 1692, 492};
  cancel.font = SansSerif(12, true);
  Control next{"cmdPatchNext", ControlKind::Button};
  next.rect = {5520, 2760, 1692, 492};
  next.font = SansSerif(12, true);
  next.isDefault = true;
  f.controls = {title, descriptionTitle, info, instructions, cancel, next};
  return f;
}

// The key name joins Name and Version without a separator. LocalMachine is checked only with
// all-users rights, and CurrentUser is always checked after it; both checks use the registry view
// in force.
bool PatchInstalled(RunContext& ctx) {
  const std::string key = std::string("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\") +
                          ctx.Settings.Name + ctx.Settings.Version;
  const RegistryView view = ctx.RegistryViewInForce;
  if (ctx.State.InstallRights == InstallRights::AllUsers &&
      ctx.platform.RegistryKeyExists(RegistryRoot::LocalMachine, key, view))
    return true;
  return ctx.platform.RegistryKeyExists(RegistryRoot::CurrentUser, key, view);
}

}  // namespace

PatchWindow::PatchWindow(InstallFlow& flow, InstallNowSteps steps)
    : flow_(flow), ctx_(flow.context()), steps_(std::move(steps)), form_(DesignPatch()) {
  events_.onClick = [this](const std::string& control) {
    if (control == "cmdPatchNext") Next();
    if (control == "cmdPatchCancel") Cancel();
  };
  events_.onCloseRequest = [this] { Cancel(); };
  events_.onKeyDown = [this](const KeyPress& key) { HandleSetupKeys(ctx_, key); };
  events_.onActivate = [this] {
    // Activation can come more than once; the flag makes the splash unload only on the first one.
    if (activated_) return;
    activated_ = true;
    if (ctx_.unloadSplash) ctx_.unloadSplash(ctx_);
  };
}

// Takes the standard steps; the other constructor lets a caller supply its own steps.
PatchWindow::PatchWindow(InstallFlow& flow) : PatchWindow(flow, InstallNowSteps::Standard(flow)) {}

void PatchWindow::SetCaptions() {
  RunContext& ctx = ctx_;
  Form& f = form_;
  if (NeedsLanguageFont(ctx.Language)) {
    // Chinese Traditional gets 14 points and every other language that needs its own font gets 12;
    // the title is passed 0 instead.
    const double size = ctx.Language == Language::ChineseTraditional ? 14 : 12;
    ApplyLanguageFont(ctx.Language, f["lblPatchTitle"].font, 0);
    for (const char* name : {"lblPatchDescriptionTitle", "lblPatchInfo", "lblPatchInstructions",
                             "cmdPatchCancel", "cmdPatchNext"})
      ApplyLanguageFont(ctx.Language, f[name].font, size);
  }
  const std::string program = ctx.Settings.Name + ctx.Settings.Version;
  f.caption = program;
  f["lblPatchTitle"].text = program;
  f["lblPatchDescriptionTitle"].text = Message(ctx, kDescription);
  f["lblPatchInfo"].text = ctx.Settings.PatchInfo;
  f["cmdPatchCancel"].text = Message(ctx, msg::Cancel);
  f["cmdPatchNext"].text = Message(ctx, msg::Next) + " ->";
  // This relies on the enum order, from French to Portuguese. Next becomes 4520 wide 2692, so its
  // right edge stays at 7212. Cancel becomes 1600 wide 2692 and ends at 4292, which keeps the
  // design's 228-twip gap before Next.
  if (ctx.Language >= Language::French && ctx.Language <= Language::Portuguese) {
    Control& cancel = f["cmdPatchCancel"];
    Control& next = f["cmdPatchNext"];
    cancel.rect.left -= 2000;
    cancel.rect.width += 1000;
    next.rect.left -= 1000;
    next.rect.width += 1000;
  }
}

// Already installed or nothing found: the status alone, Cancel at Next's place.
void PatchWindow::ShowStatus(int message) {
  Form& f = form_;
  Control& title = f["lblPatchDescriptionTitle"];
  title.font.underline = false;
  title.text = Message(ctx_, message);
  title.visible = true;
  f["lblPatchInfo"].visible = false;
  f["lblPatchInstructions"].visible = false;
  f["cmdPatchNext"].visible = false;
  // Both buttons got the same widening, so Cancel fits exactly where Next was, at 5520 or, when
  // widened, at 4520.
  f["cmdPatchCancel"].rect.left = f["cmdPatchNext"].rect.left;
}

void PatchWindow::Load() {
  RunContext& ctx = ctx_;
  SetCaptions();
  const auto& find = ctx.installWindowHooks.FindEarlierInstallation;
  // The hook is optional and runs before the checks below, which read the registry and
  // State.OldProgramName.
  if (find) find(ctx);
  if (PatchInstalled(ctx)) {
    // The program is patched already: what a silent run was asked for holds.
    if (IsSilent(ctx.SilentLevel)) EndSetup(ctx, RunEnd::Succeeded);
    ShowStatus(kAlreadyInstalled);
    return;
  }
  if (ctx.State.OldProgramName.empty()) {
    // With no program to patch, a silent run ends with the default end state rather than success.
    if (IsSilent(ctx.SilentLevel)) EndSetup(ctx);
    ShowStatus(kNothingFound);
    return;
  }
  const std::string instruction =
      Message(ctx, kApplyTo) + " " + ctx.State.OldProgramName + ".  " +
      Message(ctx, ctx.Settings.UninstallerFileName.empty() ? kNotRemovable : kRemovable);
  Form& f = form_;
  // A description made only of spaces counts as none: then the instruction moves into the info
  // label, the description title hides and the instructions label is emptied.
  if (!Trim(ctx.Settings.PatchInfo).empty()) {
    f["lblPatchDescriptionTitle"].visible = true;
    f["lblPatchInfo"].text = ctx.Settings.PatchInfo;
    f["lblPatchInstructions"].text = instruction;
  } else {
    f["lblPatchDescriptionTitle"].visible = false;
    f["lblPatchInfo"].text = instruction;
    f["lblPatchInstructions"].text.clear();
  }
}

void PatchWindow::Next() {
  RunContext& ctx = ctx_;
  InstallState& s = ctx.State;
  // Guards against a second click of Next while the patch runs, and makes Cancel ignore clicks
  // from here on.
  if (s.DoingTheInstall) return;
  s.DoingTheInstall = true;
  // An interactive run shows the disclaimer; a silent one must already have it accepted.
  if (flow_.PreparePatchDisclaimer()) {
    if (ctx.SilentLevel == SilentLevel::Interactive)
      steps_.showDisclaimer(ctx);
    else
      flow_.RequireAcceptedDisclaimer();
  }
  // The patch goes into the folder of the installation that was found, not into a folder the user
  // chooses.
  s.ProgramPath = s.OldInstallFolder;
  form_.hourglass = true;
  // A very silent run shows no please-wait window and turns the animation off; every other run
  // shows the window.
  if (ctx.SilentLevel == SilentLevel::VerySilent)
    s.NoAnimation = true;
  else
    pleaseWait_.Show(ctx);
  // Lets the please-wait window paint before the long run blocks the loop.
  ctx.host.DoEvents();
  auto previousClose = ctx.engineHooks.ClosePleaseWait;
  // While the steps run, an engine request to close the please-wait window closes this window's
  // own one. The previous hook is put back right after, so later callers get it unchanged.
  ctx.engineHooks.ClosePleaseWait = [this](RunContext& c) { pleaseWait_.Unload(c); };
  uint32_t elapsedMs = 0;
  // run fills elapsedMs, and keepBusy below receives it.
  const RunResult result = steps_.run(ctx, elapsedMs);
  ctx.engineHooks.ClosePleaseWait = std::move(previousClose);
  // A patch checks no existing files, so it is not stopped; should it be,
  // nobody can choose another folder.
  if (result == RunResult::Stopped) flow_.EndStoppedSilentRun();
  steps_.keepBusy(ctx, elapsedMs);
  // Only a window that was shown is unloaded, which matches the condition of the Show above.
  if (ctx.SilentLevel != SilentLevel::VerySilent) pleaseWait_.Unload(ctx);
  steps_.cleanUp(ctx);
  form_.hourglass = false;

  // A restart is offered for REBOOT: 1 and for files that are replaced at
  // the restart.
  s.PatchReboot = RestartPending(ctx);
  std::string text = Message(ctx, kPatched);
  if (s.PatchReboot) text += kLineBreak + Message(ctx, msg::RestartNeeded);
  if (ctx.SilentLevel == SilentLevel::Interactive) {
    ctx.Flags.RestartRequest = false;  // the notice's box decides
    ShowNotice(ctx, text);
    // The restart runs only when one is pending, the box asked for it and a restart action is set.
    if (s.PatchReboot && ctx.Flags.RestartRequest && ctx.finishingActions.RestartComputer)
      ctx.finishingActions.RestartComputer(ctx);
  } else {
    // Silent runs show no notice and record the restart status instead.
    flow_.RecordRestartStatus();
  }
  // Cleared so that a later notice of the run shows no restart box.
  s.PatchReboot = false;
  EndSetup(ctx);
}

void PatchWindow::Cancel() {
  if (ctx_.State.DoingTheInstall) return;
  // The install log is deleted before the run ends as cancelled by the user.
  DeleteInstallLog(ctx_);
  EndCancelledByUser(ctx_);
}

void PatchWindow::Show() { ctx_.host.ShowModal(form_, events_); }

// The context argument is unused; the window takes its context from the flow.
void ShowPatch(RunContext&, InstallFlow& flow) {
  PatchWindow window(flow);
  window.Load();
  window.Show();
}

// For silent runs: Load may already have ended the setup, and otherwise Next applies the patch
// without a window.
void PatchWithoutWindow(RunContext&, InstallFlow& flow) {
  PatchWindow window(flow);
  window.Load();
  window.Next();
}

}  // namespace nyx::ui
