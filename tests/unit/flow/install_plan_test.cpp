// The dry run and the install record: the plan of a small install against
// its golden file, the plan changing nothing, the plan agreeing with the
// record of the real install of the same definition, and the record of a
// failed install and its roll-back.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "core/install_record.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"
#include "flow/install_flow.h"
#include "flow/install_plan.h"
#include "startup/startup_sequence.h"

namespace nyx {
namespace {

using Lines = std::vector<std::string>;

constexpr char kPlanFile[] = "C:\\out\\plan.json";
constexpr char kFolder[] = "C:\\Plan Target\\Plan App";
constexpr char kRecord[] = "C:\\dist\\Install Log-PlanApp.jsonl";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

FixedVersion Version(uint32_t major, uint32_t minor) { return {major << 16 | minor, 0}; }

// A small distribution with one file of each fate: new files (one through a
// wildcard into a new subfolder), a shared file replaced after a backup, one
// kept because OVERWRITE: is 0, one in use, and a system file whose
// installed copy is newer; a link, a registry value, a program to run and
// the Add/Remove entry.
void SmallDistribution(test::FakeWindows& w, const Lines& extraInstallLines = {}) {
  w.AddFolder("C:\\out");
  w.AddFolder("C:\\Shared");
  w.specialFolders[0x02] = "C:\\Users\\me\\Programs";
  w.AddFolder("C:\\Users\\me\\Programs");
  w.AddRegistryKey(RegistryRoot::CurrentUser, "Software", RegistryView::Bits32);
  w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION",
                   RegistryView::Bits32);
  Lines definition = {
      "<PROGRAMINFO>", "NAME:Plan App", "VERSION: 1.0", "INITIALFOLDER:Plan App",
      "UNINSTALLSUPPORT:1", "</PROGRAMINFO>", "<GUI>", "GUITYPE:WIZARD1", "USELANGUAGE:ENGLISH",
      "</GUI>", "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>\\app.exe",
      "docs\\*.*<TO><PROGRAMFOLDER>\\docs", "planlib.dll<TO><SYSTEMFOLDER>\\planlib.dll",
      "OVERWRITE:1", "shared.dll<TO>C:\\Shared\\shared.dll", "busy.dll<TO>C:\\Shared\\busy.dll",
      "OVERWRITE:0", "settings.ini<TO>C:\\Shared\\settings.ini"};
  definition.insert(definition.end(), extraInstallLines.begin(), extraInstallLines.end());
  const Lines rest = {
      "</INSTALL>", "<LINKS>",
      "<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSUSER<NAME>Plan App", "</LINKS>",
      "<REGISTRY>", "CREATEKEY:HKEY_CURRENT_USER\\Software\\Plan App", "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Plan App<VALUE>Folder<TO><PROGRAMFOLDER>",
      "</REGISTRY>", "<RUNPROGRAMS>", "<PROGRAMFOLDER>\\app.exe /first<NOWAIT>", "</RUNPROGRAMS>"};
  definition.insert(definition.end(), rest.begin(), rest.end());
  std::string text;
  for (const std::string& line : definition) text += line + "\r\n";
  w.AddFile("C:\\dist\\NYXset.dat", text);
  w.AddFile("C:\\dist\\bp-nyxsetflag.dat", "");
  w.AddFile("C:\\dist\\app.exe", "MZ plan app");
  w.AddFile("C:\\dist\\setup.exe", std::string(200 * 1024, 'x'));  // copied as nyxexec.dat
  w.AddFile("C:\\dist\\docs\\guide.txt", "guide");
  w.AddFile("C:\\dist\\planlib.dll", "library 1.0");
  w.fileVersions["C:\\DIST\\PLANLIB.DLL"] = Version(1, 0);
  w.AddFile("C:\\WINDOWS\\system32\\planlib.dll", "library 2.0");
  w.fileVersions["C:\\WINDOWS\\SYSTEM32\\PLANLIB.DLL"] = Version(2, 0);
  w.AddFile("C:\\dist\\shared.dll", "shared new");
  w.AddFile("C:\\Shared\\shared.dll", "shared old");
  w.AddFile("C:\\dist\\busy.dll", "busy new");
  w.AddFile("C:\\Shared\\busy.dll", "busy old");
  w.MarkInUse("C:\\SHARED\\BUSY.DLL");
  w.AddFile("C:\\dist\\settings.ini", "new settings");
  w.AddFile("C:\\Shared\\settings.ini", "the user's settings");
  w.SetCurrentFolder("C:\\dist");
}

// Loads the setup as setup.exe does, with `commandLine`.
void Load(test::TestRun& run, InstallFlow& flow, const std::string& commandLine) {
  run.windows.commandLine = commandLine;
  WireSectionReaders(run.ctx);
  RunStartup(run.ctx);
  flow.Load();
  flow.SettleUpgradeType();
}

// The plan with the values of the computer that runs the test masked.
std::string MaskedPlan(const std::string& plan) {
  static const std::regex temp(R"("source":"[^"]*\\\\S-Uninstall-)");
  return std::regex_replace(plan, temp, R"("source":"<temp>\\S-Uninstall-)");
}

// step|action|path|outcome of each file line of a record or a plan.
std::multiset<std::string> FileFates(const std::string& jsonLines) {
  static const std::regex line(
      R"re(\{[^\n]*"step":"file","action":"([^"]*)","path":"((?:[^"\\]|\\.)*)"[^\n]*"outcome":"([^"]*)")re");
  std::multiset<std::string> out;
  for (auto it = std::sregex_iterator(jsonLines.begin(), jsonLines.end(), line);
       it != std::sregex_iterator(); ++it)
    out.insert((*it)[1].str() + "|" + (*it)[2].str() + "|" + (*it)[3].str());
  return out;
}

TEST(InstallPlan, ASmallInstallsPlanIsTheGoldenOneAndChangesNothing) {
  test::TestRun run;
  test::FakeWindows& w = run.windows;
  SmallDistribution(w);
  const Lines filesBefore = w.Files();
  const Lines foldersBefore = w.Folders();
  const auto keysBefore = w.RegistryKeys(RegistryRoot::CurrentUser, RegistryView::Bits32);
  InstallFlow flow(run.ctx);
  Load(run, flow, std::string("/PLAN=") + kPlanFile);

  const int code = run.ExpectExit([&] { PlanInstall(flow, kFolder, true); });

  EXPECT_EQ(code, 0);
  EXPECT_TRUE(run.host.shown.empty()) << "a dry run shows no window";
  Lines filesAfter = w.Files();
  filesAfter.erase(std::remove(filesAfter.begin(), filesAfter.end(), kPlanFile), filesAfter.end());
  EXPECT_EQ(filesAfter, filesBefore);
  EXPECT_EQ(w.Folders(), foldersBefore);
  EXPECT_EQ(w.RegistryKeys(RegistryRoot::CurrentUser, RegistryView::Bits32), keysBefore);
  EXPECT_TRUE(w.deletedFiles.empty());
  EXPECT_TRUE(w.movesAtRestart.empty());
  EXPECT_EQ(w.FileContent("C:\\Shared\\shared.dll"), "shared old");

  const std::string golden = ReadText(NYX_SOURCE_DIR "/tests/golden/small_install_plan.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(MaskedPlan(w.FileContent(kPlanFile)), golden);
}

// The same definition installed for real: its record shows, file by file,
// the fate the plan gave each file.
TEST(InstallPlan, TheRecordOfTheRealInstallShowsEveryFileAsPlanned) {
  test::TestRun planned;
  SmallDistribution(planned.windows);
  InstallFlow planFlow(planned.ctx);
  Load(planned, planFlow, std::string("/PLAN=") + kPlanFile);
  ASSERT_EQ(planned.ExpectExit([&] { PlanInstall(planFlow, kFolder, true); }), 0);
  const std::multiset<std::string> plan = FileFates(planned.windows.FileContent(kPlanFile));

  test::TestRun real;
  SmallDistribution(real.windows);
  InstallFlow flow(real.ctx);
  Load(real, flow, "/NOREMOVELOGFILE");
  ASSERT_TRUE(flow.ConfirmFolder(kFolder));
  uint32_t elapsed = 0;
  ASSERT_EQ(flow.Run(elapsed), RunResult::Installed);
  flow.CleanUp();
  const std::string record = real.windows.FileContent(kRecord);

  EXPECT_EQ(FileFates(record), plan);
  EXPECT_EQ(plan.size(), 8u) << "app.exe, guide.txt, planlib.dll, shared.dll, busy.dll, "
                                "settings.ini, the uninstaller and nyxexec.dat";
  EXPECT_NE(record.find(R"("step":"link","action":"create")"), std::string::npos);
  EXPECT_NE(record.find(R"("step":"registry","action":"set-value","key":"HKEY_CURRENT_USER\\Software\\Plan App<VALUE>Folder","outcome":"done")"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find(R"("step":"addremove","action":"register")"), std::string::npos);
  EXPECT_NE(record.find(R"("step":"install","action":"complete")"), std::string::npos);
}

// Each line of a record is one JSON object with the same members in order.
TEST(InstallRecord, ALineNamesTimeStepActionPathOrKeyOutcomeAndError) {
  const struct {
    ActionRecord record;
    const char* line;
  } cases[] = {
      {ActionRecord(rec::kFile, rec::kNew, "C:\\App\\a \"b\".txt"),
       R"({"time":"T","step":"file","action":"new","path":"C:\\App\\a \"b\".txt","outcome":"done","error":0,"text":""})"},
      {ActionRecord(rec::kRegistry, rec::kSetValue).OnKey("HKEY_CURRENT_USER\\X<VALUE>v").Failed(),
       R"({"time":"T","step":"registry","action":"set-value","key":"HKEY_CURRENT_USER\\X<VALUE>v","outcome":"failed","error":0,"text":""})"},
      {ActionRecord(rec::kFile, rec::kKeep, "C:\\x").Skipped(),
       R"({"time":"T","step":"file","action":"keep","path":"C:\\x","outcome":"skipped","error":0,"text":""})"},
      {ActionRecord(rec::kInstall, rec::kFail).Failed(5, "Access is denied.\r\n\x01"),
       R"({"time":"T","step":"install","action":"fail","outcome":"failed","error":5,"text":"Access is denied.\r\n\u0001"})"},
      // A byte that is no UTF-8 (a code-page text that slipped through)
      // still gives valid JSON.
      {ActionRecord(rec::kFile, rec::kNew, "C:\\caf\xE9"),
       "{\"time\":\"T\",\"step\":\"file\",\"action\":\"new\",\"path\":\"C:\\\\caf\xEF\xBF\xBD\","
       "\"outcome\":\"done\",\"error\":0,\"text\":\"\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordLine(c.record, "T"), c.line);
}

// A second file whose source is missing (error mode 1) fails the install:
// the record shows the first copy, the failure with its error number, the
// end, and the roll-back removing the copied file and the folder. A very
// silent run keeps its log, and the record with it.
TEST(InstallRecord, AFailedInstallRecordsTheFailureAndTheRollBack) {
  test::TestRun run;
  test::FakeWindows& w = run.windows;
  w.AddFolder("C:\\out");
  const Lines definition = {"<PROGRAMINFO>", "NAME:Plan App", "VERSION: 1.0",
                            "INITIALFOLDER:Plan App", "</PROGRAMINFO>",
                            "<GUI>", "GUITYPE:WIZARD1", "</GUI>", "<INSTALL>",
                            "app.exe<TO><PROGRAMFOLDER>\\app.exe",
                            "missing.dll<TO><PROGRAMFOLDER>\\lib\\missing.dll", "</INSTALL>"};
  std::string text;
  for (const std::string& line : definition) text += line + "\r\n";
  w.AddFile("C:\\dist\\NYXset.dat", text);
  w.AddFile("C:\\dist\\bp-nyxsetflag.dat", "");
  w.AddFile("C:\\dist\\app.exe", "MZ");
  w.SetCurrentFolder("C:\\dist");
  InstallFlow flow(run.ctx);
  Load(run, flow, "");
  run.ctx.SilentLevel = SilentLevel::VerySilent;  // no notice: the log stays where it is
  ASSERT_TRUE(flow.ConfirmFolder(kFolder));
  uint32_t elapsed = 0;
  run.ExpectExit([&] { flow.Run(elapsed); });

  const std::string record = w.FileContent(kRecord);
  std::vector<std::string> lines;
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) {
    const size_t step = line.find("\"step\"");
    lines.push_back(step == std::string::npos ? line : line.substr(step));
  }
  const std::string target = R"(C:\\Plan Target\\Plan App)";
  const Lines expected = {
      R"("step":"install","action":"begin","path":")" + target + R"(","outcome":"done","error":0,"text":"Plan App 1.0"})",
      R"("step":"folder","action":"create","path":"C:\\Plan Target","outcome":"done","error":0,"text":""})",
      R"("step":"folder","action":"create","path":")" + target + R"(","outcome":"done","error":0,"text":""})",
      R"("step":"file","action":"new","path":")" + target + R"(\\Uninstall-PlanApp.exe","outcome":"done","error":0,"text":""})",
      R"("step":"file","action":"new","path":")" + target + R"(\\app.exe","outcome":"done","error":0,"text":""})",
      R"("step":"folder","action":"create","path":")" + target + R"(\\lib","outcome":"done","error":0,"text":""})",
      R"("step":"file","action":"new","path":")" + target + R"(\\lib\\missing.dll","outcome":"failed","error":2,"text":"The system cannot find the file specified."})",
      R"("step":"install","action":"fail","path":")" + target + R"(","outcome":"failed","error":2,"text":"The system cannot find the file specified."})",
      R"("step":"rollback","action":"delete","path":")" + target + R"(\\app.exe","outcome":"done","error":0,"text":""})",
      R"("step":"rollback","action":"remove-folder","path":")" + target + R"(\\lib","outcome":"done","error":0,"text":""})",
      R"("step":"rollback","action":"delete","path":")" + target + R"(\\Uninstall-PlanApp.exe","outcome":"done","error":0,"text":""})",
      R"("step":"rollback","action":"remove-folder","path":")" + target + R"(","outcome":"done","error":0,"text":""})",
      R"("step":"rollback","action":"remove-folder","path":"C:\\Plan Target","outcome":"done","error":0,"text":""})",
  };
  EXPECT_FALSE(w.FolderExists("C:\\Plan Target"));
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(w.HasFile("C:\\dist\\Install Log-PlanApp.txt"));
  EXPECT_FALSE(w.HasFile(std::string(kFolder) + "\\app.exe"));
}

// The record lives as the log does: deleted with it after a success unless
// the log is kept.
TEST(InstallRecord, IsKeptAndDeletedWithTheLog) {
  const struct {
    const char* commandLine;
    bool kept;
  } cases[] = {{"", false}, {"/NOREMOVELOGFILE", true}};
  for (const auto& c : cases) {
    test::TestRun run;
    SmallDistribution(run.windows);
    InstallFlow flow(run.ctx);
    Load(run, flow, c.commandLine);
    ASSERT_TRUE(flow.ConfirmFolder(kFolder));
    uint32_t elapsed = 0;
    ASSERT_EQ(flow.Run(elapsed), RunResult::Installed);
    flow.CleanUp();
    EXPECT_EQ(run.windows.HasFile("C:\\dist\\Install Log-PlanApp.txt"), c.kept) << c.commandLine;
    EXPECT_EQ(run.windows.HasFile(kRecord), c.kept) << c.commandLine;
  }
}

// A plan that finds the program's files already in the folder says the
// install would stop, and ends as the install would.
TEST(InstallPlan, AFolderThatHoldsTheProgramAlreadyGivesAStop) {
  test::TestRun run;
  test::FakeWindows& w = run.windows;
  SmallDistribution(w);
  w.AddFolder(kFolder);
  w.AddFile(std::string(kFolder) + "\\app.exe", "MZ an earlier copy");
  InstallFlow flow(run.ctx);
  Load(run, flow, std::string("/PLAN=") + kPlanFile);
  run.ExpectExit([&] { PlanInstall(flow, kFolder, true); });
  const std::string plan = w.FileContent(kPlanFile);
  EXPECT_NE(plan.find(R"("outcome":"stop")"), std::string::npos) << plan;
  EXPECT_NE(plan.find(R"("step":"file","action":"conflict","path":"C:\\Plan Target\\Plan App\\app.exe","outcome":"failed")"),
            std::string::npos)
      << plan;
  EXPECT_EQ(w.FileContent(std::string(kFolder) + "\\app.exe"), "MZ an earlier copy");
}

}  // namespace
}  // namespace nyx
