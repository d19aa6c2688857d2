// The exit code of every way a run can end, through the real start-up, the
// hand-off and the real windows on the headless host: what a deployment
// tool that started the setup learns.
#include <gtest/gtest.h>

#include <utility>

#include "core/shutdown.h"
#include "engine/uninstall_support.h"
#include "engine/upgrades.h"
#include "fake/test_context.h"
#include "fake/windows_profiles.h"
#include "flow/install_driver.h"
#include "requirements/windows_versions.h"
#include "startup/startup_sequence.h"
#include "ui/hand_off.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;
using Lines = std::vector<std::string>;

constexpr char kReturnError[] = "C:\\TEMP\\nyxreturnerror.dat";
constexpr char kTarget[] = "C:\\Program Files\\App\\a.txt";

// A setup of "App" 1.0 that installs a.txt, wired as setup.exe wires it, on
// a computer where nothing of it is installed yet.
struct EndRun : TestRun {
  Lines programInfo;
  Lines gui = {"GUITYPE:WIZARD1"};
  Lines misc;
  Lines install = {"a.txt<TO><PROGRAMFOLDER>"};
  Lines sections;
  bool earlierFound = false;
  ui::FormEvents* wizardEvents = nullptr;
  bool noDefinition = false;
  std::string rawDefinition;  // in place of the one the parts above make

  EndRun() {
    windows.specialFolders[0x26] = "C:\\Program Files";
    windows.AddFolder("C:\\Program Files");
    windows.AddFolder("C:\\TEMP");
    windows.AddFile("C:\\dist\\a.txt", "A");
    WireSectionReaders(ctx);
    ctx.installWindowHooks.CheckAlreadyInstalled = CheckAlreadyInstalled;
    ctx.installWindowHooks.FindEarlierInstallation = [this](RunContext& c) {
      if (earlierFound) {
        c.State.OldProgramName = "App 0.9";
        c.State.OldInstallFolder = "C:\\Old\\App";
      }
      return earlierFound;
    };
    ctx.engineHooks.Sleep = [this](RunContext&, uint32_t ms) { windows.tickCount += ms; };
  }

  static std::string Section(const std::string& name, const Lines& lines) {
    std::string text = "<" + name + ">\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    return text + "</" + name + ">\r\n";
  }

  // The start-up and the hand-off as setup.exe runs them; the exit code.
  int Run() {
    Lines info = {"NAME:App", "VERSION:1.0", "INITIALFOLDER:App"};
    info.insert(info.end(), programInfo.begin(), programInfo.end());
    std::string definition = Section("PROGRAMINFO", info) + Section("GUI", gui) +
                             Section("MISCELLANEOUS", misc) + Section("INSTALL", install);
    for (const std::string& s : sections) definition += s;
    if (!noDefinition) windows.rcData[17] = rawDefinition.empty() ? definition : rawDefinition;
    // Every notice is read and closed with OK.
    host.interact = [inner = host.interact](ui::Form& f, ui::FormEvents& e) {
      if (f.name == "Notice1") return HeadlessHost::Click(f, e, "Command1");
      if (inner) inner(f, e);
    };
    return ExpectExit([&] {
      RunStartup(ctx);
      ui::HandOff(ctx);
    });
  }

  // Clicks `control` of the first window named `name` that is shown.
  void ClickIn(const std::string& name, const std::string& control) {
    host.interact = [name, control](ui::Form& f, ui::FormEvents& e) {
      if (f.name == name) HeadlessHost::Click(f, e, control);
    };
  }
};

// Next on the wizard's first screen, then `atFinish` on its finish screen.
void InstallThroughTheWizard(EndRun& run, std::function<void(ui::Form&, ui::FormEvents&)> atFinish) {
  run.host.interact = [atFinish](ui::Form& f, ui::FormEvents& e) {
    if (f.name != "frmWizard1") return;
    HeadlessHost::Click(f, e, "cmdGoNext");
    ASSERT_TRUE(f["cmdFinish"].visible) << "the install did not reach the finish screen";
    atFinish(f, e);
  };
}

struct Case {
  const char* name;
  std::function<void(EndRun&)> arrange;
  int code;
  bool installed = false;  // a.txt is in the program folder afterwards
};

TEST(RunEnd, EveryWayARunEndsHasItsExitCode) {
  const auto finish = [](ui::Form& f, ui::FormEvents& e) { HeadlessHost::Click(f, e, "cmdFinish"); };
  const Case cases[] = {
      // Success, and success that needs a restart.
      {"finished on the finish screen",
       [&](EndRun& r) { InstallThroughTheWizard(r, finish); }, 0, true},
      {"finish screen closed by its close box",
       [](EndRun& r) {
         InstallThroughTheWizard(r, [](ui::Form&, ui::FormEvents& e) { HeadlessHost::CloseBox(e); });
       },
       0, true},
      {"REBOOT:1, not restarted now",
       [](EndRun& r) {
         r.misc = {"REBOOT:1"};
         InstallThroughTheWizard(r, [](ui::Form& f, ui::FormEvents& e) {
           HeadlessHost::Click(f, e, "chkReboot");  // "Do not restart now"
           HeadlessHost::Click(f, e, "cmdFinish");
         });
       },
       3010, true},
      {"a program the install runs asks for a restart",
       [&](EndRun& r) {
         r.sections = {EndRun::Section("RUNPROGRAMS", {"C:\\dist\\tool.exe"})};
         r.windows.AddFile("C:\\dist\\tool.exe", "MZ");
         r.windows.runAndWait = [](const std::string& command) {
           return std::optional<uint32_t>(command.find("tool.exe") != std::string::npos ? 3010 : 0);
         };
         InstallThroughTheWizard(r, finish);
       },
       3010, true},
      {"the diagnostic run", [](EndRun& r) { r.windows.commandLine = "/DIAG"; }, 0},
      // The user cancels, at each window.
      {"Cancel on the wizard's first screen", [](EndRun& r) { r.ClickIn("frmWizard1", "cmdGoEnd"); },
       1602},
      {"close box of the wizard's first screen",
       [](EndRun& r) {
         r.host.interact = [](ui::Form&, ui::FormEvents& e) { HeadlessHost::CloseBox(e); };
       },
       1602},
      {"Cancel in the classic window",
       [](EndRun& r) {
         r.gui = {"GUITYPE:CLASSIC"};
         r.ClickIn("Install", "Command2");
       },
       1602},
      {"Cancel Setup in the disclaimer",
       [](EndRun& r) {
         r.gui = {"GUITYPE:CLASSIC"};
         r.sections = {EndRun::Section("DISCLAIMER", {"Terms."})};
         r.host.interact = [](ui::Form& f, ui::FormEvents& e) {
           if (f.name == "Install") HeadlessHost::Click(f, e, "Command1");
           if (f.name == "Disclaimer") HeadlessHost::Click(f, e, "cmdCancel");
         };
       },
       1602},
      {"Cancel in the patch window",
       [](EndRun& r) {
         r.programInfo = {"TYPE:PATCH"};
         r.earlierFound = true;
         r.ClickIn("Patch1", "cmdPatchCancel");
       },
       1602},
      {"the wizard closed while the install runs its programs",
       [](EndRun& r) {
         r.sections = {EndRun::Section("RUNPROGRAMS", {"C:\\dist\\tool.exe"})};
         r.windows.AddFile("C:\\dist\\tool.exe", "MZ");
         r.host.interact = [&r](ui::Form& f, ui::FormEvents& e) {
           if (f.name != "frmWizard1") return;
           r.wizardEvents = &e;
           HeadlessHost::Click(f, e, "cmdGoNext");
         };
         // The user closes the wizard while the program runs (once: the
         // removal that follows runs the uninstaller).
         r.windows.runAndWait = [&r](const std::string&) {
           if (ui::FormEvents* events = std::exchange(r.wizardEvents, nullptr))
             HeadlessHost::CloseBox(*events);
           return std::optional<uint32_t>(0);
         };
       },
       1602, true},  // the installed uninstaller removes it; here a stand-in runs
      // The install fails and is rolled back.
      {"a source file that is missing",
       [](EndRun& r) {
         r.install = {"a.txt<TO><PROGRAMFOLDER>", "missing.txt<TO><PROGRAMFOLDER>"};
         r.ClickIn("frmWizard1", "cmdGoNext");
       },
       1603},
      // Fatal messages and refusals: nothing is installed.
      {"no definition", [](EndRun& r) { r.noDefinition = true; }, 1603},
      {"a definition without its INSTALL section",
       [](EndRun& r) { r.rawDefinition = "<PROGRAMINFO>\r\nNAME:App\r\n</PROGRAMINFO>\r\n"; },
       1603},
      {"a malformed HD: value",
       [](EndRun& r) { r.sections = {EndRun::Section("PREREQUISITES", {"HD:500"})}; }, 1603},
      {"an upgrade with nothing to upgrade", [](EndRun& r) { r.programInfo = {"TYPE:UPGRADEONLY"}; },
       1603},
      {"already installed",
       [](EndRun& r) {
         // The entry of this version (name and version, with the version's blank).
         r.windows.AddRegistryKey(RegistryRoot::LocalMachine,
                                  std::string(kUninstallKey) + "App1.0 ", RegistryView::Bits32);
       },
       1603},
      {"a Windows the definition refuses",
       [](EndRun& r) {
         test::PlayWindows(r.windows, test::Windows::Win7Sp1);
         r.programInfo = {"NOINSTALL:7"};  // the load's computer checks refuse it
       },
       1603},
      {"a GUITYPE: without a window", [](EndRun& r) { r.gui = {"GUITYPE:NONE"}; }, 1603},
      {"a silent upgrade that finds nothing",
       [](EndRun& r) {
         r.programInfo = {"TYPE:APPWITHUPGRADE"};
         r.windows.commandLine = "/SILENT";
       },
       1603},
      // Another setup of the program runs.
      {"a second setup of the program",
       [](EndRun& r) { r.windows.heldMutexes["NYXSetup-APP"] = -1; }, 1618},
      // Unattended runs.
      {"a quiet install", [](EndRun& r) { r.windows.commandLine = "/QUIET"; }, 0, true},
      {"a quiet install that needs a restart",
       [](EndRun& r) {
         r.windows.commandLine = "/QUIET";
         r.misc = {"REBOOT:1"};
       },
       3010, true},
      {"a quiet install whose licence is not accepted",
       [](EndRun& r) {
         r.windows.commandLine = "/QUIET";
         r.sections = {EndRun::Section("DISCLAIMER", {"Terms."})};
       },
       1603},
      {"a quiet install that fails",
       [](EndRun& r) {
         r.windows.commandLine = "/QUIET";
         r.install = {"a.txt<TO><PROGRAMFOLDER>", "missing.txt<TO><PROGRAMFOLDER>"};
       },
       1603},
      {"a quiet second setup",
       [](EndRun& r) {
         r.windows.commandLine = "/QUIET";
         r.windows.heldMutexes["NYXSetup-APP"] = -1;
       },
       1618},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndRun run;
    c.arrange(run);
    EXPECT_EQ(run.Run(), c.code);
    EXPECT_EQ(run.windows.HasFile(kTarget), c.installed);
    if (run.ctx.Quiet) {
      EXPECT_TRUE(run.host.shown.empty()) << "a quiet run showed " << run.host.shown[0].name;
      EXPECT_EQ(run.windows.HasFile(kReturnError), c.code != 0 && c.code != 3010);
    }
  }
}

// The lock is one per program: another program's setup does not stop this
// one, and the name does not depend on the version.
TEST(RunEnd, TheLockNamesTheProgramNotItsVersion) {
  EndRun other;
  other.windows.heldMutexes["NYXSetup-OTHERAPP"] = -1;
  other.windows.commandLine = "/QUIET";
  EXPECT_EQ(other.Run(), 0);
  EXPECT_EQ(other.windows.ownMutexes, std::set<std::string>{"NYXSetup-APP"});

  SetupSettings settings;
  settings.Name = "My App 2.0 (Beta)";
  EXPECT_EQ(SetupMutexName(settings), "NYXSetup-MYAPP20BETA");
}

// The second setup tells why: an interactive one in its notice, before any
// other window; a very silent one in the return-error file.
TEST(RunEnd, ASecondSetupSaysThatAnotherIsRunning) {
  for (const char* commandLine : {"", "/QUIET"}) {
    SCOPED_TRACE(commandLine);
    EndRun run;
    run.windows.heldMutexes["NYXSetup-APP"] = -1;
    run.windows.commandLine = commandLine;
    EXPECT_EQ(run.Run(), 1618);
    if (*commandLine) {
      EXPECT_TRUE(run.host.shown.empty());
      EXPECT_EQ(run.windows.FileContent(kReturnError),
                "Another setup of App is already running.\r\n");
    } else {
      EXPECT_EQ(run.NoticeTexts(),
                Lines{"Another setup of App is already running on this computer.  Wait until "
                      "it has finished, then start this setup again."});
      EXPECT_FALSE(run.windows.HasFile(kReturnError));
    }
  }
}

}  // namespace
}  // namespace nyx
