// A failed upgrade puts the earlier version back: after a failure in the
// same run, and after a run that ended unexpectedly.
#include "engine/upgrade_keep.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/settings_parser.h"
#include "engine/uninstall_support.h"
#include "engine/upgrades.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"
#include "format/setup_definition.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

constexpr RegistryRoot kLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot kCU = RegistryRoot::CurrentUser;
constexpr RegistryView k32 = RegistryView::Bits32;
constexpr char kOld[] = "C:\\Program Files\\Notes";
constexpr char kNew[] = "C:\\Program Files\\Notes 2";
const std::string kArp = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Notes 1.0 ";
const std::string kRunOnce = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE";

std::string Text(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Notes 1.0 installed (files in its folder and one in a shared folder,
// registry values, its Add/Remove entry), and Notes 2.0, an upgrade of it,
// ready to install into its own folder. The old uninstaller is played by
// the fake: it removes what version 1 installed.
struct UpgradeRun {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;
  const std::string oldData = std::string(kOld) + "\\NYXun.dat";

  explicit UpgradeRun(Lines install = {"notes.exe<TO><PROGRAMFOLDER>"}) {
    Lines lines = {"<PROGRAMINFO>", "NAME:Notes", "VERSION: 2.0", "TYPE:APPWITHUPGRADE",
                   "UPGRADETHIS:Notes 1.0", "</PROGRAMINFO>", "<INSTALL>"};
    lines.insert(lines.end(), install.begin(), install.end());
    lines.insert(lines.end(), {"</INSTALL>", "<UPGRADEFILES>", "notes.db<TO>notes.db",
                               "</UPGRADEFILES>"});
    ctx.Definition.Lines = lines;
    BuildSectionIndex(ctx.Definition);
    ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Os.PlatformId = 2;
    ctx.Language = Language::English;
    for (const char* folder : {"C:\\dist", "C:\\TEMP", "C:\\WINDOWS\\system32", "C:\\Shared"})
      w.AddFolder(folder);
    w.AddFile("C:\\dist\\notes.exe", "MZ notes 2");
    for (RegistryView view : {k32, RegistryView::Bits64}) w.AddRegistryKey(kLM, "SOFTWARE", view);
    w.AddRegistryKey(kCU, "Software", k32);
    WireSectionReaders(ctx);

    // Version 1.
    w.AddFolder(std::string(kOld) + "\\data");
    w.AddFile(std::string(kOld) + "\\notes.exe", "MZ notes 1", attr::ReadOnly);
    w.AddFile(std::string(kOld) + "\\data\\templates.txt", "templates 1");
    w.AddFile(std::string(kOld) + "\\notes.db", "the user's notes");
    w.AddFile("C:\\Shared\\notes.ini", "settings of version 1");
    w.AddFile(oldData,
              Text({"<PROGRAMINFO>", "NAME:Notes", "VERSION:1.0", "REMPROGFOLDER:1", "ADMINREQ:1",
                    "64BITMODE:0", "</PROGRAMINFO>", "<UNINSTALLFILES>",
                    std::string(kOld) + "\\data\\templates.txt", std::string(kOld) + "\\notes.exe",
                    "C:\\Shared\\notes.ini", "--SETUPCREATEDFOLDERSFLAG--",
                    std::string(kOld) + "\\data", "</UNINSTALLFILES>", "<REGISTRY>",
                    "DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes",
                    "DELETEVALUE:HKEY_CURRENT_USER\\Software\\Shared<VALUE>Notes",
                    "DELETEKEY:HKEY_LOCAL_MACHINE\\" + kArp, "</REGISTRY>",
                    "*****END OF UNINSTALL DEFINITION FILE FOR Notes 1.0 *****"}),
              attr::Hidden | attr::ReadOnly);
    w.AddRegistryString(kCU, "Software\\Notes", "Window", "maximised", k32);
    w.AddRegistryNumber(kCU, "Software\\Notes\\Recent", "Count", 7, k32);
    w.AddRegistryString(kCU, "Software\\Shared", "Notes", "C:\\Program Files\\Notes", k32);
    w.AddRegistryString(kLM, kArp, "UninstallString",
                        MakeUninstallString(std::string(kOld) + "\\Uninstall-Notes.exe", oldData), k32);
    w.AddRegistryString(kLM, kArp, "DisplayName", "Notes 1.0 ", k32);
    w.runAndWait = [this](const std::string& command) -> std::optional<uint32_t> {
      if (command.find("Uninstall-Notes.exe") != std::string::npos) RemoveVersion1();
      return 0;
    };
  }

  void RemoveVersion1() {
    for (const std::string& file : w.Files())
      if (Upper(file).rfind(Upper(kOld) + "\\", 0) == 0 || file == "C:\\Shared\\notes.ini") {
        w.SetAttributes(file, attr::Normal);
        w.DeleteOneFile(file);
      }
    w.RemoveFolder(std::string(kOld) + "\\data");
    w.RemoveFolder(kOld);
    w.DeleteRegistryKey(kCU, "Software\\Notes", "Recent", k32);
    w.DeleteRegistryKey(kCU, "Software", "Notes", k32);
    w.DeleteRegistryValue(kCU, "Software\\Shared", "Notes", k32);
    w.DeleteRegistryKey(kLM, "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL", "Notes 1.0 ", k32);
  }

  // Version 1 exactly as it was.
  void ExpectVersion1() {
    EXPECT_EQ(w.FileContent(std::string(kOld) + "\\notes.exe"), "MZ notes 1");
    EXPECT_EQ(w.FileAttributes(std::string(kOld) + "\\notes.exe") & attr::ReadOnly, attr::ReadOnly);
    EXPECT_EQ(w.FileContent(std::string(kOld) + "\\data\\templates.txt"), "templates 1");
    EXPECT_EQ(w.FileContent(std::string(kOld) + "\\notes.db"), "the user's notes");
    EXPECT_EQ(w.FileContent("C:\\Shared\\notes.ini"), "settings of version 1");
    EXPECT_TRUE(w.HasFile(oldData));
    EXPECT_EQ(w.RegistryString(kCU, "Software\\Notes", "Window", k32), "maximised");
    EXPECT_EQ(w.RegistryNumber(kCU, "Software\\Notes\\Recent", "Count", k32), 7u);
    EXPECT_EQ(w.RegistryString(kCU, "Software\\Shared", "Notes", k32), "C:\\Program Files\\Notes");
    EXPECT_EQ(w.RegistryString(kLM, kArp, "DisplayName", k32), "Notes 1.0 ");
    EXPECT_FALSE(w.RegistryString(kCU, kRunOnce, "NYXUpgradeRestore", k32).has_value());
    EXPECT_FALSE(w.FolderExists("C:\\TEMP\\NYXUpgradeKeep"));
  }

  int Install() {
    return run.ExpectExit([&] {
      ParseSettings(ctx, ParsePass::Full);
      ASSERT_TRUE(FindEarlierInstallation(ctx));
      ctx.State.Type = SetupType::Patch;
      ctx.State.ProgramPath = kNew;
      ctx.State.ProgramPathMade = true;
      w.AddFolder(kNew);
      ctx.State.DoingTheInstall = true;
      RunInstall(ctx);
    });
  }
};

TEST(UpgradeKeep, ACompleteUpgradeLeavesNothingKept) {
  UpgradeRun u;
  ASSERT_EQ(u.Install(), -1);
  EXPECT_EQ(u.w.FileContent(std::string(kNew) + "\\notes.exe"), "MZ notes 2");
  EXPECT_EQ(u.w.FileContent(std::string(kNew) + "\\notes.db"), "the user's notes");
  EXPECT_FALSE(u.w.HasFile(std::string(kOld) + "\\notes.exe"));
  EXPECT_FALSE(u.w.FolderExists("C:\\TEMP\\NYXUpgradeKeep"));
  EXPECT_FALSE(u.w.FolderExists("C:\\TEMP\\NYXUpgradeTemp"));
  EXPECT_FALSE(u.w.RegistryString(kCU, kRunOnce, "NYXUpgradeRestore", k32).has_value());
  EXPECT_FALSE(u.w.RegistryKeyExists(kCU, kRunOnce, k32)) << "the keep made it, the keep removed it";
  EXPECT_FALSE(u.w.HasFile("C:\\TEMP\\nyxun-cf.dat"));
}

// A keep whose list cannot be deleted at the end (in use) never brings
// version 1 back over the complete version 2.
TEST(UpgradeKeep, ALeftoverOfACompleteUpgradeIsNeverPutBack) {
  UpgradeRun u;
  u.w.runAndWait = [&u](const std::string& command) -> std::optional<uint32_t> {
    if (command.find("Uninstall-Notes.exe") != std::string::npos) {
      u.RemoveVersion1();
      u.w.MarkInUse("C:\\TEMP\\NYXUpgradeKeep\\keep.dat");  // in use once it exists
    }
    return 0;
  };
  ASSERT_EQ(u.Install(), -1);
  ASSERT_TRUE(u.w.HasFile("C:\\TEMP\\NYXUpgradeKeep\\keep.dat")) << "the list in use stays";
  TestRun next;
  RunContext later(u.w, next.host);
  later.Folders.TempFolder = "C:\\TEMP";
  RestoreUnfinishedUpgrades(later);
  EXPECT_FALSE(u.w.HasFile(std::string(kOld) + "\\notes.exe"));
  EXPECT_FALSE(u.w.RegistryKeyExists(kLM, kArp, k32)) << "no stale entry of version 1";
  EXPECT_FALSE(u.w.RegistryKeyExists(kCU, "Software\\Notes", k32));
  EXPECT_EQ(u.w.FileContent(std::string(kNew) + "\\notes.exe"), "MZ notes 2");
}

// The new version fails after version 1 was removed (a source file is
// missing, error mode 1): version 1 is back exactly, the user's file too.
TEST(UpgradeKeep, AFailedUpgradePutsTheOldVersionBack) {
  UpgradeRun u({"notes.exe<TO><PROGRAMFOLDER>", "missing.dll<TO><PROGRAMFOLDER>"});
  EXPECT_EQ(u.Install(), 1603);
  u.ExpectVersion1();
  EXPECT_FALSE(u.w.FolderExists(kNew));
}

// The setup ends between the removal and the end of the new install (a
// crash, a power loss): the next run of a setup of this kind puts version 1
// back; while the keep's own setup still runs, it is left alone.
TEST(UpgradeKeep, TheNextRunFinishesAnInterruptedUpgrade) {
  UpgradeRun u;
  ParseSettings(u.ctx, ParsePass::Full);
  ASSERT_TRUE(FindEarlierInstallation(u.ctx));
  u.ctx.Run.UpgradeTransferFolder = "C:\\TEMP\\NYXUpgradeTemp";
  u.w.AddFolder("C:\\TEMP\\NYXUpgradeTemp");
  u.ctx.Run.UpgradeFiles = {{std::string(kOld) + "\\notes.db", std::string(kNew) + "\\notes.db"}};
  UpgradeFilesToTemp(u.ctx);
  ASSERT_TRUE(KeepOldVersion(u.ctx));
  EXPECT_EQ(u.w.RegistryString(kCU, kRunOnce, "NYXUpgradeRestore", k32), "C:\\dist\\setup.exe /RESTOREUPGRADE");
  u.RemoveVersion1();

  // The setup of the keep still runs: nothing is touched.
  u.w.processes = {{"System", 4}, {"C:\\dist\\setup.exe", u.w.ownProcessId}};
  RestoreUnfinishedUpgrades(u.ctx);
  EXPECT_FALSE(u.w.HasFile(std::string(kOld) + "\\notes.exe"));

  // It ended: another setup (or the logon's "/RESTOREUPGRADE") puts it back.
  u.w.processes.clear();
  TestRun next;
  RunContext later(u.w, next.host);
  later.Folders.TempFolder = "C:\\TEMP";
  RestoreUnfinishedUpgrades(later);
  u.ExpectVersion1();
  EXPECT_FALSE(u.w.FolderExists("C:\\TEMP\\NYXUpgradeTemp"));
}

// When the old version cannot be kept (the temporary folder is full), it is
// not removed: the upgrade stops first and the user's file comes back.
TEST(UpgradeKeep, AnOldVersionThatCannotBeKeptIsNotRemoved) {
  UpgradeRun u;
  u.w.MarkInUse("C:\\TEMP\\NYXUpgradeKeep\\1.dat");
  EXPECT_EQ(u.Install(), 1603);
  EXPECT_TRUE(std::none_of(u.w.commandsRun.begin(), u.w.commandsRun.end(), [](const std::string& c) {
    return c.find("Uninstall-Notes.exe") != std::string::npos;
  })) << "the old uninstaller never ran";
  u.ExpectVersion1();
}

}  // namespace
}  // namespace nyx
