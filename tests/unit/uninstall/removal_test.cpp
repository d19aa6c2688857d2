// A whole removal against the fake Windows: the survey of an installation
// laid out as the setup leaves it, the plan, and its execution. What the
// install put there goes, what it overwrote comes back, what it did not put
// there stays, and a damaged or tampered file removes nothing at all.
#include "uninstall/removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/text.h"
#include "fake/fake_windows.h"
#include "uninstall/survey.h"
#include "uninstall_files.h"

namespace nyx::uninstall {
namespace {

using nyx::test::FakeWindows;
using test::DefinitionText;
using Lines = std::vector<std::string>;
// Short names for the roots and views that the registry checks use throughout.
constexpr RegistryRoot kCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot kLM = RegistryRoot::LocalMachine;
constexpr RegistryView k32 = RegistryView::Bits32;
constexpr RegistryView k64 = RegistryView::Bits64;

constexpr char kFolder[] = "C:\\Program Files\\Notes";
constexpr char kDefinition[] = "C:\\Program Files\\Notes\\NYXun.dat";
constexpr char kUninstaller[] = "C:\\Program Files\\Notes\\Uninstall-Notes.exe";
constexpr char kPrograms[] = "C:\\Documents and Settings\\me\\Start Menu\\Programs";
constexpr char kLink[] = "C:\\Documents and Settings\\me\\Start Menu\\Programs\\Notes\\Notes.lnk";
constexpr char kShared[] = "C:\\Shared\\shared.ini";
constexpr char kBackups[] = "C:\\Program Files\\Notes\\OverwriteFileBackups";
// The entry key ends with a space, as the title "Notes 2.1 " does.
constexpr char kEntry[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Notes 2.1 ";

// Builds a text value for the fake registry; the third field is left at 0.
RegistryValue Text(const std::string& t) { return {RegistryValueType::Text, t, 0}; }

// Records what the removal asks of its host: the answer to give about foreign files, each list of
// folders it was asked about, the shell refreshes, and the last progress total.
class TestHost final : public RemovalHost {
 public:
  bool answer = false;
  std::vector<Lines> questions;
  int refreshes = 0;
  size_t lastTotal = 0;
  void Progress(size_t, size_t total, const std::string&) override { lastTotal = total; }
  // Every question is logged before the preset answer is returned, so the cases can count
  // questions as well as check their folders.
  bool AllowForeignFilesRemoval(const Lines& folders) override {
    questions.push_back(folders);
    return answer;
  }
  void RefreshShell() override { ++refreshes; }
};

// An installation as the setup leaves it: program files, a document folder
// it made, the user's own file in a folder it made, an overwritten shared
// file with its backup, a link in its own group, registry values and its
// Add/Remove Programs entry, and the definition file.
struct Installation {
  FakeWindows w;
  DefinitionText text;
  TestHost host;

  Installation() {
    // These are the special folders the fake reports; the refused cases below expect the profile,
    // its documents and Program Files to be places a file line may not name.
    w.specialFolders = {{0x02, kPrograms},
                        {0x0B, "C:\\Documents and Settings\\me\\Start Menu"},
                        {0x10, "C:\\Documents and Settings\\me\\Desktop"},
                        {0x05, "C:\\Documents and Settings\\me\\My Documents"},
                        {0x1A, "C:\\Documents and Settings\\me\\Application Data"},
                        {0x1C, "C:\\Documents and Settings\\me\\Local Settings\\Application Data"},
                        {0x26, "C:\\Program Files"},
                        {0x28, "C:\\Documents and Settings\\me"}};
    for (const char* file : {"notes.exe", "readme.txt", "Uninstall-Notes.exe", "docs\\guide.txt",
                             "docs\\en\\intro.txt"})
      w.AddFile(std::string(kFolder) + "\\" + file, "installed");
    // data is a folder the install made, but mine.txt is in no file line, so it counts as foreign.
    w.AddFolder(std::string(kFolder) + "\\data");
    w.AddFile(std::string(kFolder) + "\\data\\mine.txt", "the user's own");
    w.AddFile(kShared, "new version");
    // The backup is stored with the archive attribute, the index read-only and both backup folders
    // hidden; the removal still has to clear them all.
    w.AddFile(std::string(kBackups) + "\\1\\shared.ini", "old version", attr::Archive);
    // The index maps the backup's name to the place it is put back, one line per file.
    w.AddFile(std::string(kBackups) + "\\1\\ovindex.dat", "shared.ini<TO>C:\\Shared\\shared.ini\r\n\r\n",
              attr::ReadOnly);
    w.SetAttributes(std::string(kBackups) + "\\1", attr::Hidden);
    w.SetAttributes(kBackups, attr::Hidden);
    w.AddFile(kLink, "link");
    // Another program's link in the same Programs folder, which must survive the removal of the
    // Notes group.
    w.AddFile(std::string(kPrograms) + "\\Other\\Other.lnk", "another program's link");
    w.AddRegistryValue(kCU, "Software\\Notes", "Path", Text(kFolder), k32);
    // A key named in no registry line, which must stay.
    w.AddRegistryValue(kCU, "Software\\Pub", "Kept", Text("mine"), k32);
    w.AddRegistryValue(kLM, kEntry, "DisplayName", Text("Notes 2.1 "), k32);

    // OVFOLDERNUM:1 points the survey at OverwriteFileBackups\1.
    text.miscellaneous = {"LANGUAGE:100", "OVFOLDERNUM:1"};
    text.files = {std::string(kFolder) + "\\docs\\en\\intro.txt",
                  std::string(kFolder) + "\\docs\\guide.txt",
                  std::string(kFolder) + "\\readme.txt",
                  std::string(kFolder) + "\\notes.exe",
                  kShared,
                  kUninstaller,
                  kLink};
    // data holds the user's file, so it decides whether the program folder can be removed.
    text.createdFolders = {std::string(kFolder) + "\\docs", std::string(kFolder) + "\\docs\\en",
                           std::string(kFolder) + "\\data"};
    text.registry = {"DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes",
                     std::string("DELETEKEY:HKEY_LOCAL_MACHINE\\") + kEntry};
  }

  void WriteDefinition() {
    // The definition is written from the text's current contents, as a hidden read-only file, so
    // cases change text before it is written.
    w.AddFile(kDefinition, text.Text(), attr::Hidden | attr::ReadOnly);
  }

  SurveyResult Survey(const std::string& uninstaller = kUninstaller) {
    // Writing first means every edit a case made to text or to the fake takes effect in this
    // survey.
    WriteDefinition();
    return SurveyInstallation(w, kDefinition, uninstaller, GatherProtectedPlaces(w));
  }

  // Survey, plan and removal, the uninstaller's own file last; refused:
  // nothing runs.
  RemovalOutcome Remove(const PlanOptions& options = {false, false}) {
    const SurveyResult survey = Survey();
    EXPECT_EQ(survey.Refusal, Refusal::None) << survey.Detail;
    // A refused survey yields an empty outcome and touches nothing.
    if (survey.Refusal != Refusal::None) return {};
    const RemovalPlan plan = PlanRemoval(survey.Inputs, options);
    // Both phases run on the same Removal, so its outcome covers the final steps as well.
    Removal removal(w, host, survey.Inputs.Windows64, survey.Inputs.ProgramFolder);
    removal.CarryOut(plan.Steps);
    removal.CarryOut(plan.FinalSteps);
    return removal.Outcome();
  }

  bool Has(const std::string& path) const { return w.HasFile(path); }
  bool HasFolder(const std::string& path) {
    const auto folders = w.Folders();
    // The fake reports folders in upper case, so the path is upper-cased before the search.
    return std::find(folders.begin(), folders.end(), Upper(path)) != folders.end();
  }
};

TEST(Removal, RemovesTheInstallationAndPutsBackWhatItOverwrote) {
  Installation i;
  // notes.exe is in use, so its deletion is left for the restart.
  i.w.MarkInUse(std::string(kFolder) + "\\notes.exe");
  const RemovalOutcome outcome = i.Remove();

  for (const char* gone : {"readme.txt", "docs\\guide.txt", "docs\\en\\intro.txt", "NYXun.dat",
                           "Uninstall-Notes.exe", "OverwriteFileBackups\\1\\shared.ini",
                           "OverwriteFileBackups\\1\\ovindex.dat"})
    EXPECT_FALSE(i.Has(std::string(kFolder) + "\\" + gone)) << gone;
  EXPECT_FALSE(i.HasFolder(std::string(kFolder) + "\\docs"));
  EXPECT_FALSE(i.HasFolder(kBackups));
  EXPECT_EQ(i.w.FileContent(kShared), "old version");
  EXPECT_FALSE(i.Has(kLink));
  EXPECT_FALSE(i.HasFolder(FolderOf(kLink)));
  EXPECT_TRUE(i.Has(std::string(kPrograms) + "\\Other\\Other.lnk"));
  // The user's file and the folders that hold it stay.
  EXPECT_EQ(i.w.FileContent(std::string(kFolder) + "\\data\\mine.txt"), "the user's own");
  // The default options may not ask, so the user's file keeps the program folder, and only that
  // folder is reported as kept.
  EXPECT_EQ(outcome.KeptFolders, Lines{kFolder});
  // The file in use goes at the next restart.
  EXPECT_TRUE(i.Has(std::string(kFolder) + "\\notes.exe"));
  EXPECT_EQ(outcome.Scheduled, Lines{std::string(kFolder) + "\\notes.exe"});
  ASSERT_EQ(i.w.movesAtRestart.size(), 1u);
  // An empty destination marks a move at restart as a deletion.
  EXPECT_EQ(i.w.movesAtRestart[0].second, "");
  // The registry: the program's key and its entry go, another key stays.
  EXPECT_FALSE(i.w.RegistryKeyExists(kCU, "Software\\Notes", k32));
  EXPECT_FALSE(i.w.RegistryKeyExists(kLM, kEntry, k32));
  EXPECT_TRUE(i.w.RegistryKeyExists(kCU, "Software\\Pub", k32));
  EXPECT_TRUE(outcome.Problems.empty());
}

TEST(Removal, EverythingGoesWhenNothingForeignOrInUseIsLeft) {
  Installation i;
  i.w.DeleteOneFile(std::string(kFolder) + "\\data\\mine.txt");
  // A file the setup parked for a restart must not move in after the
  // program has gone.
  i.w.AddFile(std::string(kFolder) + "\\nyxprocren1.dat", "new notes.exe, parked");
  i.w.AddFile(std::string(kFolder) + "\\NYXregisf.dat", "C:\\WINDOWS\\system32\\n.dll\r\n");
  const RemovalOutcome outcome = i.Remove();
  EXPECT_FALSE(i.HasFolder(kFolder));
  EXPECT_TRUE(outcome.KeptFolders.empty());
  EXPECT_TRUE(outcome.Scheduled.empty());
  // Folders that hold the program folder or the link's group stay.
  EXPECT_TRUE(i.HasFolder("C:\\Program Files"));
  EXPECT_TRUE(i.HasFolder(kPrograms));
}

TEST(Removal, FilesTheInstallDidNotPutThereGoOnlyWhenTheUserAgrees) {
  struct Case {
    const char* name;
    bool keepExtraFiles;
    bool mayAsk;
    bool answer;
    bool asked;
    bool removed;
  };
  // Only the first row both asks and removes; keeping extra files, or a run that may not ask,
  // keeps the folder without a question.
  const Case cases[] = {
      {"the user agrees", false, true, true, true, true},
      {"the user keeps them", false, true, false, true, false},
      {"AUTOKEEPEXTRAFILES keeps them unasked", true, true, true, false, false},
      {"a run that may not ask keeps them", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation i;
    if (c.keepExtraFiles) i.text.miscellaneous.push_back("AUTOKEEPEXTRAFILES:1");
    i.host.answer = c.answer;
    const RemovalOutcome outcome = i.Remove({false, c.mayAsk});
    EXPECT_EQ(i.host.questions.size(), c.asked ? 1u : 0u);
    // The question names the program folder, not the data folder inside it.
    if (c.asked && !i.host.questions.empty()) { EXPECT_EQ(i.host.questions[0], Lines{kFolder}); }
    EXPECT_EQ(i.Has(std::string(kFolder) + "\\data\\mine.txt"), !c.removed);
    EXPECT_EQ(i.HasFolder(kFolder), !c.removed);
    EXPECT_EQ(outcome.KeptFolders.empty(), c.removed);
  }
}

TEST(Removal, EmptyingAFolderNeverEntersAJunction) {
  Installation i;
  const std::string junction = std::string(kFolder) + "\\data\\link";
  i.w.AddFile(junction + "\\precious.doc", "elsewhere, behind a junction");
  // The folder is marked as a directory reparse point; emptying data must delete mine.txt without
  // following it into what lies behind.
  i.w.SetAttributes(junction, attr::Directory | attr::ReparsePoint);
  i.host.answer = true;
  i.Remove({false, true});
  EXPECT_EQ(i.w.FileContent(junction + "\\precious.doc"), "elsewhere, behind a junction");
  EXPECT_FALSE(i.Has(std::string(kFolder) + "\\data\\mine.txt"));
}

TEST(Removal, APatternDeletesOnlyTheNamesItMatchesAsWritten) {
  Installation i;
  const std::string logs = std::string(kFolder) + "\\logs";
  // Only a.log and B.LOG match "*.log": the match ignores case, but c.logx does not match and
  // keep.txt stays.
  for (const char* name : {"a.log", "B.LOG", "c.logx", "keep.txt"}) i.w.AddFile(logs + "\\" + name, "x");
  i.w.AddFolder(logs + "\\old.log");  // a folder is no file to delete
  i.text.files.push_back(logs + "\\*.log");
  i.Remove();
  EXPECT_FALSE(i.Has(logs + "\\a.log"));
  EXPECT_FALSE(i.Has(logs + "\\B.LOG"));
  EXPECT_TRUE(i.Has(logs + "\\c.logx"));
  EXPECT_TRUE(i.Has(logs + "\\keep.txt"));
  EXPECT_TRUE(i.HasFolder(logs + "\\old.log"));
}

TEST(Removal, AnOverwrittenFileInUseComesBackAtTheRestart) {
  Installation i;
  // The shared file is in use, so it cannot be replaced now.
  i.w.MarkInUse(kShared);
  const RemovalOutcome outcome = i.Remove();
  const std::string backup = std::string(kBackups) + "\\1\\shared.ini";
  EXPECT_EQ(i.w.FileContent(kShared), "new version");
  // Its old content is not lost: it stays until the restart moves it in.
  EXPECT_EQ(i.w.FileContent(backup), "old version");
  const auto& moves = i.w.movesAtRestart;
  ASSERT_GE(moves.size(), 2u);
  // The order matters: the new version is deleted at restart before the backup is moved into its
  // place.
  EXPECT_EQ(moves[0], std::make_pair(std::string(kShared), std::string()));
  EXPECT_EQ(moves[1], std::make_pair(backup, std::string(kShared)));
  // The index and the backup folders follow at the same restart.
  EXPECT_NE(std::find(moves.begin(), moves.end(),
                      std::make_pair(std::string(kBackups) + "\\1\\ovindex.dat", std::string())),
            moves.end());
  EXPECT_TRUE(outcome.Problems.empty());
}

TEST(Removal, SystemFilesComeBackAndAreRegisteredAgainOnTheirSide) {
  Installation i;
  i.w.runsOn64Bit = true;
  const std::string system = i.w.systemFolder;
  const std::string backups = std::string(kFolder) + "\\SystemFileBackups\\1";
  i.w.AddFile(backups + "\\n32.dll", "old 32");
  // The "64BITNYX" prefix marks the backup of the 64-bit side's file; n32.dll goes back to the
  // SysWOW64 folder and n64.dll to the system folder.
  i.w.AddFile(backups + "\\64BITNYXn64.dll", "old 64");
  i.w.AddFile(i.w.sysWow64Folder + "\\n32.dll", "new 32");  // where the 32-bit side reaches
  i.w.AddFile(system + "\\n64.dll", "new 64");
  i.w.AddFile(system + "\\regsvr32.exe", "MZ");
  i.text.miscellaneous.push_back("SFBFOLDERNUM:1");
  // Every in-process DLL call reports success, so registration never falls back to a command.
  i.w.callDll = [](const std::string&, const std::string&) { return DllCallResult::Completed; };
  i.Remove();
  EXPECT_EQ(i.w.FileContent(i.w.sysWow64Folder + "\\n32.dll"), "old 32");
  EXPECT_EQ(i.w.FileContent(system + "\\n64.dll"), "old 64");
  EXPECT_FALSE(i.HasFolder(std::string(kFolder) + "\\SystemFileBackups"));
  // n32.dll is unregistered and registered again by in-process calls, n64.dll by regsvr32
  // commands, and in each case unregistering comes first.
  EXPECT_EQ(i.w.dllCalls, (Lines{system + "\\n32.dll|DllUnregisterServer",
                                 system + "\\n32.dll|DllRegisterServer"}));
  EXPECT_EQ(i.w.commandsRun,
            (Lines{system + "\\regsvr32.exe /u /s " + system + "\\n64.dll",
                   system + "\\regsvr32.exe /s " + system + "\\n64.dll"}));
  EXPECT_TRUE(i.w.redirectionOn) << "the 32-bit side is the one left in force";
}

TEST(Removal, TheEntryGoesInItsOwnViewAndLeavesTheOtherViewsEntry) {
  Installation i;
  i.w.runsOn64Bit = true;
  // The mode set here, with an admin install, puts the entry in the 64-bit view under
  // LOCAL_MACHINE.
  i.text.programInfo = {"REMPROGFOLDER:1", "ADMINREQ:1", "64BITMODE:2"};
  // The same entry is added in the 64-bit view, while the 32-bit copy from the constructor stays
  // as a second view's entry.
  i.w.AddRegistryValue(kLM, kEntry, "DisplayName", Text("Notes 2.1 "), k64);
  i.Remove({true, false});  // "/NR" too: the entry still goes
  EXPECT_FALSE(i.w.RegistryKeyExists(kLM, kEntry, k64));
  EXPECT_TRUE(i.w.RegistryKeyExists(kLM, kEntry, k32));
  EXPECT_TRUE(i.w.RegistryKeyExists(kCU, "Software\\Notes", k32)) << "/NR leaves the statements";
}

TEST(Removal, RunsTheProgramsOfItsListButNotAGonePatchsUninstall) {
  Installation i;
  // The first line runs the uninstaller on NYXun1.dat, which does not exist, so only the second
  // command may run.
  i.text.runPrograms = {
      std::string("\"") + kUninstaller + "\" \"" + kFolder + "\\NYXun1.dat\" /AUTO",
      std::string(kFolder) + "\\notes.exe /cleanup"};
  i.Remove();
  EXPECT_EQ(i.w.commandsRun, Lines{std::string(kFolder) + "\\notes.exe /cleanup"});
  // The current folder must not be the program folder at the end, or that folder could not be
  // removed.
  EXPECT_NE(Upper(i.w.CurrentFolder()), Upper(kFolder)) << "the program folder stays current";
}

// A damaged or tampered file is refused before anything changes.
TEST(Removal, RefusedFilesRemoveNothing) {
  struct Case {
    const char* name;
    std::function<void(Installation&)> change;
    Refusal refusal;
  };
  // Builds a case change that adds one file line to the definition.
  auto fileLine = [](const std::string& line) {
    return [line](Installation& i) { i.text.files.push_back(line); };
  };
  const Case cases[] = {
      {"the drive", fileLine("C:\\"), Refusal::OutsideInstall},
      {"the drive's files", fileLine("C:\\*.*"), Refusal::OutsideInstall},
      {"the Windows folder", fileLine("C:\\WINDOWS"), Refusal::OutsideInstall},
      {"the system folder's files", fileLine("C:\\WINDOWS\\system32\\*.dll"),
       Refusal::OutsideInstall},
      {"a folder in the Windows folder",
       [](Installation& i) {
         // The folder is created so that the line names a folder that really exists.
         i.w.AddFolder("C:\\WINDOWS\\Installer");
         i.text.files.push_back("C:\\WINDOWS\\Installer");
       },
       Refusal::OutsideInstall},
      {"the user's profile", fileLine("C:\\Documents and Settings\\me"), Refusal::OutsideInstall},
      {"the folder of all profiles", fileLine("C:\\Documents and Settings"),
       Refusal::OutsideInstall},
      {"the user's documents", fileLine("C:\\Documents and Settings\\me\\My Documents\\*.*"),
       Refusal::OutsideInstall},
      {"the program files folder", fileLine("C:\\Program Files"), Refusal::OutsideInstall},
      {"a way up", fileLine("C:\\Program Files\\Notes\\..\\..\\WINDOWS\\x.dll"),
       Refusal::OutsideInstall},
      {"a relative path", fileLine("notes.exe"), Refusal::OutsideInstall},
      {"a wildcard in a folder part", fileLine("C:\\Program Files\\*\\x.dll"),
       Refusal::OutsideInstall},
      {"a trailing dot", fileLine("C:\\WINDOWS.\\*.*"), Refusal::OutsideInstall},
      {"a created folder that is the program files folder",
       [](Installation& i) { i.text.createdFolders.push_back("C:\\Program Files"); },
       Refusal::OutsideInstall},
      {"a parent that is a drive",
       [](Installation& i) { i.text.parents = {"C:\\"}; }, Refusal::OutsideInstall},
      {"a backup index naming a way out",
       [](Installation& i) {
         // The index is replaced with one whose backup name climbs out of the backup folder.
         i.w.DeleteOneFile(std::string(kBackups) + "\\1\\ovindex.dat");
         i.w.AddFile(std::string(kBackups) + "\\1\\ovindex.dat",
                     "..\\..\\..\\WINDOWS\\win.ini<TO>C:\\Shared\\shared.ini\r\n");
       },
       Refusal::OutsideInstall},
      {"a backup put back over a folder",
       [](Installation& i) {
         i.w.DeleteOneFile(std::string(kBackups) + "\\1\\ovindex.dat");
         // This index puts the backup back over the Windows folder.
         i.w.AddFile(std::string(kBackups) + "\\1\\ovindex.dat", "shared.ini<TO>C:\\WINDOWS\r\n");
       },
       Refusal::OutsideInstall},
      {"a registry line that is no statement",
       [](Installation& i) { i.text.registry.push_back("DELETE EVERYTHING"); }, Refusal::Damaged},
      {"a cut file",
       [](Installation& i) { i.text.files.push_back("</UNINSTALLFILES>\r\n<REGISTRY>"); },
       Refusal::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation i;
    c.change(i);
    const Lines filesBefore = i.w.Files();
    const SurveyResult survey = i.Survey();
    EXPECT_EQ(survey.Refusal, c.refusal) << survey.Detail;
    // Every refusal comes with a detail explaining it.
    EXPECT_FALSE(survey.Detail.empty());
    // Nothing was deleted and the entry is still there: the survey changed nothing.
    EXPECT_TRUE(i.w.deletedFiles.empty());
    EXPECT_TRUE(i.w.RegistryKeyExists(kLM, kEntry, k32));
  }
}

TEST(Removal, AFileThatCannotBeReadOrLiesInARootIsRefused) {
  Installation i;
  const auto places = GatherProtectedPlaces(i.w);
  // The definition has not been written yet, so the file cannot be read.
  EXPECT_EQ(SurveyInstallation(i.w, kDefinition, kUninstaller, places).Refusal,
            Refusal::Unreadable);
  EXPECT_EQ(SurveyInstallation(i.w, "", kUninstaller, places).Refusal, Refusal::Unreadable);
  // A readable definition at the root of a drive is refused as lying outside any install.
  i.w.AddFile("C:\\NYXun.dat", i.text.Text());
  EXPECT_EQ(SurveyInstallation(i.w, "C:\\NYXun.dat", kUninstaller, places).Refusal,
            Refusal::OutsideInstall);
}

}  // namespace
}  // namespace nyx::uninstall
