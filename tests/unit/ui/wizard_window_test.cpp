// The wizard window: its load, layout, screens and handlers.
#include "ui/wizard_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "actions/run_programs.h"
#include "actions/registry_section.h"
#include "engine/install_section.h"
#include "core/shutdown.h"
#include "fake/test_context.h"
#include "core/messages.h"
#include "core/settings_parser.h"
#include "format/setup_definition.h"
#include "ui/install_window.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;
using Lines = std::vector<std::string>;

// Drives the whole wizard window through HeadlessHost. Each test builds a setup definition from
// GUI, MISCELLANEOUS, INSTALL and extra sections, loads the install flow and a WizardWindow, then
// clicks controls and checks visibility, texts, geometry and the exit code. The steps that reach
// beyond the window (folder browse, folder confirm, the install run, keep-busy, clean-up and
// reload) are WizardRun recorders that append to calls, so tests can assert the order of those
// steps. FinishedRun starts on the finish screen, and CancelledRun cancels while the install runs.
// The last test uses the real section readers and ShowWizard from start to exit.
const char kDefaultFolder[] = "C:\\Program Files\\App";

// Maps the scope strings of the test tables to LinkScope; any other string means no scope box.
LinkScope ScopeOf(const std::string& scope) {
  if (scope == "ALL") return LinkScope::AllUsers;
  if (scope == "USER") return LinkScope::CurrentUser;
  return LinkScope::None;
}

// A setup of "App" 1.0 whose default folder is "C:\Program Files\App", on an
// 800-pixel screen, with the classic window loaded and a recorder in place
// of every step of the wizard that reaches beyond the window.
struct WizardRun : TestRun {
  // Every recorded step in order, for example "confirm C:\Program Files\App", "run hourglass bar",
  // "keep busy 500", "clean up installing".
  Lines calls;
  // Answer of confirmFolder; false also clears DoingTheInstall, as a refused folder does.
  bool confirmAnswer = true;
  // What run returns: Stopped clears DoingTheInstall, and Installed records a complete install
  // before returning.
  RunResult runResult = RunResult::Installed;
  std::function<void()> duringRun;  // while the driver "runs"
  // What browseFolder returns: a cancelled flag and a path.
  ui::FolderChoice folderChoice;
  // Initialised from ctx, which the TestRun base already holds; the constructor body fills the
  // definition before flow.Load() reads it.
  InstallFlow flow{ctx, ui::WindowPrompts()};
  // Created last in the constructor, after flow.Load(); the ShowWizard test resets it so that
  // ShowWizard builds its own window.
  std::unique_ptr<ui::WizardWindow> wizard;

  // `gui`, `misc`: lines of the GUI and MISCELLANEOUS sections; `sections`:
  // further sections; `installLines`: the INSTALL section.
  explicit WizardRun(Lines gui = {}, Lines misc = {}, Language languageBase = Language::English,
                     Lines sections = {}, Lines installLines = {}) {
    // The definition is assembled as text lines in section order: program info, GUI,
    // MISCELLANEOUS, INSTALL, then any extra sections.
    Lines lines = {"<PROGRAMINFO>",       "NAME:App",       "VERSION:1.0",
                   "INITIALFOLDER:\\App", "</PROGRAMINFO>", "<GUI>"};
    lines.insert(lines.end(), gui.begin(), gui.end());
    lines.insert(lines.end(), {"</GUI>", "<MISCELLANEOUS>"});
    lines.insert(lines.end(), misc.begin(), misc.end());
    lines.insert(lines.end(), {"</MISCELLANEOUS>", "<INSTALL>"});
    lines.insert(lines.end(), installLines.begin(), installLines.end());
    lines.push_back("</INSTALL>");
    lines.insert(lines.end(), sections.begin(), sections.end());
    ctx.Definition.Lines = lines;
    // The section index is built once the lines are final and before ParseSettings reads them.
    BuildSectionIndex(ctx.Definition);
    ctx.SetupFolder = "C:\\dist";
    ctx.Language = languageBase;
    ctx.Os.PlatformId = 2;
    ctx.Os.IsNt = true;
    // Version 6.1 by default; tests lower MajorVersion and MinorVersion to reach the fallbacks for
    // older systems.
    ctx.Os.MajorVersion = 6;
    ctx.Os.MinorVersion = 1;
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    // The default folder is this special folder plus INITIALFOLDER, giving C:\Program Files\App.
    windows.specialFolders[0x26] = "C:\\Program Files";
    windows.AddFolder("C:\\Program Files");
    windows.AddFolder("C:\\TEMP");
    host.screenWidth = 800;
    ParseSettings(ctx, ParsePass::Early);
    // Runs with INSTALL lines get the real install reader; the others leave it as TestRun set it.
    if (!installLines.empty()) ctx.sectionReaders.Install = ReadInstallSection;
    ctx.sectionReaders.RunPrograms = ReadRunProgramsSection;
    ctx.sectionReaders.Registry = ReadRegistrySection;
    flow.Load();
    // The window gets the flow and the recorders now, but Load() is left to each test so it can
    // change settings first.
    wizard = std::make_unique<ui::WizardWindow>(flow, Recorders());
  }

  ui::WizardSteps Recorders() {
    ui::WizardSteps s;
    // Records the start path and drive it was given, then returns folderChoice.
    s.browseFolder = [this](RunContext&, const std::string& path, const std::string& drive) {
      calls.push_back("browse " + path + " " + drive);
      return folderChoice;
    };
    s.confirmFolder = [this](RunContext& c, const std::string& text) {
      calls.push_back("confirm " + text);
      if (!confirmAnswer) c.State.DoingTheInstall = false;
      return confirmAnswer;
    };
    // Describes the busy state as the install starts: hourglass, visible bar, running animation,
    // and " only-me" when the scope is all users but the choice to keep that scope is off.
    s.run = [this](RunContext& c, uint32_t& elapsed) {
      const ui::Form& f = form();
      const bool animating = HasControl("Gif89a1") && f["Gif89a1"].visible && f["Gif89a1"].value;
      calls.push_back(std::string("run") + (f.hourglass ? " hourglass" : "") +
                      (f["picProgress(0)"].visible ? " bar" : "") +
                      (animating ? " animation" : "") +
                      (c.State.Links == LinkScope::AllUsers && !c.State.Choices.KeepLinkScope
                           ? " only-me"
                           : ""));
      // Sets DoingTheInstall as the driver does, so a cancel or cleanUp during the run sees an
      // install in progress.
      c.State.DoingTheInstall = true;
      if (duringRun) duringRun();
      // The 500 given back here reaches keepBusy, which records it as "keep busy 500".
      elapsed = 500;
      if (runResult == RunResult::Stopped) c.State.DoingTheInstall = false;
      // As the driver does at the end of a complete install.
      if (runResult == RunResult::Installed) RecordInstallComplete(c);
      return runResult;
    };
    s.keepBusy = [this](RunContext&, uint32_t elapsed) {
      calls.push_back("keep busy " + std::to_string(elapsed));
    };
    s.cleanUp = [this](RunContext& c) {
      // " installing" shows whether DoingTheInstall was still set when cleanUp ran.
      calls.push_back(std::string("clean up") + (c.State.DoingTheInstall ? " installing" : ""));
    };
    s.reload = [this](RunContext&) { calls.push_back("reload"); };
    return s;
  }

  ui::Form& form() { return wizard->form(); }
  bool HasControl(const std::string& name) {
    const auto& cs = wizard->form().controls;
    // Controls such as Gif89a1 exist only when the definition asks for them, so their presence is
    // checked before indexing the form.
    return std::any_of(cs.begin(), cs.end(), [&](const ui::Control& c) { return c.name == name; });
  }
  void Load() { wizard->Load(); }
  // Clicks a control as the user does (it must be visible and enabled);
  // the exit code, or -1 when the run goes on.
  int Click(const std::string& control) {
    return ExpectExit([&] { HeadlessHost::Click(form(), wizard->events(), control); });
  }
  int CloseBox() {
    return ExpectExit([&] { HeadlessHost::CloseBox(wizard->events()); });
  }
  Lines VisibleOf(const Lines& names);
};

// The names among `names` that are visible in `form`.
Lines VisibleOf(const ui::Form& form, const Lines& names) {
  Lines out;
  // Keeps the order of names, so the tables compare lists in that order.
  for (const auto& n : names)
    if (form[n].visible) out.push_back(n);
  return out;
}

Lines WizardRun::VisibleOf(const Lines& names) { return nyx::VisibleOf(form(), names); }

// Controls whose visibility distinguishes the first, information, busy and finish screens.
const Lines kFirstScreen = {"lblMainInstructions", "lblInstallPath", "lblChangeSelFolder",
                            "lblMoreInstructions", "txtInfoText",    "InfoAgree",
                            "InfoDisagree",        "chkFinish",      "chkReadme",
                            "lblRestart",          "chkReboot",      "picProgress(0)"};
// Picture buttons and their drawn counterparts in the same order: Next, Back, Cancel, OK.
const Lines kPictureButtons = {"cmdGoNext", "cmdGoBack", "cmdGoEnd", "cmdFinish"};
const Lines kDrawnButtons = {"cmdGoNext2", "cmdGoBack2", "cmdGoEnd2", "cmdFinish2"};

// --- load --------------------------------------------------------------------------------

TEST(WizardLoad, FirstScreenTextsByLanguage) {
  struct Case {
    Language language;
    const char* style;
    std::string caption, title, instructions, more;
  };
  // Name and version are joined with no space and followed by two spaces ("App1.0  Install").
  // WIZARD1 says "click the arrow" and WIZARD3 "click the 'Next' button", while the French and
  // Russian titles use the name alone.
  const Case cases[] = {
      {Language::English, "WIZARD1", "App1.0  Install", "Welcome to the install wizard for App1.0 ",
       "The wizard will install App1.0  on your computer in the following folder:",
       "When you are ready to install, click the arrow below"},
      {Language::English, "WIZARD3", "App1.0  Install", "Welcome to the install wizard for App1.0 ",
       "The wizard will install App1.0  on your computer in the following folder:",
       "When you are ready to install, click the 'Next' button"},
      {Language::French, "WIZARD3", "App1.0  Programme d'installation", "App Installation",
       "L'assistant va installer le programme sur votre ordinateur dans le dossier suivant",
       "Lorsque vous êtes prêt à lancer l'installation, cliquez sur la flèche ci-dessous"},
      {Language::Russian, "WIZARD1", "App1.0  Программа установки", "Установка App", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(MessageBase(c.language)) + " " + c.style);
    WizardRun run({std::string("GUITYPE:") + c.style}, {}, c.language);
    run.Load();
    const ui::Form& f = run.form();
    EXPECT_EQ(f.caption, c.caption);
    EXPECT_EQ(f["lblMainTitle"].text, c.title);
    // Empty expectations, as in the Russian row, leave that label unchecked.
    if (!c.instructions.empty()) {
      EXPECT_EQ(f["lblMainInstructions"].text, c.instructions);
    }
    if (!c.more.empty()) {
      EXPECT_EQ(f["lblMoreInstructions"].text, c.more);
    }
    EXPECT_EQ(f["lblChangeSelFolder"].text, Message(run.ctx, msg::ChangeFolder));
    EXPECT_EQ(f["lblInstallPath"].text, kDefaultFolder);
    // RealCaption holds the full install folder, while lblInstallPath may show it shortened.
    EXPECT_EQ(run.wizard->RealCaption(), kDefaultFolder);
    EXPECT_EQ(run.wizard->WhichScreen(), 1);
    EXPECT_TRUE(run.ctx.Flags.WizardActive);
    EXPECT_EQ(f.icon, "APPICON");
    // Only the four folder controls are visible on the first screen.
    EXPECT_EQ(run.VisibleOf(kFirstScreen), (Lines{"lblMainInstructions", "lblInstallPath",
                                                  "lblChangeSelFolder", "lblMoreInstructions"}));
  }
  WizardRun english;
  english.Load();
  const std::pair<const char*, const char*> texts[] = {
      {"chkPrograms", "Put in Programs folder"},
      {"chkStartMenu", "Place shortcut on Start Menu"},
      {"chkDesktop", "Place shortcut on Desktop"},
      {"chkCurrentUser", "Install this program for only me to use"},
      {"chkAllUsers", "Install this program for all users on this computer"},
      {"InfoAgree", "I have read this, understand it, and agree to it"},
      {"InfoDisagree", "I do not agree to this"},
      {"chkReboot", "Do not restart now - I will restart later"},
      {"chkReadme", "Open the README file when you click OK"},
      {"lblChangeSelFolder", "Change"},
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(english.form()[name].text, text) << name;
  // On the first screen the picture Cancel sits at 5880; the information screen moves it to 4680.
  EXPECT_EQ(english.form()["cmdGoEnd"].rect.left, 5880);
}

// Buttons that show a picture only are named for screen readers, in the
// setup's language.
TEST(WizardLoad, PictureButtonsCarryTheirNames) {
  for (Language language : {Language::English, Language::French}) {
    WizardRun run({"GUITYPE:WIZARD1"}, {}, language);
    run.Load();
    const ui::Form& f = run.form();
    const std::pair<const char*, int> names[] = {{"cmdGoNext", msg::Next},
                                                 {"cmdGoBack", msg::Back},
                                                 {"cmdGoEnd", msg::Cancel},
                                                 {"cmdGoNext2", msg::Next}};
    for (const auto& [button, message] : names) {
      EXPECT_EQ(f[button].accessibleName, Message(run.ctx, message)) << button;
      // Guards against an empty message making the equality above pass trivially.
      EXPECT_FALSE(f[button].accessibleName.empty()) << button;
    }
  }
}

TEST(WizardLoad, TitleAndLanguageFonts) {
  struct Case {
    Language language;
    const char* name;
    double title, path, instructions, change;
    int charset;
  };
  // The title is 13.5 points, dropping to 12 for a long name in English and Portuguese. Japanese
  // keeps 13.5 even with the long name, and Chinese Traditional is larger throughout. The charset
  // of the check boxes and drawn buttons follows the language.
  const Case cases[] = {
      {Language::English, "App", 13.5, 8.25, 9.75, 8.25, 1},
      {Language::English, "A Program With A Rather Long Name", 12, 8.25, 9.75, 8.25, 1},
      {Language::Portuguese, "A Program With A Rather Long Name", 12, 8.25, 9.75, 8.25, 1},
      {Language::Japanese, "A Program With A Rather Long Name", 13.5, 12, 12, 8.25, 128},
      {Language::ChineseTraditional, "App", 16, 12, 14, 12, 136},
      {Language::Russian, "App", 13.5, 8.25, 9.75, 8.25, 204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(MessageBase(c.language)) + " " + c.name);
    WizardRun run({}, {}, c.language);
    run.ctx.Settings.Name = c.name;
    run.Load();
    const ui::Form& f = run.form();
    EXPECT_EQ(f["lblMainTitle"].font.points, c.title);
    EXPECT_EQ(f["lblInstallPath"].font.points, c.path);
    EXPECT_EQ(f["lblMainInstructions"].font.points, c.instructions);
    EXPECT_EQ(f["lblChangeSelFolder"].font.points, c.change);
    EXPECT_EQ(f["chkDesktop"].font.charset, c.charset);
    EXPECT_EQ(f["cmdGoNext2"].font.charset, c.charset);
  }
}

TEST(WizardLoad, PicturesAndButtonsByStyle) {
  struct Case {
    const char* guiType;
    uint32_t major, minor;
    const char *left, *small;
    bool drawn;
    ui::ButtonLook pictureButtons;
    bool drawnPictures;
  };
  using L = ui::ButtonLook;
  // WIZARD2, 5 and 6 use the photo pictures, and WIZARD3 to 6 use drawn buttons, with pictures on
  // them only for 3 and 5. Only WIZARD2 gives the picture buttons the themed look.
  const Case cases[] = {
      {"WIZARD", 6, 1, "MODERN05", "MODERNSMALL25", false, L::Standard, false},
      {"WIZARD1", 6, 1, "MODERN05", "MODERNSMALL25", false, L::Standard, false},
      {"WIZARD2", 6, 1, "#14:WIZARD2IMAGE", "MODERNSMALL16", false, L::Themed, false},
      {"WIZARD3", 6, 1, "MODERN05", "MODERNSMALL25", true, L::Standard, true},
      {"WIZARD4", 6, 1, "MODERN05", "MODERNSMALL25", true, L::Standard, false},
      {"WIZARD5", 6, 1, "#14:WIZARD2IMAGE", "MODERNSMALL16", true, L::Standard, true},
      {"WIZARD6", 6, 1, "#14:WIZARD2IMAGE", "MODERNSMALL16", true, L::Standard, false},
      // Windows 95 and NT 4 fall back to the first style; Windows 98 does not.
      {"WIZARD3", 4, 0, "MODERN05", "MODERNSMALL25", false, L::Standard, false},
      {"WIZARD5", 4, 3, "MODERN05", "MODERNSMALL25", false, L::Standard, false},
      {"WIZARD3", 4, 10, "MODERN05", "MODERNSMALL25", true, L::Standard, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.guiType) + " on " + std::to_string(c.major) + "." +
                 std::to_string(c.minor));
    WizardRun run({std::string("GUITYPE:") + c.guiType});
    run.ctx.Os.MajorVersion = c.major;
    run.ctx.Os.MinorVersion = c.minor;
    run.Load();
    const ui::Form& f = run.form();
    EXPECT_EQ(f["imgLeft"].picture, c.left);
    EXPECT_EQ(f["imgSmall"].picture, c.small);
    EXPECT_EQ(run.wizard->Look().Drawn(), c.drawn);
    EXPECT_EQ(run.VisibleOf(kDrawnButtons), (c.drawn ? Lines{"cmdGoNext2", "cmdGoEnd2"} : Lines{}));
    EXPECT_EQ(run.VisibleOf(kPictureButtons), (c.drawn ? Lines{} : Lines{"cmdGoNext", "cmdGoEnd"}));
    EXPECT_EQ(f["cmdGoNext"].look, c.pictureButtons);
    if (c.pictureButtons == L::Themed) {
      EXPECT_EQ(f["cmdGoNext"].picturePlace, ui::PicturePlace::Above);
    }
    // cmdGoBack keeps its picture in every style.
    EXPECT_EQ(f["cmdGoBack"].picture, "BTNBACK");
    if (c.drawn) {
      EXPECT_EQ(f["cmdGoNext2"].picture.empty(), !c.drawnPictures);
    }
  }
}

TEST(WizardLoad, PictureFilesOfTheDefinition) {
  struct Case {
    const char* name;
    bool leftExists, smallExists;
    std::string leftFile, smallFile, left, small;
  };
  const Case cases[] = {
      {"both exist", true, true, "C:\\dist\\PICS\\LEFT.BMP", "C:\\dist\\PICS\\SMALL.BMP",
       "#14:WIZARD2IMAGE", "MODERNSMALL16"},
      {"a missing one: the first style's pictures", true, false, "", "", "MODERN05",
       "MODERNSMALL25"},
  };
  for (const Case& c : cases) {
    WizardRun run({"GUITYPE:WIZARD2", "WIZARDLEFTIMAGE:pics\\left.bmp",
                   "WIZARDSMALLIMAGE:\\pics\\small.bmp"});
    if (c.leftExists) run.windows.AddFile("C:\\dist\\PICS\\LEFT.BMP", "BM");
    // If either file is missing, both pictures fall back to the first style's resources and
    // neither file is used.
    if (c.smallExists) run.windows.AddFile("C:\\dist\\PICS\\SMALL.BMP", "BM");
    run.Load();
    EXPECT_EQ(run.form()["imgLeft"].pictureFile, c.leftFile) << c.name;
    EXPECT_EQ(run.form()["imgSmall"].pictureFile, c.smallFile) << c.name;
    EXPECT_EQ(run.form()["imgLeft"].picture, c.left) << c.name;
    EXPECT_EQ(run.form()["imgSmall"].picture, c.small) << c.name;
  }
}

TEST(WizardLoad, AnimationControlAndActivityBar) {
  struct Case {
    Lines gui;
    int screenWidth;
    bool animation;
    ui::Rect rect;
    bool bar;
  };
  // At design size the animation starts 30 right of the 2400-wide picture; enlarged, it starts at
  // 3000, just past the 2999-wide picture, and widens from 5835 to 6565.
  const Case cases[] = {
      {{"SHOWANIMATION:1"}, 800, true, {2430, 2040, 5835, 585}, true},
      // Enlarged: it starts where the left picture ends, not 70 twips inside it.
      {{"SHOWANIMATION:1", "SHOWPROGRESSBAR:False"}, 1024, true, {3000, 2040, 6565, 585}, false},
      {{}, 800, false, {}, true},
  };
  for (const Case& c : cases) {
    WizardRun run(c.gui);
    run.host.screenWidth = c.screenWidth;
    // Where the support program left the picture at the start-up.
    run.ctx.PrivateFolderPath = "C:\\TEMP\\NYX-0000002A";
    run.Load();
    ASSERT_EQ(run.HasControl("Gif89a1"), c.animation) << c.screenWidth;
    if (c.animation) {
      const ui::Control& gif = run.form()["Gif89a1"];
      EXPECT_GE(gif.rect.left, run.form()["imgLeft"].rect.width) << "over the left picture";
      EXPECT_EQ(gif.kind, ui::ControlKind::Animation);
      EXPECT_EQ(gif.rect.left, c.rect.left);
      EXPECT_EQ(gif.rect.top, c.rect.top);
      EXPECT_EQ(gif.rect.width, c.rect.width);
      EXPECT_EQ(gif.rect.height, c.rect.height);
      EXPECT_FALSE(gif.visible);
      EXPECT_EQ(gif.value, 0);
      EXPECT_EQ(gif.pictureFile, "C:\\TEMP\\NYX-0000002A\\NYXTEMP.GIF") << "the run's own picture";
    }
    const ui::Control& bar = run.form()["picProgress(0)"];
    EXPECT_FALSE(bar.visible);
    // Without a bar the control remains, but it is not themed and has no text.
    EXPECT_EQ(bar.themed, c.bar);
    EXPECT_EQ(bar.text, c.bar ? "0%" : "");
    // The engine's steps move the bar only when there is one.
    ASSERT_TRUE(run.ctx.engineHooks.ProgressStep);
    run.ctx.engineHooks.ProgressStep(run.ctx);
    run.ctx.engineHooks.ProgressStep(run.ctx);
    // Two steps of 5 give 10%; without a bar the hook leaves the value at 0.
    EXPECT_EQ(bar.value, c.bar ? 10 : 0);
    EXPECT_EQ(bar.text, c.bar ? "10%" : "");
  }
}

TEST(WizardLoad, EnlargedWindowResizesPhotosAndPicturesOfTheDefinition) {
  ui::DeviceBitmap bits;
  bits.width = bits.height = 2;
  bits.bitsPerPixel = 24;
  bits.bits.assign(12, 0x80);  // rows of 6 bytes
  ui::DeviceBitmap fourBits = bits;
  fourBits.bitsPerPixel = 4;
  struct Case {
    const char* name;
    Lines gui;
    int screenWidth;
    uint32_t major;
    bool fourBitPicture;
    int scale;
    bool resized;
  };
  // Resizing needs an enlarged scale, a major version above 4, and a photo style (WIZARD2,
  // WIZARD6) or a WIZARDLEFTIMAGE file. The design bitmaps of WIZARD1 and WIZARD3 are not resized,
  // nor is a picture that cannot be read.
  const Case cases[] = {
      {"photo of the second style", {"GUITYPE:WIZARD2"}, 1280, 6, false, 3, true},
      {"photo at the design scale", {"GUITYPE:WIZARD2"}, 800, 6, false, 0, false},
      {"photo on Windows 98", {"GUITYPE:WIZARD2"}, 1024, 4, false, 2, false},
      {"design bitmap of the first style", {"GUITYPE:WIZARD1"}, 1280, 6, false, 3, false},
      {"design bitmap of the third family", {"GUITYPE:WIZARD3"}, 1280, 6, false, 3, false},
      {"photo of the third family", {"GUITYPE:WIZARD6"}, 1024, 6, false, 2, true},
      {"picture of the definition",
       {"GUITYPE:WIZARD3", "WIZARDLEFTIMAGE:left.bmp"},
       1024,
       6,
       false,
       2,
       true},
      {"a picture that cannot be read", {"GUITYPE:WIZARD2"}, 1280, 6, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRun run(c.gui);
    run.windows.AddFile("C:\\dist\\LEFT.BMP", "BM");
    // Every picture key the run might use gets the same bitmap, so the row alone decides whether
    // resizing happens.
    for (const char* key : {"#14:WIZARD2IMAGE", "MODERN05", "C:\\dist\\LEFT.BMP"})
      run.host.pictures[key] = c.fourBitPicture ? fourBits : bits;
    run.host.screenWidth = c.screenWidth;
    run.ctx.Os.MajorVersion = c.major;
    // Minor version 10 keeps major version 4 on the drawn styles, so only the resize decision
    // changes.
    run.ctx.Os.MinorVersion = 10;
    run.Load();
    EXPECT_EQ(run.wizard->ResolutionScale(), c.scale);
    const ui::Control& left = run.form()["imgLeft"];
    // imgLeft is 2999 wide at both enlarged scales, whether or not its image was resized.
    EXPECT_EQ(left.rect.width, c.scale ? 2999 : 2400);
    ASSERT_EQ(static_cast<bool>(left.image), c.resized);
    if (c.resized) {
      EXPECT_EQ(left.image->width, 200);
      EXPECT_EQ(left.image->height, 373);
    }
  }
}

// --- check boxes --------------------------------------------------------------------------

TEST(SetCheckBoxes, ColumnsByScaleLanguageAndScope) {
  struct Case {
    const char* name;
    int screenWidth;
    Language language;
    std::string scope;
    Lines gui;
    Lines visible;  // in the order Programs, Start Menu, Desktop, then a scope box
    std::vector<int> tops;
  };
  // STARTMENUCHECKVISIBLE:1 adds the Start Menu box to the Programs and Desktop boxes shown by
  // default.
  const Lines three = {"STARTMENUCHECKVISIBLE:1"};
  const Lines none = {"PROGRAMSCHECKVISIBLE:0", "DESKTOPCHECKVISIBLE:0"};
  const Lines desktopOnly = {"PROGRAMSCHECKVISIBLE:0"};
  // Design boxes are 480 apart: two at 3320 and 3800, three from 2980. A scope box sits at 3080
  // and pushes two link boxes down to 3560. On a 640 screen with three boxes and a scope, Programs
  // is dropped; at 800 the layout enlarges instead and everything moves 200 lower.
  const Case cases[] = {
      {"design, two boxes",
       800,
       Language::English,
       "",
       {},
       {"chkPrograms", "chkDesktop"},
       {3320, 3800}},
      {"design, three boxes",
       800,
       Language::English,
       "",
       three,
       {"chkPrograms", "chkStartMenu", "chkDesktop"},
       {2980, 3460, 3940}},
      {"design, one box", 800, Language::English, "", desktopOnly, {"chkDesktop"}, {3320}},
      {"design, no box, scope", 800, Language::English, "USER", none, {"chkCurrentUser"}, {3240}},
      {"design, two boxes, scope",
       800,
       Language::English,
       "ALL",
       {},
       {"chkPrograms", "chkDesktop", "chkAllUsers"},
       {3560, 4040, 3080}},
      {"design, too many boxes on a small screen",
       640,
       Language::English,
       "ALL",
       three,
       {"chkStartMenu", "chkDesktop", "chkAllUsers"},
       {3560, 4040, 3080}},
      {"enlarged for the boxes",
       800,
       Language::English,
       "ALL",
       three,
       {"chkPrograms", "chkStartMenu", "chkDesktop", "chkAllUsers"},
       {3760, 4240, 4720, 3280}},
      {"enlarged, one box", 1024, Language::English, "", desktopOnly, {"chkDesktop"}, {3720}},
      {"enlarged, three boxes",
       1024,
       Language::French,
       "",
       three,
       {"chkPrograms", "chkStartMenu", "chkDesktop"},
       {3520, 4000, 4480}},
      {"large fonts, English, scope",
       1280,
       Language::English,
       "USER",
       {},
       {"chkPrograms", "chkDesktop", "chkCurrentUser"},
       {3760, 4240, 3280}},
      {"large fonts, French, scope",
       1280,
       Language::French,
       "USER",
       {},
       {"chkPrograms", "chkDesktop", "chkCurrentUser"},
       {4100, 4580, 3480}},
      {"large fonts, French, no box", 1280, Language::French, "ALL", none, {"chkAllUsers"}, {3840}},
  };
  const Lines boxes = {"chkPrograms", "chkStartMenu", "chkDesktop", "chkCurrentUser",
                       "chkAllUsers"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRun run(c.gui, {}, c.language);
    run.host.screenWidth = c.screenWidth;
    run.ctx.State.Links = ScopeOf(c.scope);
    run.Load();
    // Counts are asserted first, so a mismatch stops the row before tops are read by index.
    ASSERT_EQ(run.VisibleOf(boxes).size(), c.visible.size());
    Lines visible = run.VisibleOf(boxes);
    // Visibility is compared as a set; the table order matters only for matching the tops.
    std::sort(visible.begin(), visible.end());
    Lines expected = c.visible;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(visible, expected);
    for (size_t i = 0; i < c.visible.size(); ++i)
      EXPECT_EQ(run.form()[c.visible[i]].rect.top, c.tops[i]) << c.visible[i];
    if (!c.scope.empty()) {
      // The scope box that is shown starts ticked.
      EXPECT_EQ(run.form()[c.scope == "ALL" ? "chkAllUsers" : "chkCurrentUser"].value, 1);
    }
  }
  // The taller scope boxes of the large-font layout in other languages.
  WizardRun french({}, {}, Language::French);
  french.host.screenWidth = 1280;
  french.Load();
  EXPECT_EQ(french.form()["chkCurrentUser"].rect.height, 560);
  EXPECT_EQ(french.form()["chkAllUsers"].rect.height, 590);
}

TEST(SetCheckBoxes, ValuesComeFromTheDefinitionAgainOnTheFirstScreen) {
  WizardRun run({"STARTMENUCHECKVISIBLE:1", "PROGRAMSCHECKVALUE:0", "STARTMENUCHECKVALUE:0",
                 "DESKTOPCHECKVALUE:1"});
  run.Load();
  EXPECT_EQ(run.form()["chkPrograms"].value, 0);
  EXPECT_EQ(run.form()["chkStartMenu"].value, 0);
  EXPECT_EQ(run.form()["chkDesktop"].value, 1);
  // The click sets Desktop to 0, but ResetObjectsToFirstScreen reads DESKTOPCHECKVALUE again, so
  // the user's change is lost.
  run.Click("chkDesktop");
  run.wizard->ResetObjectsToFirstScreen();
  EXPECT_EQ(run.form()["chkDesktop"].value, 1);
}

// --- the screens ------------------------------------------------------------------------------

TEST(WizardNext, WithoutInformationTextTheInstallStartsAtOnce) {
  // OPENREADME with <UNCHECKED> offers the README unticked, and SHOWANIMATION adds the animation
  // control.
  WizardRun run({"SHOWANIMATION:1"}, {"OPENPROGRAM:app.exe", "OPENREADME:readme.txt<UNCHECKED>"});
  run.ctx.State.Links = LinkScope::AllUsers;
  run.host.screenWidth = 1024;
  run.Load();
  run.Click("chkPrograms");  // unticked
  run.Click("chkAllUsers");  // links for this user only
  // Preset to true so the check after Next proves that the unticked box wrote false into the
  // flow's choices.
  run.flow.choices().ProgramsLink = true;
  // Runs inside the install step, so it sees the window as it looks while busy.
  run.duringRun = [&] {
    EXPECT_EQ(run.form()["lblMainTitle"].text, "Installing App\r\n Please wait...");
    EXPECT_EQ(run.VisibleOf(kPictureButtons), Lines{}) << "Cancel is hidden while busy";
  };
  EXPECT_EQ(run.Click("cmdGoNext"), -1);
  // With no information text, Next goes straight from confirm to run. keepBusy receives the run's
  // 500, and clean-up still sees the install in progress.
  EXPECT_EQ(run.calls,
            (Lines{"confirm C:\\Program Files\\App", "run hourglass bar animation only-me",
                   "keep busy 500", "clean up installing"}));
  EXPECT_FALSE(run.flow.choices().ProgramsLink) << "the link choice goes to the flow";
  // The finish screen counts as screen 2, the same number the information screen uses.
  EXPECT_EQ(run.wizard->WhichScreen(), 2);
  EXPECT_FALSE(run.ctx.State.DoingTheInstall);

  // The finish screen.
  const ui::Form& f = run.form();
  EXPECT_EQ(f["lblMainTitle"].text, "App1.0  has been successfully installed on your computer!");
  EXPECT_EQ(run.VisibleOf(kFirstScreen), (Lines{"chkFinish", "chkReadme"}));
  EXPECT_EQ(f["chkFinish"].text, "Open the App program when you click OK");
  // OPENPROGRAM offers the program ticked, while the <UNCHECKED> README starts unticked.
  EXPECT_EQ(f["chkFinish"].value, 1);
  EXPECT_EQ(f["chkReadme"].value, 0);
  EXPECT_EQ(run.VisibleOf(kPictureButtons), Lines{"cmdFinish"});
  // OK gets the focus, and the hourglass and animation are gone.
  EXPECT_EQ(f.focus, "cmdFinish");
  EXPECT_FALSE(f.hourglass);
  EXPECT_FALSE(f["Gif89a1"].visible);
  EXPECT_EQ(f["Gif89a1"].value, 0);
}

TEST(WizardNext, InvisibleLinkBoxesLeaveThePresetChoice) {
  WizardRun run({"DESKTOPCHECKVISIBLE:0"});
  run.Load();
  run.flow.choices().DesktopLink = true;
  // A hidden box is not read, so the preset DesktopLink choice survives Next.
  run.form()["chkDesktop"].value = 0;
  run.Click("cmdGoNext");
  EXPECT_TRUE(run.flow.choices().DesktopLink);
}

TEST(WizardInformation, AgreeUnlocksNextInEachStyle) {
  struct Case {
    const char* style;
    std::string next, back, cancel;
    bool nextDisabled;
    std::string focus;
    int cancelLeft, backLeft;
  };
  // WIZARD1 leaves Next enabled but inert, with no focus set; WIZARD2 and WIZARD3 disable Next and
  // focus Disagree. Drawn buttons sit further left (4320, 5640) than picture buttons (4680, 5880).
  const Case cases[] = {
      {"WIZARD1", "cmdGoNext", "cmdGoBack", "cmdGoEnd", false, "", 4680, 5880},
      {"WIZARD2", "cmdGoNext", "cmdGoBack", "cmdGoEnd", true, "InfoDisagree", 4680, 5880},
      {"WIZARD3", "cmdGoNext2", "cmdGoBack2", "cmdGoEnd2", true, "InfoDisagree", 4320, 5640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    WizardRun run({std::string("GUITYPE:") + c.style}, {}, Language::English,
                  {"<DISCLAIMER>", "Read this first.", "</DISCLAIMER>"});
    run.Load();
    EXPECT_EQ(run.Click(c.next), -1);
    ui::Form& f = run.form();
    EXPECT_EQ(run.wizard->WhichScreen(), 2);
    EXPECT_TRUE(run.wizard->NextLocked());
    EXPECT_EQ(f["lblMainTitle"].text, "App1.0  Information");
    // Each section line is followed by \r\n in the text box.
    EXPECT_EQ(f["txtInfoText"].text, "Read this first.\r\n");
    EXPECT_EQ(run.VisibleOf(kFirstScreen), (Lines{"txtInfoText", "InfoAgree", "InfoDisagree"}));
    EXPECT_TRUE(f[c.back].visible);
    EXPECT_TRUE(f[c.cancel].visible);
    EXPECT_EQ(f[c.cancel].rect.left, c.cancelLeft);
    EXPECT_EQ(f[c.back].rect.left, c.backLeft);
    EXPECT_EQ(f[c.next].enabled, !c.nextDisabled);
    EXPECT_EQ(f.focus, c.focus);
    if (!c.nextDisabled) {
      // Looks enabled, does nothing.
      EXPECT_EQ(run.Click(c.next), -1);
      EXPECT_TRUE(run.calls.empty());
    }

    run.Click("InfoAgree");
    EXPECT_FALSE(run.wizard->NextLocked());
    EXPECT_TRUE(f[c.next].enabled);
    if (c.nextDisabled) {
      // Where Next was disabled, agreeing also moves the focus to it.
      EXPECT_EQ(f.focus, c.next);
    }
    run.Click("InfoDisagree");
    EXPECT_TRUE(run.wizard->NextLocked());
    // Disagree locks Next again and, in WIZARD2 and WIZARD3, disables it too.
    EXPECT_EQ(f[c.next].enabled, !c.nextDisabled);
    run.Click("InfoAgree");
    EXPECT_EQ(run.Click(c.next), -1);
    EXPECT_EQ(run.calls.front(), "confirm C:\\Program Files\\App");
    // After agreeing, Next goes on to confirm and install and ends on the finish screen.
    EXPECT_TRUE(f[run.wizard->FinishButton()].visible);
  }
}

TEST(WizardInformation, CancelSitsLeftOfBackOnTheEnlargedScreen) {
  struct Case {
    const char* style;
    Language language;
    int cancel, back;
  };
  // At 1024 the enlarged information screen keeps the picture buttons in fixed places. WIZARD3
  // moves Cancel left by 3u from 5600 and Back by 2u from 7000 (English u = 200, Italian u = 700).
  const Case cases[] = {
      {"WIZARD1", Language::English, 5880, 7180},
      {"WIZARD3", Language::English, 5600 - 600, 7000 - 400},
      {"WIZARD3", Language::Italian, 5600 - 2100, 7000 - 1400},
  };
  for (const Case& c : cases) {
    WizardRun run({std::string("GUITYPE:") + c.style}, {}, c.language,
                  {"<DISCLAIMER>", "Text", "</DISCLAIMER>"});
    run.host.screenWidth = 1024;
    run.Load();
    run.Click(run.wizard->NextButton());
    EXPECT_EQ(run.form()[run.wizard->CancelButton()].rect.left, c.cancel) << c.style;
    EXPECT_EQ(run.form()[run.wizard->BackButton()].rect.left, c.back) << c.style;
  }
}

TEST(WizardInformation, BackRestoresTheFirstScreen) {
  for (const char* style : {"WIZARD2", "WIZARD3"}) {
    SCOPED_TRACE(style);
    WizardRun run({std::string("GUITYPE:") + style, "SHOWANIMATION:1"}, {}, Language::English,
                  {"<DISCLAIMER>", "Text", "</DISCLAIMER>"});
    run.Load();
    // Copy of the first screen taken before Next, compared field by field after Back.
    const ui::Form before = run.form();
    run.Click(run.wizard->NextButton());
    run.Click("InfoAgree");
    // Marks Next as hot so the test can show that Back clears the hover state.
    run.form()["cmdGoNext2"].hot = true;
    run.Click(run.wizard->BackButton());
    const ui::Form& f = run.form();
    EXPECT_EQ(run.wizard->WhichScreen(), 1);
    EXPECT_FALSE(run.wizard->NextLocked());
    EXPECT_EQ(f["lblMainTitle"].text, before["lblMainTitle"].text);
    EXPECT_EQ(run.VisibleOf(kFirstScreen), VisibleOf(before, kFirstScreen));
    EXPECT_EQ(run.VisibleOf(kFirstScreen), (Lines{"lblMainInstructions", "lblInstallPath",
                                                  "lblChangeSelFolder", "lblMoreInstructions"}));
    // Going back resets the answer to Disagree.
    EXPECT_EQ(f["InfoDisagree"].value, 1);
    EXPECT_EQ(f["InfoAgree"].value, 0);
    for (const std::string& b :
         {run.wizard->NextButton(), run.wizard->CancelButton(), run.wizard->BackButton()}) {
      EXPECT_EQ(f[b].visible, before[b].visible) << b;
      EXPECT_EQ(f[b].enabled, before[b].enabled) << b;
      EXPECT_EQ(f[b].rect.left, before[b].rect.left) << b;
    }
    EXPECT_FALSE(f["cmdGoNext2"].hot);
    // No step ran, because the information screen never reached confirm or install.
    EXPECT_TRUE(run.calls.empty());
  }
}

TEST(WizardInformation, FileOfTheLanguageElseTheDefaultFile) {
  // A byte order mark FF FE followed by "Hi" in two-byte little-endian characters; the reader must
  // give back "Hi".
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("H\0i\0", 4);
  struct Case {
    const char* name;
    Lines disclaimer;
    std::map<std::string, std::string> files;
    int exit;
    std::string textOrNotice;
  };
  const std::string missing =
      "The license/disclaimer file specified for this language cannot be found. You cannot "
      "install this program.";
  // A language entry wins over DEFAULT. If the language has an entry but its file is missing, the
  // run ends with 1603 even though the default file exists. A file shorter than two bytes also
  // ends with 1603, with its own notice naming the file.
  const Case cases[] = {
      {"the language's file",
       {"ENGLISH<USE>en.txt", "DEFAULT<USE>all.txt"},
       {{"C:\\dist\\en.txt", utf16}, {"C:\\dist\\all.txt", "xx"}},
       -1,
       "Hi"},
      {"the default file",
       {"FRENCH<USE>fr.txt", "DEFAULT<USE>\\docs\\all.txt"},
       {{"C:\\dist\\docs\\all.txt", utf16}},
       -1,
       "Hi"},
      {"the language's file is missing though the default exists",
       {"ENGLISH<USE>en.txt", "DEFAULT<USE>all.txt"},
       {{"C:\\dist\\all.txt", utf16}},
       1603,
       missing},
      {"a file shorter than two bytes",
       {"ENGLISH<USE>en.txt"},
       {{"C:\\dist\\en.txt", "x"}},
       1603,
       "The file: C:\\dist\\en.txt that contains information about the program cannot be "
       "accessed or is having trouble being read correctly.  Perhaps it is too long?  You "
       "cannot install this program."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines section = {"<DISCLAIMER>"};
    section.insert(section.end(), c.disclaimer.begin(), c.disclaimer.end());
    section.push_back("</DISCLAIMER>");
    WizardRun run({}, {}, Language::English, section);
    for (const auto& [path, content] : c.files) run.windows.AddFile(path, content);
    run.Load();
    EXPECT_EQ(run.Click("cmdGoNext"), c.exit);
    if (c.exit == -1) {
      EXPECT_EQ(run.form()["txtInfoText"].text, c.textOrNotice);
      // A successful read shows no notice and leaves no hourglass.
      EXPECT_TRUE(run.NoticeTexts().empty());
      EXPECT_FALSE(run.form().hourglass);
    } else {
      EXPECT_EQ(run.NoticeTexts(), Lines{c.textOrNotice});
    }
  }
}

TEST(WizardInstall, RefusedFolderOrStoppedInstallGoBackToTheFirstScreen) {
  struct Case {
    const char* name;
    bool confirm;
    RunResult result;
    Lines calls;
  };
  // A refused folder stops after confirm; a stopped install runs and then reloads. Either way the
  // wizard returns to screen 1.
  const Case cases[] = {
      {"folder refused", false, RunResult::Installed, {"confirm C:\\Program Files\\App"}},
      {"install stopped",
       true,
       RunResult::Stopped,
       {"confirm C:\\Program Files\\App", "run hourglass bar animation", "reload"}},
  };
  for (const char* style : {"WIZARD1", "WIZARD3"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + style);
      WizardRun run({std::string("GUITYPE:") + style, "SHOWANIMATION:1"});
      run.Load();
      const ui::Form before = run.form();
      run.confirmAnswer = c.confirm;
      run.runResult = c.result;
      // One step moves the bar, so the test can check it is back at "0%" afterwards.
      run.ctx.engineHooks.ProgressStep(run.ctx);
      EXPECT_EQ(run.Click(run.wizard->NextButton()), -1);
      EXPECT_EQ(run.calls, c.calls);
      const ui::Form& f = run.form();
      EXPECT_EQ(run.wizard->WhichScreen(), 1);
      EXPECT_FALSE(run.ctx.State.DoingTheInstall);
      EXPECT_FALSE(f.hourglass);
      EXPECT_EQ(f["lblMainTitle"].text, before["lblMainTitle"].text);
      EXPECT_EQ(run.VisibleOf(kFirstScreen), VisibleOf(before, kFirstScreen));
      EXPECT_EQ(f["picProgress(0)"].text, "0%");
      EXPECT_FALSE(f["picProgress(0)"].visible);
      EXPECT_FALSE(f["Gif89a1"].visible);
      EXPECT_EQ(f["Gif89a1"].value, 0);
      for (const std::string& b : {run.wizard->NextButton(), run.wizard->CancelButton()}) {
        EXPECT_TRUE(f[b].visible && f[b].enabled) << b;
        // The buttons regain their first-screen places and are enabled again.
        EXPECT_EQ(f[b].rect.left, before[b].rect.left) << b;
      }
    }
  }
}

TEST(WizardInstall, WithoutSuccessMessageTheRunEndsAfterTheInstall) {
  struct Case {
    Lines misc;
    std::string commandLine;
  };
  // SHOWSUCCESSFUL:0 in the definition and /NOINSTSUCCESSMSG on the command line both skip the
  // finish screen, and the run exits with 0 right after clean-up.
  const Case cases[] = {{{"SHOWSUCCESSFUL:0"}, ""}, {{}, "/NOINSTSUCCESSMSG"}};
  for (const Case& c : cases) {
    WizardRun run({}, c.misc);
    run.ctx.CommandLine = c.commandLine;
    run.Load();
    EXPECT_EQ(run.Click("cmdGoNext"), 0);
    EXPECT_EQ(run.calls.back(), "clean up installing");
    EXPECT_FALSE(run.form()["cmdFinish"].visible);
  }
}

// --- the finish screen ---------------------------------------------------------------------------

// A wizard on its finish screen; the finishing actions are recorded.
struct FinishedRun : WizardRun {
  // Finishing actions and notices in the order they happened.
  Lines actions;
  explicit FinishedRun(Lines misc, Lines gui = {}) : WizardRun(gui, misc) {
    // Each finishing action and each notice appends its name to actions.
    auto& a = ctx.finishingActions;
    a.RestartComputer = [this](RunContext&) { actions.push_back("restart"); };
    a.OpenProgram = [this](RunContext&) { actions.push_back("program"); };
    a.OpenReadme = [this](RunContext&) { actions.push_back("readme"); };
    a.OpenWebPage = [this](RunContext&, const std::string& url, bool online) {
      actions.push_back("web " + url + (online ? " when online" : ""));
    };
    ctx.showNotice = [this](RunContext&, const Notice& notice) {
      actions.push_back("notice " + notice.text);
    };
    // Load and Next run in the constructor, so every FinishedRun begins on the finish screen.
    Load();
    EXPECT_EQ(Click(wizard->NextButton()), -1);
    EXPECT_TRUE(form()[wizard->FinishButton()].visible);
  }
};

TEST(WizardFinish, OffersAndRestartByTheDefinition) {
  struct Case {
    const char* name;
    Lines misc;
    bool restartRequest;
    Lines visible;
  };
  // A restart, asked for by REBOOT:1 or by the install, puts the restart label and box in place of
  // the program and README offers. REBOOT values other than 1 behave as 0.
  const Case cases[] = {
      {"nothing to offer", {}, false, {}},
      {"program and README",
       {"OPENPROGRAM:app.exe", "OPENREADME:r.txt"},
       false,
       {"chkFinish", "chkReadme"}},
      {"README only", {"OPENREADME:r.txt"}, false, {"chkReadme"}},
      {"restart instead of the offers",
       {"OPENPROGRAM:app.exe", "REBOOT:1"},
       false,
       {"lblRestart", "chkReboot"}},
      {"a restart the install asked for",
       {"OPENPROGRAM:app.exe"},
       true,
       {"lblRestart", "chkReboot"}},
      {"REBOOT: values but 1 offer as 0 does",
       {"OPENPROGRAM:app.exe", "REBOOT:2"},
       false,
       {"chkFinish"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRun run({}, c.misc);
    run.Load();
    // Set while the install runs, as the install itself would set it.
    run.duringRun = [&] { run.ctx.Flags.RestartRequest = c.restartRequest; };
    run.Click("cmdGoNext");
    EXPECT_EQ(run.VisibleOf(kFirstScreen), c.visible);
    // Cancel is gone from the finish screen.
    EXPECT_FALSE(run.form()["cmdGoEnd"].visible);
    EXPECT_EQ(run.form()["lblRestart"].text, Message(run.ctx, msg::RestartNeeded));
  }
}

TEST(WizardFinish, OkRunsTheTickedOffersOnceThenEnds) {
  struct Case {
    const char* name;
    Lines misc;
    Lines gui;
    Lines untick;
    Lines actions;
  };
  // OK runs the MSGONSUCCESSEND notice first, then the ticked offers, then the OPENURLINSTALL
  // page, which waits for a connection. With a restart, the order is notice, restart, then web
  // page.
  const Case cases[] = {
      {"both ticked", {"OPENPROGRAM:app.exe", "OPENREADME:r.txt"}, {}, {}, {"program", "readme"}},
      {"README unticked",
       {"OPENPROGRAM:app.exe", "OPENREADME:r.txt"},
       {},
       {"chkReadme"},
       {"program"}},
      {"unchecked from the start", {"OPENPROGRAM:app.exe<UNCHECKED>"}, {}, {}, {}},
      {"message and web page",
       {"OPENREADME:r.txt", "OPENURLINSTALL:http://x.test/"},
       {"MSGONSUCCESSEND:Thanks"},
       {},
       {"notice Thanks", "readme", "web http://x.test/ when online"}},
      {"restart", {"REBOOT:1", "OPENPROGRAM:app.exe"}, {}, {}, {"restart"}},
      // A restart request hides the offers: the notice, the restart, then the
      // web page, in this order.
      {"restart request with every offer",
       {"REBOOT:1", "OPENPROGRAM:app.exe", "OPENREADME:r.txt", "OPENURLINSTALL:http://x.test/"},
       {"MSGONSUCCESSEND:Thanks"},
       {},
       {"notice Thanks", "restart", "web http://x.test/ when online"}},
      {"restart postponed", {"REBOOT:1"}, {}, {"chkReboot"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinishedRun run(c.misc, c.gui);
    for (const auto& box : c.untick) run.Click(box);
    const std::string ok = run.wizard->FinishButton();
    // Any definition with REBOOT:1 exits with 3010, even when the user postponed the restart.
    const bool restart = std::find(c.misc.begin(), c.misc.end(), "REBOOT:1") != c.misc.end();
    EXPECT_EQ(run.Click(ok), restart ? 3010 : 0);
    EXPECT_EQ(run.actions, c.actions);
    // FinishInProgress stays set after OK, and that is what makes the later FinishOk call do
    // nothing.
    EXPECT_TRUE(run.wizard->FinishInProgress());
    // OK is disabled unless the restart box is shown; a click that still
    // arrives does nothing.
    EXPECT_EQ(run.form()[ok].enabled, run.form()["chkReboot"].visible);
    EXPECT_EQ(run.ExpectExit([&] { run.wizard->FinishOk(); }), -1);
    EXPECT_EQ(run.actions, c.actions);
  }
}

TEST(WizardFinish, ADrawnOkDoesWhatOkDoes) {
  // WIZARD4 uses drawn buttons without pictures, so OK reads a plain "OK".
  FinishedRun run({"OPENPROGRAM:app.exe"}, {"GUITYPE:WIZARD4"});
  EXPECT_EQ(run.VisibleOf(kDrawnButtons), Lines{"cmdFinish2"});
  EXPECT_EQ(run.form()["cmdFinish2"].text, "OK");
  EXPECT_EQ(run.Click("cmdFinish2"), 0);
  EXPECT_EQ(run.actions, Lines{"program"});
}

TEST(WizardFinish, TheCloseBoxOpensTheWebPageButNoOffer) {
  FinishedRun run({"OPENPROGRAM:app.exe", "OPENURLINSTALL:http://x.test/"});
  // The close box on the finish screen exits with 0 and opens only the web page, not the ticked
  // program.
  EXPECT_EQ(run.CloseBox(), 0);
  EXPECT_EQ(run.actions, Lines{"web http://x.test/ when online"});
}

// --- cancel
// ---------------------------------------------------------------------------------------

TEST(WizardCancel, EndsAtOnceBeforeTheInstall) {
  struct Case {
    const char* name;
    const char* style;
    bool informationScreen;
    bool closeBox;
  };
  // Before the install starts, Cancel or the close box exits with 1602 on either screen, with no
  // step, notice or web page.
  const Case cases[] = {
      {"first screen", "WIZARD1", false, false},
      {"first screen, close box", "WIZARD1", false, true},
      {"information screen", "WIZARD2", true, false},
      {"information screen, drawn button", "WIZARD3", true, false},
      {"information screen, close box", "WIZARD3", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRun run({std::string("GUITYPE:") + c.style}, {"OPENURLINSTALL:http://x.test/"},
                  Language::English, {"<DISCLAIMER>", "Text", "</DISCLAIMER>"});
    Lines web;
    // Collects web pages, so the test can prove a cancel opens none.
    run.ctx.finishingActions.OpenWebPage = [&](RunContext&, const std::string& url, bool) {
      web.push_back(url);
    };
    run.Load();
    if (c.informationScreen) run.Click(run.wizard->NextButton());
    EXPECT_EQ(c.closeBox ? run.CloseBox() : run.Click(run.wizard->CancelButton()), 1602);
    EXPECT_TRUE(web.empty());
    EXPECT_TRUE(run.calls.empty());
    EXPECT_TRUE(run.NoticeTexts().empty());
  }
}

// A wizard whose install has copied a file into the folder it made, with
// the log in that folder, when the user closes the window.
struct CancelledRun : WizardRun {
  const std::string program = "C:\\Program Files\\App";
  const std::string log = "C:\\Program Files\\App\\Install Log-App.txt";
  const std::string file = "C:\\Program Files\\App\\a.txt";
  // Roll-back, notice and ignored-cancel events in order.
  Lines events;

  CancelledRun(bool allowed, bool byUninstaller, const char* style = "WIZARD1")
      : WizardRun({std::string("GUITYPE:") + style, "SHOWANIMATION:1"}) {
    ctx.Settings.UninstallerFileName = "Uninstall-App.exe";
    // Records whether the log was still open and still on disk when the roll-back ran.
    ctx.engineHooks.AfterRollBack = [this](RunContext& c) {
      events.push_back(std::string("rolled back") + (c.Log.File ? " log open" : "") +
                       (windows.HasFile(log) ? " log kept" : ""));
    };
    ctx.showNotice = [this](RunContext&, const Notice& notice) {
      events.push_back("notice " + notice.text);
    };
    Load();
    // Runs while the install is busy. It makes the program folder, a copied file and an open log,
    // sets whether a cancel is allowed and whether the uninstaller rolls back, then presses the
    // close box.
    duringRun = [this, allowed, byUninstaller] {
      ctx.State.ProgramPath = program;
      ctx.State.ProgramPathMade = true;
      windows.AddFolder(program);
      windows.AddFile(file, "A");
      ctx.Run.InstalledFileList = {file};
      ctx.Log.LogFilePath = log;
      ctx.Log.File = windows.CreateFileForWriting(log);
      ctx.Run.CancelAllowed = allowed;
      ctx.Run.RollbackByUninstaller = byUninstaller;
      ctx.Run.UninstallerFileName = ctx.Settings.UninstallerFileName;
      // Only the uninstaller route needs the uninstall data file.
      if (byUninstaller) ctx.Run.UninstallFile = program + "\\NYXun.dat";
      // When a cancel is allowed, this close box ends the run with an exit that unwinds out of
      // run, so "cancel ignored" is recorded only when the cancel was not allowed.
      HeadlessHost::CloseBox(wizard->events());
      events.push_back("cancel ignored");
    };
  }
};

TEST(WizardCancel, WhileInstallingIgnoredUnlessAllowed) {
  CancelledRun run(false, false);
  EXPECT_EQ(run.Click("cmdGoNext"), -1);
  // The close box returned, no roll-back ran, and the install went on.
  EXPECT_EQ(run.events, Lines{"cancel ignored"});
  EXPECT_TRUE(run.windows.HasFile(run.file));
  EXPECT_TRUE(run.form()["cmdFinish"].visible) << "the install went on to its end";
}

TEST(WizardCancel, RollsBackRemovingTheLogFirst) {
  const std::string cancelled =
      "You have cancelled the installation.  The program is not installed.";
  for (const char* style : {"WIZARD1", "WIZARD3"}) {
    SCOPED_TRACE(style);
    CancelledRun run(true, false, style);
    // The exit code comes from the cancel inside the install step, not from Next itself.
    EXPECT_EQ(run.Click(run.wizard->NextButton()), 1602);
    // The log is closed and gone before the roll-back empties the folder.
    EXPECT_EQ(run.events, (Lines{"rolled back", "notice " + cancelled}));
    EXPECT_FALSE(run.windows.HasFile(run.file));
    EXPECT_FALSE(run.windows.FolderExists(run.program)) << "the made folder goes too";
    EXPECT_FALSE(run.windows.HasFile(run.log));
    // No uninstaller was started; the roll-back alone removed the file, the folder and the log.
    EXPECT_TRUE(run.windows.commandsRun.empty());
    const ui::Control& cancel = run.form()[run.wizard->CancelButton()];
    // Cancel is hidden and disabled after the roll-back.
    EXPECT_FALSE(cancel.visible || cancel.enabled);
    EXPECT_EQ(run.form()["Gif89a1"].value, 0) << "the animation stops";
  }
}

TEST(WizardCancel, AfterTheUninstallDataTheUninstallerRemovesTheInstall) {
  // The uninstaller in the install folder, given the uninstall data file and /AUTO.
  const std::string command =
      "\"C:\\Program Files\\App\\Uninstall-App.exe\" \"C:\\Program Files\\App\\NYXun.dat\" /AUTO";
  CancelledRun run(true, true);
  // Reports a start with exit code 0 and records whether the log still existed at that moment.
  run.windows.runAndWait = [&](const std::string&) {
    run.events.push_back(std::string("uninstaller") +
                         (run.windows.HasFile(run.log) ? " log kept" : ""));
    return std::optional<uint32_t>(0);
  };
  EXPECT_EQ(run.Click("cmdGoNext"), 1602);
  EXPECT_EQ(run.windows.commandsRun, Lines{command});
  // There is no "rolled back" event, because a started uninstaller takes the roll-back's place.
  EXPECT_EQ(run.events, (Lines{"uninstaller", "notice " + Message(run.ctx, msg::UserCancelled)}));
  EXPECT_TRUE(run.windows.HasFile(run.file)) << "the uninstaller's work, not the roll-back's";
}

TEST(WizardCancel, AnUninstallerThatCannotStartLeavesItToTheRollBack) {
  CancelledRun run(true, true);
  // An empty optional means the uninstaller did not start, so after that one attempt the roll-back
  // runs.
  run.windows.runAndWait = [](const std::string&) { return std::optional<uint32_t>(); };
  EXPECT_EQ(run.Click("cmdGoNext"), 1602);
  EXPECT_EQ(run.windows.commandsRun.size(), 1u);
  EXPECT_EQ(run.events, (Lines{"rolled back", "notice " + Message(run.ctx, msg::UserCancelled)}));
  EXPECT_FALSE(run.windows.HasFile(run.file));
}

TEST(WizardCancel, WritesTheCancelToTheLogAndIgnoresASecondCancel) {
  CancelledRun run(true, false);
  int notices = 0;
  run.duringRun = [&] {
    // While the first cancel shows its notice, the handler presses the close box again; that
    // second click must return -1.
    run.ctx.showNotice = [&](RunContext&, const Notice&) {
      ++notices;
      EXPECT_EQ(run.CloseBox(), -1) << "a second cancel while the first runs";
    };
    run.windows.AddFolder(run.program);
    run.ctx.Log.LogFilePath = run.log;
    run.ctx.Log.File = run.windows.CreateFileForWriting(run.log);
    // A log that cannot be deleted shows what was written to it.
    run.windows.MarkInUse(run.log);
    run.ctx.Run.CancelAllowed = true;
    HeadlessHost::CloseBox(run.wizard->events());
  };
  EXPECT_EQ(run.Click("cmdGoNext"), 1602);
  // A single notice shows the second cancel did not start another one.
  EXPECT_EQ(notices, 1);
  // The log could not be deleted, so the cancel and failure lines written to it remain.
  EXPECT_EQ(run.windows.FileContent(run.log),
            "**USER CANCELLED INSTALLATION!**\r\n\r\n**INSTALL FAILED!**\r\n");
}

// --- upgrades
// --------------------------------------------------------------------------------------

TEST(WizardUpgrade, FolderModesOfAnUpgradeThatFoundTheOldVersion) {
  struct Case {
    int mode;
    Language language;
    std::string instructions;
    bool changeLink;
    std::string path;
  };
  // Modes 1 and 2 keep the default folder with the "located in" wording, and only mode 1 keeps the
  // Change link. Mode 3 shows the old install folder and hides Change.
  const Case cases[] = {
      {1, Language::English,
       "This wizard found Old App on your computer. It will be upgraded and located in:", true,
       kDefaultFolder},
      {2, Language::English,
       "This wizard found Old App on your computer. It will be upgraded and located in:", false,
       kDefaultFolder},
      {3, Language::English,
       "This wizard found Old App on your computer in the following folder. It will be upgraded.",
       false, "D:\\Old"},
      {3, Language::French, "Cet assistant a trouvé Old App. Il sera mis à jour.", false,
       "D:\\Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(MessageBase(c.language)));
    WizardRun run({}, {}, c.language);
    // State.Type Patch, with the old program's name and folder filled in, makes this an upgrade
    // that found the old version.
    run.ctx.State.Type = SetupType::Patch;
    run.ctx.Settings.UpgradeFolderMode = static_cast<int16_t>(c.mode);
    run.ctx.State.OldProgramName = "Old App";
    run.ctx.State.OldInstallFolder = "D:\\Old";
    run.Load();
    // The first pass checks the screen after Load and the second after ResetObjectsToFirstScreen,
    // which must give the same result.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(run.form()["lblMainInstructions"].text, c.instructions);
      EXPECT_EQ(run.form()["lblChangeSelFolder"].visible, c.changeLink);
      EXPECT_EQ(run.form()["lblInstallPath"].text, c.path);
      EXPECT_EQ(run.wizard->RealCaption(), c.path);
      run.wizard->ResetObjectsToFirstScreen();  // the same again after going back
    }
  }
}

// --- keys, activation, hover ---------------------------------------------------------------------

TEST(WizardKeys, AltF12KeepsTheLogAndAltF11AsksForARestorePoint) {
  WizardRun run;
  run.Load();
  // Sends a key down with its Alt and Ctrl flags; the fourth flag stays false.
  auto press = [&](int key, bool alt, bool ctrl = false) {
    HeadlessHost::KeyDown(run.wizard->events(), {key, alt, ctrl, false});
  };
  // F12 without Alt, Alt+Ctrl+F12 and plain F11 must do nothing.
  press(ui::kKeyF12, false);
  press(ui::kKeyF12, true, true);
  press(ui::kKeyF11, false);
  EXPECT_TRUE(run.windows.messageBoxes.empty());
  EXPECT_FALSE(run.ctx.Flags.KeepLogRequested);
  EXPECT_FALSE(run.ctx.Flags.RestorePointRequested);

  press(ui::kKeyF12, true);
  EXPECT_TRUE(run.ctx.Flags.KeepLogRequested);
  ASSERT_EQ(run.windows.messageBoxes.size(), 1u);
  // Message boxes are recorded as "title|text", and only the start of the text is checked.
  EXPECT_EQ(run.windows.messageBoxes[0].rfind("Information|The installation log file will be kept. "
                                              "It will be named Install Log-App.txt.  It will",
                                              0),
            0u);
  press(ui::kKeyF11, true);
  EXPECT_TRUE(run.ctx.Flags.RestorePointRequested);
  EXPECT_EQ(run.windows.messageBoxes.back(), "Information|A system restore point will be created.");
}

TEST(WizardActivate, TheFirstActivationTakesTheSplashAway) {
  WizardRun run;
  int unloads = 0;
  run.ctx.unloadSplash = [&](RunContext&) { ++unloads; };
  run.Load();
  EXPECT_EQ(run.wizard->CountTest(), 0);
  HeadlessHost::Activate(run.wizard->events());
  HeadlessHost::Activate(run.wizard->events());
  // CountTest stays 0 until the first activation and then becomes 1; a second activation neither
  // unloads the splash again nor counts.
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(run.wizard->CountTest(), 1);
}

TEST(WizardHover, TheWindowForwardsMouseMoves) {
  WizardRun run({"GUITYPE:WIZARD3"});
  run.Load();
  HeadlessHost::MouseMove(run.wizard->events(), "cmdGoNext2");
  EXPECT_TRUE(run.form()["cmdGoNext2"].hot);
  HeadlessHost::MouseMove(run.wizard->events(), "lblChangeSelFolder");
  EXPECT_EQ(run.form()["lblChangeSelFolder"].foreColour, ui::Rgb(192, 0, 192));
  HeadlessHost::MouseMove(run.wizard->events(), "");
  // Moves forwarded through the window's events give the same hover results as MouseMoved on the
  // form.
  EXPECT_FALSE(run.form()["cmdGoNext2"].hot);
  EXPECT_EQ(run.form()["lblChangeSelFolder"].foreColour, ui::Rgb(0, 0, 255));
}

// --- change folder
// ---------------------------------------------------------------------------------

TEST(WizardChangeFolder, TheChosenFolderBecomesTheInstallFolder) {
  // 3 + 35 + 9 + 6 + 4 + 2 = 59 characters, 7 over the English limit of 52, so the long name keeps
  // 28 characters plus "...".
  const std::string longPath = "D:\\" + std::string(35, 'L') + "\\Programs\\Tools\\App\\x";
  struct Case {
    const char* name;
    ui::FolderChoice choice;
    std::string label, real;
  };
  // A cancelled browse keeps the folder chosen before it, and an empty choice falls back to the
  // default. A long path is shortened only in lblInstallPath, while RealCaption keeps it whole.
  const Case cases[] = {
      {"cancelled", {true, "D:\\Elsewhere"}, kDefaultFolder, kDefaultFolder},
      {"chosen", {false, "D:\\Elsewhere"}, "D:\\Elsewhere", "D:\\Elsewhere"},
      {"nothing chosen: the default again", {false, ""}, kDefaultFolder, kDefaultFolder},
      {"a long path is shortened in the label only",
       {false, longPath},
       "D:\\" + std::string(28, 'L') + "...\\Programs\\Tools\\App\\x",
       longPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRun run;
    run.Load();
    // A first browse picks D:\First, so a cancelled second browse can be seen keeping it.
    run.folderChoice = {false, "D:\\First"};
    run.Click("lblChangeSelFolder");
    run.folderChoice = c.choice;
    // Hover first, so the colour check below shows that the click restores the link colour.
    HeadlessHost::MouseMove(run.wizard->events(), "lblChangeSelFolder");
    run.Click("lblChangeSelFolder");
    EXPECT_EQ(run.form()["lblChangeSelFolder"].foreColour, ui::Rgb(0, 0, 255));
    const std::string expectedLabel = c.choice.cancelled ? "D:\\First" : c.label;
    const std::string expectedReal = c.choice.cancelled ? "D:\\First" : c.real;
    EXPECT_EQ(run.form()["lblInstallPath"].text, expectedLabel);
    EXPECT_EQ(run.wizard->RealCaption(), expectedReal);
    // Both browses start from C:\Program Files on drive C, not from the folder chosen earlier.
    EXPECT_EQ(run.calls, (Lines{"browse C:\\Program Files C", "browse C:\\Program Files C"}));
    run.calls.clear();
    run.Click("cmdGoNext");
    // Next confirms RealCaption, the path that was not shortened.
    EXPECT_EQ(run.calls.front(), "confirm " + expectedReal);
  }
}

TEST(WizardChangeFolder, NoticesBeforeTheFolderWindow) {
  WizardRun run({"MSGONFOLDERCHANGE:Keep the default, please."});
  // CurrentUser install rights add the administrator warning after the MSGONFOLDERCHANGE notice.
  run.ctx.State.InstallRights = InstallRights::CurrentUser;
  run.Load();
  run.folderChoice = {true, ""};
  run.Click("lblChangeSelFolder");
  EXPECT_EQ(run.NoticeTexts(),
            (Lines{"Keep the default, please.",
                   "Because you are not an Administrator user, it is highly suggested that you "
                   "install to the default folder.  If you choose a different folder, the "
                   "installation may fail."}));
  // After both notices the browse still runs, once.
  EXPECT_EQ(run.calls.size(), 1u);
}

// --- the whole window
// ------------------------------------------------------------------------------

TEST(ShowWizard, InstallsThroughTheRealStepsAndEndsFromTheFinishScreen) {
  // A real INSTALL line copies a.txt to the program folder, and OPENPROGRAM offers it on the
  // finish screen.
  WizardRun run({"SHOWANIMATION:1"}, {"OPENPROGRAM:a.txt"}, Language::English, {},
                {"a.txt<TO><PROGRAMFOLDER>"});
  run.windows.AddFile("C:\\dist\\a.txt", "A");
  run.ctx.engineHooks.Sleep = [&](RunContext&, uint32_t ms) { run.windows.tickCount += ms; };
  Lines opened;
  run.ctx.finishingActions.OpenProgram = [&](RunContext&) { opened.push_back("program"); };
  std::vector<int> barSteps;
  // Any form other than the wizard is answered with Command1. For the wizard, the callback
  // activates it, clicks Next, records the bar, then clicks OK.
  run.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
    if (f.name != "frmWizard1") return HeadlessHost::Click(f, e, "Command1");
    HeadlessHost::Activate(e);
    HeadlessHost::Click(f, e, "cmdGoNext");
    barSteps.push_back(f["picProgress(0)"].value);
    EXPECT_TRUE(f["cmdFinish"].visible);
    HeadlessHost::Click(f, e, "cmdFinish");
  };
  // The window built by WizardRun is dropped, so ShowWizard creates and shows its own.
  run.wizard.reset();
  EXPECT_EQ(run.ExpectExit([&] { ui::ShowWizard(run.flow); }), 0);
  EXPECT_EQ(run.windows.FileContent("C:\\Program Files\\App\\a.txt"), "A");
  EXPECT_EQ(opened, Lines{"program"});
  ASSERT_EQ(barSteps.size(), 1u);
  EXPECT_GT(barSteps[0], 0) << "the engine moved the bar";
  EXPECT_GT(run.host.refreshCalls, 0) << "the busy state shows during the install";
  EXPECT_TRUE(run.NoticeTexts().empty());
  // No log file is left in the install folder after a successful run.
  EXPECT_FALSE(run.windows.HasFile("C:\\Program Files\\App\\Install Log-App.txt"));
}

}  // namespace
}  // namespace nyx
