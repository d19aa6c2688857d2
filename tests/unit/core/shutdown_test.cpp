#include "core/shutdown.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/text.h"
#include "core/private_folder.h"
#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;

// The run's private folder with what the run wrote into it.
std::string MakePrivateFolder(TestRun& run, std::initializer_list<const char*> files) {
  run.ctx.Folders.TempFolder = "C:\\TEMP";
  run.windows.AddFolder("C:\\TEMP");
  const std::string folder = PrivateFolder(run.ctx);
  for (const char* name : files) run.windows.AddFile(folder + "\\" + name, "x");
  return folder;
}

// The end removes the run's private folder with everything in it; files of
// the same names in the shared temporary folder are someone else's.
TEST(EndSetup, RemovesThePrivateFolderAndLeavesTheSharedTemporaryFolderAlone) {
  TestRun run;
  run.ctx.Settings.UninstallerFileName = "unins.exe";
  const std::string folder = MakePrivateFolder(
      run, {"NYXAnimSupport.exe", "NYXTEMP.GIF", "NYXIU.exe", "S-unins.exe"});
  for (const char* name : {"NYXTICA5.GIF", "NYXAnimSupport.exe", "NYXIU.EXE", "NYXTEMP.GIF",
                           "S-unins.exe"})
    run.windows.AddFile(std::string("C:\\TEMP\\") + name, "not ours");
  EXPECT_EQ(run.ExpectExit([&] { EndSetup(run.ctx); }), exit_code::kFailed);
  EXPECT_FALSE(run.windows.FolderExists(folder));
  for (const std::string& f : run.windows.deletedFiles) EXPECT_EQ(f.rfind(folder, 0), 0u) << f;
  EXPECT_EQ(run.windows.deletedFiles.size(), 4u);
  EXPECT_EQ(run.windows.Files().size(), 5u) << "the shared temporary folder keeps its files";
}

TEST(EndSetup, AFileInUseStaysWithItsFolderAndTheRunStillEnds) {
  TestRun run;
  const std::string folder = MakePrivateFolder(run, {"NYXIU.exe", "NYXTEMP.GIF"});
  run.windows.MarkInUse(folder + "\\NYXIU.exe");
  EXPECT_EQ(run.ExpectExit([&] { EndSetup(run.ctx); }), exit_code::kFailed);
  EXPECT_EQ(run.windows.deletedFiles, std::vector<std::string>{folder + "\\NYXTEMP.GIF"});
  EXPECT_TRUE(run.windows.HasFile(folder + "\\NYXIU.exe"));
}

TEST(EndSetup, BeforeTheFoldersAreKnownNothingIsDeleted) {
  TestRun run;
  run.windows.AddFile("C:\\NYXTEMP.GIF", "not ours");
  run.windows.SetCurrentFolder("C:\\");
  EXPECT_EQ(run.ExpectExit([&] { EndSetup(run.ctx); }), exit_code::kFailed);
  EXPECT_TRUE(run.windows.HasFile("C:\\NYXTEMP.GIF"));
  EXPECT_TRUE(run.windows.deletedFiles.empty());
}

// The exit code tells how the run ended; a run that records nothing ends
// as a failure, never as a success it did not have.
TEST(EndSetup, TheExitCodeTellsHowTheRunEnded) {
  struct Case {
    RunEnd end;
    int code;
  };
  const Case cases[] = {
      {RunEnd::Failed, 1603},         {RunEnd::Succeeded, 0},
      {RunEnd::SucceededRestartNeeded, 3010}, {RunEnd::Cancelled, 1602},
      {RunEnd::AlreadyRunning, 1618},
  };
  for (const Case& c : cases) {
    TestRun run;
    EXPECT_EQ(run.ExpectExit([&] { EndSetup(run.ctx, c.end); }), c.code);
    TestRun recorded;
    recorded.ctx.End = c.end;
    EXPECT_EQ(recorded.ExpectExit([&] { EndSetup(recorded.ctx); }), c.code);
  }
  TestRun fresh;
  EXPECT_EQ(fresh.ExpectExit([&] { EndSetup(fresh.ctx); }), 1603);
}

// A complete install needs a restart for REBOOT: 1 and for a restart asked
// for during the run; closing the setup afterwards keeps the success, and
// closing it before the install is complete is a cancel.
TEST(RecordInstallComplete, SuccessOrSuccessWithRestartThenACloseKeepsIt) {
  struct Case {
    int reboot;
    bool restartRequest;
    int code;
  };
  const Case cases[] = {{0, false, 0}, {1, false, 3010}, {0, true, 3010}, {2, false, 0}};
  for (const Case& c : cases) {
    TestRun run;
    run.ctx.Settings.Reboot = c.reboot;
    run.ctx.Flags.RestartRequest = c.restartRequest;
    RecordInstallComplete(run.ctx);
    EXPECT_EQ(run.ExpectExit([&] { EndCancelledByUser(run.ctx); }), c.code) << c.reboot;
  }
  TestRun notComplete;
  EXPECT_EQ(notComplete.ExpectExit([&] { EndCancelledByUser(notComplete.ctx); }), 1602);
}

// A quiet run shows no window: a notice goes to the return-error file and,
// while the log is open, to the log.
TEST(ShowNotice, AQuietRunWritesTheNoticeInsteadOfShowingIt) {
  TestRun run;
  run.ctx.Quiet = true;
  run.ctx.Folders.TempFolder = "C:\\TEMP";
  run.windows.AddFolder("C:\\TEMP");
  run.ctx.Log.File = run.windows.CreateFileForWriting("C:\\dist\\log.txt");
  ShowNotice(run.ctx, "Links could not be made.");
  EXPECT_TRUE(run.host.shown.empty());
  EXPECT_EQ(run.windows.FileContent("C:\\TEMP\\nyxreturnerror.dat"),
            "Links could not be made.\r\n");
  run.ctx.Log.File->Close();
  EXPECT_NE(run.windows.FileContent("C:\\dist\\log.txt")
                .find(" - Notice, not shown in a quiet run: Links could not be made."),
            std::string::npos);
  EXPECT_EQ(run.ExpectExit([&] { FatalNotice(run.ctx, "It broke."); }), 1603);
  EXPECT_TRUE(run.host.shown.empty());
  EXPECT_EQ(run.windows.FileContent("C:\\TEMP\\nyxreturnerror.dat"), "It broke.\r\n");
}

TEST(EndSetup, StopsOnlyMusicThatPlays) {
  struct Case {
    AudioState audioState;
    bool wave;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {AudioState::Playing, true, {"stop"}},
      {AudioState::Playing, false, {"mci:close all"}},
      {AudioState::Deferred, true, {}},
      {AudioState::Off, true, {}},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.ctx.Flags.AudioState = c.audioState;
    run.ctx.Audio.ShortPath = "C:\\DIST\\AUDIO.WAV";
    run.ctx.Audio.IsWave = c.wave;
    run.ExpectExit([&] { EndSetup(run.ctx); });
    EXPECT_EQ(run.windows.soundCalls, c.calls) << c.audioState;
  }
}

TEST(EndSetup, ClosesTheOpenLog) {
  TestRun run;
  run.ctx.Log.File = run.windows.CreateFileForWriting("C:\\dist\\log.txt");
  run.ExpectExit([&] { EndSetup(run.ctx); });
  EXPECT_EQ(run.ctx.Log.File, nullptr);
}

TEST(FatalNotice, ShowsTheTextThenEnds) {
  TestRun run;
  EXPECT_EQ(run.ExpectExit([&] { FatalNotice(run.ctx, "It broke."); }), 1603);
  EXPECT_EQ(run.NoticeTexts(), std::vector<std::string>{"It broke."});
}

TEST(CloseInstallLog, ALogInTheProgramFolderBecomesReadOnly) {
  struct Case {
    const char* folder;
    bool readOnly;
  };
  const Case cases[] = {{"C:\\App", true}, {"C:\\dist", false}};
  for (const auto& c : cases) {
    TestRun run;
    run.windows.AddFolder("C:\\App");
    run.ctx.State.ProgramPath = "C:\\App";
    const std::string folder = MakePrivateFolder(run, {"NYXTEMP.GIF"});
    run.ctx.Log.LogFileName = "Install Log-App.txt";
    run.ctx.Log.LogFilePath = std::string(c.folder) + "\\Install Log-App.txt";
    run.ctx.Log.File = run.windows.CreateFileForWriting(run.ctx.Log.LogFilePath);
    run.ctx.Log.File->Write("line\r\n");
    CloseInstallLog(run.ctx);
    EXPECT_EQ(run.ctx.Log.File, nullptr);
    EXPECT_EQ((run.windows.FileAttributes(run.ctx.Log.LogFilePath) & attr::ReadOnly) != 0,
              c.readOnly)
        << c.folder;
    EXPECT_EQ(run.windows.FileContent(run.ctx.Log.LogFilePath), "line\r\n");
    EXPECT_FALSE(run.windows.HasFile(folder + "\\NYXTEMP.GIF"));
  }
}

TEST(DeleteInstallLog, RemovesEvenAReadOnlyLog) {
  TestRun run;
  run.ctx.Log.LogFilePath = "C:\\dist\\Install Log-App.txt";
  run.windows.AddFile(run.ctx.Log.LogFilePath, "x", attr::ReadOnly);
  DeleteInstallLog(run.ctx);
  EXPECT_FALSE(run.windows.HasFile(run.ctx.Log.LogFilePath));
  EXPECT_EQ(run.ctx.Log.LogFilePath, "C:\\dist\\Install Log-App.txt") << "the path stays known";
}

}  // namespace
}  // namespace nyx

namespace nyx {
namespace {

// A folder of the name a run would choose, made before by anyone, is never
// taken over: the run makes a new one of another name.
TEST(PrivateFolder, ANameThatIsTakenIsPassedOver) {
  test::TestRun first;
  first.ctx.Folders.TempFolder = "C:\\TEMP";
  first.windows.AddFolder("C:\\TEMP");
  const std::string taken = PrivateFolder(first.ctx);

  test::TestRun second;  // the same process id and clock: the same first name
  second.ctx.Folders.TempFolder = "C:\\TEMP";
  second.windows.AddFolder("C:\\TEMP");
  second.windows.AddFolder(taken);
  second.windows.AddFile(taken + "\\NYXIU.exe", "planted");
  const std::string made = PrivateFolder(second.ctx);
  EXPECT_NE(made, taken);
  EXPECT_EQ(made.rfind("C:\\TEMP\\NYX-", 0), 0u);
  // "NYX-" and the number in eight upper-case hex digits.
  const std::regex name(R"(C:\\TEMP\\NYX-[0-9A-F]{8})");
  EXPECT_TRUE(std::regex_match(taken, name)) << taken;
  EXPECT_TRUE(std::regex_match(made, name)) << made;
  EXPECT_EQ(second.windows.privateFolders.count(Upper(made)), 1u);
  EXPECT_EQ(InPrivateFolder(second.ctx, "NYXIU.exe"), made + "\\NYXIU.exe");
  EXPECT_EQ(PrivateFolder(second.ctx), made) << "one folder for the whole run";
  EXPECT_EQ(second.ExpectExit([&] { EndSetup(second.ctx); }), 1603);
  EXPECT_EQ(second.windows.FileContent(taken + "\\NYXIU.exe"), "planted") << "not the run's";
}

}  // namespace
}  // namespace nyx
