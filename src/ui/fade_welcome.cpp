#include "ui/fade_welcome.h"

#include "core/messages.h"
#include "core/run_context.h"
#include "startup/startup_sequence.h"

namespace nyx::ui {

namespace {

constexpr Colour kYellow = Rgb(255, 255, 0);
constexpr int kFadeInterval = 100;     // ms
constexpr int kHandOffDelay = 1500;    // ms after the fade
constexpr uint32_t kWaitSlice = 10;    // ms of rest between two looks at the messages

Control SplashLabel(const char* name, Rect rect, const Font& font) {
  Control label{name, ControlKind::Label};
  label.rect = rect;
  label.font = font;
  label.foreColour = kYellow;
  label.alignment = Alignment::Centre;
  label.transparent = true;
  return label;
}

Form DesignFadeWelcome(const Font& labelFont) {
  Form f;
  f.name = "FadeWelcome";
  f.controlBox = false;
  f.width = 6375;
  f.height = 2655;
  f.backColour = SplashFade{}.Current();
  Control frame{"Shape1", ControlKind::Shape};
  frame.rect = {0, 0, 6372, 2652};
  frame.borderWidth = 3;
  f.controls = {frame, SplashLabel("Label2", {0, 795, 6375, 570}, labelFont),
                SplashLabel("Label1", {0, 1335, 6360, 555}, labelFont)};
  f.timers = {{"Timer1", kFadeInterval, false}, {"Timer2", kHandOffDelay, false}};
  return f;
}

}  // namespace

void SplashFade::Step() {
  if (red > 110) red -= 15;
  if (green >= 160) green -= 10;
  if (blue > 214 && red < 238) blue += 2;
}

bool SplashFade::Done() const { return red <= 110 && green < 160 && blue > 236; }

Form LoadFadeWelcome(RunContext& ctx) {
  Form f = DesignFadeWelcome(SplashLabelFont(ctx));
  std::string name = ctx.Settings.Name;
  if (ctx.Settings.WelcomeVersion) name += ctx.Settings.Version;
  f["Label2"].text = Message(ctx, msg::Welcome);
  f["Label1"].text = name;
  const double points = SplashFontSize(ctx.Language, name);
  f["Label1"].font.points = f["Label2"].font.points = points;
  f.TimerNamed("Timer1").enabled = true;
  return f;
}

void OnFadeWelcomeTimer(RunContext& ctx, Form& form, SplashFade& fade, FormEvents& events,
                        const std::string& timer,
                        const std::function<void(RunContext&)>& handOff) {
  if (timer == "Timer1") {
    fade.Step();
    form.backColour = fade.Current();
    if (fade.Done()) {
      form.TimerNamed("Timer1").enabled = false;
      ctx.Flags.Timer1Running = false;
      form.TimerNamed("Timer2").enabled = true;
    }
  } else if (timer == "Timer2") {
    form.TimerNamed("Timer2").enabled = false;
    if (handOff) handOff(ctx);
    events.close = true;
  }
}

void ShowFadeWelcome(RunContext& ctx, const std::function<void(RunContext&)>& handOff) {
  Form form = LoadFadeWelcome(ctx);
  SplashFade fade;
  FormEvents events;
  events.onTimer = [&](const std::string& timer) {
    OnFadeWelcomeTimer(ctx, form, fade, events, timer, handOff);
  };
  // The splash has no close box; Alt+F4 does not end it early.
  events.onCloseRequest = [] {};
  ctx.Flags.Timer1Running = true;
  // Shown without a modal loop of its own, so that the main window, which
  // the hand-off shows from inside Timer2's event, can take it off the screen
  // at its first activation. Until the hand-off is done the messages run
  // here, between short rests.
  ctx.host.ShowModeless(form, events);
  ctx.unloadSplash = [&form](RunContext& c) { c.host.Hide(form); };
  // However the wait ends, nobody may reach the splash afterwards.
  struct Unloader {
    RunContext& ctx;
    Form& form;
    ~Unloader() {
      ctx.unloadSplash = nullptr;
      ctx.host.Unload(form);
    }
  } unloader{ctx, form};
  while (!events.close) {
    ctx.host.DoEvents();
    if (!events.close && ctx.engineHooks.Sleep) ctx.engineHooks.Sleep(ctx, kWaitSlice);
  }
}

}  // namespace nyx::ui
