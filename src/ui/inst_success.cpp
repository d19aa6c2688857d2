/*
 * Builds and runs the completion window of the classic and patch paths. LoadInstSuccess starts
 * from the fixed design, sets fonts and texts, then picks one of three layouts: restart pending,
 * file offers, or neither. ShowInstSuccess shows it modally. The first OK or close request runs
 * InstSuccessOk, which passes the form's three check boxes to RunFinishingChoices; each finishing
 * action there is wrapped so that a thrown exception is swallowed. EndSetup follows once the
 * window closes.
 */
#include "ui/inst_success.h"

#include <exception>

#include "base/text.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"

namespace nyx::ui {

namespace {

// The placeholder that a Russian success message holds where the program name goes.
constexpr char kNamePlace[] = "...";
constexpr int kHeightWithoutOffers = 2580;  // outer

Form DesignInstSuccess() {
  Form f;
  f.name = "InstSuccess";
  f.icon = "APPICON";
  // The design gives the inside; the window without offers is then set to an
  // outer height.
  f.clientWidth = 5895;
  f.clientHeight = 3240;
  f.showInTaskbar = true;
  Control sentence{"lblInstallSuccess", ControlKind::Label};
  sentence.rect = {240, 360, 4212, 1092};
  sentence.font = SansSerif(12, true);
  sentence.wordWrap = true;
  Control image{"Image1", ControlKind::Picture};
  image.rect = {4320, 120, 1500, 1305};
  image.picture = "APPICON";
  Control openProgram{"chkOpenProgram", ControlKind::CheckBox};
  openProgram.rect = {240, 1320, 5532, 612};
  openProgram.value = 1;
  Control readme{"chkReadme", ControlKind::CheckBox};
  readme.rect = {240, 1870, 5532, 612};
  readme.value = 1;
  Control restartTitle{"lblRestartTitle", ControlKind::Label};
  restartTitle.rect = {120, 1320, 5775, 1095};
  restartTitle.font = SansSerif(9.75, true);
  restartTitle.wordWrap = true;
  restartTitle.visible = false;
  Control restartNo{"chkRestartNo", ControlKind::CheckBox};
  restartNo.rect = {240, 2320, 1695, 975};
  restartNo.visible = false;
  Control ok{"cmdOK", ControlKind::Button};
  ok.rect = {2040, 2520, 1812, 612};
  ok.font = SansSerif(12, true);
  ok.isDefault = true;
  f.controls = {sentence, image, openProgram, readme, restartTitle, restartNo, ok};
  return f;
}

void ApplyFonts(Language language, Form& f) {
  if (!NeedsLanguageFont(language)) return;
  // The sentence label gets size 12 in the language font; the other controls pass 0.
  ApplyLanguageFont(language, f["lblInstallSuccess"].font, 12);
  for (const char* name : {"cmdOK", "chkOpenProgram", "chkRestartNo", "chkReadme", "lblRestartTitle"})
    ApplyLanguageFont(language, f[name].font, 0);
}

// Runs one finishing action; its failure must not stop the ones after it.
template <typename Action>
void IgnoringErrors(Action action) {
  // Only std::exception is caught; anything else thrown still leaves the call.
  try {
    action();
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string SuccessSentence(RunContext& ctx) {
  // Name and version are joined directly, with no separator added here.
  const std::string program = ctx.Settings.Name + ctx.Settings.Version;
  const std::string message = Message(ctx, msg::SuccessfullyInstalled);
  if (ctx.Language == Language::Russian) {
    const size_t place = message.find(kNamePlace);
    if (place != std::string::npos) {
      std::string before = message.substr(0, place);
      // sizeof counts the terminating null, so this skips exactly the three placeholder
      // characters. For "X ... Y", before is "X " and after is " Y"; once their spaces are trimmed
      // the result is "X NAMEVER Y", with single spaces.
      std::string after = message.substr(place + sizeof kNamePlace - 1);
      if (!before.empty() && before.back() == ' ') before.pop_back();
      if (!after.empty() && after.front() == ' ') after.erase(0, 1);
      return before + " " + program + " " + after;
    }
    // A Russian message without the placeholder shows a message box, then falls through to the
    // name-first form below.
    ctx.platform.ShowMessageBox("Error!!", "", MessageBoxIcon::None);
  }
  return program + " " + message;
}

std::string OpenProgramText(RunContext& ctx) {
  if (ctx.Language == Language::English)
    return "Open the " + ctx.Settings.Name + " program when you click OK";
  return Message(ctx, msg::OpenProgramOnOk);
}

bool RestartPending(const RunContext& ctx) {
  return ctx.Settings.Reboot == 1 || ctx.Flags.RestartRequest;
}

Form LoadInstSuccess(RunContext& ctx) {
  Form f = DesignInstSuccess();
  ApplyFonts(ctx.Language, f);
  f.caption = Message(ctx, msg::InstallSuccessful);
  f["lblInstallSuccess"].text = SuccessSentence(ctx);
  f["chkOpenProgram"].text = OpenProgramText(ctx);
  f["chkReadme"].text = Message(ctx, msg::OpenReadmeOnOk);
  f["lblRestartTitle"].text = Message(ctx, msg::RestartNeeded);
  f["chkRestartNo"].text = Message(ctx, msg::NoRestartNow);
  f["cmdOK"].text = Message(ctx, msg::SuccessOk);

  Control& openProgram = f["chkOpenProgram"];
  Control& readme = f["chkReadme"];
  const SetupSettings& s = ctx.Settings;
  // A pending restart wins over any offers: the open boxes are hidden and the restart title and
  // box take their place.
  if (RestartPending(ctx)) {
    openProgram.visible = readme.visible = false;
    f["lblRestartTitle"].visible = f["chkRestartNo"].visible = true;
  } else if (!s.ProgramToOpen.empty() || !s.ReadmeToOpen.empty()) {
    openProgram.visible = !s.ProgramToOpen.empty();
    // Each box starts ticked or not as the settings say, even when it is hidden.
    openProgram.value = s.OpenProgramChecked ? 1 : 0;
    readme.visible = !s.ReadmeToOpen.empty();
    readme.value = s.OpenReadmeChecked ? 1 : 0;
  } else {
    // Nothing to offer: OK moves up under the sentence and the window
    // shrinks.
    openProgram.visible = readme.visible = false;
    // OK takes the open-program box's top (1320), just below the sentence.
    f["cmdOK"].rect.top = openProgram.rect.top;
    // Clearing the client height leaves the outer height set next as the size to use.
    f.clientHeight = 0;
    f.height = kHeightWithoutOffers;
  }
  return f;
}

void RunFinishingChoices(RunContext& ctx, const Control& doNotRestart, const Control& openProgram,
                         const Control& readme, const std::function<void()>& beforeRestart) {
  auto& actions = ctx.finishingActions;
  // The success message is shown only when it has text other than blanks and a notice handler is
  // set.
  if (!Trim(ctx.Settings.MessageOnSuccess).empty() && ctx.showNotice) {
    IgnoringErrors([&] { ctx.showNotice(ctx, Notice{ctx.Settings.MessageOnSuccess, {}}); });
  }
  // The restart runs only when the box is shown and left unticked, so a run with no restart
  // pending never restarts here.
  if (doNotRestart.visible && doNotRestart.value == 0) {
    if (beforeRestart) beforeRestart();
    if (actions.RestartComputer) IgnoringErrors([&] { actions.RestartComputer(ctx); });
  }
  // Each offer needs its box shown and ticked, and its action set; an unset action is skipped
  // silently.
  if (openProgram.visible && openProgram.value == 1 && actions.OpenProgram)
    IgnoringErrors([&] { actions.OpenProgram(ctx); });
  if (readme.visible && readme.value == 1 && actions.OpenReadme)
    IgnoringErrors([&] { actions.OpenReadme(ctx); });
  // The web page opens whenever a URL is set; no box controls it.
  if (!ctx.Settings.OpenUrlInstall.empty() && actions.OpenWebPage)
    IgnoringErrors([&] { actions.OpenWebPage(ctx, ctx.Settings.OpenUrlInstall, true); });
}

void InstSuccessOk(RunContext& ctx, Form& form, bool& finishInProgress) {
  if (finishInProgress) return;
  finishInProgress = true;
  // An empty beforeRestart is passed, so nothing runs before the restart.
  RunFinishingChoices(ctx, form["chkRestartNo"], form["chkOpenProgram"], form["chkReadme"], {});
  // The hourglass is set only when the restart box is hidden, that is, on the offers or plain
  // layouts.
  if (!form["chkRestartNo"].visible) form.hourglass = true;
}

void ShowInstSuccess(RunContext& ctx) {
  Form form = LoadInstSuccess(ctx);
  FormEvents events;
  bool finishInProgress = false;
  // Only the first OK finishes; closing the window means OK as well.
  auto ok = [&] {
    // This check and the flag set by InstSuccessOk keep a second click or close from running the
    // actions again.
    if (finishInProgress) return;
    InstSuccessOk(ctx, form, finishInProgress);
    // Setting close is what lets ShowModal return.
    events.close = true;
  };
  events.onClick = [&](const std::string& control) {
    if (control == "cmdOK") ok();
  };
  events.onCloseRequest = ok;
  ctx.host.ShowModal(form, events);
  EndSetup(ctx);
}

}  // namespace nyx::ui
