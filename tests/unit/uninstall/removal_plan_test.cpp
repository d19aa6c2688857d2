// The removal plan as data, from inputs written by hand: the order of its
// steps, the sides of 64-bit Windows, the registry left alone by "/NR", the
// uninstaller's own file after the first phase, and whether files the
// install did not put into a folder may be asked about.
#include "uninstall/removal_plan.h"

#include <gtest/gtest.h>

namespace nyx::uninstall {
namespace {

using Lines = std::vector<std::string>;
// The program folder of the hand-made inputs; the setup's own files are expected directly under it
// in the plan.
constexpr char kFolder[] = "C:\\Program Files\\Notes";
constexpr char kUninstaller[] = "C:\\Program Files\\Notes\\Uninstall-Notes.exe";

// Gives each step kind the short word that Describe puts at the start of a line, so an expectation
// reads as a list of actions; "?" comes back only for a value outside the listed kinds.
std::string KindName(StepKind kind) {
  switch (kind) {
    case StepKind::RunProgram: return "run";
    case StepKind::UnregisterServer: return "unregister";
    case StepKind::DeleteInstalledFile: return "delete";
    case StepKind::DeleteMatchingFiles: return "delete matching";
    case StepKind::DeleteFolderFiles: return "delete folder files";
    case StepKind::PutBackOverwritten: return "put back";
    case StepKind::PutBackSystemFiles: return "put back system files";
    case StepKind::Registry: return "registry";
    case StepKind::RemoveAddRemoveEntry: return "remove entry";
    case StepKind::RemoveEntryParent: return "remove entry parent";
    case StepKind::DeleteRunOnceValue: return "delete RunOnce";
    case StepKind::ResolveForeignFiles: return "foreign files";
    case StepKind::RemoveFolder: return "remove folder";
    case StepKind::RefreshShell: return "refresh shell";
  }
  return "?";
}

// One line per step: its kind, and its path where it has one.
Lines Describe(const std::vector<Step>& steps) {
  // Folders are added only for ResolveForeignFiles, so a line such as "foreign files [C:\Program
  // Files\Notes]" shows exactly which folders the user would be offered.
  Lines out;
  for (const Step& s : steps) {
    std::string line = KindName(s.Kind);
    if (!s.Path.empty()) line += " " + s.Path;
    if (s.Kind == StepKind::ResolveForeignFiles)
      for (const std::string& f : s.Folders) line += " [" + f + "]";
    out.push_back(line);
  }
  return out;
}

// A line that ReadStatement cannot parse is reported as a failure naming the line, and an empty
// statement is returned so that the inputs can still be built.
RegistryStatement Statement(const std::string& line) {
  auto s = ReadStatement(line);
  EXPECT_TRUE(s) << line;
  return s.value_or(RegistryStatement{});
}

// A small installation: files, a link in a program group, a created folder,
// an overwritten file, registry lines, a program to run.
RemovalInputs Installation() {
  // Every list here is filled by hand, so each expected step can be traced back to one input
  // field.
  RemovalInputs in;
  UninstallDefinition& d = in.Definition;
  d.Name = "Notes";
  d.Version = "2.1";
  // The trailing space is kept; the expected "remove entry" path ends in "Notes 2.1 " with that
  // space.
  d.Title = "Notes 2.1 ";
  d.RemoveProgramFolder = true;
  d.AdminInstall = true;
  // Backup folder number 1 gives the "put back ...\OverwriteFileBackups\1" step and that folder's
  // later removal.
  d.OverwriteBackupFolder = 1;
  // The order of these lines is the order of the delete steps; the third line, the uninstaller, is
  // left out of Steps and deleted in FinalSteps instead.
  d.Files = {{"C:\\Program Files\\Notes\\docs\\guide.txt"},
             {"C:\\Program Files\\Notes\\notes.exe"},
             {kUninstaller},
             {"C:\\Program Files\\Notes\\logs\\*.log"},
             {"C:\\Start Menu\\Programs\\Notes\\Notes.lnk"},
             {"C:\\WINDOWS\\system32\\notes.dll"}};
  // Both are removed deepest first: docs\en comes before docs in the expected plan.
  d.CreatedFolders = {"C:\\Program Files\\Notes\\docs", "C:\\Program Files\\Notes\\docs\\en"};
  // The second line names the Add/Remove entry; the plan turns it into a "remove entry" step and
  // drops it from the Registry step's statements.
  d.Registry = {"DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes",
                "DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\"
                "UNINSTALL\\Notes 2.1"};
  d.RunPrograms = {"C:\\Program Files\\Notes\\notes.exe /cleanup"};
  // A parent of the program folder is removed last, after the program folder itself.
  d.ProgramFolderParents = {"C:\\Program Files\\Vendor"};
  // The definition file is deleted as the last of the setup's own files in the program folder.
  in.DefinitionFile = std::string(kFolder) + "\\NYXun.dat";
  in.ProgramFolder = kFolder;
  in.UninstallerFile = kUninstaller;
  // notes.dll lies in this folder and gets an unregister step before any file is deleted.
  in.SystemFolder = "C:\\WINDOWS\\system32";
  // One kind per file line, in the same order; the fourth is a pattern and becomes "delete
  // matching".
  in.LineKinds = {LineKind::File,    LineKind::File, LineKind::File,
                  LineKind::Pattern, LineKind::File, LineKind::File};
  for (const std::string& line : d.Registry) in.Statements.push_back(Statement(line));
  // Each pair is a backup and the place it came from; the plan names only the folder that holds
  // the backups.
  in.OverwriteBackups = {
      {std::string(kFolder) + "\\OverwriteFileBackups\\1\\shared.ini", "C:\\Shared\\shared.ini"}};
  // The link's own group is removed, but neither of these folders is, although the group lies
  // inside them.
  in.StartMenuFolders = {"C:\\Start Menu\\Programs", "C:\\Start Menu"};
  return in;
}

TEST(RemovalPlan, UndoesTheInstallationInASoundOrder) {
  // The first option keeps the registry ("/NR") and the second lets the run ask the user; here the
  // registry goes and asking is allowed.
  const RemovalPlan plan = PlanRemoval(Installation(), {false, true});
  EXPECT_EQ(Describe(plan.Steps),
            (Lines{
                "run C:\\Program Files\\Notes\\notes.exe /cleanup",
                "unregister C:\\WINDOWS\\system32\\notes.dll",
                "delete C:\\Program Files\\Notes\\docs\\guide.txt",
                "delete C:\\Program Files\\Notes\\notes.exe",
                "delete matching C:\\Program Files\\Notes\\logs\\*.log",
                "delete C:\\Start Menu\\Programs\\Notes\\Notes.lnk",
                "delete C:\\WINDOWS\\system32\\notes.dll",
                "put back C:\\Program Files\\Notes\\OverwriteFileBackups\\1",
                "registry",
                "remove entry SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Notes 2.1 ",
                // The setup's own files in the folder it made.
                "delete matching C:\\Program Files\\Notes\\nyxprocren*.dat",
                "delete matching C:\\Program Files\\Notes\\Install Log-*.txt",
                "delete matching C:\\Program Files\\Notes\\Install Log-*.jsonl",
                "delete C:\\Program Files\\Notes\\NYXregisf.dat",
                "delete C:\\Program Files\\Notes\\nyxrebtemp.dat",
                "delete C:\\Program Files\\Notes\\NYXExtraProc.exe",
                "delete C:\\Program Files\\Notes\\nyxpatch.dat",
                "delete C:\\Program Files\\Notes\\NYXun.dat",
                "foreign files [C:\\Program Files\\Notes]",
                // Deepest first; the link's group, never the Start menu itself.
                "remove folder C:\\Program Files\\Notes\\OverwriteFileBackups\\1",
                "remove folder C:\\Program Files\\Notes\\docs\\en",
                "remove folder C:\\Start Menu\\Programs\\Notes",
                "remove folder C:\\Program Files\\Notes\\OverwriteFileBackups",
                "remove folder C:\\Program Files\\Notes\\docs",
                "remove folder C:\\Program Files\\Notes",
                "remove folder C:\\Program Files\\Vendor",
            }));
  // The uninstaller goes once the first phase has ended, and the folders
  // that held it after it.
  EXPECT_EQ(Describe(plan.FinalSteps),
            (Lines{"delete C:\\Program Files\\Notes\\Uninstall-Notes.exe",
                   "remove folder C:\\Program Files\\Notes"}));
  // Index 18 counts one run, one unregister, five deletes, the put-back, the registry step, the
  // entry and eight setup files; the uninstaller is listed as deleted later, so it is not taken
  // for a foreign file while it still exists.
  const Step& foreign = plan.Steps[18];
  EXPECT_EQ(foreign.LaterDeleted, Lines{kUninstaller});
  // The Add/Remove entry's own line runs in the entry's view, not among the
  // statements.
  const Step& registry = plan.Steps[8];
  // The entry's DELETEKEY line was taken out, so only the CURRENT_USER statement is left.
  ASSERT_EQ(registry.Statements.size(), 1u);
  EXPECT_EQ(registry.Statements[0].Line, "DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes");
}

TEST(RemovalPlan, KeepRegistryLeavesTheStatementsButNotTheEntry) {
  // With "/NR" the Registry step is missing altogether, while the Add/Remove entry is still
  // removed exactly once.
  const RemovalPlan plan = PlanRemoval(Installation(), {true, true});
  const Lines steps = Describe(plan.Steps);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "registry"), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(),
                       "remove entry SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\"
                       "Notes 2.1 "),
            1);
}

// The list of programs the setup had to make (a view without one) goes after
// the entry, deepest first, in the entry's view, and only when empty.
TEST(RemovalPlan, ParentKeysTheInstallMadeForTheEntryFollowIt) {
  // Files go to the 64-bit side while the registry stays 32-bit, on 64-bit Windows; the entry's
  // view in this mode is the 64-bit one.
  RemovalInputs in = Installation();
  in.Definition.Mode = BitMode::Files64Registry32;
  in.Windows64 = true;
  // The two parent keys of the Uninstall key are written in mixed case and expected back exactly
  // as written.
  for (const char* line :
       {"DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        "DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"}) {
    in.Definition.Registry.push_back(line);
    in.Statements.push_back(Statement(line));
  }
  const RemovalPlan plan = PlanRemoval(in, {false, false});
  const Lines steps = Describe(plan.Steps);
  const auto entry = std::find(steps.begin(), steps.end(),
                               "remove entry SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\"
                               "UNINSTALL\\Notes 2.1 ");
  ASSERT_NE(entry, steps.end());
  // Deepest first: the Uninstall key comes directly after the entry, then CurrentVersion.
  EXPECT_EQ(*(entry + 1),
            "remove entry parent SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
  EXPECT_EQ(*(entry + 2), "remove entry parent SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
  for (const Step& s : plan.Steps) {
    if (s.Kind == StepKind::RemoveEntryParent) { EXPECT_EQ(s.View, RegistryView::Bits64); }
    if (s.Kind == StepKind::Registry) {
      // Both parent lines are also taken out of the statements, leaving only the CURRENT_USER
      // line.
      EXPECT_EQ(s.Statements.size(), 1u) << "not among the statements";
    }
  }
}

TEST(RemovalPlan, SixtyFourBitModesPickTheSidesAndViews) {
  // Each row gives the mode, the Windows bitness, the admin flag and the file line's marker, with
  // the file side, statement view and entry root and view that should follow.
  struct Case {
    BitMode mode;
    bool windows64;
    bool admin;
    FileView marker;
    FileSide fileSide;
    RegistryView statements;
    RegistryRoot entryRoot;
    RegistryView entryView;
  };
  // The third row, without admin, puts the entry under CURRENT_USER but still in the 64-bit view.
  const Case cases[] = {
      {BitMode::Bits32, true, true, FileView::OfInstall, FileSide::Bits32, RegistryView::Bits32,
       RegistryRoot::LocalMachine, RegistryView::Bits32},
      {BitMode::Bits64, true, true, FileView::OfInstall, FileSide::Bits64, RegistryView::Bits64,
       RegistryRoot::LocalMachine, RegistryView::Bits64},
      {BitMode::Files64Registry32, true, false, FileView::OfInstall, FileSide::Bits64,
       RegistryView::Bits32, RegistryRoot::CurrentUser, RegistryView::Bits64},
      // The markers of the file lines win over the mode.
      {BitMode::Bits32, true, true, FileView::Bits64, FileSide::Bits64, RegistryView::Bits32,
       RegistryRoot::LocalMachine, RegistryView::Bits32},
      {BitMode::Bits64, true, true, FileView::Bits32, FileSide::Bits32, RegistryView::Bits64,
       RegistryRoot::LocalMachine, RegistryView::Bits64},
      // 32-bit Windows has one side only.
      {BitMode::Bits64, false, true, FileView::OfInstall, FileSide::Bits32, RegistryView::Bits64,
       RegistryRoot::LocalMachine, RegistryView::Bits64},
  };
  for (const Case& c : cases) {
    // The trace names the mode, the marker as numbers and the Windows bitness, so a failing row
    // can be identified.
    SCOPED_TRACE(std::to_string(int(c.mode)) + " " + std::to_string(int(c.marker)) +
                 (c.windows64 ? " 64" : " 32"));
    RemovalInputs in = Installation();
    in.Definition.Mode = c.mode;
    in.Definition.AdminInstall = c.admin;
    in.Windows64 = c.windows64;
    // A single file line with the case's marker; its side is checked on every step that names it,
    // both unregister and delete.
    in.Definition.Files = {{"C:\\WINDOWS\\system32\\notes.dll", c.marker}};
    in.LineKinds = {LineKind::File};
    const RemovalPlan plan = PlanRemoval(in, {false, false});
    for (const Step& s : plan.Steps) {
      if (s.Path == "C:\\WINDOWS\\system32\\notes.dll") {
        EXPECT_EQ(s.Side, c.fileSide) << KindName(s.Kind);
      }
      if (s.Kind == StepKind::Registry) { EXPECT_EQ(s.View, c.statements); }
      if (s.Kind == StepKind::RemoveAddRemoveEntry) {
        EXPECT_EQ(s.Root, c.entryRoot);
        EXPECT_EQ(s.View, c.entryView);
      }
    }
  }
}

TEST(RemovalPlan, A64BitLineIsLeftAloneOn32BitWindows) {
  RemovalInputs in = Installation();
  // A line marked for the 64-bit side, on inputs treated as 32-bit Windows, must appear in no step
  // at all, neither as unregister nor as delete.
  in.Definition.Files = {{"C:\\WINDOWS\\system32\\n64.dll", FileView::Bits64}};
  in.LineKinds = {LineKind::File};
  const Lines steps = Describe(PlanRemoval(in, {false, false}).Steps);
  for (const std::string& s : steps) EXPECT_EQ(s.find("n64.dll"), std::string::npos) << s;
}

TEST(RemovalPlan, APatchLeavesTheUninstallerItDidNotInstall) {
  RemovalInputs in = Installation();
  // The uninstaller line and its kind are erased together, so the two parallel lists stay aligned.
  in.Definition.Files.erase(in.Definition.Files.begin() + 2);
  in.LineKinds.erase(in.LineKinds.begin() + 2);
  in.Definition.RemoveProgramFolder = false;
  const RemovalPlan plan = PlanRemoval(in, {false, true});
  // With the uninstaller not among its files, the plan has nothing to do after the first phase.
  EXPECT_TRUE(plan.FinalSteps.empty());
  for (const std::string& s : Describe(plan.Steps)) {
    EXPECT_EQ(s.find("Uninstall-Notes.exe"), std::string::npos) << s;
    EXPECT_NE(s, "remove folder C:\\Program Files\\Notes") << "a folder it did not make";
    // Files of the setup in a folder it did not make may be another's.
    EXPECT_EQ(s.find("nyxprocren"), std::string::npos) << s;
  }
}

TEST(RemovalPlan, ForeignFilesAreAskedAboutOnlyInAnInteractiveRunThatMayAsk) {
  // Ask is expected only in the first row: extra files not kept, and a run that may ask.
  struct Case {
    bool keepExtraFiles;
    bool mayAsk;
    ForeignFilePolicy policy;
  };
  const Case cases[] = {{false, true, ForeignFilePolicy::Ask},
                        {true, true, ForeignFilePolicy::Keep},
                        {false, false, ForeignFilePolicy::Keep},
                        {true, false, ForeignFilePolicy::Keep}};
  for (const Case& c : cases) {
    RemovalInputs in = Installation();
    in.Definition.KeepExtraFiles = c.keepExtraFiles;
    for (const Step& s : PlanRemoval(in, {false, c.mayAsk}).Steps)
      if (s.Kind == StepKind::ResolveForeignFiles) { EXPECT_EQ(s.Policy, c.policy); }
  }
}

TEST(RemovalPlan, NeverOffersToEmptyAFolderThatHoldsTheProgramFolder) {
  RemovalInputs in = Installation();
  in.Definition.RemoveProgramFolder = false;
  // The program folder lies inside Vendor, which the install also made.
  in.ProgramFolder = "C:\\Program Files\\Vendor\\Notes";
  // Vendor holds the program folder and is not offered; cache lies inside C:\Data\Notes, which is
  // offered, and so is not listed separately.
  in.Definition.CreatedFolders = {"C:\\Program Files\\Vendor",
                                  "C:\\Program Files\\Vendor\\Notes\\data", "C:\\Data\\Notes",
                                  "C:\\Data\\Notes\\cache"};
  Lines offered;
  for (const Step& s : PlanRemoval(in, {false, true}).Steps)
    if (s.Kind == StepKind::ResolveForeignFiles) offered = s.Folders;
  // Not the vendor's folder: another program may live beside this one.
  EXPECT_EQ(offered, (Lines{"C:\\Program Files\\Vendor\\Notes\\data", "C:\\Data\\Notes"}));
}

TEST(RemovalPlan, AStaleLineOfARemovedPatchIsRunOnlyWhileItsFileExists) {
  RemovalInputs in = Installation();
  // The first two lines run the uninstaller on a NYXun*.dat, once quoted and once unquoted; the
  // third ends in "<NOWAIT>".
  in.Definition.RunPrograms = {
      "\"C:\\Program Files\\Notes\\Uninstall-Notes.exe\" \"C:\\Program Files\\Notes\\NYXun1.dat\" "
      "/AUTO",
      "C:\\Program Files\\Notes\\Uninstall-Notes.exe C:\\Program Files\\Notes\\NYXun2.dat /AUTO",
      "C:\\Program Files\\Notes\\tool.exe /quiet <NOWAIT>"};
  const RemovalPlan plan = PlanRemoval(in, {false, false});
  ASSERT_GE(plan.Steps.size(), 3u);
  // The .dat file each uninstaller line names becomes the step's Target, the file whose presence
  // decides whether the line runs.
  EXPECT_EQ(plan.Steps[0].Target, "C:\\Program Files\\Notes\\NYXun1.dat");
  EXPECT_EQ(plan.Steps[1].Target, "C:\\Program Files\\Notes\\NYXun2.dat");
  EXPECT_EQ(plan.Steps[2].Target, "");
  // "<NOWAIT>" is stripped from the command and clears Wait; a line naming no .dat has an empty
  // Target.
  EXPECT_EQ(plan.Steps[2].Path, "C:\\Program Files\\Notes\\tool.exe /quiet");
  EXPECT_FALSE(plan.Steps[2].Wait);
}

TEST(RemovalPlan, VirtualStoreCopiesGoWithTheFilesOfRedirectedFolders) {
  RemovalInputs in = Installation();
  // Files of folders listed as virtualized also get copies under the store: the drive is dropped,
  // so C:\Program Files\Notes\notes.exe maps to store\Program Files\Notes\notes.exe.
  in.VirtualStore = "C:\\Users\\me\\AppData\\Local\\VirtualStore";
  in.VirtualizedFolders = {"C:\\Program Files"};
  const Lines steps = Describe(PlanRemoval(in, {false, false}).Steps);
  const std::string store = "C:\\Users\\me\\AppData\\Local\\VirtualStore\\Program Files\\Notes";
  // Deletes, patterns and folders are all mirrored into the store, including the program folder
  // itself.
  for (const std::string& expected :
       {"delete " + store + "\\notes.exe", "delete matching " + store + "\\logs\\*.log",
        "remove folder " + store + "\\docs", "remove folder " + store})
    EXPECT_NE(std::find(steps.begin(), steps.end(), expected), steps.end()) << expected;
  // The link and the system file are in no redirected folder.
  for (const std::string& s : steps) EXPECT_EQ(s.find(store + "\\Notes.lnk"), std::string::npos);
}

}  // namespace
}  // namespace nyx::uninstall
