#include "flow/install_driver.h"

#include <gtest/gtest.h>

#include "actions/run_programs.h"
#include "actions/registry_section.h"
#include "engine/install_section.h"
#include "fake/test_context.h"
#include "core/settings_parser.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

// A parsed definition ready for RunInstall into C:\Program Files\App.
struct Driver {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;

  explicit Driver(Lines install, Lines misc = {}) {
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "</PROGRAMINFO>",
                   "<MISCELLANEOUS>"};
    lines.insert(lines.end(), misc.begin(), misc.end());
    lines.insert(lines.end(), {"</MISCELLANEOUS>", "<INSTALL>"});
    lines.insert(lines.end(), install.begin(), install.end());
    lines.push_back("</INSTALL>");
    ctx.Definition.Lines = lines;
    BuildSectionIndex(ctx.Definition);
    ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Os.PlatformId = 2;
    WireSectionReaders(ctx);  // as setup.exe wires it
    ParseSettings(ctx, ParsePass::Full);
    ctx.State.ProgramPath = "C:\\Program Files\\App";
    w.AddFolder(ctx.State.ProgramPath);
    ctx.State.DoingTheInstall = true;
  }
  int Install() { return run.ExpectExit([&] { RunInstall(ctx); }); }
  std::string Log() { return w.FileContent("C:\\dist\\Install Log-App.txt"); }
};

// The step lines in the order the driver writes them.
TEST(RunInstall, FramesEveryStepInItsOrder) {
  Driver d({"a.txt<TO><PROGRAMFOLDER>"});
  d.w.AddFile("C:\\dist\\a.txt", "A");
  EXPECT_EQ(d.Install(), -1);
  EXPECT_EQ(d.w.FileContent("C:\\Program Files\\App\\a.txt"), "A");
  const std::string log = d.Log();
  const Lines order = {
      "INSTALLATION LOG FILE FOR App1.0 ",
      " - BEGIN Program Installation",
      " - BEGIN inserting the user chosen program path into the NYXset.dat file",
      " - END inserting the user chosen program path into the NYXset.dat file",
      " - Extract the uninstall program and temporarily place in user's temp folder",
      " - BEGIN Copying Files",
      " - END Copying Files",
      " - BEGIN Getting the Uninstall File Path",
      " - BEGIN Processing Links",
      " - BEGIN Processing Registry",
      " - Processing Registry as 32-Bit",
      " - BEGIN Processing Registry DeleteValue Statements",
      " - END Processing Registry SetKeyValue Statements",
      " - BEGIN Putting Uninstall info in Add/Remove Programs",
      " - BEGIN OpenProgram requestedExecutionLevel Processing",
      " - BEGIN Writing Uninstall Info File",
      " - BEGIN Processing Run Program items",
      " - END Program Installation",
      "**PROGRAM INSTALLATION COMPLETE!**",
  };
  size_t at = 0;
  for (const std::string& line : order) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
    at = found + line.size();
  }
  EXPECT_TRUE(d.ctx.Run.RollbackByUninstaller);
  EXPECT_TRUE(d.ctx.Run.CancelAllowed);
}

TEST(RunInstall, ExistingFilesSendTheUserBackToTheFolderChoice) {
  Driver d({"a.txt<TO><PROGRAMFOLDER>"});
  d.w.AddFile("C:\\dist\\a.txt", "new");
  d.w.AddFile("C:\\Program Files\\App\\a.txt", "old");
  EXPECT_EQ(d.Install(), -1);
  EXPECT_FALSE(d.ctx.State.DoingTheInstall);
  EXPECT_FALSE(d.ctx.Run.AbortInstall);
  EXPECT_FALSE(d.w.HasFile("C:\\dist\\Install Log-App.txt")) << "an interactive run drops the log";
  EXPECT_EQ(d.w.FileContent("C:\\Program Files\\App\\a.txt"), "old");
}

TEST(RunInstall, CarriesTheSetupProgramAsNyxexec) {
  struct Case {
    uint64_t setupSize;
    bool carried;
  };
  for (const Case& c : {Case{200 * 1024, true}, Case{50 * 1024, false}}) {
    Driver d({"a.txt<TO><PROGRAMFOLDER>"});
    d.w.AddFile("C:\\dist\\a.txt", "A");
    d.w.AddFile("C:\\dist\\Setup.exe", std::string(c.setupSize, 'x'));
    EXPECT_EQ(d.Install(), -1);
    EXPECT_EQ(d.w.HasFile("C:\\Program Files\\App\\nyxexec.dat"), c.carried) << c.setupSize;
  }
}

TEST(RunInstall, TheBuilderKeyMeansNoRestorePointUnlessAskedFor) {
  struct Case {
    bool key;
    const char* commandLine;
    bool restorePoint;
  };
  const Case cases[] = {{false, "", true}, {true, "", false}, {true, "/SRY", true},
                        {false, "/SRN", false}};
  for (const auto& c : cases) {
    Driver d({"a.txt<TO><PROGRAMFOLDER>"});
    d.w.AddFile("C:\\dist\\a.txt", "A");
    d.ctx.CommandLine = c.commandLine;
    if (c.key)
      d.w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\NYX Setup", RegistryView::Bits32);
    EXPECT_EQ(d.Install(), -1);
    EXPECT_EQ(d.ctx.Run.NoRestorePoint, !c.restorePoint) << c.commandLine;
    // No restore point is made yet, so the log claims no attempt either way.
    EXPECT_EQ(d.Log().find("Restore Point"), std::string::npos) << c.commandLine;
  }
}

// Steps whose checks are not built write no result of a check: the
// running-programs check of a patch or upgrade writes nothing, the manifest
// step only its frame.
TEST(RunInstall, StepsNotBuiltClaimNoResult) {
  struct Case {
    const char* what;
    SetupType type, declared;
  };
  const Case cases[] = {
      {"application", SetupType::Application, SetupType::Application},
      {"upgrade", SetupType::Patch, SetupType::UpgradeOnly},
      {"patch", SetupType::Patch, SetupType::Patch},
  };
  for (const auto& c : cases) {
    Driver d({"a.txt<TO><PROGRAMFOLDER>"});
    d.w.AddFile("C:\\dist\\a.txt", "A");
    d.ctx.State.Type = c.type;
    d.ctx.Settings.DeclaredType = c.declared;
    if (c.type == SetupType::Patch) {  // the earlier installation found
      d.ctx.State.OldUninstallFile = "C:\\Old\\NYXun.dat";
      d.w.AddFolder("C:\\Old");
      d.w.AddFile(d.ctx.State.OldUninstallFile, "*****END OF UNINSTALL DEFINITION FILE*****\r\n");
    }
    EXPECT_EQ(d.Install(), -1) << c.what;
    const std::string log = d.Log();
    EXPECT_EQ(log.find("detected requestedExecutionLevel"), std::string::npos) << c.what;
    // The process check runs in a patch or upgrade only.
    EXPECT_EQ(log.find(" - Since this is a patch or upgrade") != std::string::npos,
              c.type == SetupType::Patch)
        << c.what;
    const std::string frame = " - BEGIN OpenProgram requestedExecutionLevel Processing\r\n" +
                              d.w.now + " - END OpenProgram requestedExecutionLevel Processing\r\n\r\n";
    EXPECT_NE(log.find(frame), std::string::npos) << c.what;
  }
}

TEST(RunInstall, ProgressStepsOnlyInTheWizard) {
  for (bool wizard : {false, true}) {
    Driver d({"a.txt<TO><PROGRAMFOLDER>"});
    d.w.AddFile("C:\\dist\\a.txt", "A");
    d.ctx.Flags.WizardActive = wizard;
    int steps = 0;
    d.ctx.engineHooks.ProgressStep = [&steps](RunContext&) { ++steps; };
    EXPECT_EQ(d.Install(), -1);
    EXPECT_EQ(steps > 0, wizard);
  }
}

}  // namespace
}  // namespace nyx
