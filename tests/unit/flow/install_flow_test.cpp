// The install flow: the folder confirmation and install run shared by the
// main windows and silent runs.
#include "flow/install_driver.h"
#include "flow/install_flow.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "actions/run_programs.h"
#include "actions/registry_section.h"
#include "engine/install_section.h"
#include "fake/test_context.h"
#include "core/messages.h"
#include "core/settings_parser.h"
#include "requirements/system_checks.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;
using Lines = std::vector<std::string>;

// The notice expected when the typed folder is empty once spaces are ignored: "", "   " and a lone
// "\\" all give exactly this text and no other notice.
const char kNoFolder[] = "Error: You have not selected a folder to install to.";
// Very silent runs show no notice. Where they fail, the tests expect the error text in this file
// instead, ending in CRLF, and expect no such file in other runs.
const char kReturnErrorFile[] = "C:\\TEMP\\nyxreturnerror.dat";

// A parsed definition that installs a.txt, with "C:\Program Files" as the
// base folder and "App" as the default folder name.
struct Confirmation {
  // `w` and `ctx` are references into `run`, and `flow` takes `ctx`. Members are built in
  // declaration order, so `run` must stay first, and `flow` must come after `ctx`, `questions` and
  // `createAnswer`.
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;
  int questions = 0;
  bool createAnswer = true;
  // This stands in for the create-folder question. Each call adds one to `questions` and returns
  // `createAnswer`, so a test can check both whether the question was asked and what a No does.
  InstallFlow flow{ctx, FlowPrompts{[this](RunContext&) {
                     ++questions;
                     return createAnswer;
                   }}};

  // Caller lines go between `<MISCELLANEOUS>` tags. The `<INSTALL>` section always copies a.txt
  // into the program folder. The section index is built before the readers are wired and the
  // settings are fully parsed, as in the other tests here.
  explicit Confirmation(Lines misc = {}) {
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "INITIALFOLDER:\\App",
                   "</PROGRAMINFO>", "<MISCELLANEOUS>"};
    lines.insert(lines.end(), misc.begin(), misc.end());
    lines.insert(lines.end(), {"</MISCELLANEOUS>", "<INSTALL>", "a.txt<TO><PROGRAMFOLDER>",
                               "</INSTALL>"});
    ctx.Definition.Lines = lines;
    BuildSectionIndex(ctx.Definition);
    ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Folders.ProgramFilesFolder = "C:\\Program Files";
    ctx.Os.PlatformId = 2;
    ctx.Os.MajorVersion = 5;  // a Windows the load's checks accept
    ctx.Language = Language::English;
    WireSectionReaders(ctx);  // as setup.exe wires it
    ParseSettings(ctx, ParsePass::Full);
    // Only the base folder and the temp folder exist. Every other folder a test names starts
    // missing unless the test adds it.
    w.AddFolder("C:\\Program Files");
    w.AddFolder("C:\\TEMP");
    // The source file in the setup folder. InstallRun checks that its content "A" arrives in the
    // program folder.
    w.AddFile("C:\\dist\\a.txt", "A");
    // `progpath` matches the base folder here. One test moves it to D:\Apps to show that the
    // Program Files folder still gets the default name.
    ctx.State.progpath = "C:\\Program Files";
    // By default the default folder counts as missing at load. Tests that need it present set this
    // flag themselves.
    ctx.State.DefaultFolderExisted = false;
    // This starts true so the tests can see ConfirmFolder clear it whenever it refuses the folder.
    ctx.State.DoingTheInstall = true;
    AnswerCreateFolder(true);
  }
  void AnswerCreateFolder(bool yes) { createAnswer = yes; }
  bool Confirm(const std::string& text) { return flow.ConfirmFolder(text); }
  // The log is written in the setup folder and named after NAME:App.
  std::string Log() { return w.FileContent("C:\\dist\\Install Log-App.txt"); }
};

// Each case fixes the typed text, the folders already present and the answer to the question. It
// then checks the resolved path, whether the flow made it, how often it asked and which parent
// folders it recorded.
TEST(ConfirmInstallFolder, ResolvesAndCreatesTheProgramFolder) {
  struct Case {
    const char* name;
    std::string text;
    Lines existing;      // folders made before
    std::string dlpath;  // "false": the default folder was missing at load
    bool answerYes;
    bool confirmed;
    std::string programPath;
    bool made;
    int questions;
    Lines createdParents;
  };
  const Case cases[] = {
      {"default folder, missing at load", " C:\\Program Files\\App\\ ", {}, "false", true, true,
       "C:\\Program Files\\App", true, 0, {}},
      {"default folder that existed", "C:\\Program Files\\App", {"C:\\Program Files\\App"},
       "true", true, true, "C:\\Program Files\\App", false, 0, {}},
      {"bare base folder", "c:\\program files", {}, "true", true, true, "C:\\Program Files\\App",
       true, 0, {}},
      {"an existing folder", "C:\\Data", {"C:\\Data"}, "false", true, true, "C:\\Data", false, 0,
       {}},
      {"missing three levels, Yes", "C:\\A\\B\\C", {}, "false", true, true, "C:\\A\\B\\C", true,
       1, {"C:\\A\\B", "C:\\A"}},
      {"missing under an existing one, Yes", "C:\\Data\\New", {"C:\\Data"}, "false", true, true,
       "C:\\Data\\New", true, 1, {}},
      {"missing, No", "C:\\A\\B", {}, "false", false, false, "C:\\A\\B", false, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Confirmation r;
    for (const std::string& f : c.existing) r.w.AddFolder(f);
    // Any text other than "true" counts as missing at load.
    r.ctx.State.DefaultFolderExisted = c.dlpath == std::string("true");
    r.AnswerCreateFolder(c.answerYes);
    EXPECT_EQ(r.Confirm(c.text), c.confirmed);
    EXPECT_EQ(r.ctx.State.ProgramPath, c.programPath);
    EXPECT_EQ(r.ctx.State.ProgramPathMade, c.made);
    EXPECT_EQ(r.questions, c.questions);
    EXPECT_EQ(r.ctx.State.CreatedFolderList, c.createdParents);
    // The program folder exists afterwards exactly when the text was confirmed. A refusal leaves
    // no folder behind.
    EXPECT_EQ(r.w.FolderExists(c.programPath), c.confirmed);
    EXPECT_EQ(r.ctx.State.DoingTheInstall, c.confirmed) << "going back clears it";
    // No case here shows a notice, not even a refusal.
    EXPECT_TRUE(r.run.NoticeTexts().empty());
  }
}

// D:\Apps is the remembered folder here. Typing the Program Files folder, in upper case and with a
// trailing backslash, still gives it the default name, and the folder is made.
TEST(ConfirmInstallFolder, ProgramFilesFolderOtherThanTheBaseGetsTheDefaultName) {
  Confirmation r;
  r.w.AddFolder("D:\\Apps");
  r.ctx.State.progpath = "D:\\Apps";
  EXPECT_TRUE(r.Confirm("C:\\PROGRAM FILES\\"));
  EXPECT_EQ(r.ctx.State.ProgramPath, "C:\\Program Files\\App");
  EXPECT_TRUE(r.ctx.State.ProgramPathMade);
}

TEST(ConfirmInstallFolder, EmptyFolderIsRefusedWithItsNotice) {
  // A fresh Confirmation for each text, so each refusal starts with DoingTheInstall true and no
  // earlier notices.
  for (const char* text : {"", "   ", "\\"}) {
    Confirmation r;
    EXPECT_FALSE(r.Confirm(text));
    EXPECT_EQ(r.run.NoticeTexts(), Lines{kNoFolder}) << '"' << text << '"';
    EXPECT_FALSE(r.ctx.State.DoingTheInstall);
  }
}

// The read-only parent lets the flow ask once, since the default answer is Yes. Creation then
// fails. ExpectExit returns the exit code, here 1603, the notice is the InstallFailed message, and
// nothing is left at C:\Locked\App.
TEST(ConfirmInstallFolder, FolderThatCannotBeCreatedEndsWithMessage37) {
  Confirmation r;
  r.w.AddFolder("C:\\Locked");
  r.w.MakeFolderReadOnly("C:\\Locked");
  EXPECT_EQ(r.run.ExpectExit([&] { r.Confirm("C:\\Locked\\App"); }), 1603);
  EXPECT_EQ(r.questions, 1);
  EXPECT_EQ(r.run.NoticeTexts(), Lines{Message(r.ctx, msg::InstallFailed)});
  EXPECT_FALSE(r.w.FolderExists("C:\\Locked\\App"));
}

// The size texts themselves are tested with SizeText (core/system_facts).
TEST(DiskSpace, Comparisons) {
  struct Case {
    const char* need;
    const char* free;
    int result;
  };
  const Case cases[] = {
      {"500M", "0B", -1},  {"500M", "-1G", -1}, {"1K", "512K", 0},    {"1K", "700M", 1},
      {"500M", "700M", 1}, {"700M", "700M", 0}, {"800M", "700M", 0},  {"999M", "1G", 1},
      {"1250M", "1.2G", 0}, {"1250M", "1.21G", 1}, {"1350M", "1.4G", 0}, {"2G", "900M", 0},
      {"1G", "1.5G", 1},   {"2G", "1.5G", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DiskCheck(c.need, c.free), c.result) << c.need << " on " << c.free;
}

// The need is 500M and the disk has 300 MB free. An interactive run shows the notice and returns
// false without exiting. A silent run shows the same notice and exits with 1603. A very silent run
// exits with no notice and writes a shorter text to the return-error file.
TEST(DiskSpace, TooLittleSpaceGoesBackOrEndsASilentRun) {
  struct Case {
    SilentLevel silentLevel;
    Language languageBase;
    bool ends;
    std::string notice;
    std::string returnError;
  };
  const std::string english =
      "Error: The drive you selected does not have enough disk space to install this program. "
      "This program requires 500MB of space.  The drive you selected has 300MB of space. Please "
      "select a different drive.";
  const Case cases[] = {
      {SilentLevel::Interactive, Language::English, false, english, ""},
      {SilentLevel::Silent, Language::English, true, english, ""},
      {SilentLevel::VerySilent, Language::English, true, "",
       "Not enough disk space to install. 500MB of space is required, but your default drive "
       "only has 300MB of space.\r\n"},
  };
  for (const Case& c : cases) {
    Confirmation r;
    r.ctx.Settings.Hd = "500M";
    // 300 << 20 is 314,572,800 bytes, the "300MB" the notices quote.
    r.w.diskFree = 300ull << 20;
    r.ctx.SilentLevel = c.silentLevel;
    // Starts true so that a refusal can be seen as false.
    bool confirmed = true;
    const int exit = r.run.ExpectExit([&] { confirmed = r.Confirm("C:\\Program Files\\App"); });
    EXPECT_EQ(exit == 1603, c.ends) << c.silentLevel;
    if (!c.ends) {
      EXPECT_FALSE(confirmed);
    }
    EXPECT_EQ(r.run.NoticeTexts(), c.notice.empty() ? Lines{} : Lines{c.notice});
    EXPECT_EQ(r.w.HasFile(kReturnErrorFile) ? std::string(r.w.FileContent(kReturnErrorFile)) : "",
              c.returnError);
    // The space check runs before the folder is made, so no case leaves it behind.
    EXPECT_FALSE(r.w.FolderExists("C:\\Program Files\\App")) << "checked before creating";
  }
  // Other languages name the requirement through message 66.
  Confirmation r;
  // For French, the notice is the RequirementMissing message followed by the requirement as " 2GB
  // HD disk space.".
  r.ctx.Settings.Hd = "2G";
  r.w.diskFree = 300ull << 20;
  r.ctx.Language = Language::French;
  EXPECT_FALSE(r.Confirm("C:\\Program Files\\App"));
  EXPECT_EQ(r.run.NoticeTexts(), Lines{Message(r.ctx, msg::RequirementMissing) + " 2GB HD disk space."});
  // Enough space, or no requirement: on to the folder.
  for (const char* hd : {"", "100M"}) {
    Confirmation ok;
    ok.ctx.Settings.Hd = hd;
    ok.w.diskFree = 300ull << 20;
    EXPECT_TRUE(ok.Confirm("C:\\Program Files\\App")) << hd;
  }
}

// An upgrade that keeps its old version may not be installed into the old folder. The comparison
// ignores case: "c:\old" is refused.
TEST(ConfirmInstallFolder, UpgradeMayNotLandInTheOldFolderThatStays) {
  const std::string modeOther =
      "ERROR: A version already resides in this folder location and is not set to be removed.  "
      "You must either allow the folder to be changed via the UPGRADEFOLDERMODE setting or allow "
      "the old version to be removed via the UPGRADELEAVEOLD setting.";
  struct Case {
    const char* name;
    SetupType declared;
    bool leaveOld;
    const char* folder;
    int mode;
    SilentLevel silentLevel;
    bool refused;
    bool ends;
    bool notice;
  };
  const Case cases[] = {
      {"mode 1, interactive", SetupType::ApplicationWithUpgradeSupport, true, "c:\\old", 1,
       SilentLevel::Interactive, true, false, true},
      {"mode 3, interactive", SetupType::ApplicationWithUpgradeSupport, true, "C:\\Old", 3,
       SilentLevel::Interactive, true, false, true},
      {"silent", SetupType::UpgradeOnly, true, "C:\\Old", 1, SilentLevel::Silent, true, true, true},
      {"very silent", SetupType::UpgradeOnly, true, "C:\\Old", 1, SilentLevel::VerySilent, true,
       true, false},
      {"old version removed", SetupType::UpgradeOnly, false, "C:\\Old", 1, SilentLevel::Interactive,
       false, false, false},
      {"other folder", SetupType::UpgradeOnly, true, "C:\\New", 1, SilentLevel::Interactive, false,
       false, false},
      {"a patch", SetupType::Patch, true, "C:\\Old", 1, SilentLevel::Interactive, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Confirmation r;
    r.w.AddFolder("C:\\Old");
    r.w.AddFolder("C:\\New");
    // State.Type is Patch in every case, yet only the case declared Patch passes. The refusal
    // therefore follows DeclaredType.
    r.ctx.State.Type = SetupType::Patch;
    r.ctx.Settings.DeclaredType = c.declared;
    r.ctx.Settings.UpgradeLeaveOld = c.leaveOld;
    r.ctx.Settings.UpgradeFolderMode = static_cast<int16_t>(c.mode);
    r.ctx.State.OldInstallFolder = "C:\\Old";
    r.ctx.SilentLevel = c.silentLevel;
    bool confirmed = false;
    const int exit = r.run.ExpectExit([&] { confirmed = r.Confirm(c.folder); });
    EXPECT_EQ(exit == 1603, c.ends);
    if (!c.ends) {
      EXPECT_EQ(confirmed, !c.refused);
    }
    // Mode 1 shows the UpgradeFolderTaken message. Other modes show the English text above.
    const std::string text = c.mode == 1 ? Message(r.ctx, msg::UpgradeFolderTaken) : modeOther;
    EXPECT_EQ(r.run.NoticeTexts(), c.notice ? Lines{text} : Lines{});
    // Only a very silent refusal writes the return-error file. Silent refusals end the run with a
    // notice instead.
    EXPECT_EQ(r.w.HasFile(kReturnErrorFile), c.silentLevel == SilentLevel::VerySilent && c.refused);
  }
}

// LinkScopeSwitchMode gives 1 for AllUsers and 2 for CurrentUser, but only when the option is
// shown and the box is cleared. Otherwise it gives 0, including when the scope is None.
TEST(LinkScope, SwitchesOnlyWhenTheOptionIsShownAndItsBoxIsCleared) {
  struct Case {
    bool option;
    LinkScope scope;
    bool keep;  // the scope's box ("for all users" or "for me only") left ticked
    int mode;
  };
  const Case cases[] = {
      {true, LinkScope::AllUsers, false, 1},     {true, LinkScope::AllUsers, true, 0},
      {true, LinkScope::CurrentUser, false, 2},  {true, LinkScope::CurrentUser, true, 0},
      {false, LinkScope::AllUsers, false, 0},    {true, LinkScope::None, false, 0},
  };
  for (const Case& c : cases) {
    Confirmation r;
    r.ctx.Settings.ShowLinkChangeOption = c.option;
    r.ctx.State.Links = c.scope;
    r.ctx.State.Choices.KeepLinkScope = c.keep;
    EXPECT_EQ(LinkScopeSwitchMode(r.ctx), c.mode)
        << c.option << int(c.scope) << c.keep;
  }
}

// The log is deleted after a success unless KEEPLOGFILE is set or /NOREMOVELOGFILE appears
// anywhere on the command line.
TEST(InstallRun, SuccessClosesTheLogAndDeletesItUnlessKept) {
  struct Case {
    bool keepSetting;
    const char* commandLine;
    bool logKept;
  };
  for (const Case& c : {Case{false, "", false}, Case{true, "", true},
                        Case{false, "/S /NOREMOVELOGFILE", true}}) {
    Confirmation r;
    r.ctx.Settings.KeepLogFile = c.keepSetting;
    r.ctx.CommandLine = c.commandLine;
    ASSERT_TRUE(r.Confirm("C:\\Program Files\\App"));
    // Starts at 99 to show that Run overwrites the out-parameter, here with 0.
    uint32_t elapsed = 99;
    EXPECT_EQ(r.flow.Run(elapsed), RunResult::Installed);
    EXPECT_EQ(elapsed, 0u);
    // CleanUp closes the log and decides whether it stays. Checking the log before this call would
    // see it still open.
    r.flow.CleanUp();
    EXPECT_EQ(r.w.FileContent("C:\\Program Files\\App\\a.txt"), "A");
    EXPECT_FALSE(r.ctx.Log.File) << "closed";
    EXPECT_EQ(r.w.HasFile("C:\\dist\\Install Log-App.txt"), c.logKept) << c.commandLine;
  }
}

// The default folder existed and already holds a.txt. Run stops before copying, clears
// DoingTheInstall, and the old content survives.
TEST(InstallRun, ExistingFilesStopTheRunForTheFolderChoice) {
  Confirmation r;
  r.w.AddFolder("C:\\Program Files\\App");
  r.w.AddFile("C:\\Program Files\\App\\a.txt", "old");
  r.ctx.State.DefaultFolderExisted = true;
  ASSERT_TRUE(r.Confirm("C:\\Program Files\\App"));
  uint32_t elapsed = 0;
  EXPECT_EQ(r.flow.Run(elapsed), RunResult::Stopped);
  EXPECT_FALSE(r.ctx.State.DoingTheInstall);
  EXPECT_EQ(r.w.FileContent("C:\\Program Files\\App\\a.txt"), "old");
}

// An exception thrown inside Run ends the run with 1603 after a roll-back. This holds in both
// interactive and very silent runs.
TEST(InstallRun, AnErrorInsideRollsBackAndEndsWithMessage37) {
  for (SilentLevel silentLevel : {SilentLevel::Interactive, SilentLevel::VerySilent}) {
    Confirmation r;
    r.ctx.SilentLevel = silentLevel;
    r.ctx.Flags.WizardActive = true;
    ASSERT_TRUE(r.Confirm("C:\\Program Files\\App"));
    // The first activity-bar step after the copy fails.
    r.ctx.engineHooks.ProgressStep = [&](RunContext&) {
      if (r.w.HasFile("C:\\Program Files\\App\\a.txt")) throw std::runtime_error("bar broke");
    };
    uint32_t elapsed = 0;
    EXPECT_EQ(r.run.ExpectExit([&] { r.flow.Run(elapsed); }), 1603);
    EXPECT_FALSE(r.w.HasFile("C:\\Program Files\\App\\a.txt")) << "rolled back";
    EXPECT_FALSE(r.w.FolderExists("C:\\Program Files\\App")) << "the made folder goes too";
    const std::string log = r.Log();
    EXPECT_NE(log.find("**CRITICAL ERROR ENCOUNTERED!**"), std::string::npos);
    EXPECT_NE(log.find("ERROR DESCRIPTION: bar broke"), std::string::npos);
    // An interactive run shows InstallFailed. A very silent run shows nothing and writes the
    // return-error file instead.
    EXPECT_EQ(r.run.NoticeTexts(), silentLevel == SilentLevel::VerySilent
                                       ? Lines{}
                                       : Lines{Message(r.ctx, msg::InstallFailed)});
    EXPECT_EQ(r.w.HasFile(kReturnErrorFile), silentLevel == SilentLevel::VerySilent);
    EXPECT_FALSE(r.ctx.Flags.OfferKeepLog);
  }
}

// MinimumDisplayTime gives the extra wait for a busy window and whether the progress bar still
// owes a step. In the table, a wizard after 500 ms waits 4000 ms, or 2000 ms with AnimationOff.
// After 2000 ms with the bar on, it waits 3000 ms and owes a step. After 3000 ms it waits 0.
// Classic windows never owe a step, and NoAnimation gives 0.
TEST(MinimumDisplayTime, ByWindowAndInstallLength) {
  struct Case {
    BusyWindow window;
    uint32_t elapsed;
    bool animationOff;
    bool noAnimation;
    bool progressBar;
    uint32_t waitMs;
    bool barStep;
  };
  const Case cases[] = {
      {BusyWindow::Wizard, 500, false, false, false, 4000, false},
      {BusyWindow::Wizard, 500, true, false, false, 2000, false},
      {BusyWindow::Wizard, 2000, false, false, true, 3000, true},
      {BusyWindow::Wizard, 3000, false, false, true, 0, false},
      {BusyWindow::Classic, 500, false, false, false, 4000, false},
      {BusyWindow::Classic, 2000, false, false, false, 3000, false},
      {BusyWindow::Classic, 500, false, true, false, 0, false},
      {BusyWindow::Classic, 5000, false, false, false, 0, false},
  };
  for (const Case& c : cases) {
    Confirmation r;
    r.ctx.Flags.AnimationOff = c.animationOff;
    r.ctx.State.NoAnimation = c.noAnimation;
    r.ctx.Run.ProgressBarOn = c.progressBar;
    const MinimumDisplay d = MinimumDisplayTime(r.ctx, c.window, c.elapsed);
    EXPECT_EQ(d.waitMs, c.waitMs) << static_cast<int>(c.window) << " " << c.elapsed;
    EXPECT_EQ(d.barStep, c.barStep) << static_cast<int>(c.window) << " " << c.elapsed;
  }
}

TEST(MinimumDisplayTime, WaitsProcessingMessagesThenGivesTheBarItsStep) {
  Confirmation r;
  r.ctx.Run.ProgressBarOn = true;
  r.ctx.Flags.AnimationOff = false;
  std::vector<uint32_t> sleeps;
  // Each sleep moves the fake clock by the time asked, so the total wait can be read from
  // tickCount.
  r.ctx.engineHooks.Sleep = [&](RunContext&, uint32_t ms) {
    sleeps.push_back(ms);
    r.w.tickCount += ms;
  };
  int steps = 0;
  r.ctx.engineHooks.ProgressStep = [&](RunContext&) { ++steps; };
  const uint32_t start = r.w.tickCount;
  // With the bar on, 2000 ms elapsed gives the 3000 ms wait from the table. The clock moves 1000
  // ms more than that in all, and the bar gets its one step.
  r.flow.KeepBusy(BusyWindow::Wizard, 2000);
  EXPECT_EQ(r.w.tickCount - start, 3000u + 1000u);
  EXPECT_EQ(steps, 1);
  EXPECT_GT(r.run.host.doEventsCalls, 1);
  // The wait is split into rests of at most 50 ms, with message processing called between them.
  for (uint32_t ms : sleeps) EXPECT_LE(ms, 50u) << "messages run between short rests";
}

}  // namespace
}  // namespace nyx

namespace nyx {
namespace {

// Two install attempts in one process, as a user makes them: the first stops
// because files exist in the chosen folder (message 36), the user picks
// another folder, and the retry fails and rolls back. The user's own file,
// replaced with a backup by both attempts, must come back each time: the
// retry may not work on the first attempt's backup folder or index.
TEST(InstallFlow, ARetryStartsFromFreshStateAndItsRollBackKeepsTheUsersFile) {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;
  // app.cfg goes to a fixed folder outside the program folder, with OVERWRITE:1, so both attempts
  // replace the user's file. missing.txt has no source in C:\dist, so the second attempt fails.
  ctx.Definition.Lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "INITIALFOLDER:App",
                          "</PROGRAMINFO>", "<INSTALL>", "OVERWRITE:1",
                          "app.cfg<TO>C:\\Data\\app.cfg", "OVERWRITE:0",
                          "data\\*.*<TO><PROGRAMFOLDER>\\data", "missing.txt<TO><PROGRAMFOLDER>",
                          "</INSTALL>"};
  BuildSectionIndex(ctx.Definition);
  ctx.SetupFolder = "C:\\dist";
  ctx.Os.PlatformId = 2;
  ctx.Os.MajorVersion = 5;  // a Windows the load's checks accept
  ctx.Language = Language::English;
  ctx.Folders.WindowsFolder = "C:\\WINDOWS";
  ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
  ctx.Folders.TempFolder = "C:\\TEMP";
  WireSectionReaders(ctx);  // as setup.exe wires it
  w.specialFolders[0x26] = "C:\\Program Files";
  // C:\One\data already holds one.dat, so the first attempt stops on existing files before
  // anything is replaced for good.
  for (const char* folder : {"C:\\Program Files", "C:\\TEMP", "C:\\Data", "C:\\One\\data"})
    w.AddFolder(folder);
  w.AddFile("C:\\dist\\app.cfg", "shipped settings");
  w.AddFile("C:\\dist\\data\\one.dat", "new data");
  w.AddFile("C:\\Data\\app.cfg", "the user's settings");
  w.AddFile("C:\\One\\data\\one.dat", "someone else's data");
  InstallFlow flow(ctx);

  flow.Load();
  ASSERT_TRUE(flow.ConfirmFolder("C:\\One"));
  uint32_t elapsed = 0;
  EXPECT_EQ(flow.Run(elapsed), RunResult::Stopped) << "files exist in the first folder";
  EXPECT_EQ(w.FileContent("C:\\Data\\app.cfg"), "the user's settings");
  EXPECT_EQ(w.FileContent("C:\\One\\data\\one.dat"), "someone else's data");

  // Load runs again before the retry, as the window does when it computes its defaults anew.
  flow.Load();  // the window computes its defaults anew
  ASSERT_TRUE(flow.ConfirmFolder("C:\\Two"));
  EXPECT_EQ(run.ExpectExit([&] { flow.Run(elapsed); }), 1603) << "missing.txt ends the retry";
  EXPECT_EQ(w.FileContent("C:\\Data\\app.cfg"), "the user's settings")
      << "the retry's roll-back puts the user's file back";
  // C:\Two was made by the retry, so the roll-back removes it. C:\One's file stays untouched
  // throughout.
  EXPECT_FALSE(w.FolderExists("C:\\Two")) << "the folder the retry made goes";
  EXPECT_EQ(w.FileContent("C:\\One\\data\\one.dat"), "someone else's data");
}

}  // namespace
}  // namespace nyx

namespace nyx {
namespace {

// "/DIR=" takes the place of the offered folder only as a full folder below
// a drive or a share; anything that depends on the current folder, names a
// root, or climbs out with ".." ends the run before anything is made.
TEST(FolderSwitch, AFullFolderIsOfferedAnythingElseEndsTheRun) {
  struct Case {
    const char* commandLine;
    const char* offered;  // nullptr: the run ends
  };
  // A quoted value loses its quotes and trailing backslash and ends before the next switch. A
  // share must be followed by a folder. A relative path, a drive-relative path, a root, "..", a
  // wildcard or an empty value all end the run.
  const Case cases[] = {
      {"", "C:\\Program Files\\App"},
      {"/DIR=D:\\Apps\\App", "D:\\Apps\\App"},
      {"/DIR=\"D:\\My Apps\\App\\\" /QUIET", "D:\\My Apps\\App"},
      {"/DIR=\\\\server\\share\\App", "\\\\server\\share\\App"},
      {"/DIR=App", nullptr},
      {"/DIR=\\Apps\\App", nullptr},
      {"/DIR=D:Apps", nullptr},
      {"/DIR=D:\\", nullptr},
      {"/DIR=\\\\server\\share", nullptr},
      {"/DIR=D:\\Apps\\..\\Windows", nullptr},
      {"/DIR=D:\\Apps\\a*b", nullptr},
      {"/DIR=", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    TestRun run;
    run.ctx.CommandLine = c.commandLine;
    run.ctx.SetupFolder = "C:\\dist";
    run.ctx.Os.MajorVersion = 5;  // a Windows the load's checks accept
    run.ctx.Definition.Lines = {"<PROGRAMINFO>", "NAME:App", "INITIALFOLDER:App",
                                "</PROGRAMINFO>", "<INSTALL>", "</INSTALL>"};
    BuildSectionIndex(run.ctx.Definition);
    run.windows.specialFolders[0x26] = "C:\\Program Files";
    run.windows.AddFolder("C:\\Program Files");
    // Only the early pass is parsed. Load then reads /DIR= from the command line itself.
    ParseSettings(run.ctx, ParsePass::Early);
    InstallFlow flow(run.ctx);
    // ExpectExit returns -1 when Load comes back without ending the run.
    const int exit = run.ExpectExit([&] { flow.Load(); });
    if (c.offered) {
      EXPECT_EQ(exit, -1);
      EXPECT_EQ(flow.OfferedFolder(), c.offered);
    } else {
      EXPECT_EQ(exit, 1603);
      ASSERT_EQ(run.NoticeTexts().size(), 1u);
      // rfind with position 0 matches only at the start, so this checks that the notice begins
      // with this text.
      EXPECT_EQ(run.NoticeTexts()[0].rfind("Setup Error: The folder given with /DIR= is not a "
                                           "full path", 0),
                0u);
    }
  }
}

// A quiet run asks nothing: a folder that does not exist yet is made, as the
// question's default answer says.
TEST(FolderSwitch, AQuietRunMakesTheFolderWithoutAsking) {
  Confirmation r;
  r.ctx.Quiet = true;
  // The answer is set to No to show that a quiet run never consults it.
  r.AnswerCreateFolder(false);  // what a user would have answered
  EXPECT_TRUE(r.Confirm("C:\\Deploy\\App"));
  EXPECT_EQ(r.questions, 0);
  EXPECT_TRUE(r.w.FolderExists("C:\\Deploy\\App"));
  // Only the missing parent C:\Deploy is recorded. The program folder itself is tracked as made,
  // not listed.
  EXPECT_EQ(r.ctx.State.CreatedFolderList, Lines{"C:\\Deploy"});
}

}  // namespace
}  // namespace nyx
