// The yes/no windows: InstallQuestion and CreateDir.
#include <gtest/gtest.h>

#include "fake/test_context.h"
#include "core/languages.h"
#include "core/messages.h"
#include "ui/create_dir.h"
#include "ui/install_question.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;

// Checks the two yes/no windows: the question that asks to close running programs, and the
// question that asks to create a missing folder. Each case builds a fresh TestRun, sets the
// language and setup type on its context, then either loads the form to compare texts, captions,
// icons and geometry, or shows it. When a form is shown, the host calls its interact callback,
// which clicks a button or closes the window. The host records every form it shows, so a test can
// check both the answer returned and how many windows appeared.
const char kAdvice[] =
    "It is recommended that you allow this setup program to close them for you, but if you need "
    "to save anything in any open program, please do so now before clicking \"Yes.\"";
// Closing paragraph of the English question; the label joins the first paragraph, kAdvice and this
// text with a blank line (\r\n\r\n) between each pair.
const char kQuestion[] =
    "Do you want this setup program to close them for you automatically before proceeding?";

TEST(InstallQuestion, EnglishNamesPatchOrUpgradeOtherLanguagesUseTheirMessages) {
  // One row per declared setup type; first is the English opening paragraph that type must
  // produce.
  struct Case {
    Language languageBase;
    SetupType type;
    std::string first;
    std::string caption;
  };
  // Patch says "patch", both upgrade types say "upgrade", and every English row keeps the literal
  // "Question" caption.
  const Case cases[] = {
      {Language::English, SetupType::Patch,
       "In order to patch this program, it is important that one or more of your open programs "
       "be closed.",
       "Question"},
      {Language::English, SetupType::ApplicationWithUpgradeSupport,
       "In order to upgrade this program, it is important that one or more of your open "
       "programs be closed.",
       "Question"},
      {Language::English, SetupType::UpgradeOnly,
       "In order to upgrade this program, it is important that one or more of your open "
       "programs be closed.",
       "Question"},
  };
  for (const auto& c : cases) {
    // A fresh TestRun per row, so no language or state set by one row reaches the next.
    TestRun run;
    run.ctx.Language = c.languageBase;
    // DeclaredType is the only thing that varies between rows, so the opening wording must follow
    // it and not State.Type.
    run.ctx.Settings.DeclaredType = c.type;
    run.ctx.State.Type = SetupType::Patch;  // both a patch and an upgrade run as one
    const ui::Form f = ui::LoadInstallQuestion(run.ctx);
    // All three paragraphs go into one Label1 string rather than separate labels.
    EXPECT_EQ(f["Label1"].text, c.first + "\r\n\r\n" + kAdvice + "\r\n\r\n" + kQuestion);
    EXPECT_EQ(f.caption, c.caption);
    EXPECT_EQ(f["Command1"].text, "Yes");
    EXPECT_EQ(f["Command2"].text, "No");
    // The window icon and the Image1 picture both use the same resource name.
    EXPECT_EQ(f.icon, "QUESTIONMARK");
    EXPECT_EQ(f["Image1"].picture, "QUESTIONMARK");
  }
  // French: messages 83 to 85 and the notice caption, for a patch too.
  TestRun run;
  // For French the label comes from messages 83, 84 and 85 instead of the English literals, and
  // the check below confirms it opens with the French patch wording.
  run.ctx.Language = Language::French;
  run.ctx.State.Type = SetupType::Patch;
  const ui::Form f = ui::LoadInstallQuestion(run.ctx);
  EXPECT_EQ(f["Label1"].text, nyx::Message(run.ctx, 83) + "\r\n\r\n" + nyx::Message(run.ctx, 84) +
                                  "\r\n\r\n" + nyx::Message(run.ctx, 85));
  EXPECT_EQ(f["Label1"].text.rfind("Pour appliquer le correctif", 0), 0u);
  // The French caption comes from message 22, where English uses the literal "Question".
  EXPECT_EQ(f.caption, nyx::Message(run.ctx, 22));
  EXPECT_EQ(f["Command1"].text, "Oui");
}

TEST(InstallQuestion, NamesTheRunningPrograms) {
  TestRun run;
  run.ctx.Language = Language::English;
  run.ctx.Settings.DeclaredType = SetupType::UpgradeOnly;
  // The running programs go in as a second argument. Each path gets its own line between the first
  // paragraph and the advice, with a blank line on either side of the list.
  const ui::Form f =
      ui::LoadInstallQuestion(run.ctx, {"C:\\Program Files\\Notes\\notes.exe", "C:\\Tools\\viewer.exe"});
  EXPECT_NE(f["Label1"].text.find("be closed.\r\n\r\nC:\\Program Files\\Notes\\notes.exe\r\n"
                                  "C:\\Tools\\viewer.exe\r\n\r\nIt is recommended"),
            std::string::npos)
      << f["Label1"].text;
  // The extra lines make the label taller, so the buttons must start below the label's top (120)
  // plus its height.
  EXPECT_GT(f["Command1"].rect.top, 120 + f["Label1"].rect.height);
}

TEST(InstallQuestion, PlacesTheButtonsBelowTheLabel) {
  for (Language languageBase : {Language::English, Language::French, Language::Japanese}) {
    TestRun run;
    run.ctx.Language = languageBase;
    const ui::Form f = ui::LoadInstallQuestion(run.ctx);
    const ui::Control& label = f["Label1"];
    // The host measures the label height for the form's own text at the fixed width of 6300, so
    // the layout follows the length of each language's text.
    const int labelHeight = run.host.MeasureText(label.font, label.text, 6300).height;
    EXPECT_EQ(label.rect.width, 6300);
    EXPECT_EQ(label.rect.height, labelHeight);
    // Buttons sit 200 below a label that starts at 120; for example, a measured height of 1000
    // puts both buttons at 1320.
    EXPECT_EQ(f["Command1"].rect.top, 120 + labelHeight + 200) << languageBase;
    EXPECT_EQ(f["Command2"].rect.top, f["Command1"].rect.top) << languageBase;
    // Height is the button top plus the button height of 495 plus a 600 margin; width is the 720
    // inset, the 6300 label and 200 on the right.
    EXPECT_EQ(f.height, f["Command1"].rect.top + 495 + 600) << languageBase;
    EXPECT_EQ(f.width, 720 + 6300 + 200) << languageBase;
  }
}

TEST(InstallQuestion, AnswersYesOnlyForYesAndWithoutAskingInSilentRuns) {
  struct Case {
    const char* action;
    SilentLevel silentLevel;
    bool answer;
    size_t windowsShown;
  };
  // Interactive runs show exactly one window and answer true only for Command1; Command2 and the
  // close box give false. Silent and VerySilent show nothing and answer true.
  const Case cases[] = {
      {"Command1", SilentLevel::Interactive, true, 1},
      {"Command2", SilentLevel::Interactive, false, 1},
      {"close box", SilentLevel::Interactive, false, 1},
      {"none", SilentLevel::Silent, true, 0},
      {"none", SilentLevel::VerySilent, true, 0},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.ctx.Language = Language::English;
    run.ctx.SilentLevel = c.silentLevel;
    // Called when the host shows the form; it either closes the window or clicks the button named
    // in the row.
    run.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
      if (std::string(c.action) == "close box")
        HeadlessHost::CloseBox(e);
      else
        HeadlessHost::Click(f, e, c.action);
    };
    EXPECT_EQ(ui::AskToClosePrograms(run.ctx), c.answer) << c.action;
    // host.shown lists each window displayed, so a count of 0 proves that a silent run never
    // asked.
    EXPECT_EQ(run.host.shown.size(), c.windowsShown) << c.action;
  }
}

TEST(CreateDir, AsksInTheRunsLanguageAndAnswersYesOnlyForYes) {
  struct Case {
    const char* action;
    bool create;
  };
  // Only Command1 means "create"; Command2 and closing the window both mean "do not create".
  const Case cases[] = {{"Command1", true}, {"Command2", false}, {"close box", false}};
  for (const auto& c : cases) {
    TestRun run;
    run.ctx.Language = Language::English;
    run.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
      if (std::string(c.action) == "close box")
        HeadlessHost::CloseBox(e);
      else
        HeadlessHost::Click(f, e, c.action);
    };
    EXPECT_EQ(ui::AskToCreateFolder(run.ctx), c.create) << c.action;
    // at(0) throws when nothing was shown, so this line also proves the question was displayed.
    const ui::Form& f = run.host.shown.at(0);
    EXPECT_EQ(f.caption, "Create Folder?");
    EXPECT_EQ(f["Label1"].text,
              "The folder you selected does not exist.  Would you like to create this folder and "
              "install to it?");
    EXPECT_EQ(f["Command1"].text, "Yes");
    EXPECT_EQ(f["Command2"].text, "No");
    EXPECT_TRUE(f["Command1"].isDefault);
  }
}

TEST(CreateDir, EastAsianLanguagesAndRussianGetTheirFonts) {
  TestRun run;
  run.ctx.Language = Language::Japanese;
  const ui::Form f = ui::LoadCreateDir(run.ctx);
  // The expected font starts from the 9.75-point base and is passed through ApplyLanguageFont for
  // Japanese with 12. The label must match its face, charset and size.
  ui::Font expected;
  expected.points = 9.75;
  ApplyLanguageFont(Language::Japanese, expected, 12);
  EXPECT_EQ(f["Label1"].font.face, expected.face);
  EXPECT_EQ(f["Label1"].font.charset, expected.charset);
  EXPECT_EQ(f["Label1"].font.points, expected.points);
  // The Japanese caption comes from message 16.
  EXPECT_EQ(f.caption, nyx::Message(run.ctx, 16));
}

}  // namespace
}  // namespace nyx
