// The finishing actions: the program command split, how the program and the
// README are started with and without elevation, the web page through the
// default browser, the restart.
#include "actions/finishing_actions.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitProgramCommand, ProgramArgumentsAndFolder) {
  struct Case {
    const char* command;
    const char* program;
    const char* arguments;
    const char* folder;
    bool runnable;
  };
  // Spaces between the program and its arguments shrink to the one that begins the arguments, and
  // trailing spaces are dropped, so "app.exe   /min " gives " /min".
  const Case cases[] = {
      {"C:\\App\\app.exe", "C:\\App\\app.exe", "", "C:\\App", true},
      {"C:\\App\\app.exe   /min ", "C:\\App\\app.exe", " /min", "C:\\App", true},
      {"C:\\App\\run.bat x", "C:\\App\\run.bat", " x", "C:\\App", true},
      // A later extension of the list replaces an earlier one.
      {"C:\\App\\tool.exe.com", "C:\\App\\tool.exe.com", "", "C:\\App", true},
      {"C:\\App\\readme.txt", "C:\\App\\readme.txt", "", "C:\\App", false},
      {"C:\\App Dir\\app.exe /x", "C:\\App Dir\\app.exe", " /x", "C:\\App Dir", true},
  };
  for (const Case& c : cases) {
    const ProgramCommand p = SplitProgramCommand(c.command);
    EXPECT_EQ(p.program, c.program) << c.command;
    EXPECT_EQ(p.arguments, c.arguments) << c.command;
    EXPECT_EQ(p.folder, c.folder) << c.command;
    EXPECT_EQ(p.runnable, c.runnable) << c.command;
  }
}

// The README's name holds a space, so its quoting can be checked. app.exe exists and the current
// folder is the setup folder, so a test can see it restored after a start.
struct Finishing : test::TestRun {
  Finishing() {
    ctx.SetupFolder = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Os.MajorVersion = 6;
    ctx.Run.ProgramToOpen = "C:\\App\\app.exe /min";
    ctx.Run.ReadmeToOpen = "C:\\App\\read me.txt";
    windows.AddFolder("C:\\App");
    windows.AddFile("C:\\App\\app.exe", "MZ");
    windows.SetCurrentFolder("C:\\dist");
  }
  // Tests expect empty text here whenever OpenProgram handed nothing to the launcher.
  std::string LauncherFile() { return windows.FileContent("C:\\TEMP\\NYXBSreturn.dat"); }
};

// Elevated, the program starts at once from its own folder; not elevated, it
// goes to the non-elevated launcher library when the builder's installation
// has one, else to the launcher that started the setup.
TEST(OpenProgram, ElevatedStartsItNonElevatedHandsItOn) {
  struct Case {
    const char* name;
    bool elevated;
    int major;
    bool library;
    Lines started;
    std::string launcherFile;
  };
  // Not elevated, the library route needs both major version 6 and the library file, and it starts
  // Rundll32 with the quoted program, its arguments, then "^" and the program's folder. Without
  // the library, or on version 5 even with it, the command line is written to the launcher file
  // instead.
  const Case cases[] = {
      {"elevated", true, 6, false, {"C:\\App\\app.exe /min"}, ""},
      {"Vista, launcher library",
       false,
       6,
       true,
       {"Rundll32 \"C:\\Builder\\Internal\\vlib\\VL32C.dll\",RunNonElevated "
        "\"C:\\App\\app.exe\" /min^C:\\App"},
       ""},
      {"Vista, no library", false, 6, false, {}, "C:\\App\\app.exe /min\r\n"},
      {"XP", false, 5, true, {}, "C:\\App\\app.exe /min\r\n"},
  };
  for (const Case& c : cases) {
    Finishing f;
    f.ctx.State.RunElevated = c.elevated;
    f.ctx.Os.MajorVersion = c.major;
    // The builder's installation is found through AppPath under LocalMachine, and the library path
    // is built under that folder.
    f.windows.AddRegistryString(RegistryRoot::LocalMachine, "SOFTWARE\\NYX Setup", "AppPath",
                                "C:\\Builder");
    if (c.library) f.windows.AddFile("C:\\Builder\\Internal\\vlib\\VL32C.dll", "MZ");
    OpenProgram(f.ctx);
    EXPECT_EQ(f.windows.programsStarted, c.started) << c.name;
    EXPECT_EQ(f.LauncherFile(), c.launcherFile) << c.name;
    // The program is started from its own folder, so the current folder has to be set back to the
    // setup folder afterwards.
    EXPECT_EQ(f.windows.CurrentFolder(), "C:\\dist") << c.name << ": the setup folder again";
  }
}

TEST(RequestedExecutionLevel, TheLevelInsideTheElementOnly) {
  struct Case {
    const char* manifest;
    const char* level;
  };
  // The element and attribute names match in any case, either quote is accepted, and the value's
  // first letter is lowered (HighestAvailable gives highestAvailable). A line break may separate
  // the element name from its attribute. A value cut before its closing quote still counts.
  const Case cases[] = {
      {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>", "asInvoker"},
      {"<RequestedExecutionLevel Level='HighestAvailable'>", "highestAvailable"},
      {"<requestedExecutionLevel\r\n level=\"requireAdministrator\"/>", "requireAdministrator"},
      // A word after the element's end is not its level.
      {"<requestedExecutionLevel level=\"x\"/><!-- asInvoker -->", ""},
      {"<requestedExecutionLevel level=\"asInvoker", "asInvoker"},  // cut, no ">"
      {"<assembly><trustInfo/></assembly>", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestedExecutionLevel(c.manifest), c.level) << c.manifest;
}

// The program's manifest decides how it is started: a program that asks for
// administrator rights (or the highest available) starts with the setup's
// rights, else it goes to the launcher that started the setup.
TEST(CheckOpenProgramElevation, TheManifestDecidesHowTheProgramStarts) {
  // Builds a UTF-16LE file: the FF FE byte-order mark, then each character of the text followed by
  // a zero byte, so the reader is shown to handle a wide manifest.
  const std::string utf16 = std::string("\xFF\xFE") + [] {
    std::string wide;
    for (char ch : std::string("<requestedExecutionLevel level=\"requireAdministrator\"/>"))
      wide += std::string(1, ch) + '\0';
    return wide;
  }();
  struct Case {
    const char* name;
    bool elevatedBefore;
    std::optional<std::string> manifestFile;
    std::optional<std::string> embedded;
    const char* level;
    bool turnedOn;
  };
  // The manifest file beside the program is read first, and only when it has no level is the
  // embedded one used. requireAdministrator and highestAvailable turn elevation on. A run that is
  // already elevated reports the level but turns nothing on.
  const Case cases[] = {
      {"asInvoker file", false, "<requestedExecutionLevel level=\"asInvoker\"/>", std::nullopt,
       "asInvoker", false},
      {"requireAdministrator file", false,
       "<requestedExecutionLevel level=\"requireAdministrator\"/>", std::nullopt,
       "requireAdministrator", true},
      {"highestAvailable embedded", false, std::nullopt,
       "<requestedExecutionLevel level=\"highestAvailable\"/>", "highestAvailable", true},
      {"a file without a level leaves it to the embedded one", false, "<assembly/>",
       "<requestedExecutionLevel level=\"requireAdministrator\"/>", "requireAdministrator",
       true},
      {"the file wins", false, "<requestedExecutionLevel level=\"asInvoker\"/>",
       "<requestedExecutionLevel level=\"requireAdministrator\"/>", "asInvoker", false},
      {"UTF-16 file", false, utf16, std::nullopt, "requireAdministrator", true},
      {"no manifest", false, std::nullopt, std::nullopt, "", false},
      {"already elevated", true, "<requestedExecutionLevel level=\"requireAdministrator\"/>",
       std::nullopt, "requireAdministrator", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Finishing f;
    // /BS marks the setup as started by the launcher, so a program that is not elevated is written
    // to NYXBSreturn.dat.
    f.ctx.CommandLine = "/BS";
    f.ctx.State.RunElevated = c.elevatedBefore;
    if (c.manifestFile) f.windows.AddFile("C:\\App\\app.exe.manifest", *c.manifestFile);
    // The embedded manifest is registered under the upper-cased program path, so the lookup must
    // ignore the path's case.
    if (c.embedded) f.windows.embeddedManifests["C:\\APP\\APP.EXE"] = *c.embedded;
    const ElevationCheck check = CheckOpenProgramElevation(f.ctx);
    EXPECT_EQ(check.level, c.level);
    EXPECT_EQ(check.elevated, c.turnedOn);
    // Once turned on, elevation stays on in the run's state for everything started afterwards.
    EXPECT_EQ(f.ctx.State.RunElevated, c.elevatedBefore || c.turnedOn);
    // Vista, started by the launcher, no builder installation: the program
    // is started by the setup only when elevated.
    OpenProgram(f.ctx);
    const bool direct = c.elevatedBefore || c.turnedOn;
    EXPECT_EQ(f.windows.programsStarted, direct ? Lines{"C:\\App\\app.exe /min"} : Lines{});
    EXPECT_EQ(f.LauncherFile(), direct ? "" : "C:\\App\\app.exe /min\r\n");
  }
}

TEST(CheckOpenProgramElevation, NoProgramNoCheck) {
  Finishing f;
  // A program of only spaces counts as none: no manifest is read, not even the one an empty
  // program name would point to in the setup folder.
  f.ctx.Run.ProgramToOpen = "  ";
  f.windows.AddFile("C:\\dist\\.manifest", "<requestedExecutionLevel level=\"requireAdministrator\"/>");
  EXPECT_EQ(CheckOpenProgramElevation(f.ctx).level, "");
  EXPECT_FALSE(f.ctx.State.RunElevated);
}

// The launcher file: the program's command line alone, named for the
// launcher that started the setup; the README is a line of its own after it.
TEST(LauncherFile, ProgramThenReadmeInTheCallersFile) {
  struct Case {
    const char* commandLine;
    const char* file;
  };
  // The file's name carries the launcher's switches in order: /BS gives NYXBSreturn.dat, /IU /BS
  // gives NYXIUBSreturn.dat.
  for (const Case& c : {Case{"/BS", "C:\\TEMP\\NYXBSreturn.dat"},
                        Case{"/IU /BS", "C:\\TEMP\\NYXIUBSreturn.dat"}}) {
    Finishing f;
    f.ctx.CommandLine = c.commandLine;
    // Version 5 takes the launcher-file route whatever else is present.
    f.ctx.Os.MajorVersion = 5;
    // A stale line from an earlier run must be replaced, not appended to.
    f.windows.AddFile(c.file, "C:\\Old\\stale.exe\r\n");  // an earlier run's
    OpenProgram(f.ctx);
    EXPECT_EQ(f.windows.FileContent(c.file), "C:\\App\\app.exe /min\r\n") << c.commandLine;
  }
  // The README is opened with the editor in the Windows folder, and its path is quoted because it
  // holds a space.
  const std::string readme = "C:\\WINDOWS\\notepad.exe \"C:\\App\\read me.txt\"\r\n";
  for (bool program : {true, false}) {
    Finishing f;
    f.ctx.CommandLine = "/BS";
    f.windows.AddFile("C:\\TEMP\\NYXBSreturn.dat", "C:\\Old\\stale.exe\r\n");
    if (program) OpenProgram(f.ctx);
    OpenReadme(f.ctx);
    // Without the program's line the README's starts the file: an earlier
    // run's program is never handed on.
    EXPECT_EQ(f.LauncherFile(), (program ? "C:\\App\\app.exe /min\r\n" : "") + readme) << program;
    EXPECT_TRUE(f.windows.programsStarted.empty());
  }
}

TEST(RefreshShell, OnlyWhenTheRunAskedForIt) {
  struct Case {
    bool force;
    bool requested;
    int notices;
  };
  // Either ForceShellUpdate or the run's request gives exactly one association notice; neither
  // gives none.
  for (const Case& c : {Case{true, false, 1}, Case{false, true, 1}, Case{false, false, 0}}) {
    Finishing f;
    f.ctx.Settings.ForceShellUpdate = c.force;
    f.ctx.Flags.ShellRefreshRequest = c.requested;
    RefreshShell(f.ctx);
    EXPECT_EQ(f.windows.associationNotices, c.notices) << c.force << c.requested;
  }
}

TEST(OpenReadme, ATextFileOpensInNotepad) {
  // Elevated, the README's command is started at once; not elevated, it becomes a line of the
  // launcher file, like the program.
  for (bool elevated : {true, false}) {
    Finishing f;
    f.ctx.State.RunElevated = elevated;
    OpenReadme(f.ctx);
    const std::string command = "C:\\WINDOWS\\notepad.exe \"C:\\App\\read me.txt\"";
    EXPECT_EQ(f.windows.programsStarted, elevated ? Lines{command} : Lines{}) << elevated;
    EXPECT_EQ(f.LauncherFile(), elevated ? "" : command + "\r\n") << elevated;
  }
}

TEST(OpenWebPage, TheDefaultBrowserOpensItWhenOnline) {
  struct Case {
    const char* name;
    bool online;
    bool checkOnline;
    std::optional<std::string> browser;
    Lines started;
  };
  // A browser path with a space is quoted, one without is not. Skipping the online check opens the
  // page even when offline. Offline with the check, or with no HTML handler, nothing starts.
  const Case cases[] = {
      {"online", true, true, "C:\\Web\\browse.exe", {"C:\\Web\\browse.exe http://nyx.example/"}},
      {"offline but not asked", false, false, "C:\\Web Tools\\b.exe",
       {"\"C:\\Web Tools\\b.exe\" http://nyx.example/"}},
      {"offline", false, true, "C:\\Web\\browse.exe", {}},
      {"no browser", true, true, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    Finishing f;
    f.windows.connected = c.online;
    f.windows.htmlHandler = c.browser;
    OpenWebPage(f.ctx, "http://nyx.example/", c.checkOnline);
    EXPECT_EQ(f.windows.programsStarted, c.started) << c.name;
    // Whatever the outcome, the probe file that the run leaves in the temp folder must be gone
    // afterwards.
    EXPECT_FALSE(f.windows.HasFile("C:\\TEMP\\nyxiurpa.html")) << c.name << ": the probe goes";
  }
}

TEST(FinishingActions, AreWiredForTheWindows) {
  Finishing f;
  f.ctx.State.RunElevated = true;
  // Wiring fills ctx.finishingActions, and calls made through it must reach the real program start
  // and restart.
  WireFinishingActions(f.ctx);
  f.ctx.finishingActions.OpenProgram(f.ctx);
  f.ctx.finishingActions.RestartComputer(f.ctx);
  EXPECT_EQ(f.windows.programsStarted, Lines{"C:\\App\\app.exe /min"});
  EXPECT_EQ(f.windows.restarts, 1);
}

}  // namespace
}  // namespace nyx
