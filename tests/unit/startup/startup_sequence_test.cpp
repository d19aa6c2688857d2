/*
 * Tests drive the startup sequence against a fake Windows held by test::TestRun. Each test seeds
 * the fake with a command line, files, resources, version strings or hooks, runs RunStartup on
 * run.ctx, and then reads back what the run context and the fake recorded. The definition comes
 * from a file named first on the command line or, failing that, from resource 17; with neither,
 * the run ends through ExpectExit. Later tests cover the splash, audio, the animation support
 * program and its private folder, and the diagnostic log. ParseSettings' full pass and
 * RunDiagnostic are only called after RunStartup has filled the context.
 */
#include "startup/startup_sequence.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "fake/test_context.h"
#include "core/audio.h"
#include "core/settings_parser.h"

namespace nyx {
namespace {

using test::TestRun;

// The builder's own wording, in any letter case, and a blank description both give an empty title.
// A 39-character description is kept whole, while a 40-character one is replaced by "Setup".
TEST(ProgramTitle, TakesTheFileDescriptionUnlessItIsTheBuilders) {
  struct Case {
    const char* description;
    const char* title;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"NYX Setup program", ""},
      {"made with nyx setup", ""},
      {"Acme Paint Setup", "Acme Paint Setup"},
      {"123456789012345678901234567890123456789", "123456789012345678901234567890123456789"},
      {"1234567890123456789012345678901234567890", "Setup"},
  };
  // Streaming the description names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(ProgramTitle(c.description), c.title) << c.description;
}

// A minimal definition with CRLF line ends: five lines, which is why the next test expects
// LineCount() to be 5.
const char kDefinition[] = "<PROGRAMINFO>\r\nNAME:App\r\n</PROGRAMINFO>\r\n<INSTALL>\r\n</INSTALL>\r\n";

TEST(RunStartup, ADefinitionPathOnTheCommandLineNamesTheSetupFolder) {
  TestRun run;
  // The first token is taken as the definition path; only what follows it, "/SILENT", is kept in
  // ctx.CommandLine.
  run.windows.commandLine = "D:\\work\\NYXset.dat /SILENT";
  run.windows.AddFile("D:\\work\\NYXset.dat", kDefinition);
  // With these two flag files beside the definition, the run is expected to set SourceOnCd.
  run.windows.AddFile("D:\\work\\bp-nyxsetflag.dat", "");
  run.windows.AddFile("D:\\work\\cdflag.dat", "");
  run.windows.versionStrings["FileDescription"] = "Acme Setup";
  RunStartup(run.ctx);
  EXPECT_EQ(run.ctx.SetupFolder, "D:\\work");
  // ExeFolder stays the folder of the running program in the fake, apart from the setup folder
  // taken from the command line.
  EXPECT_EQ(run.ctx.ExeFolder, "C:\\dist");
  EXPECT_EQ(run.ctx.CommandLine, "/SILENT");
  // The process's current folder is moved to the setup folder as well.
  EXPECT_EQ(run.windows.CurrentFolder(), "D:\\work");
  EXPECT_EQ(run.ctx.Definition.LineCount(), 5);
  EXPECT_TRUE(run.ctx.SourceOnCd);
  EXPECT_EQ(run.ctx.Folders.TempFolder, "C:\\TEMP");
  EXPECT_EQ(run.windows.applicationTitle, "Acme Setup");
  // Common controls are initialised exactly once.
  EXPECT_EQ(run.windows.commonControlsInitialised, 1);
  EXPECT_TRUE(run.ctx.UseLongPathApi);
}

TEST(RunStartup, WithoutADefinitionTheRunEndsWithMessage34) {
  TestRun run;
  // An empty TestRun has neither a definition file nor resource 17, so startup shows one notice
  // and exits with code 1603.
  EXPECT_EQ(run.ExpectExit([&] { RunStartup(run.ctx); }), 1603);
  ASSERT_EQ(run.NoticeTexts().size(), 1u);
  EXPECT_EQ(run.NoticeTexts()[0].rfind("Setup Error! Did you extract your files?", 0), 0u);
  // Without a definition path on the command line, the setup folder falls back to the program's
  // own folder.
  EXPECT_EQ(run.ctx.SetupFolder, "C:\\dist");
  EXPECT_FALSE(run.ctx.SourceOnCd);
}

TEST(RunStartup, OldWindowsDoNotUseTheLongPathCalls) {
  TestRun run;
  // The fake's default version turns UseLongPathApi on, as in the test above; a major version of 4
  // is enough to keep it off.
  run.windows.version.major = 4;
  // No path is on the command line here, so the definition is read from resource 17.
  run.windows.rcData[17] = kDefinition;
  RunStartup(run.ctx);
  EXPECT_FALSE(run.ctx.UseLongPathApi);
}

TEST(UnknownStartupError, NamesTheErrorNumber) {
  TestRun run;
  // The error number is appended after "Error #: " and followed by a period.
  EXPECT_EQ(run.ExpectExit([&] { UnknownStartupError(run.ctx, 7); }), 1603);
  EXPECT_EQ(run.NoticeTexts(),
            std::vector<std::string>{
                "ERROR: An unknown serious error occurred which prevents Setup from launching.  "
                "This program cannot be installed on your computer. Error #: 7."});
}

}  // namespace
}  // namespace nyx

namespace nyx {
namespace {

TEST(SplashFontSize, LongNamesShrinkInWesternLanguages) {
  struct Case {
    Language base;
    size_t length;
    double points;
  };
  // Western names shrink in steps by length: English 23 characters gives 24 points, 24 gives 20,
  // 28 gives 18 and 32 gives 16. Portuguese at 27 and German at 31 follow the same steps, while
  // Japanese and Russian stay at 24 even at 40 characters.
  const Case cases[] = {
      {Language::English, 23, 24},  {Language::English, 24, 20}, {Language::Portuguese, 27, 20},
      {Language::English, 28, 18},  {Language::German, 31, 18},  {Language::English, 32, 16},
      {Language::Japanese, 40, 24}, {Language::Russian, 40, 24},
  };
  // The name is c.length copies of 'x', because only its length matters here.
  for (const auto& c : cases)
    EXPECT_EQ(SplashFontSize(c.base, std::string(c.length, 'x')), c.points)
        << c.base << " " << c.length;
}

const char kGerman[] =
    "<PROGRAMINFO>\r\nNAME:App\r\n</PROGRAMINFO>\r\n<GUI>\r\nUSELANGUAGE:GERMAN\r\n"
    "MSGONSTARTUP:Willkommen!\r\n</GUI>\r\n<INSTALL>\r\n</INSTALL>\r\n";

TEST(RunStartup, ShowsTheMessageOnStartupInTheChosenLanguage) {
  test::TestRun run;
  run.windows.rcData[17] = kGerman;
  RunStartup(run.ctx);
  EXPECT_EQ(run.ctx.Language, Language::German);
  ASSERT_EQ(run.host.shown.size(), 1u);
  // The caption comes from the chosen language, while the label shows the definition's own
  // MSGONSTARTUP text unchanged.
  EXPECT_EQ(run.host.shown[0].caption, "Hinweis");
  EXPECT_EQ(run.host.shown[0]["Label1"].text, "Willkommen!");
}

TEST(RunStartup, SilentRunsShowNoMessageOnStartup) {
  test::TestRun run;
  run.windows.rcData[17] =
      "<PROGRAMINFO>\r\nNAME:App\r\nTYPE:PATCH\r\n</PROGRAMINFO>\r\n<GUI>\r\n"
      "MSGONSTARTUP:Hello\r\n</GUI>\r\n<INSTALL>\r\n</INSTALL>\r\n";
  run.windows.commandLine = "/SILENT";
  RunStartup(run.ctx);
  // TYPE:PATCH honours /SILENT, and a silent run skips the message that would otherwise be shown.
  EXPECT_EQ(run.ctx.SilentLevel, SilentLevel::Silent);
  EXPECT_TRUE(run.host.shown.empty());
}

// A return-error file an earlier run left would tell the calling program of
// a very silent run that this run failed too; runs that write none keep it.
TEST(RunStartup, AVerySilentRunClearsAnEarlierReturnError) {
  struct Case {
    const char* type;
    const char* commandLine;
    bool cleared;
  };
  // UPGRADEONLY with /VERYSILENT, and Application with /QUIET or /PLAN=, remove the file. Patch
  // with /SILENT, Application with /VERYSILENT, and a run with no switch keep it.
  const Case cases[] = {
      {"UPGRADEONLY", "/VERYSILENT", true},
      {"APPLICATION", "/QUIET", true},
      {"APPLICATION", "/PLAN=C:\\plan.json", true},
      {"PATCH", "/SILENT", false},
      {"APPLICATION", "/VERYSILENT", false},  // ignored by an Application setup
      {"APPLICATION", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.commandLine);
    test::TestRun run;
    run.windows.rcData[17] = std::string("<PROGRAMINFO>\r\nNAME:App\r\nTYPE:") + c.type +
                             "\r\n</PROGRAMINFO>\r\n<GUI>\r\n</GUI>\r\n<INSTALL>\r\n</INSTALL>\r\n";
    run.windows.commandLine = c.commandLine;
    // The stale file lies in the shared temporary folder, which the fake reports as C:\TEMP.
    run.windows.AddFile("C:\\TEMP\\nyxreturnerror.dat", "An earlier failure.\r\n");
    RunStartup(run.ctx);
    // A case counts as cleared when the file no longer exists after startup.
    EXPECT_EQ(!run.windows.HasFile("C:\\TEMP\\nyxreturnerror.dat"), c.cleared);
  }
}

TEST(RunStartup, MusicStartsWithTheSplashOrWaitsForTheMainWindow) {
  struct Case {
    const char* gui;
    const char* commandLine;
    AudioState audioState;
    std::vector<std::string> calls;
  };
  // With SHOWWELCOME:1 the sound starts during startup and loops; with SHOWWELCOME:0 nothing is
  // played yet and the state stays Deferred.
  const Case cases[] = {
      {"SHOWWELCOME:1", "", AudioState::Playing, {"wave:C:\\DIST\\AUDIO.WAV loop"}},
      {"SHOWWELCOME:0", "", AudioState::Deferred, {}},
  };
  for (const auto& c : cases) {
    test::TestRun run;
    run.windows.rcData[17] = std::string("<PROGRAMINFO>\r\nNAME:App\r\n</PROGRAMINFO>\r\n<GUI>\r\n") +
                             c.gui +
                             "\r\n</GUI>\r\n<MISCELLANEOUS>\r\nAUDIOPLAY:1\r\nAUDIOLOOP:1\r\n"
                             "</MISCELLANEOUS>\r\n<INSTALL>\r\n</INSTALL>\r\n";
    run.windows.AddFile("C:\\dist\\audio.wav", "RIFF");
    // Both a wave and an mp3 file exist, and the expected calls show that the wave is the one
    // played. Its path is recorded upper-cased.
    run.windows.AddFile("C:\\dist\\audio.mp3", "ID3");
    RunStartup(run.ctx);
    EXPECT_EQ(run.ctx.Flags.AudioState, c.audioState) << c.gui;
    EXPECT_EQ(run.windows.soundCalls, c.calls) << c.gui;
  }
}

TEST(RunStartup, ShowsTheSplashOnlyInInteractiveRunsWithShowWelcome) {
  struct Case {
    const char* type;
    const char* gui;
    const char* commandLine;
    bool splash;
  };
  const Case cases[] = {
      {"APPLICATION", "SHOWWELCOME:1", "", true},
      {"APPLICATION", "SHOWWELCOME:0", "", false},
      {"PATCH", "SHOWWELCOME:1", "", true},
      {"PATCH", "SHOWWELCOME:1", "/SILENT", false},
      {"PATCH", "SHOWWELCOME:1", "/VERYSILENT", false},
  };
  for (const auto& c : cases) {
    test::TestRun run;
    run.windows.rcData[17] = std::string("<PROGRAMINFO>\r\nNAME:App\r\nTYPE:") + c.type +
                             "\r\n</PROGRAMINFO>\r\n<GUI>\r\n" + c.gui +
                             "\r\n</GUI>\r\n<INSTALL>\r\n</INSTALL>\r\n";
    run.windows.commandLine = c.commandLine;
    int splashes = 0;
    // The hook counts splash shows and checks that Timer1 is already running when the splash
    // appears, so the timer must start before showSplash is called.
    run.ctx.showSplash = [&](RunContext& ctx) {
      ++splashes;
      EXPECT_TRUE(ctx.Flags.Timer1Running);
    };
    RunStartup(run.ctx);
    const std::string where = std::string(c.type) + " " + c.gui + " " + c.commandLine;
    EXPECT_EQ(splashes, c.splash ? 1 : 0) << where;
    // A run without a splash must not leave Timer1 running either.
    if (!c.splash) {
      EXPECT_FALSE(run.ctx.Flags.Timer1Running) << where;
    }
  }
}

TEST(StartAudio, PlaysMp3ThroughTheCommandInterface) {
  test::TestRun run;
  // The setup folder ends in a backslash here, and the played path has no doubled separator.
  run.ctx.SetupFolder = "C:\\dist\\";
  run.windows.AddFile("C:\\dist\\audio.mp3", "ID3");
  StartAudio(run.ctx, false);
  StopAudio(run.ctx);
  // The mp3 goes through the command interface: play with its upper-cased path, then StopAudio
  // closes all.
  EXPECT_EQ(run.windows.soundCalls,
            (std::vector<std::string>{"mci:play C:\\DIST\\AUDIO.MP3", "mci:close all"}));
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, at + to.size(), so a replacement that itself
  // contains `from` is not replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A definition of "App" with `gui` as its GUI section.
std::string WithGui(const std::string& gui) {
  return "<PROGRAMINFO>\r\nNAME:App\r\n</PROGRAMINFO>\r\n<GUI>\r\n" + gui +
         "\r\n</GUI>\r\n<INSTALL>\r\n</INSTALL>\r\n";
}

// The animation support program: where it comes from, what it is given, and
// whether the animation may be used afterwards. A carried program is written
// into the run's private folder, and whichever runs gets that folder as its
// temporary folder, where it leaves the picture.
TEST(RunStartup, TheAnimationNeedsItsSupportProgramToLeaveControlAndPicture) {
  const std::string kBeside = "C:\\dist\\NYXAnimSupport.exe";
  const std::string kExtracted = "<private>\\NYXAnimSupport.exe";
  // kSystem begins with a blank, so each expected command reads as the program path, a space, then
  // the system folder.
  const std::string kSystem = " C:\\WINDOWS\\system32";
  struct Case {
    const char* name;
    const char* showAnimation;  // the GUI line
    bool beside;                // NYXAnimSupport.exe lies beside the setup
    bool resource;              // the program carries resource 15
    bool leavesControl;         // the support program writes Gif89.dll
    bool leavesPicture;         // ... and NYXTEMP.GIF in its temporary folder
    std::vector<std::string> commands;
    bool animationOff;
    bool unavailable;
  };
  // The animation stays usable only when a support program is found and, after it runs, both
  // Gif89.dll in system32 and NYXTEMP.GIF in the private folder exist. The "beside, works" case
  // shows that a program beside the setup is preferred over resource 15. Without SHOWANIMATION:1
  // nothing runs and no private folder is made.
  const Case cases[] = {
      {"no SHOWANIMATION", "", true, true, true, true, {}, true, true},
      {"SHOWANIMATION:0", "SHOWANIMATION:0", true, true, true, true, {}, true, true},
      {"beside, works", "SHOWANIMATION:1", true, true, true, true, {kBeside + kSystem}, false,
       false},
      {"resource, works", "SHOWANIMATION:1", false, true, true, true, {kExtracted + kSystem},
       false, false},
      {"no control", "SHOWANIMATION:1", true, false, false, true, {kBeside + kSystem}, true,
       true},
      {"no picture", "SHOWANIMATION:1", false, true, true, false, {kExtracted + kSystem}, true,
       true},
      {"neither program", "SHOWANIMATION:1", false, false, true, true, {}, true, true},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.windows.rcData[17] = WithGui(c.showAnimation);
    if (c.beside) run.windows.AddFile(kBeside, "MZ beside");
    if (c.resource) run.windows.rcData[15] = std::string("MZ\0carried", 10);
    // A picture of that name in the shared temporary folder is not the
    // support program's and counts for nothing.
    run.windows.AddFile("C:\\TEMP\\NYXTEMP.GIF", "someone else's");
    // The fake's run hook plays the support program: it writes its outputs and puts the picture in
    // the last temporary folder it was given.
    run.windows.runAndWait = [&](const std::string&) {
      if (c.leavesControl) run.windows.AddFile("C:\\WINDOWS\\system32\\Gif89.dll", "");
      if (c.leavesPicture)
        run.windows.AddFile(run.windows.tempFoldersGiven.back() + "\\NYXTEMP.GIF", "GIF89a");
      return std::optional<uint32_t>(0);
    };
    RunStartup(run.ctx);
    // PrivateFolderPath is only known after the run, so "<private>" in the expected commands is
    // replaced with it.
    const std::string folder = run.ctx.PrivateFolderPath;
    std::vector<std::string> commands;
    for (std::string command : c.commands)
      commands.push_back(ReplaceAll(command, "<private>", folder));
    EXPECT_EQ(run.windows.commandsRun, commands) << c.name;
    // One temporary folder is given for each command run, and each of them is the private folder.
    EXPECT_EQ(run.windows.tempFoldersGiven,
              std::vector<std::string>(c.commands.size(), folder)) << c.name;
    EXPECT_EQ(run.ctx.Flags.AnimationOff, c.animationOff) << c.name;
    EXPECT_EQ(run.ctx.Flags.AnimationUnavailable, c.unavailable) << c.name;
    if (!c.commands.empty()) {
      // The private folder is made under C:\TEMP with the prefix "NYX-", and the fake records it
      // once under its upper-cased name.
      EXPECT_EQ(folder.rfind("C:\\TEMP\\NYX-", 0), 0u) << c.name;
      EXPECT_EQ(run.windows.privateFolders.count(Upper(folder)), 1u) << c.name;
      EXPECT_EQ(AnimationPicturePath(run.ctx), folder + "\\NYXTEMP.GIF") << c.name;
    } else {
      EXPECT_EQ(folder, "") << c.name << ": nothing to run, no folder";
    }
    // Resource 15's bytes, embedded NUL included, are written unchanged into the private folder.
    if (!c.beside && c.resource && c.showAnimation == std::string("SHOWANIMATION:1")) {
      EXPECT_EQ(run.windows.FileContent(folder + "\\NYXAnimSupport.exe"),
                std::string("MZ\0carried", 10))
          << c.name;
    }
  }
}

// A program of the support program's name that someone put into the shared
// temporary folder is never run; the carried one runs from the private folder.
TEST(RunStartup, ASupportProgramInTheSharedTemporaryFolderIsNeverRun) {
  TestRun run;
  run.windows.rcData[17] = WithGui("SHOWANIMATION:1");
  run.windows.rcData[15] = "new";
  // The planted file must run neither in place of the carried one nor be overwritten by it.
  run.windows.AddFile("C:\\TEMP\\NYXAnimSupport.exe", "planted");
  RunStartup(run.ctx);
  ASSERT_EQ(run.windows.commandsRun.size(), 1u);
  EXPECT_EQ(run.windows.commandsRun[0],
            run.ctx.PrivateFolderPath + "\\NYXAnimSupport.exe C:\\WINDOWS\\system32");
  EXPECT_EQ(run.windows.FileContent("C:\\TEMP\\NYXAnimSupport.exe"), "planted");
}

// Without a usable temporary folder the carried program cannot run; the
// run goes on without animation.
TEST(RunStartup, ACarriedSupportProgramThatCannotBeWrittenOnlyTurnsTheAnimationOff) {
  TestRun run;
  run.windows.rcData[17] = WithGui("SHOWANIMATION:1");
  run.windows.rcData[15] = "MZ";
  // With C:\TEMP read-only, no private folder can be written, so nothing runs.
  run.windows.MakeFolderReadOnly("C:\\TEMP");
  RunStartup(run.ctx);
  EXPECT_TRUE(run.windows.commandsRun.empty());
  EXPECT_TRUE(run.ctx.Flags.AnimationOff);
  EXPECT_TRUE(run.ctx.Flags.AnimationUnavailable);
}

// A setup folder or a system folder with a blank would make Windows look for
// "C:\My.exe" first, or split the argument; both paths go quoted.
TEST(RunStartup, TheSupportProgramsCommandQuotesItsPaths) {
  TestRun run;
  // Blanks in both the program's folder and the system folder force quoting of both command
  // arguments.
  run.windows.modulePath = "C:\\My Setup\\setup.exe";
  run.windows.systemFolder = "C:\\My Windows\\system32";
  run.windows.AddFolder("C:\\My Setup");
  run.windows.rcData[17] = WithGui("SHOWANIMATION:1");
  run.windows.AddFile("C:\\My Setup\\NYXAnimSupport.exe", "MZ");
  RunStartup(run.ctx);
  const std::vector<std::string> quoted = {
      "\"C:\\My Setup\\NYXAnimSupport.exe\" \"C:\\My Windows\\system32\""};
  EXPECT_EQ(run.windows.commandsRun, quoted);
}

// The full pass of a classic setup turns the animation on by default, but
// not when its support is missing, and SHOWANIMATION:1 does not either.
TEST(RunStartup, MissingAnimationSupportKeepsTheAnimationOffInTheFullPass) {
  for (bool supported : {false, true}) {
    TestRun run;
    // The classic GUI's default for the animation is decided only in the full settings pass, so
    // ParseSettings runs after startup.
    run.windows.rcData[17] = WithGui("GUITYPE:CLASSIC\r\nSHOWANIMATION:1");
    if (supported) {
      run.windows.AddFile("C:\\dist\\NYXAnimSupport.exe", "MZ");
      run.windows.runAndWait = [&](const std::string&) {
        run.windows.AddFile("C:\\WINDOWS\\system32\\Gif89.dll", "");
        run.windows.AddFile(run.windows.tempFoldersGiven.back() + "\\NYXTEMP.GIF", "GIF89a");
        return std::optional<uint32_t>(0);
      };
    }
    RunStartup(run.ctx);
    ParseSettings(run.ctx, ParsePass::Full);
    EXPECT_EQ(run.ctx.Flags.AnimationOff, !supported) << supported;
  }
}

// The diagnostic run writes the log with its diagnostic header and shows it
// in Notepad when the system has one; it never waits for Notepad.
TEST(RunDiagnostic, WritesTheDiagnosticLogAndOpensItInNotepad) {
  for (bool notepad : {true, false}) {
    TestRun run;
    // /DIAG selects the diagnostic run; the definition is resource 17 as usual.
    run.windows.commandLine = "/DIAG";
    run.windows.rcData[17] = kDefinition;
    if (notepad) run.windows.AddFile("C:\\WINDOWS\\system32\\notepad.exe", "MZ");
    RunStartup(run.ctx);
    ParseSettings(run.ctx, ParsePass::Full);  // as the main window's load does first
    // The diagnostic run ends the process with exit code 0.
    EXPECT_EQ(run.ExpectExit([&] { RunDiagnostic(run.ctx); }), 0);
    const std::string log = run.windows.FileContent("C:\\dist\\Install Log-App.txt");
    EXPECT_EQ(log.rfind("INSTALLATION LOG FILE FOR App\r\n***DIAGNOSTIC MODE***\r\n", 0), 0u)
        << log;
    EXPECT_NE(log.find("END DIAGNOSTIC MODE LOG FILE"), std::string::npos);
    // Only the diagnostic part is logged; no installation begins.
    EXPECT_EQ(log.find("BEGIN Program Installation"), std::string::npos);
    EXPECT_FALSE(run.ctx.Log.File) << "the log is closed before Notepad opens it";
    const std::vector<std::string> started = {
        "C:\\WINDOWS\\system32\\notepad.exe \"C:\\dist\\Install Log-App.txt\""};
    // Notepad is started only when notepad.exe exists, with the log path quoted. programsStarted
    // records launches without waiting, apart from commandsRun.
    EXPECT_EQ(run.windows.programsStarted, notepad ? started : std::vector<std::string>{});
    EXPECT_TRUE(run.windows.commandsRun.empty()) << "nothing is waited for";
  }
}

TEST(RunStartup, RussianWithoutACyrillicFontContinuesInEnglish) {
  test::TestRun run;
  run.windows.rcData[17] =
      "<PROGRAMINFO>\r\nNAME:App\r\n</PROGRAMINFO>\r\n<GUI>\r\nUSELANGUAGE:RUSSIAN\r\n</GUI>\r\n"
      "<INSTALL>\r\n</INSTALL>\r\n";
  // The fake reports this charset as missing, which is enough for a Russian definition to fall
  // back to English.
  run.host.missingCharsets = {204};
  RunStartup(run.ctx);
  EXPECT_EQ(run.ctx.Language, Language::English);
}

}  // namespace
}  // namespace nyx
