/*
 * Tests for the uninstall support an install leaves behind: the uninstall definition file, the
 * uninstaller program in the program folder, the Add/Remove Programs entry, the readers of the
 * UNINSTALL sections, the UninstallString format, the restart status file and the helpers that
 * carry an old version's files and created folders into an upgrade. Most tests describe a
 * definition through the Install fixture. It wraps each section in tags, makes sure a PROGRAMINFO
 * with name and version exists, prepares folders and registry keys in the fake Windows, and then
 * runs ParseSettings followed by RunInstall. Results are read back from the fake file system and
 * registry, while smaller tests call one function on a bare TestRun.
 */
#include "engine/uninstall_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/settings_parser.h"
#include "fake/gzip_bytes.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"
#include "format/setup_definition.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

constexpr char kProgram[] = "C:\\Program Files\\Notes";
constexpr RegistryRoot kLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot kCU = RegistryRoot::CurrentUser;
constexpr RegistryView k32 = RegistryView::Bits32;
constexpr RegistryView k64 = RegistryView::Bits64;
// The fixture creates the Uninstall key in mixed case, but this name is upper case, so lookups in
// the fake registry are expected not to depend on case. The name is the program name followed by
// the version exactly as given, " 2.1 " with its blanks.
const std::string kArpKey =
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Notes 2.1 ";

// A definition of the sections given (each a list of lines, the tags added),
// installed by RunInstall into C:\Program Files\Notes.
struct Install {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;

  explicit Install(std::initializer_list<std::pair<std::string, Lines>> sections) {
    Lines lines;
    bool programInfo = false;
    for (const auto& [name, body] : sections) {
      lines.push_back("<" + name + ">");
      // A test's own PROGRAMINFO gets the name and version lines first, and its lines follow them.
      if (name == "PROGRAMINFO") {
        programInfo = true;
        lines.insert(lines.end(), {"NAME:Notes", "VERSION: 2.1"});
      }
      lines.insert(lines.end(), body.begin(), body.end());
      lines.push_back("</" + name + ">");
    }
    // Without one, a minimal PROGRAMINFO is put at the front of the definition.
    if (!programInfo)
      lines.insert(lines.begin(), {"<PROGRAMINFO>", "NAME:Notes", "VERSION: 2.1", "</PROGRAMINFO>"});
    ctx.Definition.Lines = lines;
    // The section index is built from the final lines, so it is built only after every section has
    // been added.
    BuildSectionIndex(ctx.Definition);
    // The setup folder and the starting directory are both C:\dist, which holds the source files
    // and, as Log shows, the install log.
    ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Os.PlatformId = 2;
    ctx.Language = Language::English;
    ctx.State.NYXVersion = "1.0.0";
    w.specialFolders[0x00] = "C:\\Users\\me\\Desktop";
    for (const char* folder : {"C:\\dist", "C:\\TEMP", "C:\\WINDOWS\\system32",
                               "C:\\Users\\me\\Desktop"})
      w.AddFolder(folder);
    // notes.exe is the source file most tests install.
    w.AddFile("C:\\dist\\notes.exe", "MZ notes");
    // The list of programs in both views, as Windows has it.
    for (RegistryView view : {k32, k64})
      w.AddRegistryKey(kLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", view);
    // The current user's list exists in the 32-bit view only; RootViewAndSupport treats that key
    // as the same in both views.
    w.AddRegistryKey(kCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", k32);
    WireSectionReaders(ctx);
  }

  // Parses, then installs into the program folder, which the window made.
  int Run() {
    return run.ExpectExit([&] {
      ParseSettings(ctx, ParsePass::Full);
      // The program path is set only after parsing, and it is marked as made by the setup.
      ctx.State.ProgramPath = kProgram;
      ctx.State.ProgramPathMade = true;
      w.AddFolder(kProgram);
      // DoingTheInstall has to be true before RunInstall; ASecondAttemptRecordsOnlyItsOwnWork
      // shows that RunInstall clears it when it stops on an existing file.
      ctx.State.DoingTheInstall = true;
      RunInstall(ctx);
    });
  }
  std::string Log() { return w.FileContent("C:\\dist\\Install Log-Notes.txt"); }
  // Reads NYXun.dat by default, or another numbered name when a test expects one.
  Lines UninstallLines(const std::string& name = "NYXun.dat") {
    return SplitFileLines(w.FileContent(std::string(kProgram) + "\\" + name));
  }
};

std::string ReadText(const std::string& path) {
  // Binary mode keeps CR LF line ends unchanged for the byte-for-byte comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- the uninstall definition file ---------------------------------------------------------

// A small install with every kind of item: its uninstall definition file,
// byte for byte (CR LF line ends), hidden and read-only.
TEST(UninstallFile, ASmallInstallWritesTheGoldenFile) {
  // These sections cover an open program, kept extra files, an address opened on uninstall, a
  // shell refresh, files into the folder, a subfolder and outside it, an extra file in the 64-bit
  // system folder, a desktop link, registry changes and statements, and a program run on
  // uninstall.
  Install i({{"PROGRAMINFO", {}},
             {"MISCELLANEOUS",
              {"OPENPROGRAM:<PROGRAMFOLDER>\\notes.exe", "AUTOKEEPEXTRAFILES:1",
               "OPENURLUNINSTALL:https://example.com/goodbye", "UNINSTALLSHELLREFRESH:1"}},
             {"INSTALL",
              {"notes.exe<TO><PROGRAMFOLDER>", "guide.txt<TO><PROGRAMFOLDER>\\docs\\en\\guide.txt",
               "OVERWRITE:1", "shared.ini<TO>C:\\Shared\\shared.ini"}},
             {"UNINSTALLFILES", {"<PROGRAMFOLDER>\\settings.ini", "<SYSTEMFOLDER64BIT>\\n64.dll"}},
             {"LINKS", {"<PROGRAMFOLDER>\\notes.exe<LOCATION>DESKTOPUSER<NAME>Notes"}},
             {"REGISTRY",
              {"CREATEKEY:HKEY_CURRENT_USER\\Software\\Notes",
               "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Notes<VALUE>Path<TO><PROGRAMFOLDER>"}},
             {"UNINSTALLREGISTRY", {"DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes\\Cache"}},
             {"UNINSTALLRUNPROGRAMS", {"<PROGRAMFOLDER>\\notes.exe /cleanup"}}});
  i.w.AddFile("C:\\dist\\guide.txt", "guide");
  i.w.AddFile("C:\\dist\\shared.ini", "new settings");
  i.w.AddFolder("C:\\Shared");
  // With OVERWRITE:1, this existing file outside the program folder is replaced, so the install
  // includes an overwritten file it did not create.
  i.w.AddFile("C:\\Shared\\shared.ini", "the user's settings");
  i.w.AddFolder("C:\\Program Files");
  i.w.AddRegistryKey(kCU, "Software", k32);
  // This folder is already on the created-folder list before the install starts.
  i.ctx.State.CreatedFolderList = {"C:\\Program Files\\Vendor"};
  ASSERT_EQ(i.Run(), -1) << i.Log();

  const std::string path = std::string(kProgram) + "\\NYXun.dat";
  // NYX_SOURCE_DIR locates the golden file in the source tree; the comparison is exact, line ends
  // included.
  EXPECT_EQ(i.w.FileContent(path), ReadText(NYX_SOURCE_DIR "/tests/golden/uninstall_definition.dat"));
  // Only these two attribute bits are checked; any others may be set as well.
  EXPECT_EQ(i.w.FileAttributes(path) & (attr::Hidden | attr::ReadOnly),
            attr::Hidden | attr::ReadOnly);
  EXPECT_EQ(i.ctx.Run.UninstallFile, path);
}

// The box around the name keeps its right edge at 64 characters while the
// name fits, and closes after one blank when it does not.
TEST(UninstallFile, TheHeaderBoxHoldsLongNames) {
  struct Case {
    size_t nameLength;
    std::string ending;  // of the "*For" line
    size_t lineLength;
  };
  // "*For " & name & " 2.1 " is 10 characters more than the name.
  for (const Case& c : {Case{5, " *", 64}, Case{53, " *", 64}, Case{54, "  *", 66},
                        Case{80, "  *", 92}}) {
    SCOPED_TRACE(c.nameLength);
    TestRun run;
    run.ctx.Settings.Name = std::string(c.nameLength, 'N');
    run.ctx.Settings.Version = " 2.1 ";
    const Lines lines = UninstallFileLines(run.ctx);
    ASSERT_GE(lines.size(), 5u);
    // The top row is 64 stars, and the next line is 64 wide too.
    EXPECT_EQ(lines[0], std::string(64, '*'));
    EXPECT_EQ(lines[1].size(), 64u);
    EXPECT_EQ(lines[2].size(), c.lineLength) << lines[2];
    EXPECT_EQ(lines[2].substr(lines[2].size() - c.ending.size()), c.ending) << lines[2];
    // The closing line uses the name and the version as given, so the version's trailing blank
    // comes before the stars.
    EXPECT_EQ(lines.back(), "*****END OF UNINSTALL DEFINITION FILE FOR " +
                                std::string(c.nameLength, 'N') + " 2.1 *****");
  }
}

// The rights, the 64-bit settings and the uninstall support as the
// uninstaller reads them.
TEST(UninstallFile, ProgramInfoVariants) {
  struct Case {
    InstallRights rights;
    bool as64, windows64, registry64, support;
    Lines expected;
  };
  // ADMINREQ follows the rights. 64BITMODE is 1 only for a 64-bit install on 64-bit Windows with
  // the registry handled as 64-bit, 2 when the registry is not, and 0 on 32-bit Windows even for a
  // 64-bit install. MANUALUNINSTALLSUPPORT follows whether an uninstaller name is set.
  const Case cases[] = {
      {InstallRights::AllUsers, false, true, false, true,
       {"MANUALUNINSTALLSUPPORT:YES", "ADMINREQ:1", "64BITMODE:0"}},
      {InstallRights::CurrentUser, false, false, false, false,
       {"MANUALUNINSTALLSUPPORT:NO", "ADMINREQ:0", "64BITMODE:0"}},
      {InstallRights::AllUsers, true, false, true, true, {"ADMINREQ:1", "64BITMODE:0"}},
      {InstallRights::AllUsers, true, true, true, true, {"64BITMODE:1"}},
      {InstallRights::CurrentUser, true, true, false, true, {"ADMINREQ:0", "64BITMODE:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.expected));
    TestRun run;
    RunContext& ctx = run.ctx;
    ctx.State.InstallRights = c.rights;
    ctx.Settings.InstallAs64Bit = c.as64;
    ctx.Os.Is64Bit = c.windows64;
    ctx.Settings.ProcessRegistryAs64Bit = c.registry64;
    ctx.Run.UninstallerFileName = c.support ? "Uninstall-Notes.exe" : "";
    const Lines lines = UninstallFileLines(ctx);
    // Each expected line is only checked for presence; its order and the other lines are not
    // checked.
    for (const std::string& line : c.expected)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

// NYXun.dat of another program (or version) in the same folder is kept: the
// next free number is used; when every name is taken, NYXun999.dat.
TEST(UninstallFile, TheFirstFreeNameIsChosen) {
  struct Case {
    int existing;  // -1: none; 0: NYXun.dat; n: also NYXun1.dat .. NYXun<n>.dat
    const char* chosen;
  };
  // With NYXun.dat and NYXun1.dat taken, the next free name is NYXun2.dat.
  for (const Case& c : {Case{-1, "NYXun.dat"}, Case{0, "NYXun1.dat"}, Case{1, "NYXun2.dat"},
                        Case{999, "NYXun999.dat"}}) {
    SCOPED_TRACE(c.chosen);
    TestRun run;
    run.ctx.State.ProgramPath = kProgram;
    run.windows.AddFolder(kProgram);
    // n = 0 makes NYXun.dat and any larger n makes NYXun<n>.dat, each hidden and read-only.
    for (int n = 0; n <= c.existing; ++n)
      run.windows.AddFile(std::string(kProgram) + "\\NYXun" + (n ? std::to_string(n) : "") + ".dat",
                          "other", attr::Hidden | attr::ReadOnly);
    ChooseUninstallFile(run.ctx);
    EXPECT_EQ(run.ctx.Run.UninstallFile, std::string(kProgram) + "\\" + c.chosen);
  }
}

TEST(UninstallFile, TwoInstallsIntoOneFolderKeepEachOthersFiles) {
  Install i({{"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}}});
  i.w.AddFolder(kProgram);
  i.w.AddFile(std::string(kProgram) + "\\NYXun.dat", "another program's data",
              attr::Hidden | attr::ReadOnly);
  ASSERT_EQ(i.Run(), -1);
  // The other program's file keeps its content; this install writes NYXun1.dat instead, and the
  // entry's UninstallString names that file.
  EXPECT_EQ(i.w.FileContent(std::string(kProgram) + "\\NYXun.dat"), "another program's data");
  const Lines lines = i.UninstallLines("NYXun1.dat");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(i.w.RegistryString(kLM, kArpKey, "UninstallString", k32),
            "\"" + std::string(kProgram) + "\\Uninstall-Notes.exe\" \"" + kProgram +
                "\\NYXun1.dat\"");
}

TEST(UninstallFile, AFailedWriteIsToldAndTheInstallGoesOn) {
  Install i({{"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}}});
  // Writing NYXun.dat fails in the fake because the file is marked in use.
  i.w.MarkInUse(std::string(kProgram) + "\\NYXun.dat");
  ASSERT_EQ(i.Run(), -1);
  EXPECT_EQ(i.run.NoticeTexts(), Lines{kUninstallFileErrorNotice});
  // The failure gives a notice only; the install still reaches its completion line.
  EXPECT_NE(i.Log().find("**PROGRAM INSTALLATION COMPLETE!**"), std::string::npos);
}

// A second attempt in the same process (after the first stopped on an
// existing file) records only its own files, links and statements.
TEST(UninstallFile, ASecondAttemptRecordsOnlyItsOwnWork) {
  Install i({{"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}},
             {"UNINSTALLFILES", {"<PROGRAMFOLDER>\\settings.ini"}},
             {"UNINSTALLREGISTRY", {"DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes"}}});
  i.w.AddFolder(kProgram);
  // An existing notes.exe in the program folder stops the first attempt before any uninstall file
  // is written.
  i.w.AddFile(std::string(kProgram) + "\\notes.exe", "the user's own program");
  ASSERT_EQ(i.Run(), -1);
  ASSERT_FALSE(i.ctx.State.DoingTheInstall) << "stopped by the existing file";
  EXPECT_EQ(i.w.FileContent(std::string(kProgram) + "\\notes.exe"), "the user's own program");
  EXPECT_FALSE(i.w.HasFile(std::string(kProgram) + "\\NYXun.dat"));

  const std::string other = "C:\\Program Files\\Notes Two";
  i.w.AddFolder(other);
  // The second attempt reuses the same context and its parsed settings, with a new program folder.
  i.ctx.State.ProgramPath = other;
  i.ctx.State.DoingTheInstall = true;
  ASSERT_EQ(i.run.ExpectExit([&] { RunInstall(i.ctx); }), -1);
  const Lines lines = SplitFileLines(i.w.FileContent(other + "\\NYXun.dat"));
  // Each line is counted, so a leftover from the first attempt or a second copy of a section's
  // statements would show as a count other than one.
  auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  EXPECT_EQ(count(other + "\\notes.exe"), 1);
  EXPECT_EQ(count(std::string(kProgram) + "\\notes.exe"), 0);
  EXPECT_EQ(count(other + "\\settings.ini"), 1);
  EXPECT_EQ(count("DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes"), 1);
}

// --- the uninstaller image --------------------------------------------------------------

TEST(PrepareUninstaller, TheTestImageBesideTheSetupIsUsed) {
  Install i({{"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}}});
  // An uninstaller placed beside the setup is used instead of the carried image.
  i.w.AddFile("C:\\dist\\NYXUninstaller.exe", "MZ test uninstaller");
  ASSERT_EQ(i.Run(), -1);
  EXPECT_EQ(i.w.FileContent(std::string(kProgram) + "\\Uninstall-Notes.exe"), "MZ test uninstaller");
  EXPECT_NE(i.Log().find(" - Uninstaller TEST mode - using NYXUninstaller.exe in current path "
                         "instead of extracting from resource"),
            std::string::npos);
  EXPECT_FALSE(i.w.HasFile("C:\\TEMP\\S-Uninstall-Notes.exe")) << "the copy step removes it";
}

// Without its uninstaller an install cannot be removed: it fails and rolls
// back rather than leaving a program behind that no one can remove.
TEST(PrepareUninstaller, AMissingImageFailsTheInstall) {
  Install i({{"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}}});
  // Erasing this resource entry leaves the setup without the uninstaller image it carries.
  i.w.rcData.erase(5);
  EXPECT_NE(i.Run(), -1);
  // The rollback removes the installed program, and the Add/Remove entry is never left behind.
  EXPECT_FALSE(i.w.HasFile(std::string(kProgram) + "\\notes.exe"));
  EXPECT_FALSE(i.w.RegistryKeyExists(kLM, kArpKey, k32));
}

// The setup carries its uninstaller compressed: the program folder gets the
// program itself, and a damaged one is refused as a missing one is, with a
// line in the log, rather than installed in part.
TEST(PrepareUninstaller, TheCarriedImageIsUnpackedOrRefusedWhole) {
  // The image is large enough to compress, and it starts with MZ like a program.
  const std::string image = "MZ" + std::string(3000, 'u') + "uninstaller";
  const std::string packed = test::Gzip(image);
  const struct {
    const char* name;
    std::string stored;
    bool installs;
  } cases[] = {
      {"compressed", packed, true},
      {"cut short", packed.substr(0, packed.size() - 3), false},
      {"a changed byte", packed.substr(0, 12) + "x" + packed.substr(13), false},
  };
  for (const auto& c : cases) {
    Install i({{"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}}});
    i.w.rcData[5] = c.stored;
    const std::string uninstaller = std::string(kProgram) + "\\Uninstall-Notes.exe";
    if (c.installs) {
      ASSERT_EQ(i.Run(), -1) << c.name << "\n" << i.Log();
      // The unpacked program has to equal the original image exactly.
      EXPECT_EQ(i.w.FileContent(uninstaller), image) << c.name;
      continue;
    }
    EXPECT_NE(i.Run(), -1) << c.name;
    EXPECT_NE(i.Log().find(" - The uninstall program that this setup carries is damaged and was not written"),
              std::string::npos) << c.name << "\n" << i.Log();
    // A refused image leaves no uninstaller, no installed program and no entry, just as a missing
    // one does.
    EXPECT_FALSE(i.w.HasFile(uninstaller)) << c.name;
    EXPECT_FALSE(i.w.HasFile(std::string(kProgram) + "\\notes.exe")) << c.name;
    EXPECT_FALSE(i.w.RegistryKeyExists(kLM, kArpKey, k32)) << c.name;
  }
}

// --- Add/Remove Programs ---------------------------------------------------------------

TEST(RegisterAddRemove, ValuesAndTheirConditions) {
  struct Case {
    const char* name;
    Lines publisher;
    std::optional<std::string> about, help;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt, std::nullopt},
      {"web site only", {"PUBLISHERURL:https://notes.example"}, "https://notes.example",
       "https://notes.example"},
      {"www, and support", {"PUBLISHERURL:www.notes.example", "SUPPORTURL:HTTP://help.example"},
       "www.notes.example", "HTTP://help.example"},
      {"not a web address", {"PUBLISHERURL:notes.example", "SUPPORTURL:ftp://help.example"},
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines info = c.publisher;
    // Every case adds the same PUBLISHER line.
    info.push_back("PUBLISHER:Nyx Samples");
    Install i({{"MISCELLANEOUS", {"ARPICON:%SystemRoot%\\notes.ico"}},
               {"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}},
               {"PUBLISHERINFO", info}});
    ASSERT_EQ(i.Run(), -1);
    auto text = [&](const char* value) {
      // The lookup gives an optional, which is empty when the value is absent, so it compares
      // directly with about and help.
      return i.w.RegistryString(kLM, kArpKey, value, k32);
    };
    // DisplayName is the name and the version as given, with its blanks.
    EXPECT_EQ(text("DisplayName"), "Notes 2.1 ");
    EXPECT_EQ(text("UninstallString"), "\"C:\\Program Files\\Notes\\Uninstall-Notes.exe\" "
                                       "\"C:\\Program Files\\Notes\\NYXun.dat\"");
    EXPECT_EQ(text("Publisher"), "Nyx Samples");
    EXPECT_EQ(text("URLInfoAbout"), c.about);
    EXPECT_EQ(text("HelpLink"), c.help);
    // ARPICON is stored as expandable text, so %SystemRoot% is kept for Windows to expand.
    const auto icon = i.w.StoredRegistryValue(kLM, kArpKey, "DisplayIcon", k32);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->type, RegistryValueType::ExpandableText);
    // Every entry turns off both modify and repair.
    EXPECT_EQ(i.w.RegistryNumber(kLM, kArpKey, "NoModify", k32), 1u);
    EXPECT_EQ(i.w.RegistryNumber(kLM, kArpKey, "NoRepair", k32), 1u);
    // The last uninstall registry statement recorded deletes the entry key under
    // HKEY_LOCAL_MACHINE.
    EXPECT_EQ(i.ctx.Run.UninstallRegistryList.back(), "DELETEKEY:HKEY_LOCAL_MACHINE\\" + kArpKey);
  }
}

// Where the entry goes: the rights pick the root, the 64-bit install the
// view; without uninstall support there is none.
TEST(RegisterAddRemove, RootViewAndSupport) {
  struct Case {
    InstallRights rights;
    bool as64;
    Lines misc;
    std::optional<RegistryRoot> root;
    RegistryView view;
    const char* removal;
  };
  // All users choose the local machine and the current user chooses their own root. A 64-bit
  // install puts the entry in the 64-bit view even when the registry is not processed as 64-bit.
  // The last case turns uninstall support off, so there is no entry, no removal statement and no
  // uninstaller line.
  const Case cases[] = {
      {InstallRights::AllUsers, false, {}, kLM, k32, "HKEY_LOCAL_MACHINE"},
      {InstallRights::CurrentUser, false, {}, kCU, k32, "HKEY_CURRENT_USER"},
      {InstallRights::AllUsers, true, {"INSTALLAS64BIT:1", "PROCESSREGISTRYAS64BIT:0"}, kLM, k64,
       "HKEY_LOCAL_MACHINE"},
      {InstallRights::AllUsers, false, {}, std::nullopt, k32, nullptr},
  };
  for (const Case& c : cases) {
    // Whether the case expects a root decides the UNINSTALLSUPPORT value.
    Lines info = {"UNINSTALLSUPPORT:" + std::string(c.root ? "1" : "0")};
    info.insert(info.end(), c.misc.begin(), c.misc.end());
    Install i({{"PROGRAMINFO", info}, {"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}}});
    i.ctx.State.InstallRights = c.rights;
    // Every case runs on 64-bit Windows with a SysWOW64 folder, so only the settings choose the
    // view.
    i.ctx.Os.Is64Bit = true;
    i.ctx.Folders.SysWow64Folder = "C:\\WINDOWS\\SysWOW64";
    ASSERT_EQ(i.Run(), -1);
    for (RegistryRoot root : {kLM, kCU})
      for (RegistryView view : {k32, k64}) {
        // The current user's software key is the same in both views.
        const bool wanted = c.root && root == *c.root && (view == c.view || root == kCU);
        EXPECT_EQ(i.w.RegistryKeyExists(root, kArpKey, view), wanted)
            << static_cast<int>(root) << " " << static_cast<int>(view);
      }
    const Lines lines = i.UninstallLines();
    // Without a removal root the search looks for a line that cannot occur, so removal comes out
    // false.
    const bool removal =
        std::find(lines.begin(), lines.end(),
                  std::string("DELETEKEY:") + (c.removal ? c.removal : "") + "\\" + kArpKey) !=
        lines.end();
    EXPECT_EQ(removal, c.removal != nullptr);
    // The uninstaller program is listed for removal once when there is support, and never
    // otherwise.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         std::string(kProgram) + "\\Uninstall-Notes.exe"),
              c.root ? 1 : 0);
  }
}

// A view without the list of programs gets it, and the uninstaller is told
// to remove what was made here once it is empty again.
TEST(RegisterAddRemove, MakesAMissingListOfProgramsAndRecordsIt) {
  Install i({{"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}}});
  // Uninstall and then CurrentVersion are deleted from the local machine's 32-bit view, leaving
  // SOFTWARE\Microsoft\Windows in place.
  i.w.DeleteRegistryKey(kLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "Uninstall", k32);
  i.w.DeleteRegistryKey(kLM, "SOFTWARE\\Microsoft\\Windows", "CurrentVersion", k32);
  ASSERT_EQ(i.Run(), -1);
  EXPECT_TRUE(i.w.RegistryKeyExists(kLM, kArpKey, k32));
  const Lines keys = i.w.RegistryKeys(kLM, k32);
  EXPECT_NE(std::find(keys.begin(), keys.end(),
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
            keys.end())
      << "named as Windows names it";
  const Lines lines = i.UninstallLines();
  const auto entry = std::find(lines.begin(), lines.end(), "DELETEKEY:HKEY_LOCAL_MACHINE\\" + kArpKey);
  ASSERT_NE(entry, lines.end());
  // After the entry's removal, the keys the install made are deleted innermost first, and the
  // REGISTRY part ends before reaching a key that already existed.
  EXPECT_EQ(*(entry + 1),
            "DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
  EXPECT_EQ(*(entry + 2), "DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
  EXPECT_EQ(*(entry + 3), "</REGISTRY>") << "SOFTWARE\\Microsoft\\Windows was there";
}

// A value that cannot be written is passed over; without NoRepair the
// uninstaller is not told to remove an entry that may not be complete.
TEST(RegisterAddRemove, NoRemovalStatementWhenTheEntryCannotBeWritten) {
  Install i({{"INSTALL", {"notes.exe<TO><PROGRAMFOLDER>"}}});
  // Any change under the Uninstall key is refused, so every value write for the entry fails.
  i.w.DenyRegistryChanges(kLM, "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL", k32);
  ASSERT_EQ(i.Run(), -1);
  // No line names that key, not even a statement to remove it.
  for (const std::string& line : i.UninstallLines())
    EXPECT_EQ(line.find("CURRENTVERSION\\UNINSTALL"), std::string::npos) << line;
}

// --- the section readers -----------------------------------------------------------------

TEST(UninstallSections, ReadersKeepWhatTheUninstallerNeeds) {
  TestRun run;
  RunContext& ctx = run.ctx;
  // Leading and trailing blanks are trimmed and blank lines are dropped. In the registry section a
  // lower-case keyword is kept as written, a line with no keyword is dropped, and text before a
  // keyword is cut off.
  ctx.Definition.Lines = {"<UNINSTALLFILES>",      "  <PROGRAMFOLDER>\\*.log  ", "",
                          "C:\\Data\\notes.db",   "</UNINSTALLFILES>",          "<UNINSTALLREGISTRY>",
                          "deletekey:HKEY_CURRENT_USER\\Software\\Notes",
                          "a comment line",        "x SETKEYVALUE:K<VALUE>V<TO>D",
                          "</UNINSTALLREGISTRY>", "<UNINSTALLRUNPROGRAMS>",
                          " <PROGRAMFOLDER>\\notes.exe /cleanup ", "</UNINSTALLRUNPROGRAMS>"};
  BuildSectionIndex(ctx.Definition);
  ReadUninstallFilesSection(ctx);
  ReadUninstallRegistrySection(ctx);
  ReadUninstallRunProgramsSection(ctx);
  EXPECT_EQ(ctx.Settings.UninstallFiles, (Lines{"<PROGRAMFOLDER>\\*.log", "C:\\Data\\notes.db"}));
  EXPECT_EQ(ctx.Settings.UninstallRegistry,
            (Lines{"deletekey:HKEY_CURRENT_USER\\Software\\Notes", "SETKEYVALUE:K<VALUE>V<TO>D"}));
  EXPECT_EQ(ctx.Settings.UninstallRunPrograms, Lines{"<PROGRAMFOLDER>\\notes.exe /cleanup"});
}

TEST(UninstallSections, RecursiveFileLinesEndTheRun) {
  TestRun run;
  // A <recursive> line in UNINSTALLFILES ends the run with 1603 and the recursive notice.
  run.ctx.Definition.Lines = {"<UNINSTALLFILES>", "<PROGRAMFOLDER>\\*.*<recursive>",
                              "</UNINSTALLFILES>"};
  BuildSectionIndex(run.ctx.Definition);
  EXPECT_EQ(run.ExpectExit([&] { ReadUninstallFilesSection(run.ctx); }), 1603);
  EXPECT_EQ(run.NoticeTexts(), Lines{kRecursiveUninstallNotice});
}

// --- the UninstallString ---------------------------------------------------------------

TEST(UninstallString, QuotedAndUnquotedFormsAreRead) {
  struct Case {
    const char* text;
    const char* program;
    const char* file;
  };
  // The program part ends at its closing quote or at the first ".exe" followed by a blank, even
  // when that blank lies inside the intended path, as the My.exe case shows. Everything after it,
  // with a quoted form's quotes removed, is the definition file, so a program alone gives none.
  const Case cases[] = {
      {"\"C:\\Program Files\\A\\Uninstall-A.exe\" \"C:\\Program Files\\A\\NYXun.dat\"",
       "C:\\Program Files\\A\\Uninstall-A.exe", "C:\\Program Files\\A\\NYXun.dat"},
      {"C:\\Program Files\\A\\Uninstall-A.exe C:\\Program Files\\A\\NYXun1.dat",
       "C:\\Program Files\\A\\Uninstall-A.exe", "C:\\Program Files\\A\\NYXun1.dat"},
      {"\"C:\\A\\Uninstall-A.exe\" C:\\A B\\NYXun.dat", "C:\\A\\Uninstall-A.exe",
       "C:\\A B\\NYXun.dat"},
      {"C:\\My.exe Tools\\Uninstall-A.EXE  C:\\x\\NYXun.dat", "C:\\My.exe",
       "Tools\\Uninstall-A.EXE  C:\\x\\NYXun.dat"},
      {"  C:\\A\\Uninstall-A.exe", "C:\\A\\Uninstall-A.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const UninstallCommand command = ParseUninstallString(c.text);
    EXPECT_EQ(command.Program, c.program);
    EXPECT_EQ(command.DefinitionFile, c.file);
  }
  // What MakeUninstallString writes for paths with blanks reads back as the same two paths.
  const std::string written = MakeUninstallString("C:\\P F\\u.exe", "C:\\P F\\NYXun.dat");
  EXPECT_EQ(ParseUninstallString(written).Program, "C:\\P F\\u.exe");
  EXPECT_EQ(ParseUninstallString(written).DefinitionFile, "C:\\P F\\NYXun.dat");
}

// --- the restart status and the upgrade helpers ------------------------------------------------

TEST(WriteRestartStatus, SilentPatchesAndUpgradesOnly) {
  struct Case {
    SilentLevel level;
    SetupType type, declared;
    int16_t reboot;
    std::optional<std::string> content;
  };
  // Only Silent and VerySilent runs write the file, with CR LF line ends. A patch writes PATCH, or
  // UPGRADE when it was declared upgrade-only, followed by the Reboot value. An application writes
  // only the Reboot value, and an interactive run writes nothing.
  const Case cases[] = {
      {SilentLevel::Silent, SetupType::Patch, SetupType::Patch, 1, "PATCH\r\n1\r\n"},
      {SilentLevel::VerySilent, SetupType::Patch, SetupType::UpgradeOnly, 0, "UPGRADE\r\n0\r\n"},
      {SilentLevel::Silent, SetupType::Application, SetupType::Application, 0, "0\r\n"},
      {SilentLevel::Interactive, SetupType::Patch, SetupType::Patch, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.ctx.SilentLevel = c.level;
    run.ctx.State.Type = c.type;
    run.ctx.Settings.DeclaredType = c.declared;
    run.ctx.Settings.Reboot = c.reboot;
    run.ctx.State.ProgramPath = kProgram;
    run.windows.AddFolder(kProgram);
    WriteRestartStatus(run.ctx);
    const std::string file = std::string(kProgram) + "\\nyxrebtemp.dat";
    EXPECT_EQ(run.windows.HasFile(file), c.content.has_value());
    if (c.content) {
      EXPECT_EQ(run.windows.FileContent(file), *c.content);
    }
  }
}

// The old version's uninstall definition file, the patch it runs, and the
// patch's own chained file are copied; their created folders that outlive
// the removal join the new version's when they lie in its paths.
TEST(UpgradeHelpers, OldCreatedFoldersAreCarriedOver) {
  TestRun run;
  RunContext& ctx = run.ctx;
  test::FakeWindows& w = run.windows;
  ctx.Folders.TempFolder = "C:\\TEMP";
  w.AddFolder("C:\\TEMP");
  w.AddFolder("C:\\Old");
  // Builds an old definition file's text from its UNINSTALLFILES and RUNPROGRAMS lines, each
  // ending in CR LF.
  auto file = [](Lines uninstallFiles, Lines runPrograms) {
    Lines lines = {"<UNINSTALLFILES>"};
    lines.insert(lines.end(), uninstallFiles.begin(), uninstallFiles.end());
    lines.insert(lines.end(), {"</UNINSTALLFILES>", "<RUNPROGRAMS>"});
    lines.insert(lines.end(), runPrograms.begin(), runPrograms.end());
    lines.push_back("</RUNPROGRAMS>");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  };
  // Of these run lines, only the uninstaller with NYXun1.dat leads to a copy. The tool line does
  // not, and the lower-case line naming this same file adds no second copy.
  w.AddFile("C:\\Old\\NYXun.dat",
            file({"C:\\Old\\a.exe", "--SETUPCREATEDFOLDERSFLAG--", "C:\\Old\\Data\\Cache",
                  "C:\\Old\\Data", "C:\\Old\\Gone"},
                 {"C:\\Old\\Uninstall-Old.exe C:\\Old\\NYXun1.dat /AUTO",
                  "C:\\Old\\tool.exe /not-an-uninstall.dat",
                  "C:\\Old\\Uninstall-Old.exe c:\\old\\nyxun.dat /AUTO"}));
  w.AddFile("C:\\Old\\NYXun1.dat",
            file({"--SETUPCREATEDFOLDERSFLAG--", "C:\\Old\\Plugins"},
                 {"C:\\Old\\Uninstall-Old.exe C:\\Old\\NYXun2.dat /AUTO"}));
  w.AddFile("C:\\Old\\NYXun2.dat",
            file({"--SETUPCREATEDFOLDERSFLAG--", "C:\\Old\\Skins"},
                 {"C:\\Old\\Uninstall-Old.exe C:\\Old\\NYXun3.dat /AUTO"}));
  // The copies go to the temp folder, numbered from 1 in the order they are found.
  CollectOldUninstallFiles(ctx, "C:\\Old\\NYXun.dat");
  EXPECT_TRUE(w.HasFile("C:\\TEMP\\nyxun-aff-1.dat"));
  EXPECT_TRUE(w.HasFile("C:\\TEMP\\nyxun-aff-2.dat"));
  EXPECT_TRUE(w.HasFile("C:\\TEMP\\nyxun-aff-3.dat"));
  EXPECT_FALSE(w.HasFile("C:\\TEMP\\nyxun-aff-4.dat")) << "NYXun3.dat is named two levels down";

  // The old version's removal leaves its data folders (they held user files).
  w.AddFolder("C:\\Old\\Data\\Cache");
  w.AddFolder("C:\\Old\\Plugins");
  CollectOldCreatedFolders(ctx);
  // Collecting the folders removes the copied definition files.
  EXPECT_FALSE(w.HasFile("C:\\TEMP\\nyxun-aff-1.dat"));
  // Only folders after the flag that still exist are listed, in file order, with one CR LF after
  // each.
  EXPECT_EQ(w.FileContent("C:\\TEMP\\nyxun-cf.dat"),
            "C:\\Old\\Data\\Cache\r\nC:\\Old\\Data\r\nC:\\Old\\Plugins\r\n");

  // Data is already listed and Cache holds the given file, so only Cache is added; Plugins is not
  // on that path.
  ctx.Run.CreatedFolders = {"C:\\Old\\Data"};
  AdoptOldCreatedFolders(ctx, "C:\\Old\\Data\\Cache\\index.db");
  EXPECT_EQ(ctx.Run.CreatedFolders, (Lines{"C:\\Old\\Data", "C:\\Old\\Data\\Cache"}));
  // The adopted list's temporary file is removed once it has been used.
  EXPECT_FALSE(w.HasFile("C:\\TEMP\\nyxun-cf.dat"));
}

// A patch with uninstall support gets its removal link in the group of the
// program it patches, where that group is; none without a group.
TEST(AddPatchUninstallLink, GoesWhereTheProgramsGroupIs) {
  struct Case {
    bool user, common, optOut;
    const char* location;
  };
  // The user's group is chosen when it exists and the common group only without it. With neither
  // group, or when the patch turns the link off, no link is added.
  for (const Case& c : {Case{true, true, false, "ProgramsUser"},
                        Case{false, true, false, "ProgramsALL"},
                        Case{false, false, false, nullptr}, Case{true, false, true, nullptr}}) {
    TestRun run;
    // These two special folders hold the groups searched for a folder named after the old program.
    run.windows.specialFolders[0x02] = "C:\\Users\\me\\Programs";
    run.windows.specialFolders[0x17] = "C:\\ProgramData\\Programs";
    if (c.user) run.windows.AddFolder("C:\\Users\\me\\Programs\\Old Notes");
    if (c.common) run.windows.AddFolder("C:\\ProgramData\\Programs\\Old Notes");
    run.ctx.State.OldProgramName = "Old Notes";
    run.ctx.Settings.Name = "Notes Fix";
    run.ctx.Settings.Version = " 1 ";
    run.ctx.Settings.PatchNoUninstallLink = c.optOut;
    AddPatchUninstallLink(run.ctx);
    if (!c.location) {
      EXPECT_TRUE(run.ctx.Run.Links.empty());
      continue;
    }
    ASSERT_EQ(run.ctx.Run.Links.size(), 1u);
    const LinkEntry& link = run.ctx.Run.Links[0];
    EXPECT_EQ(link.Location, c.location);
    EXPECT_EQ(link.Target, "<UNINSTALLPROGRAM>");
    EXPECT_EQ(link.IconFile, "<UNINSTALLPROGRAM>");
    // The link name is "Uninstall Update - " followed by the patch's name and its version as
    // given.
    EXPECT_EQ(link.Name, "Uninstall Update - Notes Fix 1 ");
  }
}

}  // namespace
}  // namespace nyx
