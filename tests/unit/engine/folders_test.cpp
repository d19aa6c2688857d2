/*
 * Tests how the engine resolves Windows folders and rewrites folder keywords in definition lines,
 * each against a faked Windows held by `TestRun`. Every test seeds `run.windows` (shell answers by
 * id, system-call answers, registry values and folders that exist on the fake disk) and the
 * matching `run.ctx` fields, then calls one engine function and checks what it wrote into the
 * context. The tests run in the order the engine uses these functions: system folders, then
 * program files, then special-folder fallbacks, then the first keyword pass, the program-folder
 * pass, uninstall lines and link scope. Most tests are table-driven, and each case's text labels
 * its failure messages.
 */
#include "engine/folders.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;
using Shell = std::map<int, std::string>;

// The exact notice the first keyword pass must show when a keyword cannot be read, unless the run
// is very silent.
constexpr char kFoldersNotice[] =
    "Setup Error: An error occurred while working with the folders on your computer.  If you are "
    "using Win95/98, please try this program again on a newer version of Windows.  If you are "
    "using Win2000, XP, or greater, make sure you have Administrator rights.";

// --- well-known folders ---------------------------------------------------------------

TEST(ResolveSystemFolders, ShellAnswersThenSystemCallsThenLastResorts) {
  // The shell map answers by folder id; the `api` strings are what the plain system calls return,
  // and the last four fields are the expected results.
  struct Case {
    const char* what;
    Shell shell;
    std::string apiWindows, apiSystem, apiTemp;
    bool is64;
    std::string windows, system, temp, sysWow64;
  };
  // Expected folders lose a trailing backslash: "D:\WIN\" becomes "D:\WIN", and
  // "C:\Users\me\Temp\" becomes "C:\Users\me\Temp". The shell's two answers are used only as a
  // pair, and a missing or blank one sends both folders to the system calls. With no answer at
  // all, the fixed values under C:\WINDOWS are expected.
  const Case cases[] = {
      {"the shell names both", {{0x24, "D:\\WIN\\"}, {0x25, "D:\\WIN\\System32"}},
       "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\Users\\me\\Temp\\", false,
       "D:\\WIN", "D:\\WIN\\System32", "C:\\Users\\me\\Temp", ""},
      {"one unnamed: both from the system calls", {{0x24, "D:\\WIN"}},
       "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\TEMP", false,
       "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\TEMP", ""},
      {"a blank answer counts as none", {{0x24, "D:\\WIN"}, {0x25, "  "}},
       "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\TEMP", false,
       "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\TEMP", ""},
      {"nothing answers", {}, "", "", "", false,
       "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\TEMP", ""},
      {"64-bit Windows", {{0x24, "C:\\Windows"}, {0x25, "C:\\Windows\\system32"}},
       "", "", "C:\\TEMP", true,
       "C:\\Windows", "C:\\Windows\\system32", "C:\\TEMP", "C:\\WINDOWS\\SysWOW64"},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.windows.specialFolders = c.shell;
    run.windows.windowsFolder = c.apiWindows;
    run.windows.systemFolder = c.apiSystem;
    run.windows.tempFolder = c.apiTemp;
    run.windows.runsOn64Bit = c.is64;
    run.ctx.Os.Is64Bit = c.is64;
    // A non-empty starting value proves the function also clears SysWow64Folder on 32-bit systems,
    // because every 32-bit case expects "".
    run.ctx.Folders.SysWow64Folder = "stale";
    ResolveSystemFolders(run.ctx);
    const KnownFolders& f = run.ctx.Folders;
    EXPECT_EQ(f.WindowsFolder, c.windows) << c.what;
    EXPECT_EQ(f.SystemFolder, c.system) << c.what;
    EXPECT_EQ(f.TempFolder, c.temp) << c.what;
    EXPECT_EQ(f.SysWow64Folder, c.sysWow64) << c.what;
  }
}

// The OS is always 64-bit here. A 64-bit install replaces the shell's " (x86)" answers, first with
// the 64-bit registry values, then by cutting " (x86)" from the shell's folder. Either result is
// used only if that folder exists on the fake disk.
TEST(ResolveProgramFilesFolders, SixtyFourBitInstallsUseTheSixtyFourBitFolders) {
  constexpr char kX86[] = "C:\\Program Files (x86)";
  constexpr char kX86Common[] = "C:\\Program Files (x86)\\Common Files";
  constexpr char kPf[] = "C:\\Program Files";
  constexpr char kCommon[] = "C:\\Program Files\\Common Files";
  // Shell answers as a 32-bit process sees them on 64-bit Windows; ids 0x26 and 0x2B carry the
  // program-files and common-files folders.
  const Shell x86Answers = {{0x26, kX86}, {0x2B, kX86Common}};
  struct Registry {
    std::string programFiles, commonFiles;  // empty: no value
    RegistryView view;
  };
  struct Case {
    const char* what;
    bool installAs64;
    Shell shell;
    Registry registry;
    Lines folders;
    std::string programFiles, commonFiles;
  };
  // In the cut case, "C:\Program Files (x86)" becomes "C:\Program Files" and is taken only because
  // that folder was added. In the "nothing to cut" case, "C:\Progs86" has no " (x86)" to remove,
  // so both folders end up empty. In the last case, a 32-bit install with no shell answers takes
  // only ProgramFilesDir from the registry, and CommonFilesDir is left empty.
  const Case cases[] = {
      {"the registry names the 64-bit folders", true, x86Answers,
       {kPf, kCommon, RegistryView::Bits64}, {kPf, kCommon}, kPf, kCommon},
      {"without values \" (x86)\" is cut off", true, x86Answers,
       {"", "", RegistryView::Bits64}, {kPf, kCommon}, kPf, kCommon},
      {"the 32-bit view is not asked", true, x86Answers,
       {"D:\\Wrong", "D:\\Wrong", RegistryView::Bits32}, {kPf, kCommon, "D:\\Wrong"}, kPf, kCommon},
      {"values naming no folder empty the folders, then the cut refills them", true, x86Answers,
       {"Z:\\None", "Z:\\None", RegistryView::Bits64}, {kPf, kCommon}, kPf, kCommon},
      {"the cut folder must exist", true, x86Answers,
       {"", "", RegistryView::Bits64}, {}, kX86, kX86Common},
      {"a value naming no folder, and nothing to cut", true, {{0x26, "C:\\Progs86"}},
       {"Z:\\None", "", RegistryView::Bits64}, {}, "", ""},
      {"a 32-bit install keeps the shell's folders", false, x86Answers,
       {kPf, kCommon, RegistryView::Bits32}, {kPf, kCommon}, kX86, kX86Common},
      {"a 32-bit install asks the registry only for a missing folder", false, {},
       {kPf, kCommon, RegistryView::Bits32}, {kPf, kCommon}, kPf, ""},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.windows.runsOn64Bit = true;
    run.ctx.Os.Is64Bit = true;
    run.ctx.Settings.InstallAs64Bit = c.installAs64;
    run.windows.specialFolders = c.shell;
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // Empty strings in the table mean the value is not written at all, so the function sees a
    // missing value rather than an empty one.
    if (!c.registry.programFiles.empty())
      run.windows.AddRegistryString(RegistryRoot::LocalMachine, key, "ProgramFilesDir",
                                    c.registry.programFiles, c.registry.view);
    if (!c.registry.commonFiles.empty())
      run.windows.AddRegistryString(RegistryRoot::LocalMachine, key, "CommonFilesDir",
                                    c.registry.commonFiles, c.registry.view);
    // Registers folders as existing so the function's existence checks pass for exactly these
    // paths.
    for (const auto& folder : c.folders) run.windows.AddFolder(folder);
    ResolveProgramFilesFolders(run.ctx);
    EXPECT_EQ(run.ctx.Folders.ProgramFilesFolder, c.programFiles) << c.what;
    EXPECT_EQ(run.ctx.Folders.CommonFilesFolder, c.commonFiles) << c.what;
  }
}

// A shell answer is returned unchecked, even for a folder that does not exist. Each fallback, by
// contrast, must exist on the fake disk, or the result is kFolderNotFound.
TEST(ResolveSpecialFolder, FallbacksWhenTheShellCannotNameTheFolder) {
  struct Case {
    const char* what;
    int id;
    Shell shell;
    Lines folders;
    std::string progpath, thelet, programFiles;
    std::string expected;
  };
  // The fallbacks are built from context fields. With progpath "D:\Apps", program files resolves
  // to "D:\Apps" and common files to "D:\Apps\Common Files". With thelet "D", my documents becomes
  // "D:\My Documents". My pictures first tries "D:\My Pictures" before falling back to the folder
  // under my documents. Common favorites comes only from the user's favorites: "C:\Fav" exists,
  // yet without a shell answer for it the result is not found.
  const Case cases[] = {
      {"the shell's answer as it is", 0x1A, {{0x1A, "C:\\Missing\\AppData"}}, {},
       "", "", "", "C:\\Missing\\AppData"},
      {"desktop: Windows\\Desktop", 0x00, {}, {"C:\\WINDOWS\\Desktop"},
       "", "", "", "C:\\WINDOWS\\Desktop"},
      {"desktop: the fallback must exist", 0x00, {}, {}, "", "", "", kFolderNotFound},
      {"common desktop: the user's desktop", 0x19, {{0x00, "C:\\Users\\me\\Desktop"}},
       {"C:\\Users\\me\\Desktop", "C:\\WINDOWS\\Desktop"}, "", "", "", "C:\\Users\\me\\Desktop"},
      {"common desktop: else Windows\\Desktop", 0x19, {}, {"C:\\WINDOWS\\Desktop"},
       "", "", "", "C:\\WINDOWS\\Desktop"},
      {"common programs", 0x17, {}, {"C:\\WINDOWS\\Start Menu\\Programs"},
       "", "", "", "C:\\WINDOWS\\Start Menu\\Programs"},
      {"common startup: the user's startup", 0x18, {{0x07, "C:\\Users\\me\\Startup"}},
       {"C:\\Users\\me\\Startup"}, "", "", "", "C:\\Users\\me\\Startup"},
      {"common favorites: the user's favorites", 0x1F, {{0x06, "C:\\Fav"}}, {"C:\\Fav"},
       "", "", "", "C:\\Fav"},
      {"common favorites without user favorites", 0x1F, {}, {"C:\\Fav"},
       "", "", "", kFolderNotFound},
      {"fonts", 0x14, {}, {"C:\\WINDOWS\\Fonts"}, "", "", "", "C:\\WINDOWS\\Fonts"},
      {"program files: the offered base folder", 0x26, {}, {"D:\\Apps"},
       "D:\\Apps", "", "C:\\PF", "D:\\Apps"},
      {"program files: else the known one", 0x26, {}, {"C:\\PF"}, "", "", "C:\\PF", "C:\\PF"},
      {"common files under the offered base folder", 0x2B, {}, {"D:\\Apps\\Common Files"},
       "D:\\Apps", "", "C:\\PF", "D:\\Apps\\Common Files"},
      {"common files under program files", 0x2B, {}, {"C:\\PF\\Common Files"},
       "", "", "C:\\PF", "C:\\PF\\Common Files"},
      {"common files without a base", 0x2B, {}, {}, "", "", "", kFolderNotFound},
      {"my documents on the chosen drive", 0x05, {}, {"D:\\My Documents"},
       "", "D", "", "D:\\My Documents"},
      {"my pictures on the chosen drive", 0x27, {{0x05, "C:\\Docs"}},
       {"D:\\My Pictures", "C:\\Docs\\My Pictures"}, "", "D", "", "D:\\My Pictures"},
      {"my pictures under my documents", 0x27, {{0x05, "C:\\Docs"}}, {"C:\\Docs\\My Pictures"},
       "", "D", "", "C:\\Docs\\My Pictures"},
      {"an id without a fallback", 0x99, {}, {}, "", "", "", kFolderNotFound},
  };
  for (const auto& c : cases) {
    TestRun run;
    // A fixed Windows folder makes the Desktop, Start Menu and Fonts fallbacks predictable.
    run.ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    run.ctx.Folders.ProgramFilesFolder = c.programFiles;
    run.ctx.State.progpath = c.progpath;
    run.ctx.State.thelet = c.thelet;
    run.windows.specialFolders = c.shell;
    for (const auto& folder : c.folders) run.windows.AddFolder(folder);
    EXPECT_EQ(ResolveSpecialFolder(run.ctx, c.id), c.expected) << c.what;
  }
}

// --- the first keyword pass ----------------------------------------------------------

// A run with known folders and a few shell folders, ready for the keyword pass.
struct KeywordRun {
  // The fake Windows and the context under test; `ctx` is a reference into `run`, so it must be
  // declared after `run`.
  TestRun run;
  RunContext& ctx = run.ctx;

  KeywordRun() {
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.CommonFilesFolder = "C:\\Program Files\\Common Files";
    run.windows.specialFolders = {{0x1A, "C:\\Users\\me\\AppData"},
                                  {0x2B, "C:\\Shell\\Common Files"},
                                  {0x00, "C:\\Users\\me\\Desktop"},
                                  {0x19, "C:\\Users\\Public\\Desktop"}};
    // Each shell answer also exists on the fake disk, so any existence check on it succeeds.
    for (const auto& [id, folder] : run.windows.specialFolders) run.windows.AddFolder(folder);
  }
  // The pass over `lines`; returns the exit code when it ended the run, else -1.
  int Pass(const Lines& lines) {
    ctx.Definition.Lines = lines;
    // Lines are replaced wholesale, so each call starts from exactly the given definition.
    return run.ExpectExit([&] { ReplaceFolderKeywords(ctx); });
  }
};

// `adminFolders` is the expected AdminFoldersUsed flag. `commonFilesKnown` false clears
// CommonFilesFolder before the pass.
TEST(ReplaceFolderKeywords, FirstPassKeywords) {
  struct Case {
    std::string line, expected;
    bool adminFolders;
    bool commonFilesKnown = true;
  };
  // <ROOTDRIVE> matches in any case and becomes "C:", with a backslash added only when it ends the
  // line: "<ROOTDRIVE> " gives "C: ", and "x<ROOTDRIVE>" at the end gives "xC:\". <WINDOWSFOLDER>
  // and <SYSTEMFOLDER> set AdminFoldersUsed; <SYSTEMFOLDER64BIT> is left for later and sets
  // nothing. <&H..> ids take hex digits in any case. Only the exact spelling &H2B uses the known
  // CommonFilesFolder, and it falls back to the shell once that folder is cleared. An id with no
  // folder becomes <FOLDERNOTFOUND>, and other angle-bracket text is kept.
  const Case cases[] = {
      {"<ROOTDRIVE>", "C:\\", false},
      {"<ROOTDRIVE>\\Data", "C:\\Data", false},
      {"Dir=<rootdrive>", "Dir=C:\\", false},
      {"<ROOTDRIVE> ", "C: ", false},
      {"<rootdrive>x<RootDrive>y<ROOTDRIVE>", "C:xC:yC:\\", false},
      {"<WINDOWSFOLDER>\\a.ini<TO><windowsfolder>\\b.ini",
       "C:\\WINDOWS\\a.ini<TO>C:\\WINDOWS\\b.ini", true},
      {"x.dll<TO><SYSTEMFOLDER>\\x.dll", "x.dll<TO>C:\\WINDOWS\\system32\\x.dll", true},
      {"x.dll<TO><SYSTEMFOLDER64BIT>\\x.dll", "x.dll<TO><SYSTEMFOLDER64BIT>\\x.dll", false},
      {"<&H1a>\\Acme|<&H1A>\\Acme", "C:\\Users\\me\\AppData\\Acme|C:\\Users\\me\\AppData\\Acme",
       false},
      {"<&H1A><&H19>", "C:\\Users\\me\\AppDataC:\\Users\\Public\\Desktop", false},
      {"<&H2b>\\Acme", "C:\\Program Files\\Common Files\\Acme", false},
      {"<&H2B>\\Acme", "C:\\Shell\\Common Files\\Acme", false, false},
      {"<&H02B>\\Acme", "C:\\Shell\\Common Files\\Acme", false},  // "&H2B" as written only
      {"<&H99>\\Acme", "<FOLDERNOTFOUND>\\Acme", false},
      {"<ROOTDRIVE>Apps;<&H1A>;<WINDOWSFOLDER>", "C:Apps;C:\\Users\\me\\AppData;C:\\WINDOWS", true},
      {"NAME:Plain <text> & more", "NAME:Plain <text> & more", false},
  };
  for (const auto& c : cases) {
    KeywordRun r;
    if (!c.commonFilesKnown) r.ctx.Folders.CommonFilesFolder.clear();
    EXPECT_EQ(r.Pass({c.line}), -1) << c.line;
    EXPECT_EQ(r.ctx.Definition.Lines, Lines{c.expected}) << c.line;
    EXPECT_EQ(r.ctx.Folders.AdminFoldersUsed, c.adminFolders) << c.line;
  }
}

// Each bad keyword (no closing bracket, non-hex digits, no digits) ends the run with 1603. The
// valid line before it shows that earlier lines do not prevent this.
TEST(ReplaceFolderKeywords, AMalformedKeywordEndsTheRun) {
  struct Case {
    const char* line;
    SilentLevel silentLevel;
  };
  const Case cases[] = {
      {"<&H1A\\Acme", SilentLevel::Interactive},
      {"<&HXY>\\Acme", SilentLevel::Silent},
      {"<&H>", SilentLevel::Interactive},
      {"<&H1A\\Acme", SilentLevel::VerySilent},
  };
  for (const auto& c : cases) {
    KeywordRun r;
    r.ctx.SilentLevel = c.silentLevel;
    // Sets the folder where the very silent run writes its error file.
    r.ctx.Folders.TempFolder = "C:\\TEMP";
    EXPECT_EQ(r.Pass({"<WINDOWSFOLDER>", c.line}), 1603) << c.line;
    const bool verySilent = c.silentLevel == SilentLevel::VerySilent;
    // Only a very silent run suppresses the notice; it writes the error text, with CRLF, to
    // nyxreturnerror.dat in the temp folder instead.
    EXPECT_EQ(r.run.NoticeTexts(), verySilent ? Lines{} : Lines{kFoldersNotice}) << c.line;
    EXPECT_EQ(r.run.windows.FileContent("C:\\TEMP\\nyxreturnerror.dat"),
              verySilent ? "An error occurred while working with the folders on your computer "
                           "(correctfolders error).\r\n"
                         : "")
        << c.line;
  }
}

// Only in the <LINKS> section does a non-administrator allowed to install get the user's desktop
// (id 0x00) in place of the common desktop (0x19). The <INSTALL> line keeps the common desktop in
// every case. AdminFoldersUsed is set only for that allowed non-administrator when the common
// desktop is read-only.
TEST(ReplaceFolderKeywords, NonAdministratorLinksUseTheUsersOwnFolders) {
  constexpr char kUserLink[] = "Acme<location>C:\\Users\\me\\Desktop\\Acme";
  constexpr char kCommonLink[] = "Acme<location>C:\\Users\\Public\\Desktop\\Acme";
  struct Case {
    const char* what;
    bool allowNonAdmin, admin, publicReadOnly;
    const char* linkLine;
    bool adminFolders;
  };
  const Case cases[] = {
      {"non-administrator", true, false, false, kUserLink, false},
      {"non-administrator, common desktop not writable", true, false, true, kUserLink, true},
      {"administrator", true, true, true, kCommonLink, false},
      {"non-administrators not allowed", false, false, true, kCommonLink, false},
  };
  for (const auto& c : cases) {
    KeywordRun r;
    r.ctx.Settings.AllowNonAdmin = c.allowNonAdmin;
    r.ctx.State.AdminAccount = c.admin;
    if (c.publicReadOnly) r.run.windows.MakeFolderReadOnly("C:\\Users\\Public\\Desktop");
    r.Pass({"<LINKS>", "Acme<location><&H19>\\Acme", "</LINKS>", "<INSTALL>",
            "a.txt<TO><&H19>\\a.txt", "</INSTALL>"});
    // Index 1 is the link line, inside <LINKS>.
    EXPECT_EQ(r.ctx.Definition.Lines[1], c.linkLine) << c.what;
    // Another section keeps the common desktop.
    EXPECT_EQ(r.ctx.Definition.Lines[4], "a.txt<TO>C:\\Users\\Public\\Desktop\\a.txt") << c.what;
    EXPECT_EQ(r.ctx.Folders.AdminFoldersUsed, c.adminFolders) << c.what;
  }
}

// --- the second keyword pass ---------------------------------------------------------

TEST(InsertProgramFolder, ReplacesTheKeywordInDestinationsAndFinishingValues) {
  // Tests the second pass, which fills in ProgramPath after it is known.
  TestRun run;
  RunContext& ctx = run.ctx;
  ctx.State.ProgramPath = "C:\\Apps\\Acme";
  // The second entry repeats the keyword in mixed case, showing that every occurrence is replaced
  // without regard to case.
  ctx.Run.Entries = {{"a.exe", "<PROGRAMFOLDER>\\a.exe"},
                     {"b.dat", "<programfolder>\\data\\<ProgramFolder>.dat"},
                     {"c.dll", "<SYSTEMFOLDER64BIT>\\c.dll"}};
  ctx.Settings.ProgramToOpen = "<PROGRAMFOLDER>\\a.exe /first";
  ctx.Settings.ReadmeToOpen = "<Programfolder>\\readme.txt";
  ctx.Settings.ArpIcon = "<PROGRAMFOLDER>\\a.ico";
  InsertProgramFolder(ctx);
  EXPECT_EQ(ctx.Run.Entries[0].Destination, "C:\\Apps\\Acme\\a.exe");
  EXPECT_EQ(ctx.Run.Entries[1].Destination, "C:\\Apps\\Acme\\data\\C:\\Apps\\Acme.dat");
  EXPECT_EQ(ctx.Run.Entries[2].Destination, "<SYSTEMFOLDER64BIT>\\c.dll");  // for the file copy
  EXPECT_EQ(ctx.Run.ProgramToOpen, "C:\\Apps\\Acme\\a.exe /first");
  EXPECT_EQ(ctx.Run.ReadmeToOpen, "C:\\Apps\\Acme\\readme.txt");
  EXPECT_EQ(ctx.Run.ArpIcon, "C:\\Apps\\Acme\\a.ico");
  // The parsed values stay as written, for the next attempt.
  EXPECT_EQ(ctx.Settings.ProgramToOpen, "<PROGRAMFOLDER>\\a.exe /first");
}

// A system-folder keyword becomes SystemFolder with a <64BIT> or <32BIT> marker appended to the
// end of the line. Once <PROGRAMFOLDER> has been substituted, a later system-folder keyword in the
// same line stays as written. A plain path is returned unchanged.
TEST(UninstallFileLineWithFolders, ProgramFolderOrSystemFolderWithItsMarker) {
  TestRun run;
  run.ctx.State.ProgramPath = "C:\\Apps\\Acme";
  run.ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
  const std::pair<const char*, const char*> cases[] = {
      {"<PROGRAMFOLDER>\\a.dll", "C:\\Apps\\Acme\\a.dll"},
      {"<systemfolder64bit>\\x.dll", "C:\\WINDOWS\\system32\\x.dll<64BIT>"},
      {"<SYSTEMFOLDER32BIT>\\y.dll", "C:\\WINDOWS\\system32\\y.dll<32BIT>"},
      {"<PROGRAMFOLDER>\\<SYSTEMFOLDER64BIT>.txt", "C:\\Apps\\Acme\\<SYSTEMFOLDER64BIT>.txt"},
      {"D:\\Shared\\z.dat", "D:\\Shared\\z.dat"},
  };
  for (const auto& [line, expected] : cases)
    EXPECT_EQ(UninstallFileLineWithFolders(run.ctx, line), expected) << line;
}

// --- link scope ------------------------------------------------------------------------

TEST(SwitchLinkLocations, KeywordsAndResolvedFoldersChangeScope) {
  // Mode 1 moves all-users locations to the user's, mode 2 does the reverse, and mode 3 leaves
  // them alone.
  struct Case {
    int mode;
    std::string location, expected;
  };
  // Keywords are trimmed and matched in any case, then written in upper case, with any suffix such
  // as "\Tools" kept. Resolved paths are matched without regard to case against the shell's folder
  // with its trailing backslash dropped, so "c:\programdata\programs" becomes
  // "C:\Users\me\Programs". A folder with no counterpart, such as the public desktop here without
  // a user desktop answer, is kept.
  const Case cases[] = {
      {1, "PROGRAMSALL\\Tools", "PROGRAMSUSER\\Tools"},
      {1, "programsall", "PROGRAMSUSER"},
      {1, "  DESKTOPALL  ", "DESKTOPUSER"},
      {1, "PROGRAMSUSER\\Tools", "PROGRAMSUSER\\Tools"},
      {2, "STARTUPUSER", "STARTUPALL"},
      {2, "STARTMENUUSER\\Acme", "STARTMENUALL\\Acme"},
      {1, "C:\\ProgramData\\Programs\\Tools", "C:\\Users\\me\\Programs\\Tools"},
      {1, "c:\\programdata\\programs", "C:\\Users\\me\\Programs"},
      {1, "x C:\\ProgramData\\Programs\\Tools", "C:\\Users\\me\\Programs\\Tools"},
      {2, "C:\\Users\\me\\Programs\\Tools", "C:\\ProgramData\\Programs\\Tools"},
      {1, "C:\\Users\\Public\\Desktop\\Acme", "C:\\Users\\Public\\Desktop\\Acme"},  // no pair
      {3, "PROGRAMSALL", "PROGRAMSALL"},
  };
  for (const auto& c : cases) {
    TestRun run;
    // The all-users programs folder answers with a trailing backslash; the
    // user's desktop cannot be named.
    run.windows.specialFolders = {{0x17, "C:\\ProgramData\\Programs\\"},
                                  {0x02, "C:\\Users\\me\\Programs"},
                                  {0x19, "C:\\Users\\Public\\Desktop"}};
    // The function rewrites the vector in place.
    std::vector<std::string> locations = {c.location};
    SwitchLinkLocations(run.ctx, c.mode, locations);
    EXPECT_EQ(locations[0], c.expected) << c.mode << " " << c.location;
  }
}

}  // namespace
}  // namespace nyx
