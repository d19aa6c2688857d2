#include "engine/file_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/text.h"
#include "engine/backups.h"
#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

constexpr char kLog[] = "C:\\dist\\Install Log-App.txt";

// An install into C:\App from C:\dist, with the log open beside the setup.
struct Install {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;

  Install() {
    ctx.State.ProgramPath = "C:\\App";
    ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Os.PlatformId = 2;
    ctx.Settings.Name = "App";
    ctx.Log.LogFileName = "Install Log-App.txt";
    ctx.Log.LogFilePath = kLog;
    ctx.Log.File = w.CreateFileForWriting(kLog);
    ctx.Settings.ShowProgressBar = false;
    w.AddFolder("C:\\App");
  }
  void Entry(const std::string& source, const std::string& destination, int16_t errorMode = 1,
             int16_t overwrite = 0) {
    InstallEntry e;
    e.Source = "C:\\dist\\" + source;
    e.Destination = destination;
    e.ErrorMode = errorMode;
    e.OverwriteMode = overwrite;
    ctx.Run.Entries.push_back(e);
  }
  int Copy() { return run.ExpectExit([&] { CopyFiles(ctx); }); }
  std::string Log() const { return w.FileContent(kLog); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
};

TEST(CopyFiles, CopiesSingleFilesAndRecordsThem) {
  Install i;
  i.w.AddFile("C:\\dist\\a.exe", "A");
  i.w.AddFile("C:\\dist\\readme.txt", "R");
  i.Entry("a.exe", "C:\\App\\a.exe");
  i.Entry("readme.txt", "C:\\App\\doc\\read.txt");
  EXPECT_EQ(i.Copy(), -1);
  EXPECT_EQ(i.w.FileContent("C:\\App\\a.exe"), "A");
  EXPECT_EQ(i.w.FileContent("C:\\App\\doc\\read.txt"), "R");
  EXPECT_EQ(i.ctx.Run.InstalledFileList, (Lines{"C:\\App\\a.exe", "C:\\App\\doc\\read.txt"}));
  EXPECT_EQ(i.ctx.Run.CreatedFolders, Lines{"C:\\App\\doc"});
}

TEST(CopyFiles, ExistingFilesInTheProgramFolderStopBeforeAnyCopy) {
  struct Case {
    SetupType type;
    bool stops;
  };
  for (const Case& c : {Case{SetupType::Application, true}, Case{SetupType::Patch, false}}) {
    Install i;
    i.ctx.Settings.DeclaredType = c.type;
    i.w.AddFile("C:\\dist\\a.exe", "new");
    i.w.AddFile("C:\\dist\\b.exe", "B");
    i.w.AddFile("C:\\App\\b.exe", "old");
    i.Entry("a.exe", "C:\\App\\a.exe");
    i.Entry("b.exe", "C:\\App\\b.exe");
    EXPECT_EQ(i.Copy(), -1);
    EXPECT_EQ(i.ctx.Run.AbortInstall, c.stops);
    EXPECT_EQ(i.w.HasFile("C:\\App\\a.exe"), !c.stops);
    EXPECT_EQ(i.w.FileContent("C:\\App\\b.exe"), c.stops ? "old" : "B");
    if (c.stops) {
      EXPECT_EQ(i.run.NoticeTexts().at(0).rfind("One or more of the files", 0), 0u);
    }
  }
}

// 0 keeps an existing file; any other value replaces it after a backup, so a
// roll-back (and later the uninstaller) puts the user's file back.
TEST(CopyFiles, OverwriteModesOfSingleFiles) {
  struct Case {
    int16_t mode;
    const char* after;
    bool backedUp;
  };
  const Case cases[] = {
      {0, "old", false}, {1, "new", true}, {2, "new", true}, {7, "new", true}, {-1, "new", true},
  };
  for (const auto& c : cases) {
    Install i;
    i.w.AddFile("C:\\dist\\a.cfg", "new");
    i.w.AddFile("C:\\Data\\a.cfg", "old");
    i.Entry("a.cfg", "C:\\Data\\a.cfg", 1, c.mode);
    EXPECT_EQ(i.Copy(), -1);
    EXPECT_EQ(i.w.FileContent("C:\\Data\\a.cfg"), c.after) << c.mode;
    EXPECT_EQ(i.w.FileContent("C:\\App\\OverwriteFileBackups\\1\\a.cfg"), c.backedUp ? "old" : "")
        << c.mode;
    if (c.backedUp) {
      EXPECT_TRUE(i.Logged(" - The file already exists but OverWrite mode is set to " +
                           std::to_string(c.mode) + " so we're gonna overwrite it"))
          << c.mode;
    }
    RollBack(i.ctx);
    EXPECT_EQ(i.w.FileContent("C:\\Data\\a.cfg"), "old") << c.mode << ": the original is back";
    EXPECT_FALSE(i.w.FolderExists("C:\\App\\OverwriteFileBackups")) << c.mode;
  }
}

// A file whose backup cannot be made is never replaced: nothing could put it
// back. Error mode 1 stops the install (and the roll-back leaves the file);
// error mode 0 keeps the file and goes on.
TEST(OverwriteBackup, AFileThatCannotBeBackedUpIsNotReplaced) {
  for (int16_t errorMode : {0, 1}) {
    Install i;
    i.w.AddFile("C:\\dist\\a.cfg", "new");
    i.w.AddFile("C:\\Data\\a.cfg", "the user's", attr::ReadOnly);
    i.w.AddFile("C:\\dist\\b.txt", "B");
    i.w.AddFolder("C:\\App\\OverwriteFileBackups");
    i.w.MakeFolderReadOnly("C:\\App\\OverwriteFileBackups\\1");
    i.Entry("a.cfg", "C:\\Data\\a.cfg", errorMode, 1);
    i.Entry("b.txt", "C:\\App\\b.txt", errorMode, 0);
    EXPECT_EQ(i.Copy(), errorMode == 1 ? 1603 : -1) << errorMode;
    EXPECT_EQ(i.w.FileContent("C:\\Data\\a.cfg"), "the user's") << errorMode;
    EXPECT_TRUE(i.w.FileAttributes("C:\\Data\\a.cfg") & attr::ReadOnly) << errorMode;
    EXPECT_TRUE(i.Logged(" - ERROR: The original file could not be backed up so it is not replaced"))
        << errorMode;
    EXPECT_EQ(i.w.HasFile("C:\\App\\b.txt"), errorMode == 0) << "the install goes on in mode 0";
  }
}

TEST(OverwriteBackup, NamesTakenGetDigitsAppended) {
  Install i;
  for (const char* folder : {"C:\\One", "C:\\Two", "C:\\Three"}) {
    i.w.AddFile(std::string(folder) + "\\a.dll", folder);
    i.w.AddFile(std::string("C:\\dist") + (folder + 2) + "\\a.dll", "new");
  }
  i.Entry("One\\a.dll", "C:\\One\\a.dll", 1, 1);
  i.Entry("Two\\a.dll", "C:\\Two\\a.dll", 1, 1);
  i.Entry("Three\\a.dll", "C:\\Three\\a.dll", 1, 1);
  EXPECT_EQ(i.Copy(), -1);
  const std::string folder = "C:\\App\\OverwriteFileBackups\\1\\";
  EXPECT_EQ(i.w.FileContent(folder + "a.dll"), "C:\\One");
  EXPECT_EQ(i.w.FileContent(folder + "a.dll1"), "C:\\Two");
  EXPECT_EQ(i.w.FileContent(folder + "a.dll12"), "C:\\Three");
  EXPECT_EQ(i.w.FileContent(folder + "ovindex.dat"),
            "a.dll<TO>C:\\One\\a.dll\r\na.dll1<TO>C:\\Two\\a.dll\r\na.dll12<TO>C:\\Three\\a.dll\r\n");
  EXPECT_TRUE(i.w.FileAttributes(folder + "ovindex.dat") & attr::ReadOnly);
  EXPECT_TRUE(i.w.FileAttributes(folder + "a.dll") != 0);
}

TEST(OverwriteBackup, ASecondRunUsesTheNextNumberedFolder) {
  Install i;
  i.w.AddFolder("C:\\App\\OverwriteFileBackups\\1");
  i.w.AddFile("C:\\App\\OverwriteFileBackups\\1\\ovindex.dat", "x", attr::ReadOnly);
  i.w.AddFile("C:\\dist\\a.cfg", "new");
  i.w.AddFile("C:\\Data\\a.cfg", "old");
  i.Entry("a.cfg", "C:\\Data\\a.cfg", 1, 1);
  EXPECT_EQ(i.Copy(), -1);
  EXPECT_EQ(i.w.FileContent("C:\\App\\OverwriteFileBackups\\2\\a.cfg"), "old");
  EXPECT_EQ(i.w.FileContent("C:\\App\\OverwriteFileBackups\\1\\ovindex.dat"), "x");
}

TEST(RollBack, RestoresOverwrittenFilesAndRemovesWhatWasInstalled) {
  Install i;
  i.w.AddFile("C:\\dist\\a.cfg", "new a");
  i.w.AddFile("C:\\dist\\b.cfg", "new b");
  i.w.AddFile("C:\\dist\\c.exe", "C");
  i.w.AddFile("C:\\Data\\a.cfg", "old a");
  i.w.AddFile("C:\\Data\\sub\\b.cfg", "old b");
  i.Entry("a.cfg", "C:\\Data\\a.cfg", 1, 1);
  i.Entry("b.cfg", "C:\\Data\\sub\\b.cfg", 1, 1);
  i.Entry("c.exe", "C:\\App\\new\\deep\\c.exe");
  i.Entry("missing.dll", "C:\\App\\missing.dll");  // fails in error mode 1
  EXPECT_EQ(i.Copy(), 1603);
  EXPECT_EQ(i.w.FileContent("C:\\Data\\a.cfg"), "old a");
  EXPECT_EQ(i.w.FileContent("C:\\Data\\sub\\b.cfg"), "old b");
  EXPECT_FALSE(i.w.HasFile("C:\\App\\new\\deep\\c.exe"));
  EXPECT_FALSE(i.w.FolderExists("C:\\App\\new\\deep"));
  EXPECT_FALSE(i.w.FolderExists("C:\\App\\new"));
  EXPECT_FALSE(i.w.FolderExists("C:\\App\\OverwriteFileBackups\\1"));
  EXPECT_FALSE(i.w.FolderExists("C:\\App\\OverwriteFileBackups"));
  ASSERT_EQ(i.run.NoticeTexts().size(), 1u);
  EXPECT_EQ(i.run.NoticeTexts()[0].rfind("Setup error: An error occurred while trying to install.", 0), 0u);
  EXPECT_TRUE(i.Logged("**CRITICAL ERROR ENCOUNTERED!**"));
}

// The failure block names the error and the system's own text for it.
TEST(CopyFiles, AFailedCopyLogsTheSystemsErrorText) {
  struct Case {
    const char* what;
    const char* target;
    bool sourceExists;
    Lines block;  // the lines after "**CRITICAL ERROR ENCOUNTERED!**"
  };
  const Case cases[] = {
      {"missing source", "C:\\App\\a.dll", false,
       {"ERROR NUMBER: 2", "ERROR DESCRIPTION: The system cannot find the file specified.", "",
        "**INSTALL FAILED!**"}},
      {"target folder refuses", "C:\\Locked\\a.dll", true,
       {"ERROR NUMBER: 5", "ERROR DESCRIPTION: Access is denied.", "", "**INSTALL FAILED!**"}},
  };
  for (const auto& c : cases) {
    Install i;
    if (c.sourceExists) i.w.AddFile("C:\\dist\\a.dll", "A");
    i.w.AddFolder("C:\\Locked");
    i.w.MakeFolderReadOnly("C:\\Locked");
    i.Entry("a.dll", c.target);
    EXPECT_EQ(i.Copy(), 1603) << c.what;
    const std::string log = i.Log();
    const std::string heading = "**CRITICAL ERROR ENCOUNTERED!**\r\n";
    const size_t at = log.find(heading);
    ASSERT_NE(at, std::string::npos) << c.what;
    std::string expected;
    for (const std::string& line : c.block) expected += line + "\r\n";
    EXPECT_EQ(log.substr(at + heading.size()), expected) << c.what;
  }
}

// A single created folder is removed as well: the program folder made by the
// window could not go while that folder stayed in it.
TEST(RollBack, RemovesASingleCreatedFolderAndTheProgramFolder) {
  Install i;
  i.ctx.State.ProgramPathMade = true;
  i.w.AddFile("C:\\dist\\c.exe", "C");
  i.Entry("c.exe", "C:\\App\\bin\\c.exe");
  i.Entry("missing.dll", "C:\\App\\missing.dll");  // fails in error mode 1
  EXPECT_EQ(i.Copy(), 1603);
  EXPECT_FALSE(i.w.FolderExists("C:\\App\\bin"));
  EXPECT_FALSE(i.w.FolderExists("C:\\App"));
}

// The folders the window made above the program folder go with it, deepest
// first; one that something else put a file into since stays, with the file.
TEST(RollBack, RemovesTheFoldersMadeAboveTheProgramFolder) {
  for (const bool otherFile : {false, true}) {
    Install i;
    i.w.AddFolder("C:\\Vendor\\Suite\\App");
    if (otherFile) i.w.AddFile("C:\\Vendor\\theirs.txt", "T");
    i.ctx.State.ProgramPath = "C:\\Vendor\\Suite\\App";
    i.ctx.State.ProgramPathMade = true;
    i.ctx.State.CreatedFolderList = {"C:\\Vendor\\Suite", "C:\\Vendor"};
    i.w.AddFile("C:\\dist\\c.exe", "C");
    i.Entry("c.exe", "C:\\Vendor\\Suite\\App\\c.exe");
    i.Entry("missing.dll", "C:\\Vendor\\Suite\\App\\missing.dll");  // fails in error mode 1
    EXPECT_EQ(i.Copy(), 1603);
    EXPECT_FALSE(i.w.FolderExists("C:\\Vendor\\Suite")) << otherFile;
    EXPECT_EQ(i.w.FolderExists("C:\\Vendor"), otherFile);
    if (otherFile) {
      EXPECT_EQ(i.w.FileContent("C:\\Vendor\\theirs.txt"), "T");
    }
  }
}

TEST(CopyFiles, ErrorModeZeroPassesOverAMissingSource) {
  Install i;
  i.w.AddFile("C:\\dist\\b.txt", "B");
  i.Entry("missing.txt", "C:\\App\\missing.txt", 0);
  i.Entry("b.txt", "C:\\App\\b.txt", 0);
  EXPECT_EQ(i.Copy(), -1);
  EXPECT_TRUE(i.Logged(" - Unsure if successful copy - error mode is 0"));
  EXPECT_EQ(i.w.FileContent("C:\\App\\b.txt"), "B");
}

TEST(CopyFiles, AFileInUseIsReplacedAtTheRestart) {
  struct Case {
    const char* name;
    uint32_t platformId;
    InstallRights rights;
    bool stops;
  };
  const Case cases[] = {{"NT", 2, InstallRights::AllUsers, false},
                        {"9x", 1, InstallRights::AllUsers, false},
                        {"current user", 2, InstallRights::CurrentUser, true}};
  for (const auto& c : cases) {
    Install i;
    i.ctx.Os.PlatformId = c.platformId;
    i.ctx.State.InstallRights = c.rights;
    i.w.AddFile("C:\\dist\\a.dll", "new");
    i.w.AddFile("C:\\Shared\\a.dll", "old");
    i.w.MarkInUse("C:\\Shared\\a.dll");
    i.Entry("a.dll", "C:\\Shared\\a.dll", 1, 1);
    const int exit = i.Copy();
    if (c.stops) {
      EXPECT_EQ(exit, 1603) << c.name;
      EXPECT_FALSE(i.w.HasFile("C:\\App\\nyxprocren1.dat")) << c.name;
      continue;
    }
    EXPECT_EQ(exit, -1) << c.name;
    EXPECT_EQ(i.w.FileContent("C:\\App\\nyxprocren1.dat"), "new") << c.name;
    EXPECT_TRUE(i.ctx.Flags.RestartRequest);
    if (c.platformId == 2) {
      ASSERT_EQ(i.w.movesAtRestart.size(), 1u);
      EXPECT_EQ(i.w.movesAtRestart[0].first, "C:\\APP\\NYXPROCREN1.DAT");
      EXPECT_EQ(i.w.movesAtRestart[0].second, "C:\\SHARED\\A.DLL");
    } else {
      EXPECT_EQ(i.w.FileContent("C:\\WINDOWS\\WinInit.ini"),
                "[Rename]\r\nC:\\SHARED\\A.DLL=C:\\APP\\NYXPROCREN1.DAT\r\n");
    }
  }
}

// Only a folder at or below the program folder counts as inside it: C:\AppData
// is beside C:\App.
TEST(CopyFiles, WildcardCopyMeetingExistingFiles) {
  struct Case {
    std::string folder;
    bool aborts;
  };
  const Case cases[] = {
      {"C:\\App\\data", true},
      {"c:\\app\\Data", true},
      {"C:\\App", true},
      {"C:\\Shared", false},
      {"C:\\AppData", false},
  };
  for (const auto& c : cases) {
    Install i;
    i.w.AddFile("C:\\dist\\data\\a.dat", "A");
    i.w.AddFile("C:\\dist\\data\\b.dat", "B");
    i.w.AddFile("C:\\dist\\data\\sub\\c.dat", "C");
    const std::string existing = c.folder + "\\b.dat";
    i.w.AddFile(existing, "mine");
    i.Entry("data\\*.*<RECURSIVE>", c.folder + "\\*.*");
    EXPECT_EQ(i.Copy(), -1);
    EXPECT_EQ(i.ctx.Run.AbortInstall, c.aborts) << c.folder;
    EXPECT_EQ(i.ctx.Run.FilesNotInstalled, !c.aborts) << c.folder;
    EXPECT_EQ(i.w.FileContent(existing), "mine") << c.folder;
    if (c.aborts) {
      EXPECT_TRUE(i.ctx.Run.InstalledFileList.empty() || !i.w.HasFile(i.ctx.Run.InstalledFileList[0]))
          << "the roll-back removed what was copied";
      EXPECT_EQ(i.run.NoticeTexts().at(0).rfind("One or more of the files", 0), 0u) << c.folder;
    } else {
      EXPECT_EQ(i.w.FileContent(c.folder + "\\a.dat"), "A") << c.folder;
      EXPECT_EQ(i.w.FileContent(c.folder + "\\sub\\c.dat"), "C") << "the subfolder tree is rebuilt";
      EXPECT_EQ(i.run.NoticeTexts(), Lines{kNotInstalledNotice}) << c.folder;
    }
  }
}

// Before any copy, an existing target stops the install only when it lies in
// or below the program folder; elsewhere its overwrite mode decides.
TEST(CopyFiles, ExistingFilesBesideTheProgramFolderDoNotStopTheInstall) {
  struct Case {
    const char* target;
    bool stops;
  };
  const Case cases[] = {
      {"C:\\App\\x.txt", true},
      {"C:\\App\\sub\\x.txt", true},
      {"c:\\app\\X.txt", true},
      {"C:\\AppData\\x.txt", false},
  };
  for (const auto& c : cases) {
    Install i;
    i.w.AddFile("C:\\dist\\x.txt", "new");
    i.w.AddFile("C:\\dist\\b.txt", "B");
    i.w.AddFile(c.target, "mine");
    i.Entry("x.txt", c.target);
    i.Entry("b.txt", "C:\\App\\b.txt");
    EXPECT_EQ(i.Copy(), -1);
    EXPECT_EQ(i.ctx.Run.AbortInstall, c.stops) << c.target;
    EXPECT_EQ(i.w.FileContent(c.target), "mine") << c.target;
    EXPECT_EQ(i.w.HasFile("C:\\App\\b.txt"), !c.stops) << c.target;
    EXPECT_EQ(i.run.NoticeTexts().size(), c.stops ? 1u : 0u) << c.target;
  }
}

// A system file is one whose target lies in the system folder itself or below
// it, not in a folder whose name merely starts the same way.
TEST(CopyFiles, OnlyTargetsInTheSystemFolderAreSystemFiles) {
  struct Case {
    const char* target;
    bool systemFile;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\system32\\x.dll", true},
      {"c:\\windows\\SYSTEM32\\x.dll", true},
      {"C:\\WINDOWS\\system32Extra\\x.dll", false},
  };
  for (const auto& c : cases) {
    Install i;
    i.w.AddFile("C:\\dist\\x.dll", "new");
    i.Entry("x.dll", c.target);
    EXPECT_EQ(i.Copy(), -1);
    EXPECT_EQ(i.w.FileContent(c.target), "new") << c.target;
    EXPECT_EQ(i.Logged(" - File is a system file"), c.systemFile) << c.target;
    // Only files that are not system files are removed again by a roll-back.
    EXPECT_EQ(i.ctx.Run.InstalledFileList.size(), c.systemFile ? 0u : 1u) << c.target;
  }
}

TEST(CopyFiles, SystemFilesFollowTheirVersions) {
  struct Case {
    const char* name;
    std::optional<FixedVersion> source, target;
    bool replaced;
  };
  const FixedVersion v1{0x00010000, 0}, v2{0x00020000, 0};
  const Case cases[] = {
      {"newer source", v2, v1, true},
      {"same version", v1, v1, false},
      {"older source", v1, v2, false},
      {"source without version", std::nullopt, v1, false},
      {"target without version", v2, std::nullopt, false},
  };
  for (const auto& c : cases) {
    Install i;
    i.w.AddFile("C:\\dist\\s.dll", "new");
    i.w.AddFile("C:\\WINDOWS\\system32\\s.dll", "old");
    if (c.source) i.w.fileVersions["C:\\DIST\\S.DLL"] = *c.source;
    if (c.target) i.w.fileVersions["C:\\WINDOWS\\SYSTEM32\\S.DLL"] = *c.target;
    i.Entry("s.dll", "C:\\WINDOWS\\system32\\s.dll");
    EXPECT_EQ(i.Copy(), -1) << c.name;
    EXPECT_EQ(i.w.FileContent("C:\\WINDOWS\\system32\\s.dll"), c.replaced ? "new" : "old") << c.name;
    EXPECT_EQ(i.w.FileContent("C:\\App\\SystemFileBackups\\1\\s.dll"), c.replaced ? "old" : "")
        << c.name;
  }
}

TEST(CopyFiles, AFailedRegistrationOfAReplacedServerRestoresTheOldFile) {
  struct Case {
    const char* name;
    bool oldRegisters, newRegisters, restoredRegisters;
    const char* after;
    bool notice;
  };
  const Case cases[] = {
      {"new one registers", true, true, true, "new", false},
      {"plain DLLs", false, false, false, "new", false},
      {"new one fails", true, false, true, "old", false},
      {"both fail", true, false, false, "old", true},
  };
  for (const auto& c : cases) {
    Install i;
    i.w.AddFile("C:\\dist\\s.dll", "new");
    i.w.AddFile("C:\\WINDOWS\\system32\\s.dll", "old");
    i.w.fileVersions["C:\\DIST\\S.DLL"] = {0x00020000, 0};
    i.w.fileVersions["C:\\WINDOWS\\SYSTEM32\\S.DLL"] = {0x00010000, 0};
    int registrations = 0;
    i.w.callDll = [&](const std::string& path, const std::string& entry) {
      if (entry == "DllUnregisterServer")
        return c.oldRegisters ? DllCallResult::Completed : DllCallResult::NoEntryPoint;
      const bool ok = registrations++ == 0 ? c.newRegisters : c.restoredRegisters;
      (void)path;
      return ok ? DllCallResult::Completed : DllCallResult::NoEntryPoint;
    };
    i.Entry("s.dll", "C:\\WINDOWS\\system32\\s.dll");
    EXPECT_EQ(i.Copy(), -1) << c.name;
    EXPECT_EQ(i.w.FileContent("C:\\WINDOWS\\system32\\s.dll"), c.after) << c.name;
    EXPECT_EQ(i.run.NoticeTexts().size(), c.notice ? 1u : 0u) << c.name;
  }
}

TEST(CopyFiles, SystemFilesOfBothWidthsRestoreTheRedirectionAfterEachEntry) {
  // An x86 setup on 64-bit Windows: redirection is on, so the system folder
  // means the 32-bit one unless a 64-bit entry turns it off.
  Install i;
  i.w.runsOn64Bit = true;
  i.ctx.Os.Is64Bit = true;
  i.w.AddFolder("C:\\WINDOWS\\SysWOW64");
  i.w.AddFile("C:\\dist\\a64.dll", "64");
  i.w.AddFile("C:\\dist\\a32.dll", "32");
  i.w.AddFile("C:\\dist\\plain.dll", "plain");
  i.Entry("a64.dll", "<SYSTEMFOLDER64BIT>\\a64.dll");
  i.Entry("a32.dll", "<SYSTEMFOLDER32BIT>\\a32.dll");
  i.Entry("plain.dll", "C:\\WINDOWS\\system32\\plain.dll");
  EXPECT_EQ(i.Copy(), -1);
  i.w.redirectionOn = false;  // look at the real folders
  EXPECT_EQ(i.w.FileContent("C:\\WINDOWS\\system32\\a64.dll"), "64");
  EXPECT_EQ(i.w.FileContent("C:\\WINDOWS\\SysWOW64\\a32.dll"), "32");
  EXPECT_EQ(i.w.FileContent("C:\\WINDOWS\\SysWOW64\\plain.dll"), "plain");
  EXPECT_FALSE(i.w.HasFile("C:\\WINDOWS\\system32\\a32.dll"));
  EXPECT_TRUE(i.Logged(" - Previously a system file turned off 64-bit file system redirection so it must be re-enabled"));
  EXPECT_TRUE(i.Logged(" - 64-bit file system redirection turned back on successfully"));
}

TEST(CopyFiles, SixtyFourBitFilesCannotGoToA32BitWindows) {
  Install i;
  i.w.AddFile("C:\\dist\\a64.dll", "64");
  i.Entry("a64.dll", "<SYSTEMFOLDER64BIT>\\a64.dll");
  EXPECT_EQ(i.Copy(), -1);
  EXPECT_TRUE(i.Logged("This OS is only 32-bit and thus this file cannot go to the 64-bit system folder"));
  EXPECT_FALSE(i.w.HasFile("C:\\WINDOWS\\system32\\a64.dll"));
}

// The fake's clock always says the same, so the golden log needs no masking.
TEST(CopyFiles, TheLogOfASmallInstallMatchesItsGoldenFile) {
  Install i;
  i.w.AddFile("C:\\dist\\app.exe", "A");
  i.w.AddFile("C:\\dist\\data\\one.dat", "1");
  i.w.AddFile("C:\\Data\\app.cfg", "old");
  i.w.AddFile("C:\\dist\\app.cfg", "new");
  i.Entry("app.exe", "C:\\App\\app.exe");
  i.Entry("data\\*.*", "C:\\App\\data\\*.*");
  i.Entry("app.cfg", "C:\\Data\\app.cfg", 0, 1);
  EXPECT_EQ(i.Copy(), -1);
  const std::string golden = NYX_SOURCE_DIR "/tests/unit/engine/golden/small_install.log";
  std::ifstream in(golden, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  ASSERT_FALSE(expected.str().empty()) << "missing " << golden;
  EXPECT_EQ(i.Log(), expected.str());
}

// --- the listing of the folder being filled ------------------------------------

constexpr char kRecord[] = "C:\\dist\\record.jsonl";

// A copy meeting every kind of target: new files, a read-only file, a folder
// where a file goes, names that differ in case, a file in use, single files
// into one folder and a wildcard entry into another; the program folder's
// own files conflict, the others are kept or replaced by their modes.
void AddMixedTargets(Install& i) {
  i.ctx.Log.Record = i.w.CreateFileForWriting(kRecord);
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
    i.w.AddFile(std::string("C:\\dist\\one\\") + name, name);
  for (const char* name : {"f.dat", "G.DAT", "h.dat", "sub", "n.dat"})
    i.w.AddFile(std::string("C:\\dist\\many\\") + name, name);
  i.w.AddFile("C:\\Shared\\B.TXT", "mine b");
  i.w.AddFile("C:\\Shared\\c.txt", "mine c", attr::ReadOnly);
  i.w.AddFolder("C:\\Shared\\d.txt");
  i.w.AddFile("C:\\Shared\\e.txt", "mine e");
  i.w.MarkInUse("C:\\Shared\\e.txt");
  i.w.AddFile("C:\\Other\\g.dat", "mine g", attr::Hidden);
  i.w.AddFolder("C:\\Other\\h.dat");
  i.Entry("one\\a.txt", "C:\\Shared\\a.txt", 1, 0);
  i.Entry("one\\b.txt", "C:\\Shared\\b.txt", 1, 0);
  i.Entry("one\\c.txt", "C:\\Shared\\c.txt", 1, 0);
  i.Entry("one\\d.txt", "C:\\Shared\\d.txt", 0, 0);
  i.Entry("one\\e.txt", "C:\\Shared\\e.txt", 1, 1);
  i.Entry("many\\*.*", "C:\\Other\\*.*");
}

// The listing answers exactly what a lookup per file answered: with the
// folder reads failing (every name looked up on its own) the log, the
// record, the files and the lists come out the same, and no user's file is
// touched either way.
TEST(FolderListing, ChangesNoDecisionAndNoLogLine) {
  struct Outcome {
    std::string log, record;
    Lines installed;
    bool filesNotInstalled;
  };
  auto run = [](bool reads) {
    Install i;
    i.w.folderReadsWork = reads;
    AddMixedTargets(i);
    EXPECT_EQ(i.Copy(), -1);
    EXPECT_EQ(i.w.FileContent("C:\\Shared\\B.TXT"), "mine b");
    EXPECT_EQ(i.w.FileContent("C:\\Shared\\c.txt"), "mine c");
    EXPECT_EQ(i.w.FileContent("C:\\Other\\g.dat"), "mine g");
    EXPECT_TRUE(i.w.FolderExists("C:\\Shared\\d.txt"));
    EXPECT_TRUE(i.w.FolderExists("C:\\Other\\h.dat"));
    EXPECT_EQ(i.w.FileContent("C:\\Shared\\a.txt"), "a.txt");
    EXPECT_EQ(i.w.FileContent("C:\\Other\\n.dat"), "n.dat");
    return Outcome{i.Log(), i.w.FileContent(kRecord), i.ctx.Run.InstalledFileList,
                   i.ctx.Run.FilesNotInstalled};
  };
  const Outcome listed = run(true);
  const Outcome looked = run(false);
  EXPECT_EQ(listed.log, looked.log);
  EXPECT_EQ(listed.record, looked.record);
  EXPECT_EQ(listed.installed, looked.installed);
  EXPECT_EQ(listed.filesNotInstalled, looked.filesNotInstalled);
  EXPECT_TRUE(listed.filesNotInstalled);
}

// A file that another program makes after the folder was read (between the
// listing and the copy) is found by the copy itself: the user's file stays,
// and the log and the record say what a lookup would have said.
TEST(FolderListing, AFileMadeAfterTheReadIsNeverOverwritten) {
  struct Case {
    const char* name;
    std::string entrySource, entryTarget, target;
    int16_t overwrite;
    const char* logged;
    bool aborts;
  };
  const Case cases[] = {
      {"wildcard beside the program folder", "many\\*.*", "C:\\Other\\*.*", "C:\\Other\\b.dat", 0,
       "C:\\Other\\b.dat already exists in the folder", false},
      {"wildcard in the program folder", "many\\*.*", "C:\\App\\data\\*.*",
       "C:\\App\\data\\b.dat", 0, "already exists in program folder", true},
      {"single file kept by its mode", "many\\b.dat", "C:\\Other\\b.dat", "C:\\Other\\b.dat", 0,
       "Overwrite mode is 0 - file not overwritten", false},
      {"single file replaced after its backup", "many\\b.dat", "C:\\Other\\b.dat",
       "C:\\Other\\b.dat", 1, "OverWrite mode is set to 1", false},
  };
  for (const Case& c : cases) {
    Install i;
    i.w.AddFile("C:\\dist\\many\\a.dat", "A");
    i.w.AddFile("C:\\dist\\many\\b.dat", "B");
    i.w.AddFile("C:\\dist\\many\\c.dat", "C");
    // Single files share their folder with the next entry, so that the
    // folder is read once for both.
    i.Entry(c.entrySource, c.entryTarget, 1, c.overwrite);
    if (c.entrySource.find('*') == std::string::npos) i.Entry("many\\c.dat", "C:\\Other\\c.dat");
    const std::string appearing = c.target;
    i.w.beforeCopy = [&](const std::string& target) {
      if (Upper(target) == Upper(appearing) && !i.w.HasFile(appearing))
        i.w.AddFile(appearing, "made by another program");
    };
    EXPECT_EQ(i.Copy(), -1) << c.name;
    EXPECT_EQ(i.ctx.Run.AbortInstall, c.aborts) << c.name;
    EXPECT_TRUE(i.Logged(c.logged)) << c.name;
    if (c.overwrite == 0) {
      EXPECT_EQ(i.w.FileContent(c.target), "made by another program") << c.name;
      EXPECT_FALSE(i.Logged("Copy file: C:\\dist\\many\\b.dat")) << c.name << ": nothing copied";
    } else {
      // Replaced like any existing file: backed up first, so a roll-back
      // or the uninstaller gives it back.
      EXPECT_EQ(i.w.FileContent(c.target), "B") << c.name;
      EXPECT_EQ(i.ctx.Run.OverwrittenFileCount, 1) << c.name;
    }
    const Lines& installed = i.ctx.Run.InstalledFileList;
    EXPECT_EQ(std::count(installed.begin(), installed.end(), c.target), c.overwrite == 0 ? 0 : 1)
        << c.name << ": only what was copied is removed again";
  }
}

// The copy asks about the target folder once, however many files go into it.
TEST(FolderListing, TheTargetFolderIsReadOnceNotAskedPerFile) {
  auto questions = [](int files) {
    Install i;
    for (int n = 0; n < files; ++n) {
      i.w.AddFile("C:\\dist\\w\\f" + std::to_string(n) + ".dat", "x");
      i.w.AddFile("C:\\dist\\s\\f" + std::to_string(n) + ".dat", "x");
    }
    i.Entry("w\\*.*", "C:\\Wild\\*.*");
    for (int n = 0; n < files; ++n)
      i.Entry("s\\f" + std::to_string(n) + ".dat", "C:\\Single\\f" + std::to_string(n) + ".dat");
    i.w.nameQueries = 0;
    i.w.folderReads = 0;
    EXPECT_EQ(i.Copy(), -1);
    EXPECT_EQ(i.ctx.Run.InstalledFileCount, 2 * files);
    return std::make_pair(i.w.nameQueries, i.w.folderReads);
  };
  const auto few = questions(3);
  const auto many = questions(30);
  EXPECT_EQ(many.second, few.second) << "one read per folder";
  EXPECT_EQ(many.first, few.first) << "no question per file";
}

// A folder the copy makes is known to be empty: it is made once (not made,
// removed and made again) and never read. One that was there is read. A file
// another program puts into a just-made folder is still kept.
TEST(FolderListing, FoldersTheCopyMakesAreMadeOnceAndNotRead) {
  struct Case {
    const char* name;
    bool targetsExist;
    bool otherProgramWrites;
  };
  for (const Case& c : {Case{"new folders", false, false}, Case{"existing folders", true, false},
                        Case{"a file planted in a new folder", false, true}}) {
    Install i;
    for (const char* sub : {"a", "b", "c"}) {
      i.w.AddFile(std::string("C:\\dist\\w\\") + sub + "\\f.dat", "new");
      if (c.targetsExist) i.w.AddFolder(std::string("C:\\Wild\\") + sub);
    }
    i.Entry("w\\*.*<RECURSIVE>", "C:\\Wild\\*.*");
    if (c.otherProgramWrites)
      i.w.beforeCopy = [&](const std::string& target) {
        if (Upper(target) == "C:\\WILD\\B\\F.DAT") i.w.AddFile(target, "theirs");
      };
    i.w.folderReads = 0;
    i.w.changeTrail.clear();
    EXPECT_EQ(i.Copy(), -1) << c.name;
    // The program folder is read once, for the look before the loop.
    EXPECT_EQ(i.w.folderReads, c.targetsExist ? 1 + 3 : 1) << c.name;
    int made = 0;
    for (const std::string& change : i.w.changeTrail) {
      EXPECT_EQ(change.rfind("RemoveFolder", 0), std::string::npos) << c.name << ": " << change;
      made += change.rfind("CreateFolder", 0) == 0;
    }
    EXPECT_EQ(made, c.targetsExist ? 0 : 1 + 3) << c.name;
    EXPECT_EQ(i.w.FileContent("C:\\Wild\\b\\f.dat"), c.otherProgramWrites ? "theirs" : "new")
        << c.name;
    EXPECT_EQ(i.w.FileContent("C:\\Wild\\c\\f.dat"), "new") << c.name;
  }
}

// Window messages are handled on a time budget, not per file: often enough
// to keep the window answering while time passes, never per file when the
// files are quick.
TEST(CopyFiles, WindowMessagesAreHandledOnATimeBudget) {
  struct Case {
    uint32_t msPerFile;
    int atLeast, atMost;
  };
  for (const Case& c : {Case{0, 1, 2}, Case{20, 10, 17}, Case{60, 40, 41}}) {
    Install i;
    for (int n = 0; n < 40; ++n) i.w.AddFile("C:\\dist\\w\\f" + std::to_string(n) + ".dat", "x");
    i.Entry("w\\*.*", "C:\\Wild\\*.*");
    i.w.beforeCopy = [&](const std::string&) { i.w.tickCount += c.msPerFile; };
    EXPECT_EQ(i.Copy(), -1);
    EXPECT_GE(i.run.host.doEventsCalls, c.atLeast) << c.msPerFile;
    EXPECT_LE(i.run.host.doEventsCalls, c.atMost) << c.msPerFile;
  }
}

TEST(PlanProgress, ElevenStepsSpreadOverTheEntries) {
  EXPECT_EQ(PlanProgressEntries(3), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(PlanProgressEntries(11).size(), 11u);
  EXPECT_EQ(PlanProgressEntries(25), (std::vector<size_t>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  EXPECT_EQ(PlanProgressEntries(0), std::vector<size_t>{});
  EXPECT_EQ(PlanFolderSteps(5, 8), (std::vector<size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(PlanFolderSteps(21, 5), (std::vector<size_t>{0, 4, 8, 12, 16}));
}

}  // namespace
}  // namespace nyx
