// The RUNPROGRAMS section: reading it, making commands absolute, the wait
// or no-wait decision, the restart request, failures and the current folder.
#include "actions/run_programs.h"

#include <gtest/gtest.h>

#include "core/settings_parser.h"
#include "engine/install_section.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

constexpr char kNow[] = "12/12/2026 10:00:00 PM";

// A run whose setup folder C:\dist is current, with a log to read back.
struct Runner {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;

  Runner() {
    w.now = kNow;
    w.AddFolder("C:\\Tools");
    ctx.State.InitCurrentDir = "C:\\dist";
    w.SetCurrentFolder("C:\\dist");
    ctx.Log.File = w.CreateFileForWriting("C:\\TEMP\\log.txt");
  }
  void Read(const Lines& section) {
    ctx.Definition.Lines = {"<RUNPROGRAMS>"};
    ctx.Definition.Lines.insert(ctx.Definition.Lines.end(), section.begin(), section.end());
    ctx.Definition.Lines.push_back("</RUNPROGRAMS>");
    BuildSectionIndex(ctx.Definition);
    ReadRunProgramsSection(ctx);
  }
  void Run(const Lines& section) {
    Read(section);
    ctx.Run.RunEntries = ctx.Settings.RunEntries;
    RunPrograms(ctx);
  }
  // The log's lines without their date and time.
  Lines Log() const {
    Lines lines;
    const std::string text = w.FileContent("C:\\TEMP\\log.txt");
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      std::string line = text.substr(at, end - at);
      if (line.rfind(kNow, 0) == 0) line.erase(0, sizeof kNow - 1);
      lines.push_back(line);
    }
    return lines;
  }
};

TEST(ReadRunProgramsSection, ReadsCommandsAndTheNoWaitMarker) {
  Runner r;
  r.Read({"  C:\\Tools\\setup.exe /quiet  ", "", "   ", "readme.txt  <nowait>",
          "C:\\Tools\\tool.exe /x<NoWait> ignored", "\\bin\\x.exe", "\\\\server\\share\\x.exe",
          "\\docs\\a.txt<NOWAIT>"});
  struct Expected {
    std::string command;
    bool wait;
  };
  const std::vector<Expected> expected = {
      {"C:\\Tools\\setup.exe /quiet", true},
      {"readme.txt", false},
      {"C:\\Tools\\tool.exe /x", false},
      // One leading backslash goes (the command lies under the setup
      // folder); a network path keeps both.
      {"bin\\x.exe", true},
      {"\\\\server\\share\\x.exe", true},
      {"docs\\a.txt", false},
  };
  const auto& entries = r.ctx.Settings.RunEntries;
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].Command, expected[i].command) << i;
    EXPECT_EQ(entries[i].Wait, expected[i].wait) << i;
  }
}

TEST(ReadRunProgramsSection, TheRetiredUpgraderEndsTheSetupWithItsNotice) {
  for (const char* line : {"<PROGRAMFOLDER>\\NyxUpgrader.exe /auto", "nyxupgrader.exe<NOWAIT>"}) {
    Runner r;
    EXPECT_NE(r.run.ExpectExit([&] { r.Read({"C:\\Tools\\first.exe", line}); }), -1) << line;
    EXPECT_EQ(r.run.NoticeTexts(), Lines{kUpgraderNotice}) << line;
    EXPECT_TRUE(r.w.commandsRun.empty());
  }
}

TEST(SplitCommandLine, MakesTheCommandAbsoluteAndFindsTheProgram) {
  struct Case {
    const char* command;
    const char* absolute;
    const char* folder;
    const char* fileName;
    const char* current;  // afterwards
  };
  const Case cases[] = {
      {"tools\\run.exe /a", "C:\\dist\\tools\\run.exe /a", "C:\\dist\\tools", "run.exe",
       "C:\\dist\\tools"},
      {"C:\\Tools\\setup.exe /quiet", "C:\\Tools\\setup.exe /quiet", "C:\\Tools", "setup.exe",
       "C:\\Tools"},
      {"\\tools\\x.exe", "C:\\dist\\tools\\x.exe", "C:\\dist\\tools", "x.exe", "C:\\dist\\tools"},
      // A network path; its folder cannot be made current here, so the base
      // folder stays current.
      {"\\\\server\\share\\x.exe /s", "\\\\server\\share\\x.exe /s", "\\\\server\\share", "x.exe",
       "C:\\dist"},
      // The first dot lies in the folder name: the arguments stay with the
      // file name, the folder is still found.
      {"C:\\My.Tools\\x.exe /q", "C:\\My.Tools\\x.exe /q", "C:\\My.Tools", "x.exe /q",
       "C:\\My.Tools"},
      {"readme.txt", "C:\\dist\\readme.txt", "C:\\dist", "readme.txt", "C:\\dist"},
      // A folder named like the file it holds is not cut at its own name.
      {"C:\\Tools\\readme\\readme", "C:\\Tools\\readme\\readme", "C:\\Tools\\readme", "readme",
       "C:\\Tools\\readme"},
      // A program in a drive's root: the folder is the root, not the drive's
      // last current folder.
      {"C:\\setup.exe /x", "C:\\setup.exe /x", "C:\\", "setup.exe", "C:\\"},
  };
  for (const Case& c : cases) {
    Runner r;
    for (const char* folder : {"C:\\dist\\tools", "C:\\My.Tools", "C:\\Tools\\readme"})
      r.w.AddFolder(folder);
    r.w.SetCurrentFolder("C:\\TEMP");
    std::string command = c.command;
    const ProgramPlace place = SplitCommandLine(r.ctx, command, "C:\\dist");
    EXPECT_EQ(command, c.absolute) << c.command;
    EXPECT_EQ(place.folder, c.folder) << c.command;
    EXPECT_EQ(place.fileName, c.fileName) << c.command;
    EXPECT_EQ(r.w.CurrentFolder(), c.current) << c.command;
  }
}

TEST(SplitCommandLine, DoesNothingWithoutACommandOrABaseFolder) {
  for (const auto& [command, base] : std::vector<std::pair<std::string, std::string>>{
           {"", "C:\\dist"}, {"x.exe", ""}}) {
    Runner r;
    r.w.SetCurrentFolder("C:\\TEMP");
    std::string rewritten = command;
    const ProgramPlace place = SplitCommandLine(r.ctx, rewritten, base);
    EXPECT_EQ(rewritten, command);
    EXPECT_EQ(place.folder, "");
    EXPECT_EQ(r.w.CurrentFolder(), "C:\\TEMP");
  }
}

// Programs are waited for unless marked; documents are opened through the
// shell and never waited for, marked or not.
TEST(RunPrograms, WaitsForProgramsAndOpensDocuments) {
  Runner r;
  r.w.AddFile("C:\\dist\\readme.txt", "read me");
  r.w.AddFile("C:\\dist\\notes.txt", "notes");
  r.Run({"C:\\Tools\\setup.exe /quiet", "C:\\Tools\\tool.exe /x<NOWAIT>", "readme.txt<NOWAIT>",
         "notes.txt", "c:\\tools\\job.bat", "C:\\Tools\\old.PIF", "C:\\Tools\\dos.com"});
  EXPECT_EQ(r.w.launches, (Lines{
                              "wait|C:\\Tools\\setup.exe /quiet|C:\\Tools",
                              "start|C:\\Tools\\tool.exe /x|C:\\Tools",
                              "open|C:\\dist\\readme.txt|C:\\dist",
                              "open|C:\\dist\\notes.txt|C:\\dist",
                              "wait|c:\\tools\\job.bat|c:\\tools",
                              "wait|C:\\Tools\\old.PIF|C:\\Tools",
                              "wait|C:\\Tools\\dos.com|C:\\Tools",
                          }));
  EXPECT_EQ(r.Log(), (Lines{
                         " - RUN PROGRAM: C:\\Tools\\setup.exe /quiet",
                         " - RUN PROGRAM SUCCESSFUL",
                         " - RUN PROGRAM (NO WAIT): C:\\Tools\\tool.exe /x",
                         " - RUN PROGRAM SUCCESSFUL",
                         " - RUN PROGRAM (NO WAIT): C:\\dist\\readme.txt",
                         " - RUN PROGRAM SUCCESSFUL",
                         " - RUN PROGRAM (NO WAIT): C:\\dist\\notes.txt",
                         " - RUN PROGRAM SUCCESSFUL",
                         " - RUN PROGRAM: c:\\tools\\job.bat",
                         " - RUN PROGRAM SUCCESSFUL",
                         " - RUN PROGRAM: C:\\Tools\\old.PIF",
                         " - RUN PROGRAM SUCCESSFUL",
                         " - RUN PROGRAM: C:\\Tools\\dos.com",
                         " - RUN PROGRAM SUCCESSFUL",
                     }));
  EXPECT_EQ(r.w.CurrentFolder(), "C:\\dist");
}

// Only 3010 asks for a restart; any other exit code, errors included, still
// counts as a program that ran.
TEST(RunPrograms, ExitCode3010RequestsARestart) {
  for (const uint32_t exitCode : {0u, 1u, 3010u, 1641u}) {
    Runner r;
    r.w.runAndWait = [&](const std::string&) { return exitCode; };
    r.Run({"C:\\Tools\\setup.exe /quiet"});
    EXPECT_EQ(r.ctx.Flags.RestartRequest, exitCode == kRestartExitCode) << exitCode;
    EXPECT_EQ(r.Log().back(), " - RUN PROGRAM SUCCESSFUL") << exitCode;
  }
}

TEST(RunPrograms, AFailedCommandIsLoggedAndTheListGoesOn) {
  Runner r;
  r.w.runAndWait = [](const std::string& line) -> std::optional<uint32_t> {
    if (line == "C:\\Tools\\missing.exe") return std::nullopt;
    return 0;
  };
  r.w.unstartable.insert("C:\\Tools\\gone.exe");
  r.Run({"C:\\Tools\\missing.exe", "C:\\Tools\\gone.exe<NOWAIT>", "nothere.txt<NOWAIT>",
         "<NOWAIT>", "C:\\Tools\\last.exe"});
  EXPECT_EQ(r.Log(), (Lines{
                         " - RUN PROGRAM: C:\\Tools\\missing.exe",
                         " - RUN PROGRAM FAILED!",
                         " - RUN PROGRAM (NO WAIT): C:\\Tools\\gone.exe",
                         " - RUN PROGRAM FAILED!",
                         " - RUN PROGRAM (NO WAIT): C:\\dist\\nothere.txt",
                         " - RUN PROGRAM FAILED!",
                         // A marker without a command opens nothing.
                         " - RUN PROGRAM (NO WAIT): ",
                         " - RUN PROGRAM FAILED!",
                         " - RUN PROGRAM: C:\\Tools\\last.exe",
                         " - RUN PROGRAM SUCCESSFUL",
                     }));
  EXPECT_EQ(r.w.commandsRun.back(), "C:\\Tools\\last.exe");
}

// Each command starts from the setup folder: one whose folder cannot be made
// current runs there, not in the folder of the command before it.
TEST(RunPrograms, TheSetupFolderIsCurrentAgainAfterEachCommand) {
  Runner r;
  r.Run({"C:\\Tools\\first.exe", "D:\\Missing\\second.exe", "third.exe"});
  EXPECT_EQ(r.w.launches, (Lines{
                              "wait|C:\\Tools\\first.exe|C:\\Tools",
                              "wait|D:\\Missing\\second.exe|C:\\dist",
                              "wait|C:\\dist\\third.exe|C:\\dist",
                          }));
  EXPECT_EQ(r.w.CurrentFolder(), "C:\\dist");
}

TEST(RunAndWait, LetsWindowMessagesRunWhileTheProgramRuns) {
  Runner r;
  r.w.waitsBeforeEnd = 4;
  r.w.runAndWait = [](const std::string&) { return 2u; };
  EXPECT_EQ(RunAndWait(r.ctx, "C:\\Tools\\long.exe"), std::optional<uint32_t>(2));
  // Five waits (the last one sees the end), messages after each of them.
  EXPECT_EQ(r.w.waitTimeouts.size(), 5u);
  EXPECT_EQ(r.run.host.doEventsCalls, 5);
  // Every wait rests the thread instead of spinning.
  for (const uint32_t timeout : r.w.waitTimeouts) EXPECT_GT(timeout, 0u);
  EXPECT_FALSE(r.ctx.Flags.RestartRequest);
}

TEST(RunAndWait, AProgramThatCannotStartGivesNoExitCode) {
  Runner r;
  r.w.runAndWait = [](const std::string&) { return std::nullopt; };
  EXPECT_EQ(RunAndWait(r.ctx, "C:\\Tools\\missing.exe"), std::nullopt);
  EXPECT_EQ(r.run.host.doEventsCalls, 0);
}

TEST(Pause, RestsTheRoundedTimeWhileMessagesRun) {
  struct Case {
    float seconds;
    uint32_t restedMs;
  };
  for (const Case c : {Case{2.0f, 2000}, Case{0.0015f, 2}, Case{0.0004f, 0}, Case{-1.0f, 0}}) {
    Runner r;
    uint32_t rested = 0;
    r.ctx.engineHooks.Sleep = [&](RunContext&, uint32_t ms) {
      rested += ms;
      r.w.tickCount += ms;
    };
    Pause(r.ctx, c.seconds);
    EXPECT_EQ(rested, c.restedMs) << c.seconds;
    if (c.restedMs > 0) { EXPECT_GT(r.run.host.doEventsCalls, 1) << c.seconds; }
  }
}

// In an install: the commands get this attempt's program folder at their
// place in the second keyword pass, and the parsed list keeps its keyword.
TEST(RunPrograms, AnInstallRunsTheCommandsWithItsProgramFolder) {
  TestRun run;
  RunContext& ctx = run.ctx;
  ctx.Definition.Lines = {
      "<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "</PROGRAMINFO>", "<MISCELLANEOUS>",
      "</MISCELLANEOUS>", "<INSTALL>", "a.txt<TO><PROGRAMFOLDER>", "</INSTALL>", "<RUNPROGRAMS>",
      "<PROGRAMFOLDER>\\bin\\setup.exe /quiet", "</RUNPROGRAMS>"};
  run.windows.AddFile("C:\\dist\\a.txt", "A");
  BuildSectionIndex(ctx.Definition);
  ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
  ctx.Folders.WindowsFolder = "C:\\WINDOWS";
  ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
  ctx.Folders.TempFolder = "C:\\TEMP";
  ctx.Os.PlatformId = 2;
  ctx.sectionReaders.Install = ReadInstallSection;
  ctx.sectionReaders.RunPrograms = ReadRunProgramsSection;
  ParseSettings(ctx, ParsePass::Full);
  run.windows.runAndWait = [](const std::string&) { return kRestartExitCode; };
  for (const char* folder : {"C:\\Program Files\\App", "D:\\Apps\\App"}) {
    run.windows.AddFolder(folder);
    ctx.State.ProgramPath = folder;
    ctx.State.DoingTheInstall = true;
    EXPECT_EQ(run.ExpectExit([&] { RunInstall(ctx); }), -1);
    EXPECT_EQ(run.windows.commandsRun.back(), std::string(folder) + "\\bin\\setup.exe /quiet");
    const std::string log = run.windows.FileContent("C:\\dist\\Install Log-App.txt");
    const std::string framed = std::string(" - BEGIN Processing Run Program items\r\n") + kNow +
                               " - RUN PROGRAM: " + folder + "\\bin\\setup.exe /quiet\r\n" +
                               kNow + " - RUN PROGRAM SUCCESSFUL\r\n" + kNow +
                               " - END Processing Run Program items\r\n";
    EXPECT_NE(log.find(framed), std::string::npos) << log;
  }
  EXPECT_EQ(ctx.Settings.RunEntries.at(0).Command, "<PROGRAMFOLDER>\\bin\\setup.exe /quiet");
  EXPECT_TRUE(ctx.Flags.RestartRequest);
}

}  // namespace
}  // namespace nyx
