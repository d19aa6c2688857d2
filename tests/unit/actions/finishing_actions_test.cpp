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
    f.windows.AddRegistryString(RegistryRoot::LocalMachine, "SOFTWARE\\NYX Setup", "AppPath",
                                "C:\\Builder");
    if (c.library) f.windows.AddFile("C:\\Builder\\Internal\\vlib\\VL32C.dll", "MZ");
    OpenProgram(f.ctx);
    EXPECT_EQ(f.windows.programsStarted, c.started) << c.name;
    EXPECT_EQ(f.LauncherFile(), c.launcherFile) << c.name;
    EXPECT_EQ(f.windows.CurrentFolder(), "C:\\dist") << c.name << ": the setup folder again";
  }
}

TEST(OpenReadme, ATextFileOpensInNotepad) {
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
    EXPECT_FALSE(f.windows.HasFile("C:\\TEMP\\nyxiurpa.html")) << c.name << ": the probe goes";
  }
}

TEST(FinishingActions, AreWiredForTheWindows) {
  Finishing f;
  f.ctx.State.RunElevated = true;
  WireFinishingActions(f.ctx);
  f.ctx.finishingActions.OpenProgram(f.ctx);
  f.ctx.finishingActions.RestartComputer(f.ctx);
  EXPECT_EQ(f.windows.programsStarted, Lines{"C:\\App\\app.exe /min"});
  EXPECT_EQ(f.windows.restarts, 1);
}

}  // namespace
}  // namespace nyx
