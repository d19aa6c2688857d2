/*
 * Tests the LINKS section from a line's syntax to the shortcuts it leaves on disk. ParseLinkLine
 * splits one line, ReadLinksSection keeps the parsed links at load, and the links are made during
 * an install attempt. LinkRun builds a whole setup definition and a fake computer with named shell
 * folders, then drives them through InstallFlow as the main window does: Load once, then
 * ConfirmFolder and Run for each attempt. Results are checked in the fake's shell links and files,
 * the uninstall file list, the notices shown, and the log block between BEGIN and END Processing
 * Links. Link scope and its switch come last, across attempts that must each start from the parsed
 * locations.
 */
#include "actions/links.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/settings_parser.h"
#include "engine/install_section.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"
#include "flow/install_flow.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

// The notice for links that could not be created. kMessage39 below is for an unexpected error that
// suspends link processing.
constexpr char kMessage38[] = "Setup error: One or more of the links could not be created.";
constexpr char kMessage39[] =
    "Setup error: There was a problem in setting one or more of the links.  Installation will "
    "now continue.";
// Where INITIALFOLDER:App is installed under the fake Program Files folder; kApp is the installed
// target that links point to.
constexpr char kProgram[] = "C:\\Program Files\\App";
constexpr char kApp[] = "C:\\Program Files\\App\\app.exe";

// The shell's folders of the fake computer, by id.
const std::map<int, std::string> kShellFolders = {
    {0x00, "C:\\Users\\me\\Desktop"},
    {0x19, "C:\\Users\\Public\\Desktop"},
    {0x0B, "C:\\Users\\me\\Start Menu"},
    {0x16, "C:\\ProgramData\\Start Menu"},
    {0x02, "C:\\Users\\me\\Start Menu\\Programs"},
    {0x17, "C:\\ProgramData\\Start Menu\\Programs"},
    {0x07, "C:\\Users\\me\\Start Menu\\Programs\\Startup"},
    {0x18, "C:\\ProgramData\\Start Menu\\Programs\\Startup"},
};

// A setup of "App 1.0" that installs app.exe into C:\Program Files\App and
// makes the links `links`, driven through the install flow as a window does.
struct LinkRun {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;
  // The flow keeps a reference to ctx, so it is declared after run.
  InstallFlow flow{ctx};

  explicit LinkRun(const Lines& links, const Lines& gui = {}, const Lines& programInfo = {},
                   bool shellNamesFolders = true) {
    // NAME and VERSION also give the default programs group, App1.0, that the location cases
    // expect.
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "INITIALFOLDER:App"};
    lines.insert(lines.end(), programInfo.begin(), programInfo.end());
    lines.insert(lines.end(), {"</PROGRAMINFO>", "<GUI>"});
    lines.insert(lines.end(), gui.begin(), gui.end());
    lines.insert(lines.end(), {"</GUI>", "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>", "</INSTALL>",
                               "<LINKS>"});
    lines.insert(lines.end(), links.begin(), links.end());
    lines.push_back("</LINKS>");
    ctx.Definition.Lines = lines;
    BuildSectionIndex(ctx.Definition);
    ctx.SetupFolder = "C:\\dist";
    ctx.Os.PlatformId = 2;
    ctx.Os.MajorVersion = 5;  // a Windows the load's checks accept
    ctx.Language = Language::English;
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    // The section readers are wired here, so that Load reads INSTALL and LINKS with the real
    // readers.
    ctx.sectionReaders.Install = ReadInstallSection;
    ctx.sectionReaders.Links = ReadLinksSection;
    // Drive C is listed so that the window's folder check finds the target's drive.
    ctx.installWindowHooks.ListDrives = [](RunContext&) { return Lines{"C"}; };
    w.specialFolders[0x26] = "C:\\Program Files";
    for (const char* folder : {"C:\\Program Files", "C:\\TEMP", "C:\\WINDOWS", "C:\\dist"})
      w.AddFolder(folder);
    w.AddFile("C:\\dist\\app.exe", "MZ app");
    // When false, the shell names no folder here, and the links fall back to folders under the
    // Windows folder.
    if (shellNamesFolders) {
      for (const auto& [id, folder] : kShellFolders) {
        w.specialFolders[id] = folder;
        w.AddFolder(folder);
      }
    }
    // Only the early pass runs here; Load does the rest, and it is what fills ctx.Settings.Links.
    ParseSettings(ctx, ParsePass::Early);
  }

  // The earlier installation that a patch or an upgrade found, with its
  // uninstall data.
  void FoundEarlierInstallation(const std::string& name) {
    ctx.State.Type = SetupType::Patch;
    ctx.State.OldProgramName = name;
    ctx.State.OldInstallFolder = "C:\\Old";
    ctx.State.OldUninstaller = "C:\\Old\\Uninstall-Old.exe";
    ctx.State.OldUninstallFile = "C:\\Old\\NYXun.dat";
    w.AddFolder("C:\\Old");
    // A minimal uninstall file for the earlier installation, ending with its end-marker line.
    w.AddFile(ctx.State.OldUninstallFile,
              "<PROGRAMINFO>\r\nREMPROGFOLDER:0\r\n</PROGRAMINFO>\r\n"
              "*****END OF UNINSTALL DEFINITION FILE FOR Old*****\r\n");
  }

  // A user without administrator rights, whom the definition lets install
  // for himself.
  void PlayNonAdministrator() {
    // The index was built before this section existed, so it is rebuilt and the early pass runs
    // again.
    ctx.Definition.Lines.insert(ctx.Definition.Lines.end(),
                                {"<PREREQUISITES>", "ALLOWNONADMIN:1", "</PREREQUISITES>"});
    BuildSectionIndex(ctx.Definition);
    ParseSettings(ctx, ParsePass::Early);
    ctx.Os.IsNt = true;
    // A non-administrator on NT, under ALLOWNONADMIN:1, gives the CurrentUser install rights that
    // the scope test expects.
    w.administrator = false;
  }

  // The main window's load; returns the exit code when it ends the run.
  int Load() { return run.ExpectExit([&] { flow.Load(); }); }
  // Install Now into the default folder: one install attempt.
  RunResult Attempt() {
    // InitText1 holds the default folder that Load offered.
    EXPECT_TRUE(flow.ConfirmFolder(ctx.State.InitText1));
    uint32_t elapsed = 0;
    return flow.Run(elapsed);
  }
  RunResult Install() {
    Load();
    return Attempt();
  }
  std::string Log() const { return w.FileContent("C:\\dist\\Install Log-App.txt"); }
  // The log lines of the link step, without their time.
  Lines LinkLog() const {
    const std::string log = Log();
    // The block starts at " - BEGIN", so the time of the BEGIN line itself is not in it.
    const size_t begin = log.find(" - BEGIN Processing Links");
    const size_t end = log.find(" - END Processing Links");
    Lines out;
    // Without both markers, for example when the link step never ran, the list is empty.
    if (begin == std::string::npos || end == std::string::npos) return out;
    std::string block = log.substr(begin, end - begin);
    for (size_t at = 0; at < block.size();) {
      size_t eol = block.find("\r\n", at);
      if (eol == std::string::npos) eol = block.size();
      std::string line = block.substr(at, eol - at);
      // Each line begins with the fake's fixed time, so stripping it as a prefix leaves text that
      // can be compared exactly.
      if (line.rfind(w.now, 0) == 0) line.erase(0, w.now.size());
      out.push_back(line);
      // Steps past the two characters of the line break.
      at = eol + 2;
    }
    // The BEGIN line itself and the time of the END line.
    out.erase(out.begin());
    out.pop_back();
    return out;
  }
  bool Logged(const std::string& line) const {
    const Lines log = LinkLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

// --- the line syntax -----------------------------------------------------------------

TEST(ParseLinkLine, ReadsEveryPartOfALine) {
  struct Case {
    const char* line;
    LinkEntry want;
  };
  // Fields in order: target, location, name, arguments, icon file, icon index, show command.
  // Without <ICON> the target is the icon, with index "0". The show command defaults to "5"; min
  // gives "7", and max or Maximized gives "3".
  const Case cases[] = {
      {"C:\\a.exe<LOCATION>DESKTOPUSER<NAME>App",
       {"C:\\a.exe", "DESKTOPUSER", "App", "", "C:\\a.exe", "0", "5"}},
      // Markers in any case; values keep their case and are trimmed.
      {"  C:\\A.exe <location> ProgramsAll\\My Tools <name> My App <arguments> /x /Y  "
       "<windowstate> min ",
       {"C:\\A.exe", "ProgramsAll\\My Tools", "My App", "/x /Y", "C:\\A.exe", "0", "7"}},
      // Name and arguments end at the next "<".
      {"a<LOCATION>b<NAME>N<ARGUMENTS>-q<WINDOWSTATE>Maximized",
       {"a", "b", "N", "-q", "a", "0", "3"}},
      // An icon with its index, then the window state.
      {"a.exe<LOCATION>DESKTOPALL<NAME>A<ICON>app.ico,2<WINDOWSTATE>max",
       {"a.exe", "DESKTOPALL", "A", "", "app.ico", "2", "3"}},
      // An icon path that begins with a folder keyword.
      {"<PROGRAMFOLDER>\\a.exe<LOCATION>X<NAME>A<ICON><PROGRAMFOLDER>\\a.ico,1<WINDOWSTATE>Normal",
       {"<PROGRAMFOLDER>\\a.exe", "X", "A", "", "<PROGRAMFOLDER>\\a.ico", "1", "5"}},
      {"a.exe<LOCATION>X<NAME>A<ICON><PROGRAMFOLDER>\\a.ico",
       {"a.exe", "X", "A", "", "<PROGRAMFOLDER>\\a.ico", "0", "5"}},
      // The icon text is trimmed once, its two parts are not.
      {"a.exe<LOCATION>X<NAME>A<ICON> app.ico , 3 ", {"a.exe", "X", "A", "", "app.ico ", " 3", "5"}},
      // Only "<WINDOWSTATE>" may follow "<ICON>": another marker is read as
      // part of the icon (and, for the index, cut at its "<").
      {"a.exe<LOCATION>X<NAME>A<ICON>i.ico,4<ARGUMENTS>/s",
       {"a.exe", "X", "A", "/s", "i.ico", "4", "5"}},
      // An unknown window state keeps the normal window.
      {"a<LOCATION>b<NAME>c<WINDOWSTATE>hidden", {"a", "b", "c", "", "a", "0", "5"}},
      // Web addresses have no default icon.
      {"http://example.com/<LOCATION>DESKTOPUSER<NAME>Site",
       {"http://example.com/", "DESKTOPUSER", "Site", "", "", "", "5"}},
      {"www.example.com<LOCATION>DESKTOPUSER<NAME>Site<ICON>C:\\i.ico,4",
       {"www.example.com", "DESKTOPUSER", "Site", "", "C:\\i.ico", "4", "5"}},
      {"HTTPS://example.com<LOCATION>L<NAME>S<ICON>C:\\i.ico",
       {"HTTPS://example.com", "L", "S", "", "C:\\i.ico", "", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<LinkEntry> e = ParseLinkLine(c.line);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Target, c.want.Target);
    EXPECT_EQ(e->Location, c.want.Location);
    EXPECT_EQ(e->Name, c.want.Name);
    EXPECT_EQ(e->Arguments, c.want.Arguments);
    EXPECT_EQ(e->IconFile, c.want.IconFile);
    EXPECT_EQ(e->IconIndex, c.want.IconIndex);
    EXPECT_EQ(e->ShowCommand, c.want.ShowCommand);
  }
}

TEST(ParseLinkLine, LinesThatAreNotLinks) {
  // A line is a link only with both <LOCATION> and <NAME>, and with <LOCATION> first.
  for (const char* line : {"", "a.exe<NAME>A", "a.exe<LOCATION>DESKTOPUSER",
                           "a.exe<NAME>A<LOCATION>DESKTOPUSER", "just a comment"})
    EXPECT_FALSE(ParseLinkLine(line)) << line;
}

TEST(ReadLinksSection, KeepsTheLinksInFileOrderAndIgnoresOtherLines) {
  // Lines that are not links are skipped without a notice, and the links keep their order in the
  // file.
  LinkRun r({"a.exe<LOCATION>DESKTOPUSER<NAME>A", "", "a note without markers",
             "b.exe<NAME>B<LOCATION>DESKTOPUSER", "c.exe<LOCATION>STARTUPALL<NAME>C"});
  // -1 means the load did not end the run.
  ASSERT_EQ(r.Load(), -1);
  ASSERT_EQ(r.ctx.Settings.Links.size(), 2u);
  EXPECT_EQ(r.ctx.Settings.Links[0].Name, "A");
  EXPECT_EQ(r.ctx.Settings.Links[1].Name, "C");
  EXPECT_TRUE(r.run.NoticeTexts().empty());
}

// --- where links go ----------------------------------------------------------------

TEST(CreateLinks, LocationsAndTheUsersChoices) {
  struct Case {
    const char* name;
    std::string location;
    Lines gui;
    // The choices the user left: Programs, Start Menu, Desktop ticked.
    bool programs, startMenu, desktop;
    bool programsBoxHidden;  // the wizard had no room for it
    std::string linkFolder;  // empty: refused
    std::string kindLine;    // empty: none
  };
  const std::string desktop = kShellFolders.at(0x00);
  // A box that is shown and cleared refuses its links. The state of a hidden box is ignored, which
  // covers the desktop box under DESKTOPCHECKVISIBLE:0, the start menu box by default and a
  // programs box the wizard hid. Startup has no box. A folder written as a path follows the box
  // its path names: Desktop the desktop box, Start Menu\Programs only the programs box, Start Menu
  // alone the start menu box.
  const Case cases[] = {
      {"user desktop", "DESKTOPUSER", {}, true, true, true, false, desktop,
       " - Link is for DesktopUser"},
      {"common desktop", "desktopall", {}, true, true, true, false, "C:\\Users\\Public\\Desktop",
       " - Link is for DesktopALL"},
      {"desktop box shown and cleared", "DESKTOPUSER", {}, true, true, false, false, "",
       " - Link is for DesktopUser"},
      {"desktop box hidden and cleared", "DESKTOPALL", {"DESKTOPCHECKVISIBLE:0"}, true, true,
       false, false, "C:\\Users\\Public\\Desktop", " - Link is for DesktopALL"},
      {"start menu box hidden by default", "STARTMENUUSER", {}, true, false, true, false,
       "C:\\Users\\me\\Start Menu", " - Link is for StartMenuUser"},
      {"start menu box shown and cleared", "STARTMENUALL", {"STARTMENUCHECKVISIBLE:1"}, true,
       false, true, false, "", " - Link is for StartMenuALL"},
      {"start menu box shown and ticked", "STARTMENUALL\\Sub", {"STARTMENUCHECKVISIBLE:1"}, true,
       true, true, false, "C:\\ProgramData\\Start Menu\\Sub", " - Link is for StartMenuALL"},
      {"programs subfolder, trailing backslash", "programsuser\\My Tools\\", {}, true, true, true,
       false, "C:\\Users\\me\\Start Menu\\Programs\\My Tools", " - Link is for ProgramsUser"},
      {"programs box shown and cleared", "PROGRAMSALL\\Tools", {}, false, true, true, false, "",
       " - Link is for ProgramsALL"},
      {"programs box hidden by the wizard", "PROGRAMSALL\\Tools", {}, false, true, true, true,
       "C:\\ProgramData\\Start Menu\\Programs\\Tools", " - Link is for ProgramsALL"},
      {"programs group from NAME: and VERSION:", "PROGRAMSALL", {}, true, true, true, false,
       "C:\\ProgramData\\Start Menu\\Programs\\App1.0", " - Link is for ProgramsALL"},
      {"startup has no box", "STARTUPUSER", {"STARTMENUCHECKVISIBLE:1"}, false, false, false,
       false, "C:\\Users\\me\\Start Menu\\Programs\\Startup", " - Link is for StartupUser"},
      {"common startup", "STARTUPALL", {}, true, true, true, false,
       "C:\\ProgramData\\Start Menu\\Programs\\Startup", " - Link is for StartupALL"},
      {"a folder of its own", "C:\\Links", {}, false, false, false, false, "C:\\Links",
       " - Link is for non-predefined/<&Hx> location"},
      {"a desktop folder, box cleared", "C:\\Users\\me\\Desktop\\Stuff", {}, true, true, false,
       false, "", ""},
      {"a programs folder, programs cleared", "C:\\Start Menu\\Programs\\X", {}, false, true,
       true, false, "", ""},
      {"a programs folder, start menu cleared", "C:\\Start Menu\\Programs\\X",
       {"STARTMENUCHECKVISIBLE:1"}, true, false, true, false, "C:\\Start Menu\\Programs\\X",
       " - Link is for non-predefined/<&Hx> location"},
      {"a start menu folder, start menu cleared", "C:\\Start Menu\\X",
       {"STARTMENUCHECKVISIBLE:1"}, true, false, true, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRun r({"<PROGRAMFOLDER>\\app.exe<LOCATION>" + c.location + "<NAME>App Link"}, c.gui);
    r.Load();
    r.ctx.State.Choices.ProgramsLink = c.programs;
    r.ctx.State.Choices.StartMenuLink = c.startMenu;
    r.ctx.State.Choices.DesktopLink = c.desktop;
    r.ctx.State.ProgramsLinkBoxHidden = c.programsBoxHidden;
    ASSERT_EQ(r.Attempt(), RunResult::Installed);
    if (!c.kindLine.empty()) { EXPECT_TRUE(r.Logged(c.kindLine)); }
    if (c.linkFolder.empty()) {
      EXPECT_TRUE(r.w.shellLinks.empty());
      EXPECT_TRUE(r.Logged(
          " - Link not created because the user chose not to allow links to this location"));
      // A refused link leaves nothing for the uninstaller.
      EXPECT_EQ(r.ctx.Run.UninstallFileList, Lines{});
      EXPECT_TRUE(r.run.NoticeTexts().empty()) << "the user's choice is no error";
      continue;
    }
    const std::string path = c.linkFolder + "\\App Link.lnk";
    ASSERT_TRUE(r.w.ShellLinkAt(path));
    EXPECT_TRUE(r.w.HasFile(path));
    EXPECT_EQ(r.ctx.Run.UninstallFileList, Lines{path});
    EXPECT_TRUE(r.Logged(" - Link created successfully"));
    EXPECT_TRUE(r.run.NoticeTexts().empty());
  }
}

TEST(CreateLinks, FallbackFoldersWhenTheShellCannotNameThem) {
  struct Case {
    std::string location;
    bool userFolderNamed;  // the shell names only the current user's folder
    std::string linkFolder;
  };
  // With no folders named by the shell, every location falls back under the Windows folder. An ALL
  // location whose all-users folder is unnamed uses the current user's folder when the shell names
  // that one.
  const Case cases[] = {
      {"DESKTOPUSER", false, "C:\\WINDOWS\\Desktop"},
      {"DESKTOPALL", false, "C:\\WINDOWS\\Desktop"},
      {"DESKTOPALL", true, "C:\\Users\\me\\Desktop"},
      {"STARTMENUALL", false, "C:\\WINDOWS\\Start Menu"},
      {"STARTMENUALL", true, "C:\\Users\\me\\Start Menu"},
      {"PROGRAMSUSER\\Tools", false, "C:\\WINDOWS\\Start Menu\\Programs\\Tools"},
      {"PROGRAMSALL", false, "C:\\WINDOWS\\Start Menu\\Programs\\App1.0"},
      {"STARTUPALL", false, "C:\\WINDOWS\\Start Menu\\Programs\\Startup"},
      {"STARTUPALL", true, "C:\\Users\\me\\Start Menu\\Programs\\Startup"},
  };
  // The current user's counterpart of each ALL location, keyed as in kShellFolders.
  const std::map<std::string, int> userIds = {
      {"DESKTOPALL", 0x00}, {"STARTMENUALL", 0x0B}, {"STARTUPALL", 0x07}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location + (c.userFolderNamed ? " (user folder named)" : ""));
    LinkRun r({"<PROGRAMFOLDER>\\app.exe<LOCATION>" + c.location + "<NAME>A"}, {}, {}, false);
    if (c.userFolderNamed) {
      const int id = userIds.at(c.location);
      r.w.specialFolders[id] = kShellFolders.at(id);
      r.w.AddFolder(kShellFolders.at(id));
    }
    ASSERT_EQ(r.Install(), RunResult::Installed);
    EXPECT_TRUE(r.w.ShellLinkAt(c.linkFolder + "\\A.lnk"));
    if (!c.userFolderNamed) {
      // The fallback folder does not exist on the fake, so it is created, logged and recorded
      // first among the created folders.
      EXPECT_TRUE(r.Logged(" - Folder does not exist so creating it: " + c.linkFolder));
      // Created folders are recorded for removal.
      EXPECT_EQ(Upper(r.ctx.Run.CreatedFolders.front()), Upper(c.linkFolder));
    }
    EXPECT_TRUE(r.run.NoticeTexts().empty());
  }
}

TEST(CreateLinks, AFolderThatWasNotFoundIsAnError) {
  // The unfound folder refuses only its own link: B is still made, and the notice is shown once.
  LinkRun r({"<PROGRAMFOLDER>\\app.exe<LOCATION><FOLDERNOTFOUND>\\Sub<NAME>A",
             "<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPUSER<NAME>B"});
  ASSERT_EQ(r.Install(), RunResult::Installed);
  EXPECT_TRUE(r.Logged(
      " - Link not created because the <&Hx> location couldn't be located on this computer"));
  EXPECT_EQ(r.ctx.Run.UninstallFileList, Lines{"C:\\Users\\me\\Desktop\\B.lnk"});
  EXPECT_EQ(r.run.NoticeTexts(), Lines{kMessage38});
}

// A folder written without a drive or share would be taken from wherever
// the setup runs, and a relative path in the uninstall data would make the
// uninstaller refuse it all: such a link is not created, and that is an error.
TEST(CreateLinks, AFolderThatIsNotAFullPathIsAnError) {
  // A share path counts as full, so B is made in every case.
  for (const char* location : {"Programs\\Tools", "\\Tools", "C:Tools", "..\\Tools"}) {
    SCOPED_TRACE(location);
    LinkRun r({std::string("<PROGRAMFOLDER>\\app.exe<LOCATION>") + location + "<NAME>A",
               "<PROGRAMFOLDER>\\app.exe<LOCATION>\\\\server\\share\\Links<NAME>B"});
    // The share must exist, so that the link into its Links subfolder can be made.
    r.w.AddFolder("\\\\server\\share");
    ASSERT_EQ(r.Install(), RunResult::Installed);
    EXPECT_TRUE(r.Logged(
        std::string(" - Link not created because its location is not a full folder path: ") +
        location));
    EXPECT_EQ(r.ctx.Run.UninstallFileList, Lines{"\\\\server\\share\\Links\\B.lnk"});
    EXPECT_EQ(r.run.NoticeTexts(), Lines{kMessage38});
  }
}

// --- what a link holds ---------------------------------------------------------------

TEST(CreateLinks, ShellLinkHoldsTheLinesValues) {
  // Both the target and the icon use <PROGRAMFOLDER>, so the check also covers substitution in the
  // icon path.
  LinkRun r({"<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPUSER<NAME>Notes<ARGUMENTS>/open \"x y\""
             "<ICON><PROGRAMFOLDER>\\app.exe,2<WINDOWSTATE>MIN"});
  ASSERT_EQ(r.Install(), RunResult::Installed);
  const ShellLinkSpec* link = r.w.ShellLinkAt("C:\\Users\\me\\Desktop\\Notes.lnk");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Target, kApp);
  EXPECT_EQ(link->WorkingFolder, kProgram);
  EXPECT_EQ(link->Arguments, "/open \"x y\"");
  EXPECT_EQ(link->IconFile, kApp);
  EXPECT_EQ(link->IconIndex, 2);
  // The line's MIN gives 7, as ParseLinkLine reads min.
  EXPECT_EQ(link->ShowCommand, 7);
  EXPECT_EQ(link->Description, "Notes");
  // The processing line shows the target already resolved, followed by the location as it was
  // written.
  const Lines expected = {"",
                          " - Processing link: " + std::string(kApp) + "<TO>DESKTOPUSER",
                          " - Preparing to create link",
                          " - Link is for DesktopUser",
                          " - Ready to create link",
                          " - Link created successfully",
                          ""};
  EXPECT_EQ(r.LinkLog(), expected);
  // The program folder went into the attempt's copy only.
  EXPECT_EQ(r.ctx.Settings.Links[0].Target, "<PROGRAMFOLDER>\\app.exe");
  EXPECT_EQ(r.ctx.Settings.Links[0].IconFile, "<PROGRAMFOLDER>\\app.exe");
}

TEST(MakeShellLinkSpec, DescriptionWorkingFolderAndNumbers) {
  // The arguments are: link path, target, working folder, arguments, icon file, icon index, show
  // command. The description is the file name without its extension, matched in any case. An empty
  // working folder becomes the target's folder (C:\P). The index "x" is not a number and gives 0,
  // while " 3" gives 3.
  const ShellLinkSpec s =
      MakeShellLinkSpec("C:\\L\\My App.LNK", "C:\\P\\app.exe", "", "", "i.ico", "x", " 3");
  EXPECT_EQ(s.Description, "My App");
  EXPECT_EQ(s.WorkingFolder, "C:\\P");
  EXPECT_EQ(s.IconIndex, 0);
  EXPECT_EQ(s.ShowCommand, 3);
  EXPECT_EQ(MakeShellLinkSpec("C:\\L\\a.lnk", "C:\\P\\a.exe", "D:\\W", "", "", "", "5")
                .WorkingFolder,
            "D:\\W");
}

TEST(CreateLinks, WebAddressesBecomeInternetShortcuts) {
  struct Case {
    std::string line;
    std::string path;
    std::string content;
  };
  // A web address becomes a .url file, not a shell link. With an icon, an IconIndex line and then
  // an IconFile line follow, with the program folder resolved.
  const Case cases[] = {
      {"http://example.com/help<LOCATION>DESKTOPUSER<NAME>Help", "C:\\Users\\me\\Desktop\\Help.url",
       "[InternetShortcut]\r\nURL=http://example.com/help\r\n"},
      {"WWW.example.com<LOCATION>C:\\Links<NAME>Home", "C:\\Links\\Home.url",
       "[InternetShortcut]\r\nURL=WWW.example.com\r\n"},
      {"https://example.com<LOCATION>DESKTOPALL<NAME>Site<ICON><PROGRAMFOLDER>\\app.exe,1",
       "C:\\Users\\Public\\Desktop\\Site.url",
       "[InternetShortcut]\r\nURL=https://example.com\r\nIconIndex=1\r\nIconFile=" +
           std::string(kApp) + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LinkRun r({c.line});
    r.w.AddFolder("C:\\Links");
    ASSERT_EQ(r.Install(), RunResult::Installed);
    EXPECT_EQ(r.w.FileContent(c.path), c.content);
    EXPECT_TRUE(r.w.shellLinks.empty());
    // Creating a .url file sets the shell refresh request.
    EXPECT_TRUE(r.ctx.Flags.ShellRefreshRequest);
    EXPECT_EQ(r.ctx.Run.UninstallFileList, Lines{c.path});
    EXPECT_TRUE(r.Logged(" - Link created successfully"));
  }
}

TEST(CreateLinks, TheUninstallLink) {
  const std::string line =
      "<UNINSTALLPROGRAM><LOCATION>PROGRAMSALL\\App<NAME>Remove App<WINDOWSTATE>MAX";
  {
    SCOPED_TRACE("with uninstall support");
    LinkRun r({line}, {}, {"UNINSTALLSUPPORT:1"});
    r.w.rcData[5] = "MZ uninstaller";
    ASSERT_EQ(r.Install(), RunResult::Installed);
    // The uninstaller is written into the program folder and named after NAME:.
    const std::string uninstaller = std::string(kProgram) + "\\Uninstall-App.exe";
    const ShellLinkSpec* link =
        r.w.ShellLinkAt("C:\\ProgramData\\Start Menu\\Programs\\App\\Remove App.lnk");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->Target, uninstaller);
    // The uninstall file's path is passed quoted, as one argument.
    EXPECT_EQ(link->Arguments, "\"" + std::string(kProgram) + "\\NYXun.dat\"") << "one argument";
    EXPECT_EQ(link->IconFile, uninstaller);
    EXPECT_EQ(link->IconIndex, 0);
    // The line's MAX is not applied to the uninstall link, which keeps 5.
    EXPECT_EQ(link->ShowCommand, 5);
    EXPECT_TRUE(r.Logged(" - Link item points to the Uninstall program"));
    EXPECT_TRUE(r.run.NoticeTexts().empty());
  }
  {
    SCOPED_TRACE("without uninstall support");
    LinkRun r({line}, {}, {"UNINSTALLSUPPORT:0"});
    ASSERT_EQ(r.Install(), RunResult::Installed);
    // With uninstall support off, the link is refused as an invalid path, and the step ends with
    // the notice to the user.
    const Lines expected = {"",
                            " - Processing link: <UNINSTALLPROGRAM><TO>PROGRAMSALL\\App",
                            " - Link item points to the Uninstall program",
                            " - Uninstall support is not enabled so we can't create this link",
                            " - ERROR: Link path is not valid - link not created",
                            "",
                            " - An error occurred trying to set one or more links so show "
                            "message to user and then continue",
                            ""};
    EXPECT_EQ(r.LinkLog(), expected);
    EXPECT_TRUE(r.w.shellLinks.empty());
    EXPECT_EQ(r.ctx.Run.UninstallFileList, Lines{});
    // After the parser's warning that the setup carries no uninstaller.
    ASSERT_EQ(r.run.NoticeTexts().size(), 2u);
    EXPECT_EQ(r.run.NoticeTexts().back(), kMessage38);
  }
}

TEST(CreateLinks, APatchPutsGroupLinksUnderTheInstalledProgram) {
  LinkRun r({"<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSUSER<NAME>A",
             "<UNINSTALLPROGRAM><LOCATION>PROGRAMSUSER<NAME>Remove"},
            {}, {"TYPE:Patch", "UNINSTALLSUPPORT:1"});
  r.w.rcData[5] = "MZ uninstaller";
  r.Load();
  r.FoundEarlierInstallation("Old App");
  ASSERT_EQ(r.Attempt(), RunResult::Installed);
  const std::string programs = kShellFolders.at(0x02);
  // In a patch, the programs group is the earlier program's name, and the uninstall link goes into
  // its Installed Updates subfolder.
  EXPECT_TRUE(r.w.ShellLinkAt(programs + "\\Old App\\A.lnk"));
  EXPECT_TRUE(r.w.ShellLinkAt(programs + "\\Old App\\Installed Updates\\Remove.lnk"));
}

// --- failures ------------------------------------------------------------------------

TEST(CreateLinks, FailuresAreLoggedRecordedAndToldOnce) {
  // An existing link is left as it is, a missing target makes nothing, a
  // folder that cannot be written fails the write; the link after them is
  // still made. Only that link is recorded for the uninstaller: the one that
  // was there before is the user's, and the others were never made.
  LinkRun r({"<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPUSER<NAME>Existing",
             "<PROGRAMFOLDER>\\missing.exe<LOCATION>DESKTOPUSER<NAME>Missing",
             "<PROGRAMFOLDER>\\app.exe<LOCATION>C:\\Locked<NAME>Locked",
             "<PROGRAMFOLDER>\\app.exe<LOCATION>STARTUPUSER<NAME>Fine"},
            {}, {}, true);
  // The existing file must stay the user's: it is neither overwritten nor recorded for removal.
  r.w.AddFile("C:\\Users\\me\\Desktop\\Existing.lnk", "the user's own link");
  r.w.AddFolder("C:\\Locked");
  // The folder exists but cannot be written, so only the link's own write fails.
  r.w.MakeFolderReadOnly("C:\\Locked");
  ASSERT_EQ(r.Install(), RunResult::Installed);
  EXPECT_EQ(r.w.FileContent("C:\\Users\\me\\Desktop\\Existing.lnk"), "the user's own link");
  EXPECT_TRUE(
      r.Logged(" - Link cannot be created because a link with the same name already exists"));
  EXPECT_TRUE(r.Logged(" - ERROR: Link path is not valid - link not created"));
  EXPECT_TRUE(r.Logged(
      " - ERROR: The link was supposed to be created, but an error occurred and it was not."));
  EXPECT_FALSE(r.w.HasFile("C:\\Locked\\Locked.lnk"));
  const Lines recorded = {"C:\\Users\\me\\Start Menu\\Programs\\Startup\\Fine.lnk"};
  EXPECT_EQ(r.ctx.Run.UninstallFileList, recorded);
  EXPECT_TRUE(r.w.ShellLinkAt(recorded.back()));
  EXPECT_EQ(r.run.NoticeTexts(), Lines{kMessage38});
  // A link failure is not fatal: the install still completes.
  EXPECT_NE(r.Log().find("**PROGRAM INSTALLATION COMPLETE!**"), std::string::npos);
}

TEST(CreateLinks, AVerySilentRunTellsOnlyAnUpgrade) {
  struct Case {
    int silentLevel;
    bool upgrade;
    bool told;
  };
  // Levels 0 and 1 show the notice. Level 2 shows it only when an earlier installation was found.
  for (const Case& c : {Case{0, false, true}, Case{1, false, true}, Case{2, false, false},
                        Case{2, true, true}}) {
    SCOPED_TRACE(std::to_string(c.silentLevel) + (c.upgrade ? " upgrade" : ""));
    LinkRun r({"<PROGRAMFOLDER>\\missing.exe<LOCATION>DESKTOPUSER<NAME>A"});
    r.Load();
    r.ctx.SilentLevel = static_cast<SilentLevel>(c.silentLevel);
    if (c.upgrade) r.FoundEarlierInstallation("App 0.9");
    ASSERT_EQ(r.Attempt(), RunResult::Installed);
    EXPECT_EQ(r.run.NoticeTexts(), c.told ? Lines{kMessage38} : Lines{});
  }
}

// The .url comes first and is written as a file, so it is made before the shell link fails.
TEST(CreateLinks, AnUnexpectedErrorSuspendsLinksButNotTheInstall) {
  LinkRun r({"http://example.com<LOCATION>DESKTOPUSER<NAME>Site",
             "<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPUSER<NAME>App",
             "<PROGRAMFOLDER>\\app.exe<LOCATION>STARTUPUSER<NAME>Later"});
  r.Load();
  r.ctx.SilentLevel = SilentLevel::VerySilent;  // told even in a very silent run
  // The fake's shell link object now fails with out of memory, the unexpected error that suspends
  // link processing.
  r.w.shellLinkOutOfMemory = true;
  ASSERT_EQ(r.Attempt(), RunResult::Installed);
  const std::string log = r.Log();
  // The error block gives the number and description, then a timed line that the links are
  // suspended.
  const std::string block =
      "**MAJOR LINK ERROR ENCOUNTERED!**\r\nERROR NUMBER: 7\r\nERROR DESCRIPTION: Out of "
      "memory\r\n\r\n" +
      r.w.now + " - Link processing suspended - Installation will now continue.\r\n";
  EXPECT_NE(log.find(block), std::string::npos) << log;
  EXPECT_TRUE(r.w.HasFile("C:\\Users\\me\\Desktop\\Site.url")) << "made links stay";
  // After the suspension, no further line is processed, not even the startup link.
  EXPECT_FALSE(r.Logged(" - Processing link: " + std::string(kApp) + "<TO>STARTUPUSER"));
  EXPECT_EQ(r.run.NoticeTexts(), Lines{kMessage39});
  EXPECT_NE(log.find("**PROGRAM INSTALLATION COMPLETE!**"), std::string::npos);
}

// --- link scope ----------------------------------------------------------------------

TEST(CheckLinkScope, FindsTheScopeOrEndsTheRun) {
  struct Case {
    const char* name;
    Lines locations;
    const char* commandLine;
    int installRights;
    std::optional<LinkScope> scope;  // nullopt: the run ends with `notice`
    const char* notice;
  };
  const char* both =
      "ERROR: You currently have specified both ALL and USER link locations. This is not "
      "recommended - you should pick one or the other. Normally Setup will allow a mixture "
      "(though not recommended) but because you have specified the SHOWLINKCHANGEOPTION:1 "
      "setting, you cannot continue. Setup will now end.";
  const char* neither =
      "ERROR: You specified to use the SHOWLINKCHANGEOPTION:1, but in order for this to work, "
      "you must have at least 1 link location that uses one of the built-in keywords "
      "(DesktopALL, DesktopUser, ProgramsALL, etc.) Setup will now end.";
  // With SHOWLINKCHANGEOPTION:1, the keyword locations must all be of one scope. Mixed scopes give
  // the "both" notice, and no keyword location, or no links at all, gives "neither"; either one
  // ends the run with 1603. Keywords match in any case and are trimmed. /CURRENTUSER and /ALLUSERS
  // move the locations before the check. Under CurrentUser install rights there is no check, and
  // the scope is None.
  const Case cases[] = {
      {"all users", {"DesktopAll", "PROGRAMSALL\\App"}, "", 1, LinkScope::AllUsers, ""},
      {"current user", {"C:\\Links", " startupuser "}, "", 1, LinkScope::CurrentUser, ""},
      {"both", {"DESKTOPALL", "PROGRAMSUSER\\App"}, "", 1, std::nullopt, both},
      {"neither", {"C:\\Links"}, "", 1, std::nullopt, neither},
      {"no links", {}, "", 1, std::nullopt, neither},
      {"/CURRENTUSER moved them first", {"DESKTOPALL"}, "/CURRENTUSER", 1,
       LinkScope::CurrentUser, ""},
      {"/ALLUSERS moved them first", {"DESKTOPUSER"}, "/ALLUSERS", 1, LinkScope::AllUsers, ""},
      {"not checked for a user's own install", {"C:\\Links"}, "", 2, LinkScope::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines links;
    for (const std::string& l : c.locations)
      links.push_back("<PROGRAMFOLDER>\\app.exe<LOCATION>" + l + "<NAME>A");
    LinkRun r(links, {"SHOWLINKCHANGEOPTION:1"});
    r.ctx.CommandLine = c.commandLine;
    if (c.installRights == 2) r.PlayNonAdministrator();
    const int exit = r.Load();
    EXPECT_EQ(r.ctx.State.InstallRights,
              c.installRights == 2 ? InstallRights::CurrentUser : InstallRights::AllUsers);
    if (c.scope) {
      EXPECT_EQ(exit, -1);
      EXPECT_EQ(r.ctx.State.Links, *c.scope);
      EXPECT_TRUE(r.run.NoticeTexts().empty());
    } else {
      EXPECT_EQ(exit, 1603);
      EXPECT_EQ(r.run.NoticeTexts(), Lines{c.notice});
    }
  }
}

TEST(LinkScopeSwitch, EveryAttemptSwitchesItsOwnCopyOnce) {
  // "/ALLUSERS" moves the user's links to all users at load; the cleared
  // "for all users" box moves them back for one attempt only.
  LinkRun r({"<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPUSER<NAME>A",
             "<PROGRAMFOLDER>\\app.exe<LOCATION>C:\\Users\\Public\\Desktop\\Tools<NAME>B"},
            {"SHOWLINKCHANGEOPTION:1"});
  r.ctx.CommandLine = "/ALLUSERS";
  ASSERT_EQ(r.Load(), -1);
  EXPECT_EQ(r.ctx.State.Links, LinkScope::AllUsers);
  // The parsed locations as Load left them; every attempt must leave them unchanged.
  const Lines parsed = {r.ctx.Settings.Links[0].Location, r.ctx.Settings.Links[1].Location};

  struct Attempt {
    bool keepScope;       // the "for all users" box ticked
    bool existingFile;    // a target file exists: the attempt stops before the links
    std::string desktop;  // where both links go
  };
  // The first attempt stops before the links. A retry that keeps the box cleared must give the
  // same folders as the one before it, since each attempt switches a fresh copy.
  const Attempt attempts[] = {
      {false, true, ""},
      {true, false, "C:\\Users\\Public\\Desktop"},  // re-ticked after the stop
      {false, false, "C:\\Users\\me\\Desktop"},
      {false, false, "C:\\Users\\me\\Desktop"},  // a retry switches no further
  };
  int n = 0;
  for (const Attempt& a : attempts) {
    SCOPED_TRACE("attempt " + std::to_string(++n));
    // Desktop files from the last attempt are removed, so that the same-name check does not refuse
    // the new links.
    for (const std::string& f : r.w.Files())
      if (Upper(f).find("DESKTOP\\") != std::string::npos) r.w.DeleteOneFile(f);
    r.w.shellLinks.clear();
    // An existing target file stops the attempt before the links are made.
    if (a.existingFile)
      r.w.AddFile(std::string(kApp), "old");
    else
      r.w.DeleteOneFile(kApp);
    r.ctx.State.Choices.KeepLinkScope = a.keepScope;
    r.ctx.State.DoingTheInstall = true;
    const RunResult result = r.Attempt();
    EXPECT_EQ(r.ctx.Settings.Links[0].Location, parsed[0]);
    EXPECT_EQ(r.ctx.Settings.Links[1].Location, parsed[1]);
    if (a.existingFile) {
      EXPECT_EQ(result, RunResult::Stopped);
      continue;
    }
    ASSERT_EQ(result, RunResult::Installed);
    EXPECT_TRUE(r.w.ShellLinkAt(a.desktop + "\\A.lnk"));
    // The explicit public desktop path is switched too, not only the keyword location.
    EXPECT_TRUE(r.w.ShellLinkAt(a.desktop + "\\Tools\\B.lnk"));
    EXPECT_EQ(r.w.shellLinks.size(), 2u);
  }
}

}  // namespace
}  // namespace nyx
