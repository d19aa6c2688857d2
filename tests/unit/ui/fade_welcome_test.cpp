/*
 * Tests the splash window, whose background fades on Timer1 ticks and which then calls a hand-off
 * on Timer2 and unloads. Time is played by replacing engineHooks.Sleep, so each rest in the
 * splash's wait runs a callback on the loaded form. The tests check the colour steps, the timer
 * states at each stage, the unloadSplash hook during and after the hand-off, the SplashFade class
 * alone, and the layout and label font sizes.
 */
#include "ui/fade_welcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "fake/test_context.h"
#include "core/shutdown.h"
#include "startup/startup_sequence.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;

// Plays the passing of time while the splash waits for its hand-off: each
// rest between two looks at the messages is one tick of `act`.
void OnEveryRest(TestRun& run, std::function<void(ui::Form&, ui::FormEvents&)> act) {
  // Every rest ticks the loaded splash. If the splash is missing while the wait still rests, the
  // assertion fails instead of looping.
  run.ctx.engineHooks.Sleep = [&run, act](RunContext&, uint32_t) {
    HeadlessHost::Open* splash = run.host.Find("FadeWelcome");
    ASSERT_NE(splash, nullptr) << "the splash is not loaded while it waits";
    act(*splash->form, *splash->events);
  };
}

TEST(FadeWelcome, FadesInElevenTicksThenHandsOverAfterTimer2) {
  // Red falls by 15 to 96, green by 10 to 158, blue climbs by 2 to 237.
  const ui::Colour expected[] = {
      ui::Rgb(216, 218, 217), ui::Rgb(201, 208, 219), ui::Rgb(186, 198, 221),
      ui::Rgb(171, 188, 223), ui::Rgb(156, 178, 225), ui::Rgb(141, 168, 227),
      ui::Rgb(126, 158, 229), ui::Rgb(111, 158, 231), ui::Rgb(96, 158, 233),
      ui::Rgb(96, 158, 235),  ui::Rgb(96, 158, 237),
  };
  TestRun run;
  int handOffs = 0;
  bool splashOpenAtHandOff = false;
  bool done = false;
  // The whole fade and the hand-off are played in this single rest, so a second call would mean
  // the splash kept waiting; `done` catches that.
  OnEveryRest(run, [&](ui::Form& f, ui::FormEvents& e) {
    ASSERT_FALSE(done) << "the splash waits on after its hand-off";
    done = true;
    EXPECT_EQ(f.backColour, ui::Rgb(231, 228, 215));
    EXPECT_EQ(f.TimerNamed("Timer1").interval, 100);
    EXPECT_EQ(f.TimerNamed("Timer2").interval, 1500);
    for (size_t tick = 0; tick < std::size(expected); ++tick) {
      // The headless host throws logic_error for this tick, and the test reads the throw as Timer2
      // not yet being enabled at this tick.
      EXPECT_THROW(HeadlessHost::Tick(f, e, "Timer2"), std::logic_error)
          << "Timer2 waits for the fade's end, tick " << tick;
      HeadlessHost::Tick(f, e, "Timer1");
      EXPECT_EQ(f.backColour, expected[tick]) << "tick " << tick + 1;
    }
    // After the eleventh tick Timer1 and the context's running flag are both off, and only Timer2
    // is on.
    EXPECT_FALSE(f.TimerNamed("Timer1").enabled);
    EXPECT_FALSE(run.ctx.Flags.Timer1Running);
    EXPECT_TRUE(f.TimerNamed("Timer2").enabled);
    EXPECT_EQ(handOffs, 0);
    EXPECT_FALSE(e.close);
    // This is set just before Timer2 fires, so the hand-off can prove it runs from Timer2's event
    // and not earlier.
    splashOpenAtHandOff = true;
    HeadlessHost::Tick(f, e, "Timer2");
    EXPECT_FALSE(f.TimerNamed("Timer2").enabled) << "Timer2 fires once";
  });
  // The hand-off runs while the splash is still loaded and visible. When ShowFadeWelcome returns,
  // the splash is unloaded and unloadSplash is cleared.
  ui::ShowFadeWelcome(run.ctx, [&](RunContext&) {
    ++handOffs;
    EXPECT_TRUE(splashOpenAtHandOff);
    ASSERT_NE(run.host.Find("FadeWelcome"), nullptr);
    EXPECT_TRUE(run.host.Find("FadeWelcome")->visible) << "shown until the next window comes";
  });
  EXPECT_EQ(handOffs, 1);
  EXPECT_EQ(run.host.Find("FadeWelcome"), nullptr) << "unloaded after its hand-off";
  EXPECT_FALSE(run.ctx.unloadSplash) << "nobody can reach the unloaded splash";
}

// The main window that the hand-off shows takes the splash off the screen at
// its first activation, while the hand-off still runs inside Timer2's event.
TEST(FadeWelcome, TheMainWindowTakesTheSplashAwayDuringTheHandOff) {
  TestRun run;
  OnEveryRest(run, [&](ui::Form& f, ui::FormEvents& e) {
    // Each rest gives one tick: Timer1 while it still runs, then Timer2.
    HeadlessHost::Tick(f, e, f.TimerNamed("Timer1").enabled ? "Timer1" : "Timer2");
  });
  bool visibleBefore = false, visibleAfter = true;
  ui::ShowFadeWelcome(run.ctx, [&](RunContext& ctx) {
    visibleBefore = run.host.Find("FadeWelcome")->visible;
    // unloadSplash is set only during the hand-off. Calling it hides the splash while the form
    // stays loaded, since Find still returns it afterwards.
    ASSERT_TRUE(ctx.unloadSplash);
    ctx.unloadSplash(ctx);
    visibleAfter = run.host.Find("FadeWelcome")->visible;
  });
  EXPECT_TRUE(visibleBefore);
  EXPECT_FALSE(visibleAfter);
}

// A run that ends inside the hand-off (every real one does) leaves no way to
// the splash behind.
TEST(FadeWelcome, AnEndInsideTheHandOffLeavesNoWayToTheSplash) {
  TestRun run;
  OnEveryRest(run, [&](ui::Form& f, ui::FormEvents& e) {
    HeadlessHost::Tick(f, e, f.TimerNamed("Timer1").enabled ? "Timer1" : "Timer2");
  });
  EXPECT_EQ(run.ExpectExit([&] {
              // EndSetup inside the hand-off exits with 1603. The hook must still be cleared on
              // that path.
              ui::ShowFadeWelcome(run.ctx, [](RunContext& ctx) { EndSetup(ctx); });
            }),
            1603);
  EXPECT_FALSE(run.ctx.unloadSplash);
}

TEST(FadeWelcome, SplashFadeStopsOnlyAtTheEndColour) {
  ui::SplashFade fade;
  int ticks = 0;
  // Step runs until Done, with no timers. The count and the final colour must match the table in
  // the first test.
  while (!fade.Done()) {
    fade.Step();
    ++ticks;
  }
  EXPECT_EQ(ticks, 11);
  EXPECT_EQ(fade.Current(), ui::Rgb(96, 158, 237));
}

TEST(FadeWelcome, LaysOutTheFrameAndTheYellowLabels) {
  TestRun run;
  run.ctx.Language = Language::English;
  run.ctx.Settings.Name = "Acme Paint";
  const ui::Form f = ui::LoadFadeWelcome(run.ctx);
  EXPECT_EQ(f.caption, "");
  EXPECT_FALSE(f.controlBox);
  EXPECT_FALSE(f.showInTaskbar);
  EXPECT_EQ(f.border, ui::Border::FixedSingle);
  EXPECT_EQ(f.width, 6375);
  EXPECT_EQ(f.height, 2655);
  EXPECT_EQ(f["Shape1"].kind, ui::ControlKind::Shape);
  EXPECT_EQ(f["Shape1"].borderWidth, 3);
  EXPECT_EQ(f["Label2"].text, "Welcome to");
  EXPECT_EQ(f["Label1"].text, "Acme Paint");
  EXPECT_TRUE(f.TimerNamed("Timer1").enabled);
  EXPECT_FALSE(f.TimerNamed("Timer2").enabled);
  for (const char* name : {"Label1", "Label2"}) {
    const ui::Control& label = f[name];
    EXPECT_EQ(label.foreColour, ui::Rgb(255, 255, 0)) << name;
    EXPECT_TRUE(label.transparent) << name;
    EXPECT_EQ(label.alignment, ui::Alignment::Centre) << name;
    EXPECT_EQ(label.font.face, "Arial") << name;
    EXPECT_TRUE(label.font.bold) << name;
  }
}

TEST(FadeWelcome, ShrinksBothLabelsForLongNamesOutsideTheEastAsianLanguagesAndRussian) {
  struct Case {
    Language languageBase;
    size_t nameLength;
    bool withVersion;  // VERSION: "1.0 " adds four characters
    double points;
  };
  // Traced for English: 23 characters give 24 points, 24 give 20, 28 give 18 and 32 give 16. With
  // the version, 20 + 4 = 24 gives 20 and 28 + 4 = 32 gives 16, so the thresholds count the
  // label's whole text. Portuguese follows English, while Japanese and Russian stay at 24 even at
  // 40.
  const Case cases[] = {
      {Language::English, 23, false, 24},    {Language::English, 24, false, 20},
      {Language::English, 27, false, 20},    {Language::English, 28, false, 18},
      {Language::English, 31, false, 18},    {Language::English, 32, false, 16},
      {Language::English, 20, true, 20},     {Language::English, 28, true, 16},
      {Language::Portuguese, 32, false, 16}, {Language::Japanese, 40, false, 24},
      {Language::Russian, 40, false, 24},    {Language::French, 19, false, 24},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.ctx.Language = c.languageBase;
    run.ctx.Settings.Name = std::string(c.nameLength, 'N');
    run.ctx.Settings.Version = "1.0 ";
    run.ctx.Settings.WelcomeVersion = c.withVersion;
    const ui::Form f = ui::LoadFadeWelcome(run.ctx);
    const std::string where =
        std::to_string(MessageBase(c.languageBase)) + "/" + std::to_string(c.nameLength);
    EXPECT_EQ(f["Label1"].text.size(), c.nameLength + (c.withVersion ? 4 : 0)) << where;
    EXPECT_EQ(f["Label1"].font.points, c.points) << where;
    EXPECT_EQ(f["Label2"].font.points, c.points) << where;
    // The charset comes from SplashLabelFont, so language-specific fonts are checked against the
    // same source the window uses.
    EXPECT_EQ(f["Label1"].font.charset, SplashLabelFont(run.ctx).charset) << where;
  }
}

}  // namespace
}  // namespace nyx
