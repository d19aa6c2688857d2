// The hand-off from the start-up to the window the user works with, or to
// the install of a silent run.
#include "ui/hand_off.h"

#include <gtest/gtest.h>

#include "core/shutdown.h"
#include "fake/test_context.h"
#include "startup/startup_sequence.h"
#include "ui/fade_welcome.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;
using Calls = std::vector<std::string>;

constexpr char kReturnErrorFile[] = "C:\\TEMP\\nyxreturnerror.dat";
constexpr char kDiagnosticLog[] = "C:\\dist\\Install Log-App.txt";
constexpr char kNothingToUpgrade[] =
    "No previous installation could be found to upgrade.  This installation is an upgrade for "
    "prior versions.  One of these prior versions could not be found on your computer and so "
    "thus there is nothing to upgrade.";

// A setup "App" run through the start-up as setup.exe runs it, with a
// recorder in place of every window and step that the hand-off reaches.
struct HandOffRun : TestRun {
  Calls calls;
  bool earlierFound = false;
  ui::HandOffSteps steps;

  HandOffRun(const std::string& type, const std::string& gui, const std::string& commandLine,
             const std::string& extra = "") {
    windows.commandLine = commandLine;
    windows.rcData[17] = "<PROGRAMINFO>\r\nNAME:App\r\nVERSION:1.0\r\nINITIALFOLDER:App\r\nTYPE:" +
                         type + "\r\nUPGRADETHIS:App 0.9\r\n" + extra +
                         "</PROGRAMINFO>\r\n<GUI>\r\n" + gui +
                         "\r\n</GUI>\r\n<INSTALL>\r\n</INSTALL>\r\n";
    windows.specialFolders[0x26] = "C:\\Program Files";
    windows.AddFolder("C:\\Program Files");
    windows.AddFolder("C:\\Old\\App");
    windows.AddFile("C:\\WINDOWS\\system32\\notepad.exe", "MZ");
    ctx.installWindowHooks.FindEarlierInstallation = [this](RunContext& c) {
      calls.push_back("search");
      if (earlierFound) {
        c.State.OldProgramName = "App 0.9";
        c.State.OldInstallFolder = "C:\\Old\\App";
      }
      return earlierFound;
    };
    steps.showWizard = [this](RunContext&, InstallFlow&) { calls.push_back("wizard"); };
    steps.showClassic = [this](RunContext&, InstallFlow&) { calls.push_back("classic"); };
    steps.showPatch = [this](RunContext&, InstallFlow&) { calls.push_back("patch window"); };
    steps.patchNext = [this](RunContext&, InstallFlow&) { calls.push_back("patch next"); };
    steps.installNow = [this](InstallFlow&) { return InstallNowRecorders(); };
  }

  ui::InstallNowSteps InstallNowRecorders() {
    ui::InstallNowSteps i;
    i.showDisclaimer = [this](RunContext&) { calls.push_back("disclaimer"); };
    i.confirmFolder = [this](RunContext&, const std::string& text) {
      calls.push_back("install into " + text);
      return true;
    };
    i.run = [](RunContext& c, uint32_t&) {
      RecordInstallComplete(c);  // as the driver does at the end of a complete install
      return RunResult::Installed;
    };
    i.keepBusy = [](RunContext&, uint32_t) {};
    i.cleanUp = [this](RunContext&) { calls.push_back("installed"); };
    i.showSuccess = [this](RunContext&) { calls.push_back("success"); };
    return i;
  }

  // The start-up, then the hand-off; returns the exit code.
  int Run() {
    return ExpectExit([&] {
      RunStartup(ctx);
      ui::HandOff(ctx, steps);
    });
  }
};

// Every way through the hand-off: the setup type (declared, and whether an
// earlier installation is found), the silent switches, GUITYPE: and "/DIAG".
TEST(HandOff, ChoosesTheWindowOrTheSilentActionForEveryKindOfRun) {
  struct Case {
    const char* type;
    const char* gui;
    const char* commandLine;
    bool found;
    Calls calls;
    SetupType effective;
    bool nothingToUpgradeNotice = false;
    bool returnError = false;
    bool diagnostic = false;
  };
  const std::string oldFolder = "install into C:\\Program Files\\App";
  const Case cases[] = {
      // Application: silent switches do not apply; GUITYPE: picks the window.
      {"APPLICATION", "GUITYPE:WIZARD1", "", false, {"wizard"}, SetupType::Application},
      {"APPLICATION", "GUITYPE:WIZARD2", "/SILENT", false, {"wizard"}, SetupType::Application},
      {"APPLICATION", "GUITYPE:WIZARD5", "", false, {"wizard"}, SetupType::Application},
      {"APPLICATION", "GUITYPE:CLASSIC", "/VERYSILENT", false, {"classic"},
       SetupType::Application},
      {"APPLICATION", "GUITYPE:MODERN", "", false, {}, SetupType::Application},
      // An upgrade that finds the earlier version becomes a patch run.
      {"APPWITHUPGRADE", "GUITYPE:WIZARD1", "", true, {"search", "wizard"},
       SetupType::Patch},
      {"APPWITHUPGRADE", "GUITYPE:CLASSIC", "", false, {"search", "classic"},
       SetupType::Application},
      {"APPWITHUPGRADE", "GUITYPE:CLASSIC", "/SILENT", true,
       {"search", oldFolder, "installed"}, SetupType::Patch},
      // A silent upgrade with nothing to upgrade installs nothing, quietly.
      {"APPWITHUPGRADE", "GUITYPE:CLASSIC", "/SILENT", false, {"search"},
       SetupType::Application},
      {"APPWITHUPGRADE", "GUITYPE:WIZARD1", "/VERYSILENT", false, {"search"},
       SetupType::Application},
      {"UPGRADEONLY", "GUITYPE:WIZARD3", "", true, {"search", "wizard"}, SetupType::Patch},
      {"UPGRADEONLY", "GUITYPE:WIZARD1", "/VERYSILENT", true, {"search", oldFolder, "installed"},
       SetupType::Patch},
      {"UPGRADEONLY", "GUITYPE:WIZARD1", "", false, {"search"}, SetupType::UpgradeOnly, true},
      {"UPGRADEONLY", "GUITYPE:WIZARD1", "/SILENT", false, {"search"}, SetupType::UpgradeOnly,
       true},
      {"UPGRADEONLY", "GUITYPE:WIZARD1", "/VERYSILENT", false, {"search"},
       SetupType::UpgradeOnly, false, true},
      // A patch goes to the patch window, shown or silent; never to "/DIAG".
      {"PATCH", "GUITYPE:WIZARD1", "", false, {"patch window"}, SetupType::Patch},
      {"PATCH", "GUITYPE:WIZARD1", "/SILENT", false, {"patch next"}, SetupType::Patch},
      {"PATCH", "GUITYPE:CLASSIC", "/VERYSILENT", false, {"patch next"}, SetupType::Patch},
      {"PATCH", "GUITYPE:WIZARD1", "/DIAG", false, {"patch window"}, SetupType::Patch},
      // "/DIAG" only as the whole command line, in any case.
      {"APPLICATION", "GUITYPE:WIZARD1", "/DIAG", false, {}, SetupType::Application, false,
       false, true},
      {"APPLICATION", "GUITYPE:CLASSIC", "/diag", false, {}, SetupType::Application, false,
       false, true},
      {"APPLICATION", "GUITYPE:WIZARD1", "/DIAG /X", false, {"wizard"}, SetupType::Application},
      {"APPWITHUPGRADE", "GUITYPE:WIZARD1", "/DIAG", false, {"search"},
       SetupType::Application, false, false, true},
      {"UPGRADEONLY", "GUITYPE:WIZARD1", "/DIAG", false, {"search"}, SetupType::UpgradeOnly,
       true},
      // "/QUIET": every type installs without a window, as a silent upgrade does.
      {"APPLICATION", "GUITYPE:WIZARD1", "/QUIET", false, {"install into C:\\Program Files\\App",
       "installed"}, SetupType::Application},
      {"APPLICATION", "GUITYPE:CLASSIC", "/quiet /DIR=\"D:\\My Apps\\App\"", false,
       {"install into D:\\My Apps\\App", "installed"}, SetupType::Application},
      {"APPWITHUPGRADE", "GUITYPE:WIZARD1", "/QUIET", false,
       {"search", "install into C:\\Program Files\\App", "installed"}, SetupType::Application},
      {"APPWITHUPGRADE", "GUITYPE:WIZARD1", "/QUIET", true, {"search", oldFolder, "installed"},
       SetupType::Patch},
      {"PATCH", "GUITYPE:WIZARD1", "/QUIET", false, {"patch next"}, SetupType::Patch},
      {"UPGRADEONLY", "GUITYPE:WIZARD1", "/QUIET", false, {"search"}, SetupType::UpgradeOnly,
       false, true},
  };
  for (const auto& c : cases) {
    HandOffRun run(c.type, c.gui, c.commandLine, "UPGRADEFOLDERMODE:1\r\n");
    run.earlierFound = c.found;
    const std::string where = std::string(c.type) + " " + c.gui + " '" + c.commandLine + "'" +
                              (c.found ? " found" : "");
    // A window's recorder does not end the run, nor does the patch's Next:
    // the hand-off's own end says that nothing was installed.
    const bool installed = !c.calls.empty() && c.calls.back() == "installed";
    EXPECT_EQ(run.Run(), installed || c.diagnostic ? 0 : 1603) << where;
    EXPECT_EQ(run.calls, c.calls) << where;
    EXPECT_EQ(run.ctx.State.Type, c.effective) << where;
    EXPECT_EQ(run.ctx.Settings.DeclaredType,
              c.type == std::string("PATCH")         ? SetupType::Patch
              : c.type == std::string("UPGRADEONLY") ? SetupType::UpgradeOnly
              : c.type == std::string("APPLICATION") ? SetupType::Application
                                                     : SetupType::ApplicationWithUpgradeSupport)
        << where;
    const std::vector<std::string> notices =
        c.nothingToUpgradeNotice ? std::vector<std::string>{std::string("Error: ") +
                                                            kNothingToUpgrade}
                                 : std::vector<std::string>{};
    EXPECT_EQ(run.NoticeTexts(), notices) << where;
    EXPECT_EQ(run.windows.HasFile(kReturnErrorFile), c.returnError) << where;
    if (c.returnError) {
      EXPECT_EQ(run.windows.FileContent(kReturnErrorFile), std::string(kNothingToUpgrade) + "\r\n")
          << where;
    }
    EXPECT_EQ(run.windows.HasFile(kDiagnosticLog), c.diagnostic) << where;
    EXPECT_EQ(run.windows.programsStarted.size(), c.diagnostic ? 1u : 0u) << where;
  }
}

// A diagnostic run of an upgrade reports what the search found.
TEST(HandOff, TheDiagnosticLogOfAnUpgradeTellsWhatWasFound) {
  for (bool found : {false, true}) {
    HandOffRun run("APPWITHUPGRADE", "", "/DIAG");
    run.earlierFound = found;
    EXPECT_EQ(run.Run(), 0);
    const std::string log = run.windows.FileContent(kDiagnosticLog);
    EXPECT_EQ(log.find("NO VERSIONS FOUND FOR UPGRADING") != std::string::npos, !found);
    EXPECT_EQ(log.find("Upgrade Version FOUND: App 0.9") != std::string::npos, found);
    EXPECT_NE(log.find("***DIAGNOSTIC MODE***"), std::string::npos);
  }
}

// The silent runs: a patch performs the patch window's Next; an upgrade
// (ApplicationWithUpgradeSupport or UpgradeOnly that found the earlier
// version) installs as Install Now would, with no window, into the folder
// of the earlier version (UPGRADEFOLDERMODE:3), and keeps the settled type.
TEST(SilentRun, PatchNextOrInstallNowWithoutAWindow) {
  struct Case {
    const char* type;
    Calls calls;
  };
  const Case cases[] = {
      {"PATCH", {"patch next"}},
      {"APPWITHUPGRADE", {"search", "install into C:\\Old\\App", "installed"}},
      {"UPGRADEONLY", {"search", "install into C:\\Old\\App", "installed"}},
  };
  for (const Case& c : cases) {
    HandOffRun run(c.type, "GUITYPE:WIZARD1", "/SILENT", "UPGRADEFOLDERMODE:3\r\n");
    run.earlierFound = true;
    run.calls.clear();
    EXPECT_EQ(run.Run(), std::string(c.type) == "PATCH" ? 1603 : 0) << c.type;
    EXPECT_EQ(run.calls, c.calls) << c.type;
    EXPECT_TRUE(run.host.shown.empty() || run.host.Find("frmWizard1") == nullptr) << c.type;
    if (std::string(c.type) != "PATCH") {
      EXPECT_EQ(run.ctx.State.IType, SetupType::Patch) << c.type;
    }
  }
}

// With SHOWWELCOME: off the music waits for the Install window's checks;
// the hand-off's load starts it, before the window is shown.
TEST(HandOff, DeferredMusicStartsWhenTheInstallWindowLoads) {
  HandOffRun run("APPLICATION", "GUITYPE:CLASSIC", "");
  run.windows.rcData[17] += "<MISCELLANEOUS>\r\nAUDIOPLAY:1\r\n</MISCELLANEOUS>\r\n";
  run.windows.AddFile("C:\\dist\\audio.wav", "RIFF");
  Calls soundAtShow;
  run.steps.showClassic = [&](RunContext& ctx, InstallFlow&) {
    soundAtShow = run.windows.soundCalls;
    EXPECT_EQ(ctx.Flags.AudioState, AudioState::Playing);
  };
  EXPECT_EQ(run.ExpectExit([&] {
              RunStartup(run.ctx);
              EXPECT_EQ(run.ctx.Flags.AudioState, AudioState::Deferred);
              EXPECT_TRUE(run.windows.soundCalls.empty());
              ui::HandOff(run.ctx, run.steps);
            }),
            1603);
  EXPECT_EQ(soundAtShow, Calls{"wave:C:\\DIST\\AUDIO.WAV"});
  EXPECT_EQ(run.windows.soundCalls, (Calls{"wave:C:\\DIST\\AUDIO.WAV", "stop"}));
}

// Until the wizard is wired, a wizard GUITYPE: shows the classic window.
TEST(HandOffSteps, TheStandardStepsShowTheWindowOfTheStyle) {
  const struct {
    const char* gui;
    const char* window;
    const char* cancel;
  } cases[] = {
      {"GUITYPE:WIZARD2", "frmWizard1", "cmdGoEnd"},
      {"GUITYPE:WIZARD3", "frmWizard1", "cmdGoEnd2"},
      {"GUITYPE:CLASSIC", "Install", "Command2"},
  };
  for (const auto& c : cases) {
    HandOffRun run("APPLICATION", c.gui, "");
    const ui::HandOffSteps standard = ui::HandOffSteps::Standard();
    run.steps.showWizard = standard.showWizard;
    run.steps.showClassic = standard.showClassic;
    run.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
      if (f.name == c.window) HeadlessHost::Click(f, e, c.cancel);  // Cancel ends the run
    };
    EXPECT_EQ(run.Run(), 1602) << c.gui;
    ASSERT_EQ(run.host.shown.size(), 1u) << c.gui;
    EXPECT_EQ(run.host.shown[0].name, c.window) << c.gui;
  }
  // Both start from the folder that the classic window's load computed.
  HandOffRun run("APPLICATION", "GUITYPE:CLASSIC", "");
  run.steps.showClassic = ui::HandOffSteps::Standard().showClassic;
  run.host.interact = [](ui::Form& f, ui::FormEvents& e) { HeadlessHost::Click(f, e, "Command2"); };
  EXPECT_EQ(run.Run(), 1602);
  EXPECT_EQ(run.host.shown[0]["Text1"].text, "C:\\Program Files\\App");
}

// The whole road of an interactive run with the splash: the fade, the
// hand-off inside Timer2's event, the classic window, whose first
// activation takes the splash off the screen.
TEST(HandOff, TheClassicWindowTakesTheSplashAwayAtItsFirstActivation) {
  HandOffRun run("APPLICATION", "GUITYPE:CLASSIC\r\nSHOWWELCOME:1", "");
  const ui::HandOffSteps standard = ui::HandOffSteps::Standard();
  run.steps.showClassic = standard.showClassic;
  run.ctx.showSplash = [&](RunContext& ctx) {
    ui::ShowFadeWelcome(ctx, [&](RunContext& c) { ui::HandOff(c, run.steps); });
  };
  run.ctx.engineHooks.Sleep = [&](RunContext&, uint32_t) {
    HeadlessHost::Open* splash = run.host.Find("FadeWelcome");
    ASSERT_NE(splash, nullptr);
    ui::Form& f = *splash->form;
    HeadlessHost::Tick(f, *splash->events, f.TimerNamed("Timer1").enabled ? "Timer1" : "Timer2");
  };
  bool splashBefore = false, splashAfter = true;
  run.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
    ASSERT_EQ(f.name, "Install");
    splashBefore = run.host.Find("FadeWelcome")->visible;
    HeadlessHost::Activate(e);
    splashAfter = run.host.Find("FadeWelcome")->visible;
    HeadlessHost::Activate(e);  // later activations change nothing
    HeadlessHost::Click(f, e, "Command2");
  };
  EXPECT_EQ(run.ExpectExit([&] { RunStartup(run.ctx); }), 1602);
  EXPECT_TRUE(splashBefore) << "the splash stays until the main window is active";
  EXPECT_FALSE(splashAfter);
  EXPECT_EQ(run.ctx.State.CountTest, 1);
}

}  // namespace
}  // namespace nyx
