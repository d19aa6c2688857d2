/*
 * Checks the notice form that LoadNotice1 builds from a RunContext and a Notice, and the flags
 * that ShowNotice sets once the headless host has played the user's clicks. The layout cases pin
 * the label width, the form size and the centred OK button to exact numbers. Each case makes its
 * own TestRun, so no context state carries from one case to the next. The check-box cases set the
 * program path, log file and flags before loading, then read either the box's visibility or the
 * requests left in run.ctx.Flags.
 */
#include "ui/notice_window.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"
#include "core/shutdown.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;

// Form width is 1080 + label width + 200, so a 4932 label gives 6212. The button top is 240 +
// lines × line height + 200, and the form height adds 612 + 600 below it. OK is centred: 2052 wide
// on a 6212 form, it starts at 3106 - 1026 = 2080.
TEST(Notice1, LaysOutTheButtonRowBelowTheLabel) {
  // 40 characters keep the design width; 41 widen the label, which does not
  // move the button row placed for the narrow label.
  const int lineHeight = HeadlessHost::LineHeight(12);
  struct Case {
    std::string text;
    int labelWidth;
    int formWidth;
    int narrowLines;  // lines at the design width, which place the button row
  };
  // The last text is longer than 40 characters, so its label takes the 6612 width. It still wraps
  // to two lines at the design width, and that is what moves the button row down one line.
  const Case cases[] = {
      {std::string(40, 'x'), 4932, 1080 + 4932 + 200, 1},
      {"short", 4932, 6212, 1},
      {std::string(41, 'x'), 6612, 1080 + 6612 + 200, 1},
      {"aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee", 6612, 7892, 2},
  };
  for (const auto& c : cases) {
    TestRun run;
        const ui::Form f = ui::LoadNotice1(run.ctx, Notice{c.text, {}});
    const ui::Control& label = f["Label1"];
    const ui::Control& ok = f["Command1"];
    EXPECT_EQ(label.rect.width, c.labelWidth) << c.text;
    EXPECT_EQ(f.width, c.formWidth) << c.text;
    EXPECT_EQ(ok.rect.top, 240 + c.narrowLines * lineHeight + 200) << c.text;
    EXPECT_EQ(f.height, ok.rect.top + 612 + 600) << c.text;
    EXPECT_EQ(ok.rect.left, f.width / 2 - 2052 / 2) << c.text;
    EXPECT_TRUE(ok.visible);
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(f.caption, "Notice");
  }
}

TEST(Notice1, CountsCharactersNotBytes) {
  TestRun run;
  std::string text;
  // Each two-byte sequence counts as one character, so the text stays at the 40-character limit
  // and keeps the 4932 design width; counting bytes would give 80 and widen the label.
  for (int i = 0; i < 40; ++i) text += "\xC3\xA9";  // 40 characters, 80 bytes
    EXPECT_EQ(ui::LoadNotice1(run.ctx, Notice{text, {}})["Label1"].rect.width, 4932);
}

TEST(Notice1, UsesTheNoticesCaption) {
  TestRun run;
  // An empty caption falls back to Notice.
  EXPECT_EQ(ui::LoadNotice1(run.ctx, Notice{"text", "Error"}).caption, "Error");
  EXPECT_EQ(ui::LoadNotice1(run.ctx, Notice{"text", {}}).caption, "Notice");
}

TEST(Notice1, OffersToKeepTheLogOnlyWhenItLiesInTheProgramFolder) {
  struct Case {
    const char* logPath;
    bool offer;
    bool shown;
  };
  // The log box shows only when the offer flag is set and the log path lies in ProgramPath,
  // compared without regard to case. A log in the setup folder, a cleared flag or an empty path
  // each hide it.
  const Case cases[] = {
      {"C:\\Program Files\\App\\Install Log-App.txt", true, true},
      {"c:\\program files\\app\\install log-app.txt", true, true},
      {"C:\\dist\\Install Log-App.txt", true, false},
      {"C:\\Program Files\\App\\Install Log-App.txt", false, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.ctx.State.ProgramPath = "C:\\Program Files\\App";
    run.ctx.Log.LogFileName = "Install Log-App.txt";
    run.ctx.Log.LogFilePath = c.logPath;
    run.ctx.Flags.OfferKeepLog = c.offer;
        const ui::Form f = ui::LoadNotice1(run.ctx, Notice{"The install failed.", {}});
    EXPECT_EQ(f["Check1"].visible, c.shown) << c.logPath;
    EXPECT_EQ(f["Check1"].text, "Don't remove Installation LOG file");
    // The box keeps left 1 in every case, whether shown or hidden.
    EXPECT_EQ(f["Check1"].rect.left, 1) << "no room left of the button in a narrow notice";
  }
}

TEST(Notice1, CheckBoxesSetTheirRequests) {
  // OK and the close box do the same; an unticked box asks for its action.
  struct Case {
    const char* name;
    bool tickKeepLog, tickNoReboot, useCloseBox;
    bool removeLog, restart;
  };
  // Ticking Check1 clears RemoveLogRequested and ticking chkNotReboot clears RestartRequest.
  // PatchReboot and a log inside ProgramPath are set below so that both boxes can be shown and
  // clicked.
  const Case cases[] = {
      {"both unticked, OK", false, false, false, true, true},
      {"both unticked, close box", false, false, true, true, true},
      {"keep log ticked", true, false, false, false, true},
      {"no reboot ticked", false, true, false, true, false},
      {"both ticked", true, true, true, false, false},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.ctx.State.ProgramPath = "C:\\App";
    run.ctx.Log.LogFileName = "Install Log-App.txt";
    run.ctx.Log.LogFilePath = "C:\\App\\Install Log-App.txt";
    run.ctx.Flags.OfferKeepLog = true;
    run.ctx.State.PatchReboot = true;
    run.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
      if (c.tickKeepLog) HeadlessHost::Click(f, e, "Check1");
      if (c.tickNoReboot) HeadlessHost::Click(f, e, "chkNotReboot");
      if (c.useCloseBox)
        HeadlessHost::CloseBox(e);
      else
        HeadlessHost::Click(f, e, "Command1");
    };
    ShowNotice(run.ctx, "Done.");
    EXPECT_EQ(run.ctx.Flags.RemoveLogRequested, c.removeLog) << c.name;
    EXPECT_EQ(run.ctx.Flags.RestartRequest, c.restart) << c.name;
    // The first shown form keeps its controls after closing; chkNotReboot sits 80 to the right of
    // OK's right edge.
    const ui::Form& shown = run.host.shown.at(0);
    EXPECT_EQ(shown["chkNotReboot"].text, "Do not restart now - I will restart later");
    EXPECT_EQ(shown["chkNotReboot"].rect.left,
              shown["Command1"].rect.left + shown["Command1"].rect.width + 80);
  }
}

TEST(Notice1, HiddenCheckBoxesRequestNothing) {
  // A default context shows neither box, so closing leaves both requests false and the language at
  // English.
  TestRun run;
  ShowNotice(run.ctx, "Hello");
  EXPECT_FALSE(run.ctx.Flags.RemoveLogRequested);
  EXPECT_FALSE(run.ctx.Flags.RestartRequest);
  EXPECT_EQ(run.ctx.Language, Language::English);
}

TEST(Notice1, EastAsianLanguagesGetTheirFonts) {
  TestRun run;
  run.ctx.Language = Language::Korean;
  // The caption is read from this string entry of the fake windows for the chosen language.
  run.windows.strings[922] = "Notice-ko";
    const ui::Form f = ui::LoadNotice1(run.ctx, Notice{"x", {}});
  // All four controls get the same charset and face; only the label's point size is checked.
  for (const char* name : {"Label1", "Check1", "chkNotReboot", "Command1"}) {
    EXPECT_EQ(f[name].font.charset, 129) << name;
    EXPECT_EQ(f[name].font.face, "\xEA\xB5\xB4\xEB\xA6\xBC") << name;
  }
  EXPECT_EQ(f["Label1"].font.points, 12);
  EXPECT_EQ(f.caption, "Notice-ko");
}

}  // namespace
}  // namespace nyx
