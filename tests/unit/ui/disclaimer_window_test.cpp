/*
 * Tests the disclaimer window against a headless host. The cases cover label versus text box by
 * length and DISCLAIMERTYPE, disclaimer text read from a UTF-16 file, the 1603 exit with a notice
 * when that file cannot be read, fonts that shrink for long names, and the exit code of each
 * button. Each test builds a DisclaimerRun and sets context fields. It then calls LoadDisclaimer
 * to check layout, or calls ShowDisclaimer with host.interact playing the user.
 */
#include "ui/disclaimer_window.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;

constexpr char kFile[] = "C:\\dist\\licence.txt";

// UTF-16 text with its byte-order mark: `count` times "é".
std::string Utf16File(size_t count) {
  // After the two-byte mark each character takes two bytes, so `count` characters make a file of 2
  // * count + 2 bytes.
  std::string bytes = "\xFF\xFE";
  for (size_t i = 0; i < count; ++i) bytes += std::string("\xE9\x00", 2);
  return bytes;
}

std::string Accents(size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += "\xC3\xA9";
  return s;
}

struct DisclaimerRun : TestRun {
  DisclaimerRun() {
    ctx.Language = Language::English;
    ctx.Settings.Name = "App";
    // The trailing blank is kept on purpose, so the caption check further down can show that the
    // version is joined unchanged.
    ctx.Settings.Version = "1.0 ";
  }
};

TEST(Disclaimer, ChoosesLabelOrTextBoxByLengthAndDisclaimerType) {
  // The label takes up to 525 characters (1050 bytes of a file's text);
  // DISCLAIMERTYPE: 1 always asks for the text box, 0 for the label with
  // section text, and for a file any value but 0 means the text box.
  struct Case {
    bool fromFile;
    size_t characters;
    int type;
    bool inTextBox;
  };
  // Some cases traced: text of 526 characters with type -1 goes to the box, but with type 0 it
  // stays in the label. A file of 525 characters with type -1 goes to the box, since -1 counts as
  // a value other than 0. An empty file with type 0 gives a visible label with empty text.
  const Case cases[] = {
      {false, 525, -1, false}, {false, 526, -1, true}, {false, 525, 0, false},
      {false, 526, 0, false},  {false, 525, 1, true},  {false, 526, 1, true},
      {false, 10, 1, true},    {true, 525, 0, false},  {true, 526, 0, true},
      {true, 525, -1, true},   {true, 10, 1, true},    {true, 0, 0, false},
  };
  for (const auto& c : cases) {
    DisclaimerRun run;
    run.ctx.Settings.DisclaimerType = static_cast<int16_t>(c.type);
    if (c.fromFile) {
      // The flag and the path must be set together; the file is served by the fake file system.
      run.windows.AddFile(kFile, Utf16File(c.characters));
      run.ctx.State.DisclaimerFromFile = true;
      run.ctx.State.DFullFileToOpen = kFile;
    } else {
      run.ctx.Settings.DisclaimerText = Accents(c.characters);
    }
    const ui::Form f = ui::LoadDisclaimer(run.ctx);
    const std::string where = std::string(c.fromFile ? "file " : "text ") +
                              std::to_string(c.characters) + " type " + std::to_string(c.type);
    const ui::Control& box = f["txtDisclaimer"];
    const ui::Control& label = f["lblDisclaimer"];
    EXPECT_EQ(box.visible, c.inTextBox) << where;
    EXPECT_EQ(label.visible, !c.inTextBox) << where;
    EXPECT_EQ(c.inTextBox ? box.text : label.text, Accents(c.characters)) << where;
    // The control that is not chosen stays empty, so the text never appears twice.
    EXPECT_EQ(c.inTextBox ? label.text : box.text, "") << where;
  }
}

TEST(Disclaimer, AShortTextSizesTheLabel) {
  DisclaimerRun run;
  run.ctx.Settings.DisclaimerText = std::string(100, 'x');
  const ui::Form f = ui::LoadDisclaimer(run.ctx);
  // The expected height comes from the same host's measuring at width 8172, so this test follows
  // the host's metrics rather than fixed numbers.
  EXPECT_EQ(f["lblDisclaimer"].rect.height,
            run.host.MeasureText(f["lblDisclaimer"].font, std::string(100, 'x'), 8172).height);
}

TEST(Disclaimer, AnUnreadableFileEndsTheRunWithANotice) {
  // "missing" is a marker that adds no file at all; the other case is a one-byte file. Both must
  // end the run in the same way.
  for (const std::string& content : {std::string("missing"), std::string("\xFF")}) {
    DisclaimerRun run;
    if (content != "missing") run.windows.AddFile(kFile, content);
    run.ctx.State.DisclaimerFromFile = true;
    run.ctx.State.DFullFileToOpen = kFile;
    // ExpectExit returns the code the run ended with, here 1603, and the notice names the file's
    // full path.
    EXPECT_EQ(run.ExpectExit([&] { ui::LoadDisclaimer(run.ctx); }), 1603) << content;
    EXPECT_EQ(run.NoticeTexts(),
              std::vector<std::string>{
                  "The file: C:\\dist\\licence.txt that contains information about the program "
                  "cannot be accessed or is having trouble being read correctly.  Perhaps it is "
                  "too long?  You cannot install this program."})
        << content;
  }
}

TEST(Disclaimer, NamesTheProgramAndShrinksForLongNames) {
  struct Case {
    Language languageBase;
    std::string name;
    double installPoints, titlePoints;
  };
  // Traced: a 16-character name drops the Install button from 18 to 14 points, and 19 characters
  // drop the title from 24 to 18. Japanese at 19 keeps the button at 18 while its title still
  // shrinks.
  const Case cases[] = {
      {Language::English, "App", 18, 24},
      {Language::English, std::string(15, 'n'), 18, 24},
      {Language::English, std::string(16, 'n'), 14, 24},
      {Language::English, std::string(18, 'n'), 14, 24},
      {Language::English, std::string(19, 'n'), 14, 18},
      {Language::Japanese, std::string(19, 'n'), 18, 18},
  };
  for (const auto& c : cases) {
    DisclaimerRun run;
    run.ctx.Language = c.languageBase;
    run.ctx.Settings.Name = c.name;
    const ui::Form f = ui::LoadDisclaimer(run.ctx);
    EXPECT_EQ(f["cmdInstall"].font.points, c.installPoints) << c.name;
    EXPECT_EQ(f["lblDisclaimerTitle"].font.points, c.titlePoints) << c.name;
  }
  DisclaimerRun run;
  const ui::Form f = ui::LoadDisclaimer(run.ctx);
  // Name and version are joined as written; the version keeps its blank.
  EXPECT_EQ(f.caption, "App1.0  Information");
  EXPECT_EQ(f["lblDisclaimerTitle"].text, f.caption);
  EXPECT_TRUE(f["lblDisclaimerTitle"].font.underline);
  EXPECT_EQ(f["lblDisclaimerTitle"].foreColour, ui::Rgb(0, 0, 192));
  EXPECT_EQ(f["cmdInstall"].text, "Install App");
  EXPECT_EQ(f["cmdCancel"].text, "Cancel Setup");
  EXPECT_TRUE(f["cmdCancel"].isDefault);
  EXPECT_EQ(f["Label1"].text,
            "By installing this program, you are stating that you have read this, understand it, "
            "and agree to it.");
  EXPECT_EQ(f.icon, "INFOGRAPHIC");
}

TEST(Disclaimer, OnlyInstallLetsTheRunGoOn) {
  // Cancel Setup removes the log before ending; the close box keeps it.
  struct Case {
    const char* action;
    bool ends;
    bool logRemoved;
  };
  // -1 is what ExpectExit yields when no exit happened, so only Install lets the run continue.
  const Case cases[] = {{"cmdInstall", false, false},
                        {"cmdCancel", true, true},
                        {"close box", true, false}};
  for (const auto& c : cases) {
    DisclaimerRun run;
    run.ctx.Settings.DisclaimerText = "Terms.";
    run.ctx.Log.LogFilePath = "C:\\App\\Install Log-App.txt";
    run.windows.AddFile(run.ctx.Log.LogFilePath, "log");
    // The host calls interact once the form is shown. The close box and Cancel both end with 1602
    // but differ on the log file.
    run.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
      if (std::string(c.action) == "close box")
        HeadlessHost::CloseBox(e);
      else
        HeadlessHost::Click(f, e, c.action);
    };
    const int exit = run.ExpectExit([&] { ui::ShowDisclaimer(run.ctx); });
    EXPECT_EQ(exit, c.ends ? 1602 : -1) << c.action;
    EXPECT_EQ(run.windows.HasFile(run.ctx.Log.LogFilePath), !c.logRemoved) << c.action;
  }
}

}  // namespace
}  // namespace nyx
