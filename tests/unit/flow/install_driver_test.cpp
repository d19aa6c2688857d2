/*
 * Tests RunInstall through a Driver fixture that wraps given INSTALL and MISCELLANEOUS lines in a
 * definition named App 1.0, parses it fully and points the install at C:\Program Files\App on the
 * fake machine. Each test builds a fresh Driver, adds source files under C:\dist, runs Install and
 * then checks the log written in C:\dist, the fake's recorded restore, shell and file calls, and
 * flags left in the run context. The tests expect -1 from a run that goes through or returns to
 * the folder choice, and 1603 from one that rolls back.
 */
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
  // w and ctx refer into run, so they must stay declared after it: members are initialized in
  // declaration order.
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;

  explicit Driver(Lines install, Lines misc = {}) {
    // NAME:App and VERSION:1.0 are why later checks look for "App1.0" in log lines and read the
    // log as Install Log-App.txt.
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "</PROGRAMINFO>",
                   "<MISCELLANEOUS>"};
    lines.insert(lines.end(), misc.begin(), misc.end());
    lines.insert(lines.end(), {"</MISCELLANEOUS>", "<INSTALL>"});
    lines.insert(lines.end(), install.begin(), install.end());
    lines.push_back("</INSTALL>");
    ctx.Definition.Lines = lines;
    // The section index is built over the finished lines before ParseSettings reads them; adding
    // lines afterwards would leave the index stale.
    BuildSectionIndex(ctx.Definition);
    ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Os.PlatformId = 2;
    WireSectionReaders(ctx);  // as setup.exe wires it
    ParseSettings(ctx, ParsePass::Full);
    // The program path is set only after parsing, and its folder is created so the copy has a
    // target that already exists.
    ctx.State.ProgramPath = "C:\\Program Files\\App";
    w.AddFolder(ctx.State.ProgramPath);
    ctx.State.DoingTheInstall = true;
  }
  // ExpectExit runs RunInstall and yields the exit code the run ended with; every test compares
  // it.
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
  // Each search starts just past the previous match, so a line found only earlier in the log
  // counts as out of order; ASSERT stops at the first such line.
  size_t at = 0;
  for (const std::string& line : order) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
    at = found + line.size();
  }
  // A completed run leaves roll-back to the uninstaller and Cancel still allowed.
  EXPECT_TRUE(d.ctx.Run.RollbackByUninstaller);
  EXPECT_TRUE(d.ctx.Run.CancelAllowed);
}

// A source file whose target already exists makes the run stop before copying: DoingTheInstall is
// cleared without AbortInstall, no log is kept and the old file stays.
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
  // Only the larger Setup.exe of the two is copied as nyxexec.dat, the 200 KiB one but not the 50
  // KiB one.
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
  // With no builder key a restore point is made unless /SRN; with the key, none is made unless
  // /SRY. Two restore calls mean a begin and a matching end.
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
    EXPECT_EQ(d.Log().find("Create Restore Point") != std::string::npos, c.restorePoint)
        << c.commandLine;
    EXPECT_EQ(d.w.restoreCalls.size(), c.restorePoint ? 2u : 0u) << c.commandLine;
  }
}

// The restore point is opened before the copy and closed after the programs
// have run; its failure is logged and the install goes on.
TEST(RunInstall, RestorePointAroundTheInstallWhateverTheService) {
  // Both a working and a failing restore service are run, so the install must go on either way.
  for (bool works : {true, false}) {
    SCOPED_TRACE(works);
    Driver d({"a.txt<TO><PROGRAMFOLDER>"}, {"NOSYSTEMRESTORE:1"});
    d.w.AddFile("C:\\dist\\a.txt", "A");
    d.ctx.Flags.RestorePointRequested = true;  // Alt+F11 outweighs NOSYSTEMRESTORE:
    d.w.restoreServiceWorks = works;
    EXPECT_EQ(d.Install(), -1);
    EXPECT_EQ(d.w.FileContent("C:\\Program Files\\App\\a.txt"), "A");
    // When the begin fails only the begin is recorded; no end call follows it.
    const Lines calls = works ? Lines{"begin|0|App1.0  Install", "end|41"}
                              : Lines{"begin|0|App1.0  Install"};
    EXPECT_EQ(d.w.restoreCalls, calls);
    // RestorePointSequence returns to 0 in both cases, so nothing is left open after the install.
    EXPECT_EQ(d.ctx.Run.RestorePointSequence, 0) << "nothing is held after the end";
    const std::string log = d.Log();
    const std::string t = d.w.now;
    const std::string created =
        works ? " - Restore Point created successfully"
              : " - Restore Point creation failed (okay on pre-XP machines or for non-Admins)";
    const std::string finalized =
        works ? " - Restore Point finalization succeeded"
              : " - Restore Point finalization failed (okay on pre-XP machines or for non-Admins)";
    // The fake clock gives every log line the same time prefix t, so the two lines can be matched
    // together with their CRLF.
    const size_t create = log.find(t + " - Create Restore Point: App1.0  Install\r\n" + t + created);
    const size_t copy = log.find(" - BEGIN Copying Files");
    const size_t programs = log.find(" - END Processing Run Program items");
    const size_t finalize = log.find(t + " - Finalize Restore Point: App1.0  Install\r\n" + t +
                                     finalized + "\r\n\r\n");
    const size_t complete = log.find("**PROGRAM INSTALLATION COMPLETE!**");
    ASSERT_NE(create, std::string::npos) << log;
    ASSERT_NE(finalize, std::string::npos) << log;
    // Create must come before the copy, and finalize after the run programs but before the
    // completion banner.
    EXPECT_LT(create, copy);
    EXPECT_LT(programs, finalize);
    EXPECT_LT(finalize, complete);
  }
}

// A failed copy rolls the install back, and the restore point begun for it
// is removed.
TEST(RunInstall, TheRollBackRemovesTheRestorePoint) {
  // The source file missing.txt is never added, so the copy fails, the run exits 1603 and the
  // restore point begun for it is deleted rather than ended.
  Driver d({"missing.txt<TO><PROGRAMFOLDER>"});
  EXPECT_EQ(d.Install(), 1603);
  EXPECT_EQ(d.w.restoreCalls, (Lines{"begin|0|App1.0  Install", "delete|41"}));
}

// The program to open: its manifest's level is logged, a missing level is
// warned about, and a level that needs administrator rights starts it
// elevated.
TEST(RunInstall, LogsTheElevationOfTheProgramToOpen) {
  struct Case {
    const char* name;
    const char* manifest;
    Lines lines;
    bool elevated;
  };
  const std::string warning =
      " - WARNING: The lack of a requestedExecutionLevel in a manifest signifies that your "
      "program may not be fully Windows Vista-aware and thus may not operate as expected on "
      "Vista (or greater OS). It should install fine, but you may want to make sure your program "
      "operates as you expect it to on Vista.";
  // Each case gives the manifest text beside app.exe (none for the last one), the lines expected
  // between the frame's BEGIN and END, and whether RunElevated is set.
  const Case cases[] = {
      {"asInvoker", "<requestedExecutionLevel level=\"asInvoker\"/>",
       {" - OpenProgram's detected requestedExecutionLevel: asInvoker"}, false},
      {"requireAdministrator", "<requestedExecutionLevel level=\"requireAdministrator\"/>",
       {" - OpenProgram's detected requestedExecutionLevel: requireAdministrator",
        " - Because the requestedExecutionLevel specifies needing admin or highestavailable, the "
        "program has been changed to be run as an elevated admin"},
       true},
      {"none", nullptr,
       {" - OpenProgram's detected requestedExecutionLevel: None detected", "", warning, ""},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d({"a.txt<TO><PROGRAMFOLDER>"}, {"OPENPROGRAM:<PROGRAMFOLDER>\\app.exe /min"});
    d.w.AddFile("C:\\dist\\a.txt", "A");
    if (c.manifest) d.w.AddFile("C:\\Program Files\\App\\app.exe.manifest", c.manifest);
    EXPECT_EQ(d.Install(), -1);
    std::string expected = " - BEGIN OpenProgram requestedExecutionLevel Processing\r\n";
    // Empty lines in a case are written without a time prefix; all the others carry it.
    for (const std::string& line : c.lines)
      expected += (line.empty() ? "" : d.w.now + line) + "\r\n";
    expected += d.w.now + " - END OpenProgram requestedExecutionLevel Processing\r\n";
    EXPECT_NE(d.Log().find(expected), std::string::npos) << d.Log();
    EXPECT_EQ(d.ctx.State.RunElevated, c.elevated);
  }
}

// The shell hears of changed associations once, at the end of the install.
TEST(RunInstall, TellsTheShellAtTheEnd) {
  // Only FORCESHELLUPDATE:1 yields the one association notice; with 0 there is none.
  for (const char* force : {"FORCESHELLUPDATE:1", "FORCESHELLUPDATE:0"}) {
    Driver d({"a.txt<TO><PROGRAMFOLDER>"}, {force});
    d.w.AddFile("C:\\dist\\a.txt", "A");
    EXPECT_EQ(d.Install(), -1);
    EXPECT_EQ(d.w.associationNotices, std::string(force) == "FORCESHELLUPDATE:1" ? 1 : 0) << force;
  }
}

// The running-programs check of a patch or upgrade writes nothing when no
// program runs, and without a program to open the manifest step writes only
// its frame.
TEST(RunInstall, StepsNotBuiltClaimNoResult) {
  struct Case {
    const char* what;
    SetupType type, declared;
  };
  // A Patch run declared UpgradeOnly is the upgrade case; both it and the plain patch count as
  // patch runs for the process check.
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
    // A patch run needs the earlier installation's uninstall file, holding its end-of-definition
    // line, at the path in OldUninstallFile.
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
    // With no OPENPROGRAM the frame's BEGIN is followed directly by its END and a blank line.
    const std::string frame = " - BEGIN OpenProgram requestedExecutionLevel Processing\r\n" +
                              d.w.now + " - END OpenProgram requestedExecutionLevel Processing\r\n\r\n";
    EXPECT_NE(log.find(frame), std::string::npos) << c.what;
  }
}

TEST(RunInstall, ProgressStepsOnlyInTheWizard) {
  // ProgressStep is only called while the wizard is active; with the wizard off it is never
  // called.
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
