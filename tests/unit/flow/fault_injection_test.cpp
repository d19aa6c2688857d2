// One failure, and separately one cancel, injected at every point where an
// install changes the machine: whatever the point, the machine ends as it
// was before the setup ran, through the setup's roll-back or, once the
// uninstall data exists, through the uninstaller it starts. An install that
// passes a failure over and completes must be undone whole by its
// uninstaller. Above all, the user's own file and registry value that the
// install replaces come back unchanged.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "base/text.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"
#include "flow/install_flow.h"
#include "startup/startup_sequence.h"
#include "uninstall/invocation.h"
#include "uninstall/removal.h"
#include "uninstall/session.h"
#include "uninstall/survey.h"

namespace nyx {
namespace {

using Lines = std::vector<std::string>;

constexpr char kProgramFolder[] = "C:\\Program Files\\Fault App";

// Everything of the machine outside the setup's own folder and the
// temporary folder (the log and the status files stay there by design):
// files with contents and attributes, folders, registry keys and values of
// both views.
std::map<std::string, std::string> Snapshot(test::FakeWindows& w) {
  std::map<std::string, std::string> state;
  const auto outside = [](const std::string& path) {
    const std::string p = Upper(path);
    return p.rfind("C:\\DIST\\", 0) != 0 && p.rfind("C:\\TEMP\\", 0) != 0;
  };
  for (const std::string& file : w.Files())
    if (outside(file))
      state["file " + Upper(file)] =
          w.FileContent(file) + " attributes " + std::to_string(w.FileAttributes(file));
  for (const std::string& folder : w.Folders())
    if (outside(folder + "\\")) state["folder " + folder] = "";
  for (RegistryRoot root : {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser,
                            RegistryRoot::LocalMachine, RegistryRoot::Users}) {
    for (RegistryView view : {RegistryView::Bits32, RegistryView::Bits64}) {
      const std::string prefix =
          std::to_string(static_cast<int>(root)) + "/" + std::to_string(static_cast<int>(view));
      for (const std::string& key : w.RegistryKeys(root, view)) {
        state["key " + prefix + " " + Upper(key)] = "";
        for (const RawRegistryValue& v : w.ListRegistryValues(root, key, view).value_or(
                 std::vector<RawRegistryValue>{}))
          state["value " + prefix + " " + Upper(key) + " | " + Upper(v.name)] =
              std::to_string(v.kind) + ":" + v.data;
      }
    }
  }
  return state;
}

std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::ostringstream out;
  for (const auto& [name, value] : before) {
    auto it = after.find(name);
    if (it == after.end())
      out << "  lost: " << name << " = " << value << "\n";
    else if (it->second != value)
      out << "  changed: " << name << " = " << value << " -> " << it->second << "\n";
  }
  for (const auto& [name, value] : after)
    if (!before.count(name)) out << "  left behind: " << name << " = " << value << "\n";
  return out.str();
}

// The uninstaller as the setup starts it ("/AUTO": it asks nothing), over
// the same machine: survey, plan, removal, then its own file and the folder
// that held it, as its second phase removes them.
class Uninstaller final : public uninstall::RemovalHost {
 public:
  explicit Uninstaller(test::FakeWindows& w) : w_(w) {}

  uint32_t Run(const std::string& command) {
    ++runs;
    const size_t close = command.find('"', 1);
    const std::string program = command.substr(1, close - 1);
    uninstall::Invocation invocation =
        uninstall::ReadInvocation(uninstall::ArgumentsAfterProgram(command, program));
    const uninstall::SurveyResult survey = uninstall::SurveyInstallation(
        w_, invocation.DefinitionFile, program, uninstall::GatherProtectedPlaces(w_));
    if (survey.Refusal != uninstall::Refusal::None) {
      refusal = survey.Detail;
      return uninstall::kExitNotRemoved;
    }
    const uninstall::RemovalPlan plan =
        uninstall::PlanRemoval(survey.Inputs, {invocation.KeepRegistry, false});
    uninstall::Removal removal(w_, *this, survey.Inputs.Windows64, survey.Inputs.ProgramFolder);
    removal.CarryOut(plan.Steps);
    removal.CarryOut(plan.FinalSteps);
    w_.DeleteOneFile(program);
    w_.RemoveFolder(program.substr(0, program.rfind('\\')));
    return removal.Outcome().Problems.empty() ? uninstall::kExitRemoved
                                              : uninstall::kExitNotRemoved;
  }

  void Progress(size_t, size_t, const std::string&) override {}
  bool AllowForeignFilesRemoval(const std::vector<std::string>&) override { return false; }
  void RefreshShell() override {}

  int runs = 0;
  std::string refusal;  // why the last run removed nothing

 private:
  test::FakeWindows& w_;
};

// A wizard install of a small program that replaces one file and one
// registry value of the user's (both backed up first), makes folders, a
// link, registry keys, the uninstaller and its Add/Remove entry.
struct FaultyInstall {
  test::TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;
  Uninstaller uninstaller{w};
  std::map<std::string, std::string> before;
  int progressCalls = 0;
  int cancelAtProgress = 0;  // the wizard's Cancel at this activity-bar step (0: never)

  enum class End { Completed, Ended };

  FaultyInstall() {
    w.specialFolders = {{0x02, "C:\\Users\\me\\Start Menu\\Programs"},
                        {0x17, "C:\\ProgramData\\Start Menu\\Programs"},
                        {0x10, "C:\\Users\\me\\Desktop"},
                        {0x19, "C:\\Users\\Public\\Desktop"},
                        {0x26, "C:\\Program Files"}};
    for (const auto& [id, folder] : w.specialFolders) w.AddFolder(folder);
    w.AddFolder("C:\\WINDOWS\\system32");
    const Lines definition = {
        "<PROGRAMINFO>", "NAME:Fault App", "VERSION:1.0", "INITIALFOLDER:Fault App",
        "UNINSTALLSUPPORT:1", "</PROGRAMINFO>", "<GUI>", "GUITYPE:WIZARD1",
        "USELANGUAGE:ENGLISH", "</GUI>", "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>",
        "data\\*.txt<TO><PROGRAMFOLDER>\\data", "OVERWRITE:1",
        "shared.txt<TO>C:\\Shared\\shared.txt", "</INSTALL>", "<LINKS>",
        "<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSUSER\\Fault App<NAME>Fault App", "</LINKS>",
        "<REGISTRY>", "CREATEKEY:HKEY_CURRENT_USER\\Software\\Fault App\\Settings",
        "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Fault App<VALUE>Folder<TO><PROGRAMFOLDER>",
        "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Shared<VALUE>Mode<TO>installed",
        "</REGISTRY>"};
    std::string text;
    for (const std::string& line : definition) text += line + "\r\n";
    w.AddFile("C:\\dist\\NYXset.dat", text);
    w.AddFile("C:\\dist\\bp-nyxsetflag.dat", "");
    w.AddFile("C:\\dist\\app.exe", "MZ fault app");
    w.AddFolder("C:\\dist\\data");
    w.AddFile("C:\\dist\\data\\one.txt", "one");
    w.AddFile("C:\\dist\\data\\two.txt", "two");
    w.AddFile("C:\\dist\\shared.txt", "the setup's shared file");
    // The user's own file and value, which the install replaces.
    w.AddFolder("C:\\Shared");
    w.AddFile("C:\\Shared\\shared.txt", "the user's shared file");
    w.AddRegistryString(RegistryRoot::CurrentUser, "Software\\Shared", "Mode", "the user's mode");
    w.SetCurrentFolder("C:\\dist");
    w.runAndWait = [this](const std::string& command) -> std::optional<uint32_t> {
      if (Contains(Upper(command), "UNINSTALL-")) return uninstaller.Run(command);
      return 0u;
    };
    before = Snapshot(w);

    WireSectionReaders(ctx);
    RunStartup(ctx);
  }

  // The load, the folder and the run, `failAt` counted from the start of the
  // run; how the run ended.
  End Install(int failAt) {
    InstallFlow flow(ctx);
    flow.Load();
    flow.SettleUpgradeType();
    ctx.Flags.WizardActive = true;  // the activity bar steps are where Cancel is seen
    ctx.engineHooks.ProgressStep = [this, &flow](RunContext& c) {
      if (++progressCalls == cancelAtProgress && c.Run.CancelAllowed)
        flow.CancelRunningInstall([] {});
    };
    if (!flow.ConfirmFolder(kProgramFolder)) return End::Ended;
    w.changeCalls = 0;
    w.changeTrail.clear();
    w.failChangeCall = failAt;
    try {
      uint32_t elapsed = 0;
      if (flow.Run(elapsed) != RunResult::Installed) return End::Ended;
      flow.CleanUp();
    } catch (const test::ProcessExited&) {
      return End::Ended;
    }
    w.failChangeCall = 0;
    return End::Completed;
  }

  // The installation removed by its uninstaller, as the user would.
  void UninstallCompleted() {
    const std::string file = ctx.Run.UninstallFile;
    ASSERT_FALSE(file.empty());
    uninstaller.Run("\"" + std::string(kProgramFolder) + "\\" + ctx.Run.UninstallerFileName +
                    "\" \"" + file + "\" /AUTO");
    EXPECT_EQ(uninstaller.refusal, "");
  }
};

TEST(FaultInjection, AnInstallWithoutFaultsIsUndoneWholeByItsUninstaller) {
  FaultyInstall install;
  ASSERT_EQ(install.Install(0), FaultyInstall::End::Completed);
  EXPECT_EQ(install.w.FileContent("C:\\Shared\\shared.txt"), "the setup's shared file");
  EXPECT_GT(install.w.changeCalls, 20) << "the install changes the machine at many points";
  EXPECT_GT(install.progressCalls, 5);
  install.UninstallCompleted();
  EXPECT_EQ(Differences(install.before, Snapshot(install.w)), "");
}

TEST(FaultInjection, AFailureAtAnyChangeLeavesTheMachineAsItWas) {
  int changes = 0;
  {
    FaultyInstall reference;
    ASSERT_EQ(reference.Install(0), FaultyInstall::End::Completed);
    changes = reference.w.changeCalls;
  }
  int ended = 0;
  for (int failAt = 1; failAt <= changes; ++failAt) {
    FaultyInstall install;
    if (install.Install(failAt) == FaultyInstall::End::Ended) {
      ++ended;
    } else if (!install.w.HasFile(install.ctx.Run.UninstallFile)) {
      // The one failure the install goes on after although it leaves no way
      // to remove it: the user is told so.
      EXPECT_EQ(install.run.NoticeTexts(),
                Lines{"Error Creating the Uninstall Information file!  This program may not be "
                      "able to be uninstalled!"})
          << install.w.changeTrail[failAt - 1];
      continue;
    } else {
      // The failure was passed over (a link or a registry value the log
      // reports); the installation is complete and its uninstaller removes it.
      install.UninstallCompleted();
    }
    EXPECT_EQ(Differences(install.before, Snapshot(install.w)), "")
        << "failure injected at change " << failAt << " of " << changes << ": "
        << install.w.changeTrail[failAt - 1];
  }
  EXPECT_GT(ended, 0) << "some failures must stop the install";
}

TEST(FaultInjection, ACancelAtAnyStepLeavesTheMachineAsItWas) {
  int steps = 0;
  {
    FaultyInstall reference;
    ASSERT_EQ(reference.Install(0), FaultyInstall::End::Completed);
    steps = reference.progressCalls;
  }
  int cancelled = 0;
  for (int at = 1; at <= steps; ++at) {
    FaultyInstall install;
    install.cancelAtProgress = at;
    if (install.Install(0) == FaultyInstall::End::Ended)
      ++cancelled;
    else
      install.UninstallCompleted();  // Cancel is not offered at this step
    EXPECT_EQ(Differences(install.before, Snapshot(install.w)), "")
        << "cancel at activity-bar step " << at << " of " << steps;
  }
  EXPECT_GT(cancelled, 0);
}

}  // namespace
}  // namespace nyx
