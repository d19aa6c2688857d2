/*
 * Checks how upgrade entries become absolute paths and how a launcher file is written. Upgrade
 * sets up one run with a chosen Windows major version and VirtualStore setting, the old and new
 * program folders, and two files in the user's VirtualStore copy of the old folder. Complete puts
 * a single old/new pair into the run's list, calls CompleteUpgradePaths and returns the rewritten
 * entry. Each table case gets a fresh fixture, so no state carries between cases.
 */
#include <gtest/gtest.h>

#include "engine/folders.h"
#include "fake/test_context.h"
#include "core/install_log.h"

namespace nyx {
namespace {

using test::TestRun;

struct Upgrade {
  TestRun run;
  Upgrade(uint32_t windowsMajor, bool noVirtualStore) {
    RunContext& c = run.ctx;
    c.Os.MajorVersion = windowsMajor;
    c.Settings.NoVirtualStoreProcess = noVirtualStore;
    c.Folders.ProgramFilesFolder = "C:\\Program Files";
    c.State.OldInstallFolder = "C:\\Program Files\\Old App";
    c.State.ProgramPath = "C:\\Program Files\\New App";
    // The VirtualStore files below sit under this folder, and the VirtualStore cases expect their
    // paths under it.
    run.windows.specialFolders[0x1C] = "C:\\Users\\me\\AppData\\Local";
    run.windows.AddFile("C:\\Users\\me\\AppData\\Local\\VirtualStore\\Program Files\\Old App\\cfg\\user.ini", "v");
    run.windows.AddFile("C:\\Users\\me\\AppData\\Local\\VirtualStore\\Program Files\\Old App\\saves\\a.sav", "s");
  }
  UpgradeFileEntry Complete(const std::string& oldPath, const std::string& newPath) {
    run.ctx.Run.UpgradeFiles = {{oldPath, newPath}};
    CompleteUpgradePaths(run.ctx);
    return run.ctx.Run.UpgradeFiles[0];
  }
};

// A relative old path and one with a leading backslash both end up under OldInstallFolder. For
// example, \data\a.dat becomes C:\Program Files\Old App\data\a.dat. A UNC path and a drive path
// stay as written. In every case the new path is taken under ProgramPath.
TEST(CompleteUpgradePaths, MakesPathsAbsolute) {
  struct Case {
    const char* oldPath;
    const char* expectedOld;
  };
  const Case cases[] = {
      {"data\\a.dat", "C:\\Program Files\\Old App\\data\\a.dat"},
      {"\\data\\a.dat", "C:\\Program Files\\Old App\\data\\a.dat"},
      {"\\\\server\\share\\a.dat", "\\\\server\\share\\a.dat"},
      {"D:\\Elsewhere\\a.dat", "D:\\Elsewhere\\a.dat"},
  };
  for (const auto& c : cases) {
    Upgrade u(5, false);
    const UpgradeFileEntry e = u.Complete(c.oldPath, "kept\\a.dat");
    EXPECT_EQ(e.OldPath, c.expectedOld) << c.oldPath;
    EXPECT_EQ(e.NewPath, "C:\\Program Files\\New App\\kept\\a.dat");
  }
}

// On major version 6, with NoVirtualStoreProcess off, an old path is taken from the user's
// VirtualStore copy when that copy has a match. This holds for a pattern too. It stays in the
// program folder when the copy is missing, on version 5, or when NoVirtualStoreProcess is set.
TEST(CompleteUpgradePaths, TakesTheUsersVirtualStoreCopyOnVista) {
  const std::string store = "C:\\Users\\me\\AppData\\Local\\VirtualStore\\Program Files\\Old App";
  struct Case {
    uint32_t major;
    bool noVirtualStore;
    const char* oldPath;
    std::string expected;
  };
  const Case cases[] = {
      {6, false, "cfg\\user.ini", store + "\\cfg\\user.ini"},
      {6, false, "saves\\*.sav", store + "\\saves\\*.sav"},
      {6, false, "cfg\\missing.ini", "C:\\Program Files\\Old App\\cfg\\missing.ini"},
      {5, false, "cfg\\user.ini", "C:\\Program Files\\Old App\\cfg\\user.ini"},
      {6, true, "cfg\\user.ini", "C:\\Program Files\\Old App\\cfg\\user.ini"},
  };
  for (const auto& c : cases) {
    Upgrade u(c.major, c.noVirtualStore);
    EXPECT_EQ(u.Complete(c.oldPath, "x").OldPath, c.expected) << c.oldPath << " " << c.major;
  }
}

// The launcher file name in the temp folder is built from the switches: /BS gives NYXBSreturn.dat,
// and /IU /BS gives NYXIUBSreturn.dat. The program path is the first line. A non-empty readme
// command becomes a second line, and each line ends in CRLF.
TEST(WriteLauncherFile, NamesTheFileAfterTheCaller) {
  struct Case {
    const char* commandLine;
    const char* readme;
    const char* file;
    const char* content;
  };
  const Case cases[] = {
      {"/BS", "", "C:\\TEMP\\NYXBSreturn.dat", "C:\\App\\app.exe\r\n"},
      {"/BS", "notepad C:\\App\\readme.txt", "C:\\TEMP\\NYXBSreturn.dat",
       "C:\\App\\app.exe\r\nnotepad C:\\App\\readme.txt\r\n"},
      {"/IU /BS", "", "C:\\TEMP\\NYXIUBSreturn.dat", "C:\\App\\app.exe\r\n"},
  };
  for (const auto& c : cases) {
    TestRun run;
    run.ctx.Folders.TempFolder = "C:\\TEMP";
    run.ctx.CommandLine = c.commandLine;
    WriteLauncherFile(run.ctx, "C:\\App\\app.exe", c.readme);
    EXPECT_EQ(run.windows.FileContent(c.file), c.content) << c.commandLine;
  }
}

}  // namespace
}  // namespace nyx
