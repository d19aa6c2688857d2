// The wizard's look: resolution scale, enlarged layouts, the shortened
// path, the drawn buttons and hover, the activity bar and the picture
// resize.
#include "ui/wizard_appearance.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"
#include "core/messages.h"
#include "ui/wizard_window.h"

namespace nyx {
namespace {

using test::TestRun;
using ui::Colour;
using ui::DeviceBitmap;
using ui::RgbImage;

// --- resolution scale -------------------------------------------------------------------

TEST(ResolutionScale, ByScreenWidthAndSetting) {
  // Rows: screen width; columns: HIRESOLUTIONSCALE: 0, 1, 2, 3.
  struct Row {
    // Checks the wizard's look piece by piece against hand-computed numbers. It covers which
    // layout scale a screen width and setting give, where the enlarged layouts move and resize
    // controls, and how the install path label is shortened. It also covers how the drawn buttons
    // are sized, captioned and highlighted, how the activity bar bounces between 0 and 100, and
    // how device bitmaps are read into RGB and bilinearly scaled for the enlarged left picture.
    // Most helpers work on plain values or on a design form from DesignWizard, so a TestRun is
    // built only where a run context or a host is read. The chosen scale feeds the later helpers:
    // it selects EnlargeLayout's geometry, the path length limit and the extra button width.
    int width;
    // Expected scale for settings 0 to 3 at this width; no scope box is passed, so hidePrograms
    // must stay false.
    int scales[4];
  };
  // Below 1024 every setting gives 0. From 1024, setting 0 stays 0, setting 2 gives 2 and setting
  // 3 gives 3, while setting 1 gives 2 at 1024 and 3 at 1280.
  const Row rows[] = {
      {640, {0, 0, 0, 0}},  {800, {0, 0, 0, 0}},  {1023, {0, 0, 0, 0}},
      {1024, {0, 2, 2, 3}}, {1280, {0, 3, 2, 3}},
  };
  for (const Row& r : rows) {
    for (int setting = 0; setting < 4; ++setting) {
      // threeBoxes alone does not trigger the box rule; it needs scopeBox too, so these rows see
      // only the width rule.
      const ui::ScaleDecision d = ui::DecideResolutionScale(setting, r.width, false, true);
      EXPECT_EQ(d.scale, r.scales[setting]) << r.width << " x " << setting;
      EXPECT_FALSE(d.hidePrograms);
    }
  }
}

TEST(ResolutionScale, TooManyBoxesForTheDesignLayout) {
  struct Case {
    int setting, width;
    // Both flags together mean the design layout holds too many check boxes; only then does the
    // 776 threshold below matter.
    bool scopeBox, threeBoxes;
    int scale;
    bool hidePrograms;
  };
  // With too many boxes, a scale of 0 becomes 2 when the width is at least 776; at 775 or less it
  // stays 0 and hidePrograms drops the Programs box. Settings below 0 act as 0, and settings above
  // 3 act as 1 (automatic).
  const Case cases[] = {
      // clang-format off
      {1, 640, true, true, 0, true},      // too narrow to enlarge: Programs goes
      {1, 775, true, true, 0, true},
      {1, 776, true, true, 2, false},
      {1, 800, true, true, 2, false},
      {0, 1023, true, true, 2, false},
      {0, 1280, true, true, 2, false},    // the setting asked for the design layout
      {3, 1280, true, true, 3, false},    // already enlarged
      {1, 800, false, true, 0, false},    // no scope box: room enough
      {1, 800, true, false, 0, false},    // two link boxes: room enough
      {-2, 1280, true, true, 2, false},   // below 0 is the design layout
      {7, 1280, false, false, 3, false},  // above 3 is automatic
      {7, 1024, false, false, 2, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    const ui::ScaleDecision d =
        ui::DecideResolutionScale(c.setting, c.width, c.scopeBox, c.threeBoxes);
    EXPECT_EQ(d.scale, c.scale) << c.setting << " at " << c.width;
    EXPECT_EQ(d.hidePrograms, c.hidePrograms) << c.setting << " at " << c.width;
  }
}

TEST(ResolutionScale, DecisionReadsTheRunAndHidesTheProgramsBox) {
  TestRun run;
  // Start Menu visible means three link boxes, and a CurrentUser scope adds the scope box, so both
  // conditions of the box rule hold.
  run.ctx.Settings.StartMenuCheckVisible = true;  // all three visible
  run.ctx.State.Links = LinkScope::CurrentUser;
  run.host.screenWidth = 640;
  // At 640 the decision is scale 0 with Programs hidden, and sethiresscalemode stores the hiding
  // in State.ProgramsLinkBoxHidden.
  EXPECT_EQ(ui::sethiresscalemode(run.ctx, 1), 0);
  EXPECT_TRUE(run.ctx.State.ProgramsLinkBoxHidden);
  // With the box gone the next decision has nothing to fix.
  EXPECT_EQ(ui::sethiresscalemode(run.ctx, 0), 0);
  // Clearing the flag brings the third box back, so at 800 the same setting enlarges to 2 instead
  // of hiding anything.
  run.ctx.State.ProgramsLinkBoxHidden = false;
  run.host.screenWidth = 800;
  EXPECT_EQ(ui::sethiresscalemode(run.ctx, 1), 2);
  EXPECT_FALSE(run.ctx.State.ProgramsLinkBoxHidden);
}

// --- enlarged layouts ----------------------------------------------------------------------

TEST(EnlargeLayout, GeometryAndFontsAtScales2And3) {
  struct Row {
    const char* control;
    // Pointer to the Rect member under test, so one table covers left, top, width and height.
    int ui::Rect::*field;
    // Value of that member at the design scale 0, at scale 2 and at scale 3.
    int design, scale2, scale3;
  };
  using R = ui::Rect;
  // Scales 2 and 3 share most geometry. Only lblInstallPath, lblChangeSelFolder,
  // lblMoreInstructions, the txtInfoText height, the InfoAgree width and the chkReadme top differ
  // at scale 3.
  const Row rows[] = {
      {"Shape1", &R::left, 2400, 3000, 3000},
      {"Shape1", &R::width, 5895, 6795, 6795},
      {"Shape1", &R::height, 4695, 5595, 5595},
      {"imgLeft", &R::width, 2400, 2999, 2999},
      {"imgLeft", &R::height, 4692, 5592, 5592},
      {"imgSmall", &R::left, 7320, 8420, 8420},
      {"lblMainTitle", &R::left, 2640, 3240, 3240},
      {"lblMainInstructions", &R::width, 4650, 5650, 5650},
      {"lblInstallPath", &R::width, 5520, 5920, 5920},
      {"lblInstallPath", &R::top, 1800, 1800, 1900},
      {"lblInstallPath", &R::height, 255, 255, 335},
      {"lblChangeSelFolder", &R::left, 6750, 7750, 7750},
      {"lblChangeSelFolder", &R::top, 2055, 2055, 2250},
      {"lblMoreInstructions", &R::top, 2490, 2490, 2790},
      {"lblMoreInstructions", &R::height, 495, 495, 595},
      {"txtInfoText", &R::height, 2175, 3175, 3075},
      {"txtInfoText", &R::width, 5415, 5920, 5920},
      {"InfoAgree", &R::top, 3480, 4280, 4280},
      {"InfoDisagree", &R::top, 4080, 4880, 4880},
      {"InfoAgree", &R::width, 5415, 5915, 6315},
      {"chkDesktop", &R::left, 2640, 3240, 3240},
      {"chkReboot", &R::width, 5175, 5935, 5935},
      {"chkReadme", &R::top, 2160, 2160, 2230},
      {"cmdGoEnd", &R::left, 4680, 7180, 7180},
      {"cmdGoNext", &R::left, 7080, 8480, 8480},
      {"cmdFinish", &R::top, 4740, 5700, 5700},
      {"cmdGoNext2", &R::top, 4800, 5725, 5725},
      {"picProgress(0)", &R::width, 2895, 5175, 5175},
  };
  for (int scale : {0, 2, 3}) {
    // A fresh design form on each pass, because EnlargeLayout changes the form in place; scale 0
    // must leave it exactly as designed.
    ui::Form f = ui::DesignWizard();
    ui::EnlargeLayout(f, scale, Language::English);
    for (const Row& r : rows) {
      const int expected = scale == 0 ? r.design : scale == 2 ? r.scale2 : r.scale3;
      EXPECT_EQ(f[r.control].rect.*r.field, expected) << r.control << " at scale " << scale;
    }
    // Both enlarged scales share a client height of 6330, while the design form keeps 5340; an
    // outer width is set only when the layout is enlarged.
    EXPECT_EQ(f.clientHeight, scale == 0 ? 5340 : 6330);
    EXPECT_EQ(f.width, scale == 0 ? 0 : 9840) << "the enlarged width is the outer one";
    // Only scale 3 raises these fonts to 12 points; scale 2 keeps the design sizes, and cmdFinish2
    // keeps 8.25 at every scale.
    EXPECT_EQ(f["lblMainInstructions"].font.points, scale == 3 ? 12 : 9.75);
    EXPECT_EQ(f["chkPrograms"].font.points, scale == 3 ? 12 : 8.25);
    EXPECT_EQ(f["cmdGoBack2"].font.points, scale == 3 ? 12 : 8.25);
    EXPECT_EQ(f["cmdFinish2"].font.points, 8.25) << "OK keeps its size";
  }
  // Dutch puts InfoDisagree 100 lower at scale 3 (4980 against English 4880), but at scale 2 it
  // matches English.
  ui::Form dutch = ui::DesignWizard();
  ui::EnlargeLayout(dutch, 3, Language::Dutch);
  EXPECT_EQ(dutch["InfoDisagree"].rect.top, 4980);
  ui::Form dutch2 = ui::DesignWizard();
  ui::EnlargeLayout(dutch2, 2, Language::Dutch);
  EXPECT_EQ(dutch2["InfoDisagree"].rect.top, 4880);
}

// --- the path label ----------------------------------------------------------------------------

const std::string k35 = "abcdefghijklmnopqrstuvwxyz012345678";  // 35 characters

TEST(MakeSureLocLabelFits, LongSecondFolderGivesUpTheExcess) {
  // 3 + 35 + 22 = 60 characters, where the limit for English at the design scale is 52.
  const std::string path = "C:\\" + k35 + "\\DataFiles\\Apps\\Tools1";
  ASSERT_EQ(path.size(), 60u);
  // The ellipsis is added after the cut, so the result is 60 - 8 + 3 = 55 characters, three over
  // the limit.
  const std::string once = ui::MakeSureLocLabelFits(path, Language::English, 0);
  // 8 characters over the limit of 52: that folder loses them, "..." marks it.
  EXPECT_EQ(once, "C:\\" + k35.substr(0, 27) + "...\\DataFiles\\Apps\\Tools1");
  // The second pass finds the marked name and leaves it as it is.
  EXPECT_EQ(ui::MakeSureLocLabelFits(once, Language::English, 0), once);
}

TEST(MakeSureLocLabelFits, ThreeFoldersGiveUpCharactersInTurn) {
  const std::string a(40, 'A'), b(25, 'B'), c(15, 'C');
  const std::string path = "C:\\" + a + "\\" + b + "\\" + c + "\\x.exe";
  // 3 + 40 + 1 + 25 + 1 + 15 + 6 = 91 characters, where scale 3 English allows 48.
  ASSERT_EQ(path.size(), 91u);
  // 43 over the limit of 48: A gives 26, B 16, C the last one.
  const std::string once = ui::MakeSureLocLabelFits(path, Language::English, 3);
  // Each cut name gains "...", so the result is 91 - 43 + 9 = 57 characters, still 9 over, and the
  // second call works on that.
  EXPECT_EQ(once, "C:\\" + a.substr(0, 14) + "...\\" + b.substr(0, 9) + "...\\" + c.substr(0, 14) +
                      "...\\x.exe");
  // Still 9 over: now the first name above 10 characters gives 6.
  EXPECT_EQ(ui::MakeSureLocLabelFits(once, Language::English, 3),
            "C:\\" + a.substr(0, 11) + "...\\" + b.substr(0, 9) + "...\\" + c.substr(0, 14) +
                "...\\x.exe");
}

TEST(MakeSureLocLabelFits, LimitsByScaleAndLanguage) {
  struct Case {
    int scale;
    Language language;
    size_t length;
    size_t expected;  // length afterwards
  };
  // Each pair brackets one limit: a path at the limit stays, and one more character loses 1 but
  // gains "..." (net +2). English and French allow 52 at scales 0 and 1, Portuguese 56 at scale 2
  // and German 48 at scale 3, while Japanese at 3 and Russian at 0 leave 90 characters alone.
  const Case cases[] = {
      {0, Language::English, 52, 52},    {0, Language::English, 53, 55},
      {1, Language::French, 53, 55},     {2, Language::Portuguese, 56, 56},
      {2, Language::Portuguese, 57, 59}, {3, Language::German, 48, 48},
      {3, Language::German, 49, 51},     {3, Language::Japanese, 90, 90},
      {0, Language::Russian, 90, 90},
  };
  for (const Case& c : cases) {
    // 3 + 40 + 1 + (length - 44) = length characters, with the 40-character folder there to give
    // up the excess.
    const std::string path = "C:\\" + std::string(40, 'L') + "\\" + std::string(c.length - 44, 'x');
    const std::string out = ui::MakeSureLocLabelFits(path, c.language, c.scale);
    EXPECT_EQ(out.size(), c.expected) << c.scale << " " << c.language << " " << c.length;
  }
  // Characters, not bytes: 52 characters of which one takes two bytes fit.
  const std::string accented = "C:\\" + std::string(39, 'L') + "\xC3\xA9\\" + std::string(8, 'x');
  EXPECT_EQ(ui::MakeSureLocLabelFits(accented, Language::English, 0), accented);
  // A path without any long folder name stays as it is.
  std::string shortNames = "C:";
  // Eight names of 7 characters each make 2 + 64 + 2 = 68 characters, 20 over the limit of 48, yet
  // no name is longer than 10 characters, so nothing is cut.
  for (int i = 0; i < 8; ++i) shortNames += "\\folder" + std::to_string(i);
  EXPECT_EQ(ui::MakeSureLocLabelFits(shortNames + "\\x", Language::English, 3), shortNames + "\\x");
}

// --- drawn buttons -------------------------------------------------------------------------------

TEST(InitBP, ExtraWidthByLanguageAndScale) {
  struct Row {
    Language language;
    int widths[4];  // scales 0 to 3
  };
  // Most languages add 200 at scale 3. English instead goes from 0 to 200 at any scale above 0,
  // and Russian stays at 400 throughout.
  const Row rows[] = {
      {Language::English, {0, 200, 200, 200}},
      {Language::French, {300, 300, 300, 500}},
      {Language::Spanish, {300, 300, 300, 500}},
      {Language::German, {200, 200, 200, 400}},
      {Language::Italian, {700, 700, 700, 900}},
      {Language::Dutch, {300, 300, 300, 500}},
      {Language::Portuguese, {300, 300, 300, 500}},
      {Language::Japanese, {400, 400, 400, 600}},
      {Language::Korean, {1000, 1000, 1000, 1200}},
      {Language::ChineseTraditional, {400, 400, 400, 600}},
      {Language::ChineseSimplified, {400, 400, 400, 600}},
      {Language::Russian, {400, 400, 400, 400}},
  };
  for (const Row& r : rows)
    for (int scale = 0; scale < 4; ++scale)
      EXPECT_EQ(ui::UILangChangeFor(r.language, scale), r.widths[scale])
          << r.language << " " << scale;
}

TEST(InitBP, PlacesCaptionsAndStylesTheFourButtons) {
  struct Case {
    Language language;
    int scale;
    bool plain;
    // Expected left of Cancel and Back, left of Next and OK, and the width that every drawn button
    // shares.
    int cancelLeft, nextLeft, width;
    const char *cancel, *back, *next, *ok;
  };
  // Width is 1215 plus the extra width u: German at scale 0 gives 1415 and Korean 2215. Cancel and
  // Back sit at base - 2u and Next and OK at base - u, with bases 5640/6960 at scale 0 and
  // 7000/8400 when enlarged; German at scale 0 gives 5240 and 6760. Korean captions are not
  // compared.
  const Case cases[] = {
      {Language::English, 0, false, 5640, 6960, 1215, "Cancel", "Back", "Next", "  OK"},
      {Language::English, 3, false, 6600, 8200, 1415, "Cancel", "Back", "Next", "  OK"},
      {Language::German, 0, false, 5240, 6760, 1415, "Abbrechen", "Zurück", "Weiter", "  OK"},
      {Language::German, 3, false, 6200, 8000, 1615, "Abbrechen", "Zurück", "Weiter", "  OK"},
      {Language::Korean, 0, false, 3640, 5960, 2215, nullptr, nullptr, nullptr, nullptr},
      {Language::English, 0, true, 5640, 6960, 1215, "Cancel", "<- Back", "Next ->", "OK"},
      {Language::English, 2, true, 6600, 8200, 1415, "Cancel", "< Back", "Next >", "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(MessageBase(c.language)) + " scale " + std::to_string(c.scale));
    TestRun run;
    run.ctx.Language = c.language;
    ui::Form f = ui::DesignWizard();
    // InitBP returns the extra width it applied, which must equal UILangChangeFor for the same
    // language and scale.
    EXPECT_EQ(ui::InitBP(run.ctx, f, c.scale, c.plain), ui::UILangChangeFor(c.language, c.scale));
    for (const char* name : {"cmdGoEnd2", "cmdGoBack2"}) {
      EXPECT_EQ(f[name].rect.left, c.cancelLeft) << name;
      // Cancel and Back get 10 points and OK gets 12, whatever the language or scale.
      EXPECT_EQ(f[name].font.points, 10);
    }
    for (const char* name : {"cmdGoNext2", "cmdFinish2"}) EXPECT_EQ(f[name].rect.left, c.nextLeft);
    EXPECT_EQ(f["cmdFinish2"].font.points, 12);
    for (const char* name : ui::kDrawnButtons) {
      const ui::Control& b = f[name];
      EXPECT_EQ(b.rect.width, c.width) << name;
      EXPECT_EQ(b.rect.top, 4775);
      EXPECT_EQ(b.rect.height, 495);
      EXPECT_EQ(b.look, ui::ButtonLook::Themed);
      // Plain buttons carry no picture; otherwise every drawn button has one.
      EXPECT_EQ(b.picture.empty(), c.plain) << name;
    }
    if (c.cancel) {
      EXPECT_EQ(f["cmdGoEnd2"].text, c.cancel);
      EXPECT_EQ(f["cmdGoBack2"].text, c.back);
      EXPECT_EQ(f["cmdGoNext2"].text, c.next);
      EXPECT_EQ(f["cmdFinish2"].text, c.ok);
    }
    // Style codes Back, OK, Cancel, Next: 0 1 0 1, or 2 throughout.
    using P = ui::PicturePlace;
    const P expected[] = {P::Left, P::Right, P::Left, P::Right};
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(f[ui::kDrawnButtons[i]].picturePlace, c.plain ? P::Above : expected[i]);
    // After InitBP only Cancel and Next show; Back and OK start hidden.
    EXPECT_TRUE(f["cmdGoEnd2"].visible && f["cmdGoNext2"].visible);
    EXPECT_FALSE(f["cmdGoBack2"].visible || f["cmdFinish2"].visible);
  }
}

TEST(InitBP, CancelOfTheInformationScreenSitsLeftOfBack) {
  for (Language language :
       {Language::English, Language::French, Language::Italian, Language::Korean}) {
    for (int scale : {0, 2, 3}) {
      const int u = ui::UILangChangeFor(language, scale);
      // Right edge of the information screen's Cancel: its left plus the shared width of 1215 + u.
      const int cancelRight = ui::DrawnInfoCancelLeft(scale, u) + 1215 + u;
      const int back = ui::DrawnCancelLeft(scale, u);
      // The gap is 105 at scale 0 and 185 when enlarged, for every language, so the extra width
      // drops out of the spacing; for example, 6960 - u - (5640 - 2u + 1215 + u) = 105.
      EXPECT_EQ(back - cancelRight, scale == 0 ? 105 : 185) << language << " " << scale;
      EXPECT_EQ(ui::DrawnNextLeft(scale, u) - (back + 1215 + u), scale == 0 ? 105 : 185);
    }
  }
}

TEST(Hover, LinkColourAndHotDrawnButtons) {
  TestRun run;
  run.ctx.Language = Language::English;
  ui::Form f = ui::DesignWizard();
  ui::InitBP(run.ctx, f, 0, false);
  f["cmdGoBack2"].visible = true;
  // Blue is the link's resting colour and purple its hover colour.
  const Colour blue = ui::Rgb(0, 0, 255), purple = ui::Rgb(192, 0, 192);

  ui::MouseMoved(f, "lblChangeSelFolder");
  EXPECT_EQ(f["lblChangeSelFolder"].foreColour, purple);
  ui::MouseMoved(f, "cmdGoNext2");
  EXPECT_TRUE(f["cmdGoNext2"].hot);
  EXPECT_EQ(f["lblChangeSelFolder"].foreColour, purple) << "only the window itself restores it";
  ui::MouseMoved(f, "cmdGoEnd2");
  EXPECT_TRUE(f["cmdGoEnd2"].hot);
  EXPECT_FALSE(f["cmdGoNext2"].hot) << "one hot button at a time";
  ui::MouseMoved(f, "chkDesktop");
  EXPECT_TRUE(f["cmdGoEnd2"].hot) << "other controls change nothing";
  // Hovering over a disabled button still clears the button that was hot before, so afterwards
  // nothing is hot.
  f["cmdGoBack2"].enabled = false;
  ui::MouseMoved(f, "cmdGoBack2");
  EXPECT_FALSE(f["cmdGoBack2"].hot) << "a disabled button is not drawn hot";
  EXPECT_FALSE(f["cmdGoEnd2"].hot);
  ui::MouseMoved(f, "cmdGoNext2");
  // An empty name means the pointer is over the window itself. That restores the link colour and
  // clears every hot button.
  ui::MouseMoved(f, "");
  EXPECT_EQ(f["lblChangeSelFolder"].foreColour, blue);
  for (const char* name : ui::kDrawnButtons) EXPECT_FALSE(f[name].hot) << name;
}

// --- activity bar
// ----------------------------------------------------------------------------------

TEST(ActivityBar, RunsBackAndForthShowingThePercentage) {
  ui::Control bar{"picProgress(0)", ui::ControlKind::ProgressBar};
  ui::ActivityBar activity;
  // Create sets the bar to 0, writes "0%" and turns theming on.
  activity.Create(bar);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.text, "0%");
  EXPECT_TRUE(bar.themed);
  std::vector<int> values;
  // Each Update moves the value by a step of 5 and rewrites the text; after 100 the step turns
  // negative.
  for (int i = 0; i < 24; ++i) {
    activity.Update(bar);
    values.push_back(bar.value);
    EXPECT_EQ(bar.text, std::to_string(bar.value) + "%");
  }
  const std::vector<int> expected = {5,  10, 15, 20, 25, 30, 35, 40,  45, 50, 55, 60,
                                     65, 70, 75, 80, 85, 90, 95, 100, 95, 90, 85, 80};
  EXPECT_EQ(values, expected);
  // Down to 0, where it turns again.
  for (int i = 0; i < 16; ++i) activity.Update(bar);
  EXPECT_EQ(bar.value, 0);
  activity.Update(bar);
  EXPECT_EQ(bar.value, 5);

  // Going down, a reset starts upwards from 0.
  for (int i = 0; i < 20; ++i) activity.Update(bar);
  EXPECT_LT(activity.step(), 0);
  // Reset puts the bar back to 0 and makes the step positive, so the next Update gives 5 rather
  // than -5.
  activity.Reset(bar);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.text, "0%");
  activity.Update(bar);
  EXPECT_EQ(bar.value, 5);
}

TEST(ActivityBar, TextStaysWithinZeroAndHundred) {
  ui::Control bar{"bar", ui::ControlKind::ProgressBar};
  ui::ActivityBar activity;
  activity.Create(bar);
  bar.value = 98;  // a position off the 5-step grid
  activity.Update(bar);
  // The value may pass 100 (98 + 5 = 103) while only the text is clamped to "100%"; the step then
  // turns, giving 98 next.
  EXPECT_EQ(bar.value, 103);
  EXPECT_EQ(bar.text, "100%");
  activity.Update(bar);
  EXPECT_EQ(bar.value, 98);
  bar.value = 2;
  activity.Update(bar);
  // 2 - 5 = -3 is below 0, so the text shows "0%" and the step turns upward, giving 2 next.
  EXPECT_EQ(bar.value, -3);
  EXPECT_EQ(bar.text, "0%");
  activity.Update(bar);
  EXPECT_EQ(bar.value, 2);
}

// --- pixels
// ----------------------------------------------------------------------------------------

DeviceBitmap Bitmap(int width, int height, int bits, std::vector<uint8_t> data) {
  // Builds a bitmap from raw row bytes; the palette and the 5-5-5 flag keep their defaults unless
  // a case sets them.
  DeviceBitmap b;
  b.width = width;
  b.height = height;
  b.bitsPerPixel = bits;
  b.bits = std::move(data);
  return b;
}

TEST(DeviceBitmapToRgb, ReadsEveryDepth) {
  struct Case {
    const char* name;
    DeviceBitmap bitmap;
    std::vector<uint8_t> rgb;
  };
  DeviceBitmap palette8 = Bitmap(3, 2, 8, {0, 1, 2, 0xEE, 2, 1, 7, 0xEE});  // rows of 4 bytes
  palette8.palette = {ui::Rgb(255, 0, 0), ui::Rgb(0, 255, 0), ui::Rgb(1, 2, 3)};
  // Two little-endian 16-bit pixels, 0x7C00 and 0x4210, read with the 5-5-5 flag set: 31 red
  // becomes 255, and 16 in each channel becomes 132.
  DeviceBitmap fiveFiveFive = Bitmap(2, 1, 16, {0x00, 0x7C, 0x10, 0x42});
  fiveFiveFive.fiveFiveFive = true;
  // A 5-bit value v becomes v * 8 plus its top three bits, so 16 gives 132. A 6-bit 32 gives 128 +
  // 2 = 130, and in 15 bits 0xF800 holds red 30, giving 247. Pixels of 24 and 32 bits are stored
  // blue, green, red, so {3, 2, 1} reads as 1, 2, 3.
  const Case cases[] = {
      {"8 bits through the palette; an index past it is black",
       palette8,
       {255, 0, 0, 0, 255, 0, 1, 2, 3, 1, 2, 3, 0, 255, 0, 0, 0, 0}},
      {"16 bits 5-6-5",
       Bitmap(3, 1, 16, {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x84, 0xEE, 0xEE}),
       {255, 0, 0, 0, 255, 0, 132, 130, 132}},
      {"16 bits that test as 5-5-5", fiveFiveFive, {255, 0, 0, 132, 132, 132}},
      {"15 bits", Bitmap(2, 1, 15, {0x00, 0xF8, 0x1F, 0x00}), {247, 0, 0, 0, 0, 255}},
      {"24 bits, rows padded to words",
       Bitmap(1, 2, 24, {3, 2, 1, 0xEE, 30, 20, 10, 0xEE}),
       {1, 2, 3, 10, 20, 30}},
      {"32 bits", Bitmap(2, 1, 32, {3, 2, 1, 0, 6, 5, 4, 0}), {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    const RgbImage out = ui::DeviceBitmapToRgb(c.bitmap);
    EXPECT_EQ(out.width, c.bitmap.width) << c.name;
    EXPECT_EQ(out.height, c.bitmap.height) << c.name;
    EXPECT_EQ(out.rgb, c.rgb) << c.name;
  }
}

TEST(DeviceBitmapToRgb, OtherDepthsAndShortDataAreErrors) {
  // Depths 1 and 4 are rejected along with impossible ones, and every error carries the same
  // number and source.
  for (int depth : {1, 4, 0, 48}) {
    try {
      ui::DeviceBitmapToRgb(Bitmap(2, 2, depth, std::vector<uint8_t>(64)));
      ADD_FAILURE() << depth;
    } catch (const ui::PixelFormatError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Invalid number of bits per pixel: " + std::to_string(depth));
      EXPECT_EQ(e.number(), 0x800403E9u);
      EXPECT_STREQ(e.source(), "DDBHelper.GetBitmapPixels");
    }
  }
  // Three 24-bit pixels need 10 bytes a row (padded to words).
  EXPECT_THROW(ui::DeviceBitmapToRgb(Bitmap(3, 2, 24, std::vector<uint8_t>(19))),
               ui::PixelFormatError);
  // Two rows of 10 bytes need 20, so 19 bytes throw while 20 do not.
  EXPECT_NO_THROW(ui::DeviceBitmapToRgb(Bitmap(3, 2, 24, std::vector<uint8_t>(20))));
}

RgbImage Image(int width, int height, std::vector<uint8_t> red, uint8_t green) {
  // Each pixel gets its red, a shared green and blue = 255 - red, so if channels were mixed up,
  // blue would stop mirroring red.
  RgbImage img;
  img.width = width;
  img.height = height;
  for (uint8_t r : red) img.rgb.insert(img.rgb.end(), {r, green, static_cast<uint8_t>(255 - r)});
  return img;
}

uint8_t RedAt(const RgbImage& img, int x, int y) {
  // Red of pixel (x, y) in the packed row-major buffer, three bytes per pixel with no row padding.
  return img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
}

TEST(BilinearResize, WeighsTheFourNeighbours) {
  // Red 0, 100 / 200, 60; green 10 everywhere; blue 255 - red.
  const RgbImage source = Image(2, 2, {0, 100, 200, 60}, 10);
  const RgbImage out = ui::BilinearResize(source, 4, 4);
  ASSERT_EQ(out.width, 4);
  ASSERT_EQ(out.height, 4);
  // Target column j samples x = j / 4 of the way to the second column.
  const int firstRow[] = {0, 25, 50, 75};
  const int firstColumn[] = {0, 50, 100, 150};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(RedAt(out, j, 0), firstRow[j]) << j;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RedAt(out, 0, i), firstColumn[i]) << i;
  EXPECT_EQ(RedAt(out, 1, 2), 95);  // 200*.75*.5 + 100*.25*.5 + 60*.25*.5
  EXPECT_EQ(RedAt(out, 3, 3), 90);  // 200*.25*.75 + 100*.75*.25 + 60*.75*.75
  for (size_t p = 0; p < 16; ++p) {
    EXPECT_EQ(out.rgb[p * 3 + 1], 10);
    EXPECT_EQ(out.rgb[p * 3 + 2], 255 - out.rgb[p * 3]) << "channels are weighed alike";
  }
  // To the nearest whole value: 0.75 -> 1, 2.25 -> 2.
  const RgbImage small = ui::BilinearResize(Image(2, 2, {0, 3, 0, 3}, 0), 4, 1);
  // Red runs from 0 to 3 along the row: column 1 samples a quarter of the way (0.75, rounded to 1)
  // and column 3 three quarters (2.25, rounded to 2).
  EXPECT_EQ(RedAt(small, 1, 0), 1);
  EXPECT_EQ(RedAt(small, 3, 0), 2);
}

TEST(BilinearResize, PixelsWithoutFourNeighboursAreWhite) {
  // A 1x3 or 3x1 source lacks neighbours in one direction, so every output pixel is white (255)
  // instead of interpolated.
  for (const RgbImage& source : {Image(1, 3, {9, 9, 9}, 9), Image(3, 1, {9, 9, 9}, 9)}) {
    const RgbImage out = ui::BilinearResize(source, 5, 4);
    EXPECT_EQ(out.rgb, std::vector<uint8_t>(5 * 4 * 3, 255))
        << source.width << "x" << source.height;
  }
  // A target width of zero gives an empty buffer rather than an error.
  EXPECT_TRUE(ui::BilinearResize(Image(2, 2, {1, 2, 3, 4}, 0), 0, 3).rgb.empty());
}

TEST(StartImageResize, ResizesToTheEnlargedLeftAreaOrLeavesThePicture) {
  // The enlarged left area converts to 200 by 373 pixels, the size the resized image must have.
  EXPECT_EQ(ui::DesignPixels(ui::kEnlargedLeftWidth), 200);
  EXPECT_EQ(ui::DesignPixels(ui::kEnlargedLeftHeight), 373);
  TestRun run;
  ui::Control left{"imgLeft", ui::ControlKind::Picture};
  left.picture = "#14:WIZARD2IMAGE";
  // The host holds no bitmap under the picture's name yet, so nothing is resized.
  EXPECT_FALSE(ui::StartImageResize(run.host, left)) << "no picture";
  run.host.pictures["#14:WIZARD2IMAGE"] = Bitmap(2, 2, 4, std::vector<uint8_t>(8));
  // 4-bit pixels make DeviceBitmapToRgb throw; StartImageResize reports false and leaves image
  // unset instead of passing the error on.
  EXPECT_FALSE(ui::StartImageResize(run.host, left)) << "4 bits cannot be read";
  EXPECT_FALSE(left.image);
  run.host.pictures["#14:WIZARD2IMAGE"] = Bitmap(2, 2, 32, std::vector<uint8_t>(16, 0x40));
  ASSERT_TRUE(ui::StartImageResize(run.host, left));
  ASSERT_TRUE(left.image);
  EXPECT_EQ(left.image->width, 200);
  EXPECT_EQ(left.image->height, 373);
  // A uniform source of 0x40 keeps that value after resizing, since all four neighbours are equal.
  EXPECT_EQ(left.image->rgb[0], 0x40);
}

}  // namespace
}  // namespace nyx
