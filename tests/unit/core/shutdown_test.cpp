#include "core/shutdown.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;

const char* const kTempFiles[] = {"NYXTICA5.GIF", "NYXAnimSupport.exe", "NYXIU.EXE",
                                  "NYXTEMP.GIF", "S-unins.exe"};

TEST(EndSetup, RemovesTheTemporaryFilesInOrderAndExitsWithZero) {
  TestRun run;
  run.ctx.Folders.TempFolder = "C:\\TEMP";
  run.ctx.Settings.UninstallerFileName = "unins.exe";
  for (const char* name : kTempFiles) run.windows.AddFile(std::string("C:\\TEMP\\") + name, "x");
  run.windows.AddFile("C:\\TEMP\\keep.txt", "x");
  EXPECT_EQ(run.ExpectExit([&] { EndSetup(run.ctx); }), 0);
  std::vector<std::string> expected;
  for (const char* name : kTempFiles) expected.push_back(std::string("C:\\TEMP\\") + name);
  EXPECT_EQ(run.windows.deletedFiles, expected);
  EXPECT_TRUE(run.windows.HasFile("C:\\TEMP\\keep.txt"));
}

TEST(EndSetup, MissingOrLockedFilesAreSilent) {
  TestRun run;
  run.ctx.Folders.TempFolder = "C:\\TEMP";
  run.windows.AddFile("C:\\TEMP\\S-", "x");  // no uninstaller: the bare prefix
  run.windows.AddFile("C:\\TEMP\\NYXIU.EXE", "x");
  run.windows.MarkInUse("C:\\TEMP\\NYXIU.EXE");
  EXPECT_EQ(run.ExpectExit([&] { EndSetup(run.ctx); }), 0);
  EXPECT_EQ(run.windows.deletedFiles, std::vector<std::string>{"C:\\TEMP\\S-"});
  EXPECT_TRUE(run.windows.HasFile("C:\\TEMP\\NYXIU.EXE"));
}

TEST(EndSetup, BeforeTheFoldersAreKnownNothingIsDeleted) {
  TestRun run;
  run.windows.AddFile("C:\\NYXTEMP.GIF", "not ours");
  run.windows.SetCurrentFolder("C:\\");
  EXPECT_EQ(run.ExpectExit([&] { EndSetup(run.ctx); }), 0);
  EXPECT_TRUE(run.windows.HasFile("C:\\NYXTEMP.GIF"));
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
  EXPECT_EQ(run.ExpectExit([&] { FatalNotice(run.ctx, "It broke."); }), 0);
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
    run.ctx.Folders.TempFolder = "C:\\TEMP";
    run.windows.AddFile("C:\\TEMP\\NYXTEMP.GIF", "x");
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
    EXPECT_FALSE(run.windows.HasFile("C:\\TEMP\\NYXTEMP.GIF"));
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
