/*
 * Tests the upgrade engine's steps: finding an earlier installation, refusing a repeat install,
 * reading the old uninstall data, moving the user's files through a transfer folder, removing the
 * old version with its own uninstaller, and recording patches. The Upgrade fixture is a fake
 * machine with Notes 1.0's folder and its hidden, read-only uninstall definition file. Its run
 * names Notes with version 2.0 and has Notes 1.0 as its only upgrade target. Found registers the
 * old Add/Remove entry, runs the search and sets the run up as a patch into a new folder. Tests
 * that need the old version found call Found first, because the later steps read the State fields
 * the search fills. Table cases each get a fresh fixture.
 */
#include "engine/upgrades.h"

#include <gtest/gtest.h>

#include "core/settings_parser.h"
#include "engine/uninstall_support.h"
#include "engine/upgrade_keep.h"
#include "fake/test_context.h"
#include "format/setup_definition.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

constexpr RegistryRoot kLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot kCU = RegistryRoot::CurrentUser;
constexpr RegistryView k32 = RegistryView::Bits32;
// The trailing backslash lets a key name be appended directly.
constexpr char kKey[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";
constexpr char kOld[] = "C:\\Program Files\\Notes";
constexpr char kTemp[] = "C:\\TEMP";

std::string Text(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A computer with version 1 of Notes installed in C:\Program Files\Notes.
struct Upgrade {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;
  const std::string oldFile = std::string(kOld) + "\\NYXun.dat";

  Upgrade() {
    ctx.Folders.TempFolder = kTemp;
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Language = Language::English;
    ctx.Settings.Name = "Notes";
    // The blanks are part of the version. With the name Notes, the expected names below come out
    // as "Notes 2.0 ", both for the installed-entry check and for the transfer list's first line.
    ctx.Settings.Version = " 2.0 ";
    // Each target pairs a program name with an optional upgrade program path; the path is empty
    // here.
    ctx.Settings.UpgradeTargets = {{"Notes 1.0", ""}};
    for (const char* folder : {kTemp, kOld, "C:\\WINDOWS\\system32"}) w.AddFolder(folder);
    w.AddRegistryKey(kLM, "SOFTWARE", k32);
    // The definition lists notes.db for removal, plus two registry lines. OldRegistryLines later
    // drops the second one, which deletes the Add/Remove key.
    w.AddFile(oldFile, Text({"<PROGRAMINFO>", "NAME:Notes", "VERSION:1.0", "REMPROGFOLDER:1",
                             "</PROGRAMINFO>", "<UNINSTALLFILES>", std::string(kOld) + "\\notes.db",
                             "</UNINSTALLFILES>", "<REGISTRY>",
                             "DELETEVALUE:HKEY_CURRENT_USER\\Software\\Notes<VALUE>Path",
                             std::string("DELETEKEY:HKEY_LOCAL_MACHINE\\") + kKey + "Notes 1.0 ",
                             "</REGISTRY>", "*****END OF UNINSTALL DEFINITION FILE FOR Notes 1.0 *****"}),
              attr::Hidden | attr::ReadOnly);
  }
  // Only UninstallString is written, in the 32-bit view under the Uninstall key.
  void Register(RegistryRoot root, const std::string& keyName, const std::string& uninstallString) {
    w.AddRegistryString(root, std::string(kKey) + keyName, "UninstallString", uninstallString, k32);
  }
  // The earlier installation as the search finds it.
  void Found() {
    // This entry points at the fixture's valid definition file, so the search succeeds. An ASSERT
    // inside this helper only returns from Found, not from the calling test.
    Register(kLM, "Notes 1.0 ", MakeUninstallString(std::string(kOld) + "\\Uninstall-Notes.exe", oldFile));
    ASSERT_TRUE(FindEarlierInstallation(ctx));
    ctx.State.Type = SetupType::Patch;
    ctx.Settings.DeclaredType = SetupType::ApplicationWithUpgradeSupport;
    ctx.State.ProgramPath = "C:\\Program Files\\Notes 2";
    w.AddFolder(ctx.State.ProgramPath);
  }
  std::string Log() { return w.FileContent("C:\\TEMP\\log.txt"); }
};

// --- the search ----------------------------------------------------------------------

TEST(FindEarlierInstallation, ReadsTheUninstallStringInItsForms) {
  struct Case {
    const char* what;
    RegistryRoot root;
    std::string keyName;
    std::string uninstallString;
    bool found;
  };
  const std::string exe = std::string(kOld) + "\\Uninstall-Notes.exe";
  const std::string dat = std::string(kOld) + "\\NYXun.dat";
  // The search accepts a quoted or unquoted string, a key with or without the trailing blank, and
  // a current-user entry. It rejects a first part without .EXE, a string with no data file, a data
  // file that does not exist, and notes.dat. notes.dat exists, but its content is only "data".
  const Case cases[] = {
      {"quoted, versioned key with its blank", kLM, "Notes 1.0 ",
       "\"" + exe + "\" \"" + dat + "\"", true},
      {"unquoted, as older installs wrote it", kLM, "Notes 1.0 ", exe + " " + dat, true},
      {"key exactly as the target is written", kLM, "Notes 1.0", exe + " " + dat, true},
      {"only the current user's entry", kCU, "Notes 1.0 ", "\"" + exe + "\" \"" + dat + "\"", true},
      {"no .EXE", kLM, "Notes 1.0 ", std::string(kOld) + "\\remove.bat " + dat, false},
      {"no uninstall definition file", kLM, "Notes 1.0 ", "\"" + exe + "\"", false},
      {"the file is not there", kLM, "Notes 1.0 ", exe + " " + kOld + "\\NYXun7.dat", false},
      {"a file of another kind", kLM, "Notes 1.0 ", exe + " " + kOld + "\\notes.dat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Upgrade u;
    u.w.AddFile(std::string(kOld) + "\\notes.dat", "data");
    u.Register(c.root, c.keyName, c.uninstallString);
    EXPECT_EQ(FindEarlierInstallation(u.ctx), c.found);
    // On success the fields hold the target name without its blank, the folder of the data file,
    // the uninstaller, the data file and a count of one.
    if (!c.found) continue;
    EXPECT_EQ(u.ctx.State.OldProgramName, "Notes 1.0");
    EXPECT_EQ(u.ctx.State.OldInstallFolder, kOld);
    EXPECT_EQ(u.ctx.State.OldUninstaller, exe);
    EXPECT_EQ(u.ctx.State.OldUninstallFile, dat);
    EXPECT_EQ(u.ctx.State.OldInstallCount, 1);
  }
}

// A 64-bit earlier version registered in the 64-bit view is found by a run
// that works in the 32-bit view, and the reverse.
TEST(FindEarlierInstallation, LooksInBothViewsOf64BitWindows) {
  // The entry exists only in the 64-bit view. It is found exactly when Is64Bit is set, so the
  // other view is searched only on 64-bit Windows.
  for (bool windows64 : {true, false}) {
    Upgrade u;
    u.ctx.Os.Is64Bit = windows64;
    u.w.AddRegistryString(kLM, std::string(kKey) + "Notes 1.0 ", "UninstallString",
                          MakeUninstallString("C:\\a\\Uninstall-Notes.exe", u.oldFile),
                          RegistryView::Bits64);
    EXPECT_EQ(FindEarlierInstallation(u.ctx), windows64) << windows64;
  }
}

// With current-user rights, the machine-wide entry is ignored even though it points at a valid
// definition file.
TEST(FindEarlierInstallation, ACurrentUserInstallLooksOnlyAtItsOwnEntries) {
  Upgrade u;
  u.ctx.State.InstallRights = InstallRights::CurrentUser;
  u.Register(kLM, "Notes 1.0 ", MakeUninstallString("C:\\x\\Uninstall-Notes.exe", u.oldFile));
  EXPECT_FALSE(FindEarlierInstallation(u.ctx));
}

// Notes 0.9 has no entry, while Notes 1.0 and Notes 1.1 both do. The first one found in target
// order fills the State fields, including its upgrade program. OldInstallCount counts both.
TEST(FindEarlierInstallation, TheFirstTargetFoundWinsAndAllAreCounted) {
  Upgrade u;
  u.ctx.Settings.UpgradeTargets = {{"Notes 0.9", ""}, {"Notes 1.0", "tools\\convert.exe"},
                                   {"Notes 1.1", ""}};
  u.w.AddFolder("C:\\Notes11");
  u.w.AddFile("C:\\Notes11\\NYXun.dat", "x");
  u.Register(kLM, "Notes 1.0 ", MakeUninstallString("C:\\a\\Uninstall-Notes.exe", u.oldFile));
  u.Register(kLM, "Notes 1.1 ", MakeUninstallString("C:\\a\\Uninstall-Notes.exe",
                                                    "C:\\Notes11\\NYXun.dat"));
  ASSERT_TRUE(FindEarlierInstallation(u.ctx));
  EXPECT_EQ(u.ctx.State.OldProgramName, "Notes 1.0");
  EXPECT_EQ(u.ctx.State.OldUpgradeProgram, "tools\\convert.exe");
  EXPECT_EQ(u.ctx.State.OldInstallCount, 2);
}

// An entry under this program's own name and version means it is already installed. Without /CLEAR
// the run ends with 1603 and the already-installed notice. With /CLEAR the entry is deleted and
// the check ends with -1.
TEST(CheckAlreadyInstalled, RefusesASecondInstallUnlessCleared) {
  for (const char* commandLine : {"", "/CLEAR"}) {
    SCOPED_TRACE(commandLine);
    Upgrade u;
    u.ctx.CommandLine = commandLine;
    u.Register(kLM, "Notes 2.0 ", "\"C:\\a\\u.exe\" \"C:\\a\\NYXun.dat\"");
    const int exit = u.run.ExpectExit([&] { CheckAlreadyInstalled(u.ctx); });
    // A non-empty command line is the /CLEAR case.
    if (*commandLine) {
      EXPECT_EQ(exit, -1);
      EXPECT_FALSE(u.w.RegistryKeyExists(kLM, std::string(kKey) + "Notes 2.0 ", k32));
    } else {
      EXPECT_EQ(exit, 1603);
      EXPECT_EQ(u.run.NoticeTexts(), Lines{kAlreadyInstalledNotice});
    }
  }
}

// --- the old version's uninstall data --------------------------------------------------

TEST(OldUninstallData, StateAndRegistryLines) {
  // A readable definition file gives state 2 and a missing one gives 0. Only the DELETEVALUE line
  // survives in OldRegistryLines.
  Upgrade u;
  u.ctx.State.OldUninstallFile = u.oldFile;
  EXPECT_EQ(OldUninstallDataState(u.ctx), 2);
  EXPECT_EQ(OldRegistryLines(u.ctx), Lines{"DELETEVALUE:HKEY_CURRENT_USER\\Software\\Notes<VALUE>Path"})
      << "its Add/Remove entry's removal is not carried over";
  u.ctx.State.OldUninstallFile = std::string(kOld) + "\\gone.dat";
  EXPECT_EQ(OldUninstallDataState(u.ctx), 0);
}

TEST(UninstallWaitLimit, GrowsWithTheUninstallData) {
  // Limits in seconds by data size in bytes: up to 5000 gives 50, 5001 gives 65, 10001 gives 90,
  // 15001 through 99999 stay at 120, 100000 gives 150 and 150000 gives 200. The hang case below
  // relies on the 50.
  const std::pair<uint64_t, int> cases[] = {{0, 50},      {5000, 50},    {5001, 65},
                                            {10001, 90},  {15001, 120},  {99999, 120},
                                            {100000, 150}, {150000, 200}};
  for (const auto& [bytes, seconds] : cases) EXPECT_EQ(UninstallWaitLimit(bytes), seconds) << bytes;
}

// --- UPGRADEFILES -------------------------------------------------------------------------

TEST(UpgradeFiles, SectionLines) {
  TestRun run;
  run.ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
  // The leading backslash is dropped from the old path. A line without <TO> is skipped, and the
  // <RECURSIVE> tag stays on the old path for the copy step.
  run.ctx.Definition.Lines = {"<UPGRADEFILES>", "\\notes.db<TO>\\notes.db", "a comment",
                              "data\\*.txt<RECURSIVE><TO>data", "</UPGRADEFILES>"};
  BuildSectionIndex(run.ctx.Definition);
  ReadUpgradeFilesSection(run.ctx);
  ASSERT_EQ(run.ctx.Settings.UpgradeFiles.size(), 2u);
  EXPECT_EQ(run.ctx.Settings.UpgradeFiles[0].OldPath, "notes.db");
  EXPECT_EQ(run.ctx.Settings.UpgradeFiles[1].OldPath, "data\\*.txt<RECURSIVE>");
  EXPECT_EQ(run.ctx.Settings.UpgradeFiles[1].NewPath, "data");

  // A destination in the system folder is refused, and reading the section ends the run with 1603.
  run.ctx.Definition.Lines = {"<UPGRADEFILES>", "*.dll<TO>C:\\WINDOWS\\system32", "</UPGRADEFILES>"};
  BuildSectionIndex(run.ctx.Definition);
  EXPECT_EQ(run.ExpectExit([&] { ReadUpgradeFilesSection(run.ctx); }), 1603);
}

// The user's data of the old version goes to the transfer folder before the
// old version is removed and comes to the new folder after the copy: a
// single file, a pattern, and a pattern with its subfolders.
TEST(UpgradeFiles, TravelThroughTheTransferFolder) {
  Upgrade u;
  u.Found();
  const std::string n = u.ctx.State.ProgramPath;
  u.w.AddFile(std::string(kOld) + "\\notes.db", "my notes");
  u.w.AddFolder(std::string(kOld) + "\\skins");
  u.w.AddFile(std::string(kOld) + "\\skins\\a.skin", "A");
  u.w.AddFolder(std::string(kOld) + "\\data\\2025");
  u.w.AddFile(std::string(kOld) + "\\data\\top.txt", "top");
  u.w.AddFile(std::string(kOld) + "\\data\\2025\\june.txt", "june");
  u.w.AddFile(std::string(kOld) + "\\data\\keep.bin", "not a text");
  // Three kinds of entry: one file, *.skin in one folder, and *.txt with <RECURSIVE>, which also
  // takes data\2025\june.txt. keep.bin matches nothing and stays where it is.
  u.ctx.Run.UpgradeFiles = {{std::string(kOld) + "\\notes.db", n + "\\notes.db"},
                            {std::string(kOld) + "\\skins\\*.skin", n + "\\skins"},
                            {std::string(kOld) + "\\data\\*.txt<RECURSIVE>", n + "\\data"}};
  u.ctx.Run.UpgradeTransferFolder = "C:\\TEMP\\NYXUpgradeTemp";
  u.w.AddFolder(u.ctx.Run.UpgradeTransferFolder);
  UpgradeFilesToTemp(u.ctx);
  EXPECT_FALSE(u.w.HasFile(std::string(kOld) + "\\notes.db"));
  EXPECT_FALSE(u.w.HasFile(std::string(kOld) + "\\data\\2025\\june.txt"));
  EXPECT_TRUE(u.w.HasFile(std::string(kOld) + "\\data\\keep.bin")) << "not matched";
  // The list holds the new name and version first, then one line per moved file: notes.db, a.skin,
  // top.txt and june.txt, making five lines. Each line has the kept copy, <TO> the destination,
  // then <ORIGSOURCE> the original path.
  const Lines list = SplitFileLines(u.w.FileContent("C:\\TEMP\\NYXUpgradeTemp\\upgfilelist.dat"));
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0], "Notes 2.0 ");
  EXPECT_EQ(list[1], "C:\\TEMP\\NYXUpgradeTemp\\1.dat<TO>" + n + "\\notes.db<ORIGSOURCE>" + kOld +
                         "\\notes.db<ORIGREM>")
      << "the old version's uninstall data names it";

  // Copies come back to the new folder and the data subfolder is rebuilt. Of the four files, only
  // notes.db is expected in InstalledFileList.
  ReturnUpgradeFiles(u.ctx, u.ctx.Run.UpgradeTransferFolder, 0);
  EXPECT_EQ(u.w.FileContent(n + "\\notes.db"), "my notes");
  EXPECT_EQ(u.w.FileContent(n + "\\skins\\a.skin"), "A");
  EXPECT_EQ(u.w.FileContent(n + "\\data\\2025\\june.txt"), "june");
  EXPECT_EQ(u.w.FileContent(n + "\\data\\top.txt"), "top");
  EXPECT_EQ(u.ctx.Run.InstalledFileList, Lines{n + "\\notes.db"});
  // The copies stay until the new version is complete.
  EXPECT_EQ(u.w.FileContent("C:\\TEMP\\NYXUpgradeTemp\\1.dat"), "my notes");
  // DiscardKeptVersion removes the transfer folder once the new version no longer needs the
  // copies.
  DiscardKeptVersion(u.ctx);
  EXPECT_FALSE(u.w.FolderExists("C:\\TEMP\\NYXUpgradeTemp"));
}

// A copy that fails never costs the user the file: the original stays when
// it cannot be copied away, and the copy stays when it cannot be put back.
TEST(UpgradeFiles, AFailedCopyKeepsTheUsersFile) {
  Upgrade u;
  u.Found();
  const std::string n = u.ctx.State.ProgramPath;
  u.w.AddFile(std::string(kOld) + "\\notes.db", "my notes");
  u.w.AddFile(std::string(kOld) + "\\locked.db", "locked notes");
  u.ctx.Run.UpgradeFiles = {{std::string(kOld) + "\\notes.db", n + "\\notes.db"},
                            {std::string(kOld) + "\\locked.db", n + "\\locked.db"}};
  u.ctx.Run.UpgradeTransferFolder = "C:\\TEMP\\NYXUpgradeTemp";
  u.w.AddFolder(u.ctx.Run.UpgradeTransferFolder);
  // With 2.dat held, locked.db cannot be copied away, so UpgradeFilesToTemp leaves the original in
  // the old folder instead of deleting it.
  u.w.MarkInUse("C:\\TEMP\\NYXUpgradeTemp\\2.dat");  // the second copy cannot be made
  UpgradeFilesToTemp(u.ctx);
  EXPECT_EQ(u.w.FileContent(std::string(kOld) + "\\locked.db"), "locked notes");

  // Every return fails into the read-only folder, so 1.dat and the list both stay for a later run
  // to use.
  u.w.MakeFolderReadOnly(n);  // nothing can be put back
  ReturnUpgradeFiles(u.ctx, u.ctx.Run.UpgradeTransferFolder, 0);
  EXPECT_EQ(u.w.FileContent("C:\\TEMP\\NYXUpgradeTemp\\1.dat"), "my notes");
  EXPECT_TRUE(u.w.HasFile("C:\\TEMP\\NYXUpgradeTemp\\upgfilelist.dat"))
      << "the next run of the setup puts it back";
}

// RecoverInterruptedUpgrade copies each kept file back to its <ORIGSOURCE> path and removes the
// transfer folder. NYXUpgradeTemp2 is left alone because its list starts with Other 3.0, not Notes
// 2.0.
TEST(UpgradeFiles, AnInterruptedUpgradeIsPutBackByTheNextRun) {
  Upgrade u;
  u.w.AddFolder("C:\\TEMP\\NYXUpgradeTemp");
  u.w.AddFile("C:\\TEMP\\NYXUpgradeTemp\\1.dat", "my notes");
  u.w.AddFile("C:\\TEMP\\NYXUpgradeTemp\\upgfilelist.dat",
              Text({"Notes 2.0 ", "C:\\TEMP\\NYXUpgradeTemp\\1.dat<TO>C:\\New\\notes.db<ORIGSOURCE>" +
                                      std::string(kOld) + "\\notes.db"}));
  // Another program's unfinished upgrade is left for that program.
  u.w.AddFolder("C:\\TEMP\\NYXUpgradeTemp2");
  u.w.AddFile("C:\\TEMP\\NYXUpgradeTemp2\\1.dat", "their data");
  u.w.AddFile("C:\\TEMP\\NYXUpgradeTemp2\\upgfilelist.dat",
              Text({"Other 3.0 ", "C:\\TEMP\\NYXUpgradeTemp2\\1.dat<TO>C:\\O\\x<ORIGSOURCE>C:\\O\\x"}));
  RecoverInterruptedUpgrade(u.ctx);
  EXPECT_EQ(u.w.FileContent(std::string(kOld) + "\\notes.db"), "my notes");
  EXPECT_FALSE(u.w.FolderExists("C:\\TEMP\\NYXUpgradeTemp"));
  EXPECT_EQ(u.w.FileContent("C:\\TEMP\\NYXUpgradeTemp2\\1.dat"), "their data");
  EXPECT_EQ(u.run.NoticeTexts().size(), 2u) << "before and after";
  // NewUpgradeTransferFolder returns the first name not in use. Once NYXUpgradeTemp is free again,
  // it is returned. When that folder holds a list again and NYXUpgradeTemp2 still waits, the next
  // name returned is NYXUpgradeTemp3.
  EXPECT_EQ(NewUpgradeTransferFolder(u.ctx), "C:\\TEMP\\NYXUpgradeTemp")
      << "a new transfer never reuses a folder whose files wait";
  u.w.AddFolder("C:\\TEMP\\NYXUpgradeTemp");
  u.w.AddFile("C:\\TEMP\\NYXUpgradeTemp\\upgfilelist.dat", Text({"Third 1 "}));
  EXPECT_EQ(NewUpgradeTransferFolder(u.ctx), "C:\\TEMP\\NYXUpgradeTemp3");
}

// --- removing the old version -------------------------------------------------------------

TEST(PreinstallUpgrade, RemovesTheOldVersionWithItsUninstaller) {
  struct Case {
    const char* what;
    std::optional<uint32_t> exitCode;
    int mutexChecks;  // -1: the uninstaller never lets go
    bool leaveRegistry;
    bool removed;
    std::string notice;
  };
  // Exit codes 2 and 1602 and a failed start all give the same notice; only the hang has its own
  // text. With leaveRegistry, the command gets /NR and the one DELETEVALUE line is kept in
  // OldRegistryLines.
  const Case cases[] = {
      {"done at once", 0u, 0, false, true, ""},
      {"done after a few seconds, registry lines kept", 0u, 3, true, true, ""},
      {"fails", 2u, 0, false, false,
       "Error: The OLD version of the program WAS FOUND, but could NOT be removed.  The upgrade "
       "has failed.  You may wish to try removing the old version manually and then re-run this "
       "setup program."},
      {"declined", 1602u, 0, false, false,
       "Error: The OLD version of the program WAS FOUND, but could NOT be removed.  The upgrade "
       "has failed.  You may wish to try removing the old version manually and then re-run this "
       "setup program."},
      {"cannot be started", std::nullopt, 0, false, false, "Error: The OLD version of the program "
       "WAS FOUND, but could NOT be removed.  The upgrade has failed.  You may wish to try removing "
       "the old version manually and then re-run this setup program."},
      {"hangs", 0u, -1, false, false,
       "Error: The OLD version of the program WAS FOUND, but could NOT be removed because the old "
       "version's uninstaller appears to have crashed.  The upgrade has failed.  You may wish to "
       "try removing the old version manually and then re-run this setup program."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Upgrade u;
    u.Found();
    u.ctx.Settings.UpgradeLeaveOldRegistry = c.leaveRegistry;
    u.w.AddFile(std::string(kOld) + "\\notes.db", "my notes");
    u.ctx.Run.UpgradeFiles = {{"notes.db", "notes.db"}};
    // std::nullopt stands for an uninstaller that cannot be started.
    u.w.runAndWait = [&](const std::string&) { return c.exitCode; };
    // This is the number of checks that still find the mutex held; -1 keeps it held forever.
    u.w.heldMutexes["NYXUNINSTALL"] = c.mutexChecks;
    int pauses = 0;
    // Pauses are counted instead of waited out, and each one must be one second.
    u.ctx.engineHooks.Sleep = [&](RunContext&, uint32_t ms) {
      EXPECT_EQ(ms, 1000u);
      ++pauses;
    };
    const int exit = u.run.ExpectExit([&] { PreinstallUpgrade(u.ctx); });
    ASSERT_EQ(u.w.commandsRun.size(), 1u);
    EXPECT_EQ(u.w.commandsRun[0],
              "\"C:\\Program Files\\Notes\\Uninstall-Notes.exe\" \"C:\\Program Files\\Notes\\NYXun.dat\""
              " /AUTO /NS" + std::string(c.leaveRegistry ? " /NR" : ""));
    if (c.removed) {
      EXPECT_EQ(exit, -1);
      EXPECT_TRUE(u.run.NoticeTexts().empty());
      // A finished removal takes two pauses plus one per held check. That gives 2 for "done at
      // once" and 5 for three checks.
      EXPECT_EQ(pauses, 2 + std::max(c.mutexChecks, 0));
      EXPECT_EQ(u.ctx.Run.OldRegistryLines.size(), c.leaveRegistry ? 1u : 0u);
      EXPECT_FALSE(u.w.HasFile(std::string(kOld) + "\\notes.db")) << "it waits in the transfer folder";
      continue;
    }
    EXPECT_EQ(exit, 1603);
    ASSERT_GE(u.run.NoticeTexts().size(), 1u);
    EXPECT_EQ(u.run.NoticeTexts()[0], c.notice);
    // On failure, notes.db has already gone to the transfer folder, and it is returned to the old
    // folder.
    EXPECT_EQ(u.w.FileContent(std::string(kOld) + "\\notes.db"), "my notes") << "put back";
    if (c.mutexChecks < 0) { EXPECT_EQ(pauses, 1 + 50) << "the limit of a small uninstall file"; }
  }
}

// After the search, the old definition file is deleted. PreinstallUpgrade then ends with 1603
// before running the uninstaller or moving notes.db. A very silent run shows no notice, and an
// interactive run shows one.
TEST(PreinstallUpgrade, UnreadableOldDataStopsBeforeAnythingMoves) {
  for (SilentLevel level : {SilentLevel::Interactive, SilentLevel::VerySilent}) {
    Upgrade u;
    u.Found();
    u.ctx.SilentLevel = level;
    u.w.AddFile(std::string(kOld) + "\\notes.db", "my notes");
    u.ctx.Run.UpgradeFiles = {{"notes.db", "notes.db"}};
    u.w.SetAttributes(u.oldFile, attr::Normal);
    u.w.DeleteOneFile(u.oldFile);
    EXPECT_EQ(u.run.ExpectExit([&] { PreinstallUpgrade(u.ctx); }), 1603);
    EXPECT_TRUE(u.w.commandsRun.empty());
    EXPECT_EQ(u.w.FileContent(std::string(kOld) + "\\notes.db"), "my notes");
    if (level == SilentLevel::VerySilent)
      EXPECT_TRUE(u.run.NoticeTexts().empty());
    else
      EXPECT_EQ(u.run.NoticeTexts().size(), 1u);
  }
}

// --- patches ------------------------------------------------------------------------------

TEST(ModifyPatchedUninstallFile, ChainsThePatchRemovalOnce) {
  struct Case {
    const char* what;
    Lines before;
    Lines after;
  };
  const std::string entry =
      "\"C:\\Program Files\\Notes\\Uninstall-Notes.exe\" \"C:\\Program Files\\Notes\\NYXun1.dat\" /AUTO";
  // The patch's removal command (the uninstaller with the patch's data file and /AUTO) goes first
  // in RUNPROGRAMS. Without that section, one is added before the END line, followed by a blank
  // line.
  const Case cases[] = {
      {"without RUNPROGRAMS", {"<REGISTRY>", "</REGISTRY>", "", "*****END OF X*****"},
       {"<REGISTRY>", "</REGISTRY>", "", "<RUNPROGRAMS>", entry, "</RUNPROGRAMS>", "",
        "*****END OF X*****"}},
      {"with RUNPROGRAMS", {"<RUNPROGRAMS>", "C:\\a.exe /x", "</RUNPROGRAMS>", "*****END OF X*****"},
       {"<RUNPROGRAMS>", entry, "C:\\a.exe /x", "</RUNPROGRAMS>", "*****END OF X*****"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Upgrade u;
    u.Found();
    u.ctx.Settings.DeclaredType = SetupType::Patch;
    u.ctx.State.ProgramPath = kOld;
    u.ctx.Run.UninstallerFileName = "Uninstall-Notes.exe";
    u.ctx.Run.UninstallFile = std::string(kOld) + "\\NYXun1.dat";
    // The fixture's file is read-only, so its attributes are cleared before it is replaced with
    // the case's lines.
    u.w.SetAttributes(u.oldFile, attr::Normal);
    u.w.AddFile(u.oldFile, Text(c.before), attr::Hidden | attr::ReadOnly);
    // Afterwards the file must be hidden and read-only again, no untemp.dat may remain, and
    // PatchedUninstallFile must name the old file.
    ASSERT_EQ(u.run.ExpectExit([&] { ModifyPatchedUninstallFile(u.ctx); }), -1);
    EXPECT_EQ(SplitFileLines(u.w.FileContent(u.oldFile)), c.after);
    EXPECT_EQ(u.w.FileAttributes(u.oldFile) & (attr::Hidden | attr::ReadOnly),
              attr::Hidden | attr::ReadOnly);
    EXPECT_FALSE(u.w.HasFile(std::string(kOld) + "\\untemp.dat"));
    EXPECT_EQ(u.ctx.Run.PatchedUninstallFile, u.oldFile);
  }
}

TEST(PatchRecords, AreAddedOnceAndCarriedOver) {
  Upgrade u;
  const std::string record = std::string(kOld) + "\\nyxpatch.dat";
  EXPECT_FALSE(HasPatchRecord(u.ctx, record, "Fix 1"));
  AddPatchRecord(u.ctx, record, "Fix 1", " 1.1 ");
  EXPECT_TRUE(HasPatchRecord(u.ctx, record, " fix 1 "));
  EXPECT_EQ(u.w.FileAttributes(record) & attr::ReadOnly, attr::ReadOnly);

  u.ctx.State.ProgramPath = kOld;
  u.ctx.State.Type = SetupType::Patch;
  u.ctx.Settings.DeclaredType = SetupType::Patch;
  u.ctx.Settings.Name = "Fix 2";
  u.ctx.Settings.Version = "";
  u.ctx.Run.CarriedPatches = "Fix 1,Fix 0";
  // RecordPatches adds the running patch Fix 2 with its empty version. It then adds the carried
  // names not yet recorded: Fix 1 is already there, so only Fix 0 is added.
  RecordPatches(u.ctx);
  EXPECT_EQ(u.w.FileContent(record), "Fix 1/*\\ 1.1 \r\nFix 2/*\\\r\nFix 0/*\\\r\n");
}

TEST(PostcopyUpgrade, TheExternalUpgradeProgramRunsFirst) {
  struct Case {
    std::string program, command;
  };
  // A relative upgrade program is placed under ProgramPath and keeps its arguments; an absolute
  // one is used as written.
  for (const Case& c : {Case{"tools\\convert.exe /all", "C:\\New\\tools\\convert.exe /all"},
                        Case{"D:\\convert.exe", "D:\\convert.exe"}}) {
    Upgrade u;
    u.ctx.State.ProgramPath = "C:\\New";
    u.ctx.State.OldUpgradeProgram = c.program;
    u.ctx.Run.RunEntries = {{"C:\\New\\app.exe", false}};
    PostcopyUpgrade(u.ctx);
    ASSERT_EQ(u.ctx.Run.RunEntries.size(), 2u);
    // The upgrade program goes before the existing entry and has Wait set, so it finishes before
    // the program runs.
    EXPECT_EQ(u.ctx.Run.RunEntries[0].Command, c.command);
    EXPECT_TRUE(u.ctx.Run.RunEntries[0].Wait);
  }
}

}  // namespace
}  // namespace nyx
