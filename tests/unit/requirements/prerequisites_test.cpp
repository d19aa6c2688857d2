/*
 * Drives the prerequisite code over a faked Windows: reading the PREREQUISITES section into
 * Settings.Prerequisites, evaluating each prerequisite's file, system-folder, registry and
 * check-program tests into State.Prerequisites with their diagnostics, then handling failures by
 * ordering required prerequisites, building the offer, showing the missing-requirement window and
 * running kept installers before the copy. The steps share one RunContext and run in order: Read,
 * then EvaluatePrerequisites, then HandleFailedPrerequisites or PrepareOffer, and
 * RunPreinstallPrerequisites only after CreateInstallLog. Runs that end the program are caught by
 * ExpectExit and judged by exit code, message boxes, notices, the log file, and the commands and
 * programs started.
 */
#include "requirements/prerequisites.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/install_log.h"
#include "core/messages.h"
#include "fake/test_context.h"
#include "requirements/missing_requirement.h"
#include "requirements/updater_preparation.h"
#include "ui/missing_requirement_window.h"

namespace nyx {
namespace {

using Lines = std::vector<std::string>;

// The registry key, under HKEY_LOCAL_MACHINE, that the registry tests fill with values.
constexpr char kKey[] = "SOFTWARE\\Acme\\Runtime";

// A definition whose PREREQUISITES section holds `section`, over a fake
// Windows 7 (32-bit unless asked) with the usual folders.
struct PrereqRun {
  // t owns the context and the fake Windows; ctx and w are references into it and must stay
  // declared after it, since members are built in declaration order.
  test::TestRun t;
  RunContext& ctx = t.ctx;
  test::FakeWindows& w = t.windows;

  // Windows 7 here is NT 6.1 as a workstation. The folders named are also created in the fake file
  // system, SysWOW64 included for the 64-bit cases, and every program run starts and exits with 0
  // unless a test replaces runAndWait.
  explicit PrereqRun(const Lines& section, bool is64 = false) {
    Lines lines{"<PROGRAMINFO>", "NAME: Demo", "</PROGRAMINFO>", "<PREREQUISITES>"};
    lines.insert(lines.end(), section.begin(), section.end());
    lines.push_back("</PREREQUISITES>");
    ctx.Definition.Lines = lines;
    // The index is built from Lines, so it must follow their assignment for the reader to find
    // PREREQUISITES.
    BuildSectionIndex(ctx.Definition);
    ctx.Os.PlatformId = 2;
    ctx.Os.IsNt = true;
    ctx.Os.MajorVersion = 6;
    ctx.Os.MinorVersion = 1;
    ctx.Os.Is64Bit = is64;
    ctx.Os.ProductType = 1;  // a workstation
    w.runsOn64Bit = is64;
    ctx.Language = Language::English;
    ctx.SetupFolder = "C:\\dist\\";
    ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Settings.Name = "Demo";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.ProgramFilesFolder = "C:\\Program Files";
    for (const char* f : {"C:\\TEMP", "C:\\dist", "C:\\WINDOWS\\system32", "C:\\WINDOWS\\SysWOW64",
                          "C:\\Program Files"})
      w.AddFolder(f);
    w.runAndWait = [](const std::string&) { return std::optional<uint32_t>(0); };
  }

  void Read() { ReadPrerequisitesSection(ctx, ParsePass::Full); }
  // Reads and evaluates; the first prerequisite's result.
  bool FirstFails() {
    Read();
    EvaluatePrerequisites(ctx, 0);
    return ctx.State.Prerequisites.at(0).Failed;
  }
  const std::string& Diagnostics() const { return ctx.State.Prerequisites.at(0).Diagnostics; }
  void Version(const std::string& path, uint32_t major, uint32_t minor) {
    w.AddFile(path, "MZ");
    w.fileVersions[Upper(path)] = FixedVersion{major << 16 | minor, 0};
  }
};

// Wraps the given lines in one prerequisite named Acme Runtime.
Lines Block(const Lines& inner) {
  Lines lines{"CUSTOMPREREQUISITE: Acme Runtime"};
  lines.insert(lines.end(), inner.begin(), inner.end());
  lines.push_back("/CUSTOMPREREQUISITE");
  return lines;
}

// ---- reading -----------------------------------------------------------------

TEST(PrerequisiteSection, ReadsEveryKeyOfABlock) {
  // Each key lands in its own field; RUNFILE keeps its <RUN> separators, the list keys become
  // one-entry lists, and REGISTRY splits at <VALUE>, <TYPE> and <IF>, so "<IF>>=2" leaves the
  // condition ">=2".
  PrereqRun r({"CUSTOMPREREQUISITE: Acme Runtime", "MODETOUSE: 1", "SPECIALFLAG: 1",
               "NOINSTALLOS: OS-XP", "REGISTRYVIEW: 2", "SYSFOLDERMODE: 0", "ACTIONTOTAKE: 4",
               "IUNAME: acme", "IUNAME64: acme64", "IUFILE: http://host/list.dat",
               "IULONGERWAIT: 1", "WEBPAGE: http://host/acme.html",
               "WEBPAGE64: http://host/acme64.html", "RUNFILE: a.exe /q<RUN>b.exe",
               "RUNFILENOW: 1", "REQUIRES: Other", "RUNCHECKEXE: check.exe /x",
               "FILE: C:\\x.dll>=1.2",
               "REGISTRY: HKEY_CURRENT_USER\\Software\\Acme<VALUE>Ver<TYPE>STRING<IF>>=2",
               "/CUSTOMPREREQUISITE"});
  r.Read();
  ASSERT_EQ(r.ctx.Settings.Prerequisites.size(), 1u);
  const Prerequisite& p = r.ctx.Settings.Prerequisites[0];
  EXPECT_EQ(p.Name, "Acme Runtime");
  EXPECT_EQ(p.Mode, 1);
  EXPECT_EQ(p.SpecialFlag, 1);
  EXPECT_EQ(p.WindowsExclusions, "OS-XP");
  EXPECT_EQ(p.RegistryView, 2);
  EXPECT_EQ(p.SystemFolderMode, 0);
  EXPECT_EQ(p.Action, 4);
  EXPECT_EQ(p.UpdaterName, "acme");
  EXPECT_EQ(p.UpdaterName64, "acme64");
  EXPECT_EQ(p.UpdaterFile, "http://host/list.dat");
  EXPECT_TRUE(p.LongerWait);
  EXPECT_EQ(p.WebPage, "http://host/acme.html");
  EXPECT_EQ(p.WebPage64, "http://host/acme64.html");
  EXPECT_EQ(p.RunFiles, "a.exe /q<RUN>b.exe");
  EXPECT_TRUE(p.RunNow);
  EXPECT_EQ(p.Requires, Lines{"Other"});
  EXPECT_EQ(p.CheckPrograms, Lines{"check.exe /x"});
  EXPECT_EQ(p.FileChecks, Lines{"C:\\x.dll>=1.2"});
  ASSERT_EQ(p.RegistryChecks.size(), 1u);
  EXPECT_EQ(p.RegistryChecks[0].Key, "HKEY_CURRENT_USER\\Software\\Acme");
  EXPECT_EQ(p.RegistryChecks[0].ValueName, "Ver");
  EXPECT_EQ(p.RegistryChecks[0].Type, "STRING");
  EXPECT_EQ(p.RegistryChecks[0].Condition, ">=2");
}

// Of twenty FILE lines only the first 18 are kept; an empty REQUIRES ends that list, so B after it
// is dropped.
TEST(PrerequisiteSection, ListsStopAtEighteenEntriesAndAtAnEmptyOne) {
  Lines inner;
  for (int i = 1; i <= 20; ++i) inner.push_back("FILE: C:\\f" + std::to_string(i) + ".dll");
  inner.push_back("REQUIRES: A");
  inner.push_back("REQUIRES:");
  inner.push_back("REQUIRES: B");
  PrereqRun r(Block(inner));
  r.Read();
  const Prerequisite& p = r.ctx.Settings.Prerequisites.at(0);
  EXPECT_EQ(p.FileChecks.size(), 18u);
  EXPECT_EQ(p.FileChecks.back(), "C:\\f18.dll");
  EXPECT_EQ(p.Requires, Lines{"A"});
}

TEST(PrerequisiteSection, BlockLinesBelongToTheBlockAndConditionsFollowWindows) {
  // On 64-bit Windows 7 the block's own NOINSTALLOS, not the one before the block, becomes its
  // WindowsExclusions; of the two IFCONDITION groups only the OS-7 one applies, and RUNFILE64
  // takes the place of RUNFILE.
  PrereqRun r({"NOINSTALLOS: VISTA", "CUSTOMPREREQUISITE: A", "NOINSTALLOS: XP",
               "IFCONDITION: OS-XP, OS-VISTA", "FILE: C:\\xp-only.dll", "/IFCONDITION",
               "IFCONDITION: OS-7", "FILE: C:\\win7.dll", "/IFCONDITION",
               "RUNFILE: x86.exe", "RUNFILE64: x64.exe", "/CUSTOMPREREQUISITE"},
              true);
  r.ctx.Settings.NoInstall.clear();
  r.Read();
  const Prerequisite& p = r.ctx.Settings.Prerequisites.at(0);
  EXPECT_EQ(p.WindowsExclusions, "XP");
  EXPECT_EQ(p.FileChecks, Lines{"C:\\win7.dll"});
  EXPECT_EQ(p.RunFiles, "x64.exe");  // 64-bit Windows takes RUNFILE64:
}

TEST(PrerequisiteSection, MalformedLinesEndTheRunWithTheirMessage) {
  struct Case {
    const char* name;
    Lines section;
    const char* message;  // the start of the message box text
  };
  // The closing line follows 100 FILE lines, and that counts as no closing line at all.
  Lines unclosed{"CUSTOMPREREQUISITE: A"};
  for (int i = 0; i < 100; ++i) unclosed.push_back("FILE: C:\\x.dll");
  unclosed.push_back("/CUSTOMPREREQUISITE");
  const Case cases[] = {
      {"retired .NET key", {"DOTNETVERSION: 2.0"}, "DOTNETVERSION is no longer supported"},
      {"retired key in a block", Block({"IEVERSION: 6"}), "IEVERSION is no longer supported"},
      {"retired Flash key", {"FLASHOCXVERSION: 9"}, "FLASHOCXVERSION is no longer supported"},
      {"no closing line", {"CUSTOMPREREQUISITE: A", "FILE: C:\\x.dll"},
       "NYXSET.DAT ERROR: You are missing a closing /CUSTOMPREREQUISITE line"},
      {"closing line beyond 100 lines", unclosed,
       "NYXSET.DAT ERROR: You are missing a closing /CUSTOMPREREQUISITE line"},
      {"no name", {"CUSTOMPREREQUISITE:", "/CUSTOMPREREQUISITE"},
       "NYXSET.DAT ERROR: A CUSTOMPREREQUISITE: line"},
      {"action out of range", Block({"ACTIONTOTAKE: 7"}),
       "NYXSET.DAT ERROR: ACTIONTOTAKE: must be a number from 0 to 4"},
      {"mode out of range", Block({"MODETOUSE: 2"}),
       "NYXSET.DAT ERROR: MODETOUSE: must be a number from 0 to 1"},
      {"registry view out of range", Block({"REGISTRYVIEW: 3"}),
       "NYXSET.DAT ERROR: REGISTRYVIEW: must be a number from 0 to 2"},
  };
  for (const Case& c : cases) {
    PrereqRun r(c.section);
    // Each case ends the run with 1603 and exactly one message box, recorded as its title, a bar
    // and its text.
    EXPECT_EQ(r.t.ExpectExit([&] { r.Read(); }), 1603) << c.name;
    ASSERT_EQ(r.w.messageBoxes.size(), 1u) << c.name;
    // rfind from position 0 can only match at the start, so this checks the box text begins with
    // "Error|" and the expected message.
    EXPECT_EQ(r.w.messageBoxes[0].rfind(std::string("Error|") + c.message, 0), 0u)
        << c.name << ": " << r.w.messageBoxes[0];
  }
  // A number too large for its field is the definition's parse error.
  PrereqRun big(Block({"SPECIALFLAG: 99999"}));
  EXPECT_EQ(big.t.ExpectExit([&] { big.Read(); }), 1603);
  // This error ends the run too, reported through one notice.
  EXPECT_EQ(big.t.NoticeTexts().size(), 1u);
}

// ---- checks ------------------------------------------------------------------

TEST(PrerequisiteChecks, FileChecks) {
  struct Case {
    const char* name;
    const char* check;
    bool fails;
    const char* diagnostic;  // a line the diagnostics hold
  };
  // Version gives rt.dll 2.5 and plain.txt has no version. "=>" is read like ">="; "<=2.4" fails
  // since 2.5 is higher; any version condition on a file without version info fails, even when the
  // file exists.
  const Case cases[] = {
      {"exists", "FILE: C:\\dist\\rt.dll", false, "Successful file check on 'C:\\dist\\rt.dll'. The file did exist."},
      {"missing", "FILE: C:\\dist\\none.dll", true,
       "Failed file check on 'C:\\dist\\none.dll'. File could not be found / does not exist."},
      {"at least, newer", "FILE: C:\\dist\\rt.dll>=2.0", false,
       "Successful file check on 'C:\\dist\\rt.dll'. Its reported version was '2.5.0.0' and needed "
       "to have a version of at least '2.0'"},
      {"at least, older", "FILE: C:\\dist\\rt.dll=>3.0", true,
       "Failed file check on 'C:\\dist\\rt.dll'. Its reported version was '2.5.0.0' but needed to "
       "have a version of at least '3.0'"},
      {"equal", "FILE: C:\\dist\\rt.dll=2.5.0.0", false, "needed to have a version of '2.5.0.0'"},
      {"at most", "FILE: C:\\dist\\rt.dll<=2.4", true, "of less than or equal to '2.4'"},
      {"not equal", "FILE: C:\\dist\\rt.dll!=2.5.0.0", true, "but needed to NOT have a version of '2.5.0.0'"},
      {"no version", "FILE: C:\\dist\\plain.txt>=1.0", true,
       "Failed file check on 'C:\\dist\\plain.txt'. Could not get the file's version info."},
      {"wildcard: the last matching name", "FILE: C:\\dist\\*rt*.dll>=2.0", false,
       "Successful file check on 'C:\\dist\\rt.dll'"},
      {"wildcard: no match", "FILE: C:\\dist\\*zz*.dll", true, "File could not be found"},
  };
  for (const Case& c : cases) {
    PrereqRun r(Block({c.check}));
    r.Version("C:\\dist\\rt.dll", 2, 5);
    r.w.AddFile("C:\\dist\\plain.txt", "text");
    EXPECT_EQ(r.FirstFails(), c.fails) << c.name;
    EXPECT_NE(r.Diagnostics().find(c.diagnostic), std::string::npos) << c.name << "\n" << r.Diagnostics();
    // Every diagnostic ends with the prerequisite's verdict, passed or failed.
    EXPECT_NE(r.Diagnostics().find(c.fails ? "Prerequisite failed." : "Prerequisite passed."),
              std::string::npos);
  }
}

TEST(PrerequisiteChecks, SystemFolderFileChecks) {
  struct Case {
    const char* name;
    bool is64, install64;
    int16_t folderMode;
    const char* check;
    const char* lies;  // where the file lies
    bool fails;
    const char* diagnostic;
  };
  // <SYSTEMFOLDER32BIT> on 64-bit Windows finds the file in SysWOW64 and <SYSTEMFOLDER64BIT> in
  // the real system32. On 32-bit Windows SYSFOLDERMODE 1 tests the 64-bit token in the 32-bit
  // folder and 0 ignores the condition, which then passes. A plain system32 path from a 32-bit
  // install misses the file lying in the real folder until mode 1 retries in the 64-bit folder; a
  // 64-bit install looks there directly.
  const Case cases[] = {
      {"32-bit folder on 64-bit Windows", true, false, 1, "FILE: <SYSTEMFOLDER32BIT>\\rt.dll",
       "C:\\WINDOWS\\SysWOW64\\rt.dll", false, "Successful file check"},
      {"64-bit folder on 64-bit Windows", true, false, 1, "FILE: <SYSTEMFOLDER64BIT>\\rt.dll",
       "C:\\WINDOWS\\system32\\rt.dll", false, "Successful file check"},
      {"64-bit folder is not the 32-bit one", true, false, 1, "FILE: <SYSTEMFOLDER64BIT>\\rt.dll",
       "C:\\WINDOWS\\SysWOW64\\rt.dll", true, "Failed file check"},
      {"32-bit Windows stands in for the 64-bit folder", false, false, 1,
       "FILE: <SYSTEMFOLDER64BIT>\\rt.dll", "C:\\WINDOWS\\system32\\rt.dll", false,
       "but the 32-bit folder will be used to test this condition instead."},
      {"32-bit Windows ignores the 64-bit folder", false, false, 0,
       "FILE: <SYSTEMFOLDER64BIT>\\rt.dll", "C:\\WINDOWS\\system32\\rt.dll", false,
       "This file condition will be ignored."},
      {"plain folder: 32-bit, retried in 64-bit", true, false, 1, "FILE: C:\\WINDOWS\\system32\\rt.dll",
       "C:\\WINDOWS\\system32\\rt.dll", false, "Attempting re-try of file condition in 64-bit system folder."},
      {"plain folder without retry", true, false, 0, "FILE: C:\\WINDOWS\\system32\\rt.dll",
       "C:\\WINDOWS\\system32\\rt.dll", true, "32-bit system folder will be used."},
      {"plain folder of a 64-bit install", true, true, 0, "FILE: C:\\WINDOWS\\system32\\rt.dll",
       "C:\\WINDOWS\\system32\\rt.dll", false, "64-bit system folder will be used."},
  };
  for (const Case& c : cases) {
    PrereqRun r(Block({c.check, "SYSFOLDERMODE: " + std::to_string(c.folderMode)}), c.is64);
    r.ctx.Settings.InstallAs64Bit = c.install64;
    // The file is put where it lies, whatever the redirection.
    r.w.redirectionOn = false;
    r.w.AddFile(c.lies, "MZ");
    // A 32-bit install evaluates with redirection on, a 64-bit one with it off.
    r.w.redirectionOn = !c.install64;
    EXPECT_EQ(r.FirstFails(), c.fails) << c.name << "\n" << r.Diagnostics();
    EXPECT_NE(r.Diagnostics().find(c.diagnostic), std::string::npos) << c.name << "\n" << r.Diagnostics();
    // Checks that switch redirection must put it back to this setting when done.
    EXPECT_EQ(r.w.redirectionOn, !c.install64) << c.name << ": the redirection is restored";
  }
}

TEST(PrerequisiteChecks, ARedirectionThatCannotBeSwitchedEndsTheRun) {
  // The 64-bit token needs redirection switched off; when the fake refuses, the run ends with the
  // fixed message below and exit 1603.
  PrereqRun r(Block({"FILE: <SYSTEMFOLDER64BIT>\\rt.dll"}), true);
  r.w.redirectionSwitchWorks = false;
  EXPECT_EQ(r.t.ExpectExit([&] { r.FirstFails(); }), 1603);
  ASSERT_EQ(r.w.messageBoxes.size(), 1u);
  EXPECT_EQ(r.w.messageBoxes[0],
            "Error|Error: This installer will not work on your computer. Reason: 64-bit file system "
            "redirection was needed but could not be disabled on your computer.");
}

TEST(PrerequisiteChecks, RegistryChecks) {
  struct Case {
    const char* name;
    std::string check;
    bool is64;
    bool fails;
    const char* diagnostic;
  };
  const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + kKey;
  // "(DEFAULT)" reads the unnamed value; "=FULL" matches "Full"; "lite" has no operator and fails
  // as an equality. v4.5.1 >= v4.0.30319 passes, both carrying the v, while 4.5.1 against
  // v4.0.30319 fails though higher. 4.5.1 <= 4.10 passes, so parts compare as numbers, 5 below 10,
  // not as text. With [ORGREATER] higher names replace the marked part: v3.5 finds v4.0, Rev7
  // finds Rev9 with \Sub kept, and above v4.5 none exists.
  const Case cases[] = {
      {"key exists", "REGISTRY: " + key, false, false, "The key does exist."},
      {"key missing", "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing", false, true,
       "Failed on registry key: 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing'. The key does not exist."},
      {"value exists", "REGISTRY: " + key + "<VALUE>Version", false, false, "'. The value does exist."},
      {"value missing", "REGISTRY: " + key + "<VALUE>Nope", false, true,
       "The value does not exist. The function return code was '2'"},
      {"default value", "REGISTRY: " + key + "<VALUE>(DEFAULT)<IF>=installed", false, false,
       "needed to be 'installed'"},
      {"equal, any case", "REGISTRY: " + key + "<VALUE>Flavour<IF>=FULL", false, false, "and needed to be 'FULL'"},
      {"no operator is equality", "REGISTRY: " + key + "<VALUE>Flavour<IF>lite", false, true,
       "but needed to be 'lite'"},
      {"not equal", "REGISTRY: " + key + "<VALUE>Flavour<IF>!=full", false, true, "NOT equal to"},
      {"version at least, same rest", "REGISTRY: " + key + "<VALUE>Version<IF>>=v4.0.30319", false,
       false, "greater than or equal to 'v4.0.30319'"},
      {"version at least, one rest empty", "REGISTRY: " + key + "<VALUE>Plain<IF>>=v4.0.30319",
       false, true, "but needed to be greater than or equal to"},
      {"plain versions", "REGISTRY: " + key + "<VALUE>Plain<IF><=4.10", false, false,
       "less than or equal to '4.10'"},
      {"number value", "REGISTRY: " + key + "<VALUE>Count<IF>>=3", false, false, "was '7'"},
      {"64-bit view only, both views searched", "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\Only64", true,
       false, "Setting registry view to 64-bit."},
      {"32-bit view tried after the 64-bit one", "REGISTRY: " + key, true, false,
       "Setting registry view to 32-bit."},
      {"or greater: a higher key", "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\NDP\\v3.5[ORGREATER]",
       false, false, "Checking possible key: 'SOFTWARE\\NDP\\v4.0'. The key DOES exist."},
      {"or greater: plain number", "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\Rev7[ORGREATER]\\Sub",
       false, false, "'SOFTWARE\\Tool\\Rev9\\Sub'. The key DOES exist."},
      {"or greater: nothing high enough", "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\NDP\\v4.5[ORGREATER]",
       false, true, "Now checking up to: 'SOFTWARE\\NDP\\v23.25'."},
  };
  for (const Case& c : cases) {
    PrereqRun r(Block({c.check}), c.is64);
    r.w.AddRegistryString(RegistryRoot::LocalMachine, kKey, "Version", "v4.5.1");
    r.w.AddRegistryString(RegistryRoot::LocalMachine, kKey, "Plain", "4.5.1");
    r.w.AddRegistryString(RegistryRoot::LocalMachine, kKey, "Flavour", "Full");
    r.w.AddRegistryString(RegistryRoot::LocalMachine, kKey, "", "installed");
    r.w.AddRegistryNumber(RegistryRoot::LocalMachine, kKey, "Count", 7);
    r.w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\NDP\\v4.0", RegistryView::Bits32);
    r.w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Tool\\Rev9\\Sub", RegistryView::Bits32);
    // The or-greater targets lie in the 32-bit view and Only64 only in the 64-bit one, so which
    // view a lookup used decides these cases.
    r.w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Only64", RegistryView::Bits64);
    EXPECT_EQ(r.FirstFails(), c.fails) << c.name << "\n" << r.Diagnostics();
    EXPECT_NE(r.Diagnostics().find(c.diagnostic), std::string::npos) << c.name << "\n" << r.Diagnostics();
  }
}

TEST(PrerequisiteChecks, ARegistryViewOfItsOwnIsTheOnlyOneSearched) {
  // A view set by REGISTRYVIEW is the only one searched: 1 finds a key lying only in the 64-bit
  // view, 2 does not.
  for (int view : {1, 2}) {
    PrereqRun r(Block({"REGISTRYVIEW: " + std::to_string(view), "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\Only64"}),
                true);
    r.w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Only64", RegistryView::Bits64);
    EXPECT_EQ(r.FirstFails(), view == 2) << view;
  }
}

TEST(PrerequisiteChecks, CheckProgramsReportThroughTheirResultFile) {
  // Program names are taken from the setup folder, C:\dist\, with their arguments kept. A program
  // passes unless its result file holds a reason; one that cannot start fails.
  PrereqRun r(Block({"RUNCHECKEXE: ok.exe", "RUNCHECKEXE: bad.exe /x", "RUNCHECKEXE: gone.exe",
                     "FILE: C:\\dist\\none.dll"}));
  // A result file left from earlier exists before the first program, and ok.exe still passes, so
  // that file does not count against it.
  r.w.AddFile("C:\\TEMP\\nyxsetup-ret1.dat", "stale from an earlier run\r\n");
  r.w.runAndWait = [&](const std::string& command) -> std::optional<uint32_t> {
    if (Contains(command, "gone.exe")) return std::nullopt;
    // bad.exe writes its reason into the result file, and the diagnostics quote it.
    if (Contains(command, "bad.exe")) r.w.AddFile("C:\\TEMP\\nyxsetup-ret1.dat", "Runtime 2 is missing\r\n");
    return 0;
  };
  EXPECT_TRUE(r.FirstFails());
  const std::string& d = r.Diagnostics();
  EXPECT_NE(d.find("Success on RunCheckEXE: 'C:\\dist\\ok.exe'. It reported that its checks passed."),
            std::string::npos) << d;
  EXPECT_NE(d.find("Failed RunCheckEXE: 'C:\\dist\\bad.exe /x'. It reported that its checks failed. "
                   "Specific reason: Runtime 2 is missing"),
            std::string::npos) << d;
  EXPECT_NE(d.find("Failed RunCheckEXE: 'C:\\dist\\gone.exe'. Could not run this program."),
            std::string::npos) << d;
  // AND mode: the programs all ran, and a failure skips the file checks.
  EXPECT_EQ(d.find("file check"), std::string::npos) << d;
  // The result file is gone once the checks end.
  EXPECT_FALSE(r.w.HasFile("C:\\TEMP\\nyxsetup-ret1.dat"));
}

TEST(PrerequisiteChecks, AndAndOrModes) {
  struct Case {
    const char* name;
    Lines block;
    bool fails;
    const char* absent;  // a check that must have been skipped
  };
  // AND mode stops at the first failure and OR mode at the first pass; the absent text proves a
  // check was never reached, and a block with no checks passes.
  const Case cases[] = {
      {"AND: all pass", {"FILE: C:\\dist\\a.dll", "FILE: C:\\dist\\b.dll"}, false, nullptr},
      {"AND: first failure skips the rest",
       {"FILE: C:\\dist\\none.dll", "FILE: C:\\dist\\a.dll", "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\X"},
       true, "registry key"},
      {"OR: first pass skips the rest",
       {"MODETOUSE: 1", "FILE: C:\\dist\\a.dll", "FILE: C:\\dist\\none.dll",
        "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\X"},
       false, "none.dll"},
      {"OR: none passes", {"MODETOUSE: 1", "FILE: C:\\dist\\none.dll", "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\X"},
       true, nullptr},
      {"no checks passes", {}, false, nullptr},
  };
  for (const Case& c : cases) {
    PrereqRun r(Block(c.block));
    r.w.AddFile("C:\\dist\\a.dll", "MZ");
    r.w.AddFile("C:\\dist\\b.dll", "MZ");
    EXPECT_EQ(r.FirstFails(), c.fails) << c.name;
    if (c.absent) {
      EXPECT_EQ(r.Diagnostics().find(c.absent), std::string::npos) << c.name << "\n" << r.Diagnostics();
    }
    // A case is in OR mode when its first line is MODETOUSE: 1, and the diagnostics name the mode
    // either way.
    const bool orMode = c.block.size() && c.block[0] == "MODETOUSE: 1";
    EXPECT_NE(r.Diagnostics().find(orMode ? "(OR mode)." : "(AND mode)."), std::string::npos) << c.name;
  }
}

TEST(PrerequisiteChecks, TheDiagnosticsGoToTheLogHeaderAndAReEvaluationWritesNone) {
  PrereqRun r(Block({"FILE: C:\\dist\\none.dll"}));
  // The first evaluation writes the diagnostics into PrerequisiteResults, headed by the
  // prerequisite's name.
  EXPECT_TRUE(r.FirstFails());
  ASSERT_EQ(r.ctx.Facts.PrerequisiteResults.size(), 1u);
  EXPECT_EQ(r.ctx.Facts.PrerequisiteResults[0].rfind("Checking Acme Runtime\r\n", 0), 0u);
  r.w.AddFile("C:\\dist\\none.dll", "MZ");
  // Once the file exists, evaluation 1 reports no failure and clears Failed, while the recorded
  // text still begins as it did.
  EXPECT_FALSE(EvaluatePrerequisites(r.ctx, 1));
  EXPECT_FALSE(r.ctx.State.Prerequisites[0].Failed);
  EXPECT_EQ(r.ctx.Facts.PrerequisiteResults[0].rfind("Checking Acme Runtime\r\n", 0), 0u);
}

// ---- failed prerequisites --------------------------------------------------------

// Two prerequisites, each a failing registry check unless `present`.
Lines Failing(const std::string& name, const Lines& keys) {
  // A prerequisite named `name` whose own check is a registry key under SOFTWARE\Missing\, which
  // the fake lacks until a test adds it, followed by the `keys` lines.
  Lines lines{"CUSTOMPREREQUISITE: " + name,
              "REGISTRY: HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\\" + name};
  lines.insert(lines.end(), keys.begin(), keys.end());
  lines.push_back("/CUSTOMPREREQUISITE");
  return lines;
}

// Joins sections end to end in the given order.
Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(FailedPrerequisites, RequiredOnesComeFirstAndMergeIntoTheOffer) {
  struct Case {
    const char* name;
    Lines section;
    Lines offers;        // each window: program, kind, run files or updater names
    Lines preinstall;    // the run files kept for the preinstall step, by prerequisite
  };
  // A required prerequisite is handled before the one requiring it, names matching regardless of
  // case. Without RUNFILENOW no window is shown and the run files are kept, R's in front of P's.
  // With it, P's window offers r.exe<RUN>p.exe and P keeps nothing. Updater names join with /DL:,
  // deepest requirement first, and a requirement with only a web page gets its own window before
  // P's.
  const Case cases[] = {
      {"run files put in front",
       Join({Failing("P", {"ACTIONTOTAKE: 4", "RUNFILE: p.exe", "REQUIRES: R"}),
             Failing("R", {"ACTIONTOTAKE: 4", "RUNFILE: r.exe"})}),
       {},
       {"r.exe<RUN>p.exe", "r.exe"}},
      {"run now carries over", Join({Failing("P", {"ACTIONTOTAKE: 4", "RUNFILE: p.exe", "REQUIRES: r"}),
                                     Failing("R", {"ACTIONTOTAKE: 4", "RUNFILE: r.exe", "RUNFILENOW: 1"})}),
       {"P 4 r.exe<RUN>p.exe"},
       {"", "r.exe"}},
      {"updater names chained",
       Join({Failing("P", {"ACTIONTOTAKE: 3", "IUNAME: p", "IUFILE: http://h/l.dat", "REQUIRES: R"}),
             Failing("R", {"ACTIONTOTAKE: 3", "IUNAME: r", "IUFILE: http://h/l.dat"})}),
       {"P 3 p /DL:r"},
       {"", ""}},
      {"a chain of three, deepest first",
       Join({Failing("P", {"ACTIONTOTAKE: 3", "IUNAME: p", "IUFILE: http://h/l.dat", "REQUIRES: Q"}),
             Failing("Q", {"ACTIONTOTAKE: 3", "IUNAME: q", "IUFILE: http://h/l.dat", "REQUIRES: R"}),
             Failing("R", {"ACTIONTOTAKE: 3", "IUNAME: r", "IUFILE: http://h/l.dat"})}),
       {"P 3 p /DL:r /DL:q"},
       {"", "", ""}},
      {"web page of a requirement: its window first",
       Join({Failing("P", {"ACTIONTOTAKE: 3", "IUNAME: p", "IUFILE: http://h/l.dat", "REQUIRES: R"}),
             Failing("R", {"ACTIONTOTAKE: 2", "WEBPAGE: http://h/r.html"})}),
       {"R 2 ", "P 3 p"},
       {"", ""}},
  };
  for (const Case& c : cases) {
    PrereqRun r(c.section);
    Lines offers;
    // Records each window the handler would show, as program, kind number and run files or updater
    // names, in place of the real window.
    r.ctx.showMissingRequirement = [&](RunContext& ctx) {
      const RequirementOffer& o = ctx.State.Offer;
      offers.push_back(o.RequirementProgram + " " +
                       std::to_string(static_cast<int>(o.RequirementDownload)) + " " +
                       (o.RequirementDownload == OfferKind::RunFiles ? o.RequirementRunFile
                                                                     : o.RequirementIUName));
    };
    r.Read();
    EvaluatePrerequisites(r.ctx, 0);
    HandleFailedPrerequisites(r.ctx);
    EXPECT_EQ(offers, c.offers) << c.name;
    Lines kept;
    // What each prerequisite keeps in RunFiles for the preinstall step.
    for (const PrerequisiteStatus& s : r.ctx.State.Prerequisites) kept.push_back(s.Definition.RunFiles);
    EXPECT_EQ(kept, c.preinstall) << c.name;
  }
}

TEST(FailedPrerequisites, SpecialFlagNeedsWindowsInstaller3OnWindows5) {
  struct Case {
    const char* name;
    uint32_t major;
    uint32_t msiMajor;  // 0: no msi.dll
    const char* names;  // the updater's component names
    size_t prerequisites;
  };
  // On major version 5 a SPECIALFLAG prerequisite also needs Windows Installer 3: when msi.dll is
  // absent or below 3, a second prerequisite, Windows Installer 3.0, is added, checked by the
  // msi.dll version and offered as MSI31 from the maker's list, and MSI31 joins the offer's names.
  // On major 6 nothing is added.
  const Case cases[] = {
      {"XP with an old Windows Installer", 5, 2, "p /DL:MSI31", 2},
      {"XP without msi.dll", 5, 0, "p /DL:MSI31", 2},
      {"XP with Windows Installer 3", 5, 3, "p", 2},
      {"Windows 7", 6, 2, "p", 1},
  };
  for (const Case& c : cases) {
    PrereqRun r(Failing("P", {"ACTIONTOTAKE: 3", "IUNAME: p", "IUFILE: http://h/l.dat", "SPECIALFLAG: 1"}));
    r.ctx.Os.MajorVersion = c.major;
    // An msiMajor of 0 leaves msi.dll absent; otherwise it gets version msiMajor.1.
    if (c.msiMajor) r.Version("C:\\WINDOWS\\system32\\msi.dll", c.msiMajor, 1);
    std::string names;
    r.ctx.showMissingRequirement = [&](RunContext& ctx) { names = ctx.State.Offer.RequirementIUName; };
    r.Read();
    EvaluatePrerequisites(r.ctx, 0);
    HandleFailedPrerequisites(r.ctx);
    EXPECT_EQ(names, c.names) << c.name;
    ASSERT_EQ(r.ctx.State.Prerequisites.size(), c.prerequisites) << c.name;
    if (c.prerequisites == 2) {
      const Prerequisite& msi = r.ctx.State.Prerequisites[1].Definition;
      EXPECT_EQ(msi.Name, "Windows Installer 3.0");
      EXPECT_EQ(msi.FileChecks, Lines{"C:\\WINDOWS\\system32\\msi.dll>=3.0"});
      EXPECT_EQ(msi.UpdaterName, "MSI31");
      EXPECT_EQ(msi.UpdaterFile, MakerComponentList());
    }
  }
}

TEST(FailedPrerequisites, AChainThatLoopsEndsWithItsMessage) {
  // Two prerequisites requiring each other, and one requiring itself under a lowercase name, both
  // end with exit 1603 and a notice naming the loop from P.
  for (const Lines& section :
       {Join({Failing("P", {"ACTIONTOTAKE: 4", "RUNFILE: p.exe", "REQUIRES: Q"}),
              Failing("Q", {"ACTIONTOTAKE: 4", "RUNFILE: q.exe", "REQUIRES: P"})}),
        Failing("P", {"ACTIONTOTAKE: 4", "RUNFILE: p.exe", "REQUIRES: p"})}) {
    PrereqRun r(section);
    r.Read();
    EvaluatePrerequisites(r.ctx, 0);
    EXPECT_EQ(r.t.ExpectExit([&] { HandleFailedPrerequisites(r.ctx); }), 1603);
    ASSERT_EQ(r.t.NoticeTexts().size(), 1u);
    EXPECT_NE(r.t.NoticeTexts()[0].find("require each other in a loop (P -> "), std::string::npos)
        << r.t.NoticeTexts()[0];
  }
}

TEST(FailedPrerequisites, NothingToOfferEndsWithMessage66AndTheLogLine) {
  // No ACTIONTOTAKE is given, so nothing can be offered: the notice is the RequirementMissing
  // message, a line break and the name, and the log gets the results heading and the ending line.
  PrereqRun r(Failing("Acme", {}));
  r.Read();
  EvaluatePrerequisites(r.ctx, 0);
  EXPECT_EQ(r.t.ExpectExit([&] { HandleFailedPrerequisites(r.ctx); }), 1603);
  EXPECT_EQ(r.t.NoticeTexts(), Lines{nyx::Message(r.ctx, msg::RequirementMissing) + "\r\nAcme"});
  const std::string log = r.w.FileContent(r.ctx.Log.LogFilePath);
  EXPECT_NE(log.find("**CUSTOM PREREQUISITE CHECK RESULTS**"), std::string::npos);
  EXPECT_NE(log.find("A required component, Acme, does not exist on the machine. Therefore program "
                     "installation cannot proceed and will now end."),
            std::string::npos);
  // A very silent run tells the calling program instead.
  PrereqRun quiet(Failing("Acme", {}));
  // A very silent run shows no notice and writes the reason instead, at the start of
  // nyxreturnerror.dat in the temp folder.
  quiet.ctx.SilentLevel = SilentLevel::VerySilent;
  quiet.Read();
  EvaluatePrerequisites(quiet.ctx, 0);
  EXPECT_EQ(quiet.t.ExpectExit([&] { HandleFailedPrerequisites(quiet.ctx); }), 1603);
  EXPECT_TRUE(quiet.t.NoticeTexts().empty());
  EXPECT_EQ(quiet.w.FileContent("C:\\TEMP\\nyxreturnerror.dat").find(
                "Acme is required but has not been installed on this system."),
            0u);
}

// ---- the offer -------------------------------------------------------------------------

TEST(MissingRequirementOffer, KindsAfterPreparationAndTheWindowsAdjustment) {
  struct Case {
    const char* name;
    Lines keys;
    bool is64, admin, updater, connected;
    uint32_t flags;
    OfferKind prepared, shown;
  };
  const Lines updater{"ACTIONTOTAKE: 3", "IUNAME: rt", "IUFILE: http://h/l.dat", "WEBPAGE: http://h/rt.html"};
  const Lines lan = {"ACTIONTOTAKE: 1", "IUNAME: rt", "IUFILE: http://h/l.dat", "WEBPAGE: http://h/rt.html"};
  // ACTIONTOTAKE 3 with updater name and file prepares Updater, 1 UpdaterOnLan, 4 RunFiles; a
  // non-administrator, a 64-bit system without IUNAME64, or no updater fields give WebPage. When
  // shown, an updater kind falls back to WebPage without a connection or without the updater's
  // working copy, and UpdaterOnLan becomes Updater only on a LAN.
  const Case cases[] = {
      {"updater", updater, false, true, true, true, connection_flag::Lan, OfferKind::Updater, OfferKind::Updater},
      {"updater without connection", updater, false, true, true, false, 0, OfferKind::Updater, OfferKind::WebPage},
      {"updater without its program", updater, false, true, false, true, connection_flag::Lan,
       OfferKind::Updater, OfferKind::WebPage},
      {"LAN updater on a LAN", lan, false, true, true, true, connection_flag::Lan, OfferKind::UpdaterOnLan,
       OfferKind::Updater},
      {"LAN updater on a modem", lan, false, true, true, true, connection_flag::Modem,
       OfferKind::UpdaterOnLan, OfferKind::WebPage},
      {"non-administrator of a per-user setup", updater, false, false, true, true, connection_flag::Lan,
       OfferKind::WebPage, OfferKind::WebPage},
      {"64-bit page without a 64-bit name", {"ACTIONTOTAKE: 3", "IUNAME: rt", "IUFILE: http://h/l.dat",
       "WEBPAGE64: http://h/rt64.html"}, true, true, true, true, connection_flag::Lan,
       OfferKind::WebPage, OfferKind::WebPage},
      {"no updater fields: the web page", {"ACTIONTOTAKE: 3", "WEBPAGE: http://h/rt.html"}, false, true,
       true, true, connection_flag::Lan, OfferKind::WebPage, OfferKind::WebPage},
      {"installers that ship", {"ACTIONTOTAKE: 4", "RUNFILE: rt.exe"}, false, true, true, true,
       connection_flag::Lan, OfferKind::RunFiles, OfferKind::RunFiles},
  };
  for (const Case& c : cases) {
    PrereqRun r(Failing("Runtime", c.keys), c.is64);
    r.ctx.State.AdminAccount = c.admin;
    r.ctx.Settings.AllowNonAdmin = true;
    r.w.connected = c.connected;
    r.w.connectionFlags = c.flags;
    // The updater counts as present when its working copy exists as a file.
    if (c.updater) r.w.AddFile(UpdaterWorkingCopy(r.ctx), "MZ");
    r.Read();
    EvaluatePrerequisites(r.ctx, 0);
    PrepareOffer(r.ctx, 1);
    EXPECT_EQ(r.ctx.State.Offer.RequirementDownload, c.prepared) << c.name;
    EXPECT_EQ(AdjustedOfferKind(r.ctx), c.shown) << c.name;
  }
}

TEST(MissingRequirementOffer, MakersDefaultsAndTheUpdaterCommand) {
  // IUFILE "nyx setup" and WEBPAGE of that text in any case stand for the maker's defaults: the
  // list at MakerSite()/reqlinks2.dat and the pages req<name>.html and req<name>-64.html, where
  // the name "RT " becomes rt, trimmed and lowercased.
  PrereqRun r(Join({Failing("Runtime", {"ACTIONTOTAKE: 3", "IUNAME: RT ", "IUFILE: nyx setup",
                                        "WEBPAGE: NYX SETUP", "WEBPAGE64: Nyx Setup", "REQUIRES: Extra"}),
                    Failing("Extra", {"ACTIONTOTAKE: 3", "IUNAME: ex", "IUFILE: http://h/l.dat"})}));
  r.w.AddFile(UpdaterWorkingCopy(r.ctx), "MZ");
  r.Read();
  EvaluatePrerequisites(r.ctx, 0);
  std::string command;
  r.ctx.showMissingRequirement = [&](RunContext& ctx) { command = UpdaterCommand(ctx); };
  HandleFailedPrerequisites(r.ctx);
  const RequirementOffer& o = r.ctx.State.Offer;
  EXPECT_EQ(o.RequirementIUFile, MakerSite() + "/reqlinks2.dat");
  EXPECT_EQ(o.RequirementWebpage, MakerSite() + "/reqrt.html");
  EXPECT_EQ(o.RequirementWebpage64, MakerSite() + "/reqrt-64.html");
  // The command quotes the /URL: argument, adds /RMODE for the maker's list, which the own list in
  // the updater test below lacks, then one /DL: per name: RT trimmed but in its case, then the
  // required Extra's ex.
  EXPECT_EQ(command, UpdaterWorkingCopy(r.ctx) + " \"/URL:" + MakerSite() +
                         "/reqlinks2.dat\" /RMODE /DL:RT /DL:ex");
}

TEST(ConnectionState, FlagsAndTheNetworkAliveTest) {
  struct Case {
    bool connected;
    uint32_t flags;
    std::optional<uint32_t> alive;
    bool expectConnected;
    const char* state;
  };
  // An Offline flag makes the state Offline though connected; with no connection, an answer from
  // the network-alive test still gives a connection, LAN, or Modem for a WAN.
  const Case cases[] = {
      {true, connection_flag::Lan, {}, true, "LAN"},
      {true, connection_flag::Modem, {}, true, "Modem"},
      {true, connection_flag::Proxy, {}, true, "Proxy"},
      {true, connection_flag::Lan | connection_flag::Offline, {}, true, "Offline"},
      {false, 0, {}, false, "Offline"},
      {false, 0, network_alive::Lan, true, "LAN"},
      {false, 0, network_alive::Wan, true, "Modem"},
  };
  for (const Case& c : cases) {
    PrereqRun r({});
    r.w.connected = c.connected;
    r.w.connectionFlags = c.flags;
    r.w.networkAlive = c.alive;
    const Connection got = ConnectionState(r.ctx);
    EXPECT_EQ(got.connected, c.expectConnected) << c.state;
    EXPECT_EQ(got.state, c.state);
  }
}

// ---- the window and its actions ------------------------------------------------------

TEST(MissingRequirementWindow, ThreeKindsInEveryLanguage) {
  // Twelve languages by number, each with all three kinds and both waits.
  for (int language = 1; language <= 12; ++language) {
    for (OfferKind kind : {OfferKind::WebPage, OfferKind::Updater, OfferKind::RunFiles}) {
      for (bool longer : {false, true}) {
        PrereqRun r({});
        r.ctx.Language = LanguageWithNumber(language);
        r.w.AddFile(UpdaterWorkingCopy(r.ctx), "MZ");
        r.ctx.State.Offer.RequirementProgram = "Acme Runtime";
        r.ctx.State.Offer.RequirementDownload = kind;
        r.ctx.State.Offer.RequirementLongerWait = longer;
        const ui::Form f = ui::LoadMissingRequirement(r.ctx);
        const std::string what = std::to_string(language) + "/" + std::to_string(static_cast<int>(kind));
        EXPECT_EQ(f.caption, nyx::Message(r.ctx, 73)) << what;
        EXPECT_FALSE(f.caption.empty()) << what;
        EXPECT_EQ(f["Label2"].text, nyx::Message(r.ctx, msg::Information) + " - Demo") << what;
        EXPECT_EQ(f["lblLine1"].text, "Acme Runtime " + nyx::Message(r.ctx, 74)) << what;
        EXPECT_EQ(f["cmdDownloadWebpage"].visible, kind == OfferKind::WebPage) << what;
        EXPECT_EQ(f["cmdDownloadInstall"].visible, kind != OfferKind::WebPage) << what;
        const bool third = kind == OfferKind::WebPage || (kind == OfferKind::Updater && longer);
        EXPECT_EQ(f["lblLine3"].visible, third) << what;
        EXPECT_EQ(f.height == 4385, !third) << what;
        if (!third) { EXPECT_EQ(f["cmdCancel"].rect.top, f["lblLine3"].rect.top) << what; }
        // The second line's message is chosen by the kind.
        const int line2 = kind == OfferKind::WebPage ? 75 : kind == OfferKind::Updater ? 77 : 86;
        EXPECT_EQ(f["lblLine2"].text, nyx::Message(r.ctx, line2)) << what;
        const bool english = language == 1;
        // English keeps fixed button captions; other languages take theirs from the messages.
        if (kind == OfferKind::RunFiles) {
          EXPECT_EQ(f["cmdDownloadInstall"].text, english ? "Start Install" : nyx::Message(r.ctx, msg::InstallNow));
          EXPECT_EQ(f["cmdCancel"].text, nyx::Message(r.ctx, msg::Cancel)) << what;
        } else {
          EXPECT_EQ(f["cmdCancel"].text, english ? "Cancel" : nyx::Message(r.ctx, msg::CancelSetup)) << what;
        }
      }
    }
  }
}

TEST(MissingRequirementWindow, IncludedInstallersRunAndTheRequirementIsCheckedAgain) {
  for (bool installs : {true, false}) {
    PrereqRun r(Failing("Runtime", {"ACTIONTOTAKE: 4", "RUNFILE: rt1.exe /q<RUN>rt2.exe", "RUNFILENOW: 1"}));
    // The real window is shown, driven by the headless host: interact clicks Download/Install on
    // the requirement window and closes any other form.
    r.ctx.showMissingRequirement = ui::ShowMissingRequirement;
    r.w.connected = false;
    r.t.host.interact = [](ui::Form& f, ui::FormEvents& e) {
      if (f.name == "frmMissingRequirement1") test::HeadlessHost::Click(f, e, "cmdDownloadInstall");
      else e.close = true;
    };
    r.w.runAndWait = [&](const std::string& command) -> std::optional<uint32_t> {
      // Only the second installer creates the key the check looks for, so a pass shows the
      // requirement was checked again after both ran.
      if (installs && Contains(command, "rt2.exe"))
        r.w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Missing\\Runtime", RegistryView::Bits32);
      return 0;
    };
    r.Read();
    EvaluatePrerequisites(r.ctx, 0);
    if (installs) {
      HandleFailedPrerequisites(r.ctx);
      EXPECT_FALSE(r.ctx.State.Prerequisites[0].Failed);
      // The files have already run, so none are kept for the preinstall step.
      EXPECT_TRUE(r.ctx.State.Prerequisites[0].Definition.RunFiles.empty()) << "nothing left for later";
    } else {
      // Still absent after both ran: exit 1603 with the general failure notice and the log line.
      EXPECT_EQ(r.t.ExpectExit([&] { HandleFailedPrerequisites(r.ctx); }), 1603);
      EXPECT_EQ(r.t.NoticeTexts(), Lines{"ERROR: For some reason, the installation did not succeed or "
                                         "there is some other problem.  Installation will now end."});
      EXPECT_NE(r.w.FileContent(r.ctx.Log.LogFilePath)
                    .find("A required component, Runtime, does not exist on the machine and was not "
                          "installed."),
                std::string::npos);
    }
    // Both files ran in order from the setup folder with their arguments, whether or not they
    // installed anything.
    EXPECT_EQ(r.w.commandsRun, (Lines{"C:\\dist\\rt1.exe /q", "C:\\dist\\rt2.exe"}));
  }
}

TEST(MissingRequirementWindow, TheUpdaterRunsAndItsResultDecides) {
  struct Case {
    const char* name;
    std::optional<uint32_t> exit;
    bool installs;
    const char* notice;
  };
  // Exit 0 with the key created is success; exit 1 without it fails; an updater that cannot start
  // gets its own message.
  const Case cases[] = {
      {"installed", 0, true, "Required component download and installation was SUCCESSFUL!"},
      {"not installed", 1, false, "ERROR: For some reason, the download and installation did not succeed"},
      {"cannot start", std::nullopt, false, "Error: Could not run the downloader."},
  };
  for (const Case& c : cases) {
    PrereqRun r(Failing("Runtime", {"ACTIONTOTAKE: 3", "IUNAME: rt", "IUFILE: http://127.0.0.1/l.dat",
                                    "WEBPAGE: http://127.0.0.1/rt.html"}));
    r.ctx.showMissingRequirement = ui::ShowMissingRequirement;
    r.w.AddFile(UpdaterWorkingCopy(r.ctx), "MZ");
    r.w.htmlHandler = "C:\\browser.exe";
    r.t.host.interact = [](ui::Form& f, ui::FormEvents& e) {
      if (f.name == "frmMissingRequirement1") test::HeadlessHost::Click(f, e, "cmdDownloadInstall");
      else e.close = true;
    };
    r.w.runAndWait = [&](const std::string&) {
      if (c.installs) r.w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Missing\\Runtime", RegistryView::Bits32);
      return c.exit;
    };
    r.Read();
    EvaluatePrerequisites(r.ctx, 0);
    const int exit = r.t.ExpectExit([&] { HandleFailedPrerequisites(r.ctx); });
    EXPECT_EQ(exit, c.installs ? -1 : 1603) << c.name;
    ASSERT_FALSE(r.t.NoticeTexts().empty()) << c.name;
    EXPECT_EQ(r.t.NoticeTexts()[0].rfind(c.notice, 0), 0u) << c.name << ": " << r.t.NoticeTexts()[0];
    // The working copy, the quoted list URL and /DL:rt, with no /RMODE since the list is not the
    // maker's.
    EXPECT_EQ(r.w.commandsRun,
              Lines{UpdaterWorkingCopy(r.ctx) + " \"/URL:http://127.0.0.1/l.dat\" /DL:rt"})
        << c.name;
    // A failure sends the user to the download page.
    EXPECT_EQ(r.w.programsStarted.size(), c.installs ? 0u : 1u) << c.name;
  }
}

TEST(MissingRequirementWindow, EveryWayOutEndsWithTheLogLine) {
  struct Case {
    const char* name;
    const char* program;
    const char* control;  // nullptr: the close box
    Lines started;        // programs started on the way out
  };
  // The web page opens in the HTML handler with its URL, the 64-bit page on 64-bit Windows, and a
  // program named Flash Player opens Internet Explorer with the URL in quotes.
  const Case cases[] = {
      {"cancel", "Runtime", "cmdCancel", {}},
      {"close box", "Runtime", nullptr, {}},
      {"web page", "Runtime", "cmdDownloadWebpage", {"C:\\browser.exe http://h/rt.html"}},
      {"web page, 64-bit", "Runtime", "cmdDownloadWebpage", {"C:\\browser.exe http://h/rt64.html"}},
      {"Flash goes to the Internet Explorer", "Flash Player", "cmdDownloadWebpage",
       {"IExplore.exe \"http://h/rt.html\""}},
  };
  for (const Case& c : cases) {
    // The 64-bit case is picked by its name and runs on 64-bit Windows with WEBPAGE64 set; other
    // cases get an empty line in its place.
    const bool is64 = Contains(c.name, "64-bit");
    PrereqRun r(Failing(c.program, {"ACTIONTOTAKE: 2", "WEBPAGE: http://h/rt.html",
                                    is64 ? "WEBPAGE64: http://h/rt64.html" : ""}),
                is64);
    r.ctx.showMissingRequirement = ui::ShowMissingRequirement;
    r.w.htmlHandler = "C:\\browser.exe";
    r.t.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
      if (c.control)
        test::HeadlessHost::Click(f, e, c.control);
      else
        e.onCloseRequest();
    };
    r.Read();
    EvaluatePrerequisites(r.ctx, 0);
    // The requirement stays missing whichever way: the computer is refused.
    EXPECT_EQ(r.t.ExpectExit([&] { HandleFailedPrerequisites(r.ctx); }), 1603) << c.name;
    EXPECT_NE(r.w.FileContent(r.ctx.Log.LogFilePath)
                  .find(std::string("A required component, ") + c.program +
                        ", does not exist on the machine and was not installed. Therefore program "
                        "installation cannot proceed and will now end."),
              std::string::npos)
        << c.name;
    EXPECT_EQ(r.w.programsStarted, c.started) << c.name;
  }
}

// ---- before the copy ---------------------------------------------------------------------

TEST(PreinstallPrerequisites, RunsTheKeptInstallersAndChecksAgain) {
  struct Case {
    const char* name;
    bool starts, installs;
    const char* logLine;
  };
  // Only a "cannot start" run leaves P unchecked for a program reason; the other two differ in
  // whether p.exe creates P's key.
  const Case cases[] = {
      {"installed", true, true, " - Success on P - it was successfully installed and now exists."},
      {"still missing", true, false, " - Failure on P - it was NOT successfully installed and does NOT exist."},
      {"cannot start", false, false,
       " - Failure on P - it was NOT successfully installed because the .EXE program could not be run."},
  };
  for (const Case& c : cases) {
    PrereqRun r(Join({Failing("P", {"ACTIONTOTAKE: 4", "RUNFILE: p.exe", "REQUIRES: R"}),
                      Failing("R", {"ACTIONTOTAKE: 4", "RUNFILE: r.exe"})}));
    r.w.connected = false;
    // When nothing can start, every installer fails to start; otherwise only p.exe, and only in
    // the installing case, creates P's key.
    r.w.runAndWait = [&](const std::string& command) -> std::optional<uint32_t> {
      if (!c.starts) return std::nullopt;
      if (c.installs && Contains(command, "p.exe"))
        r.w.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Missing\\P", RegistryView::Bits32);
      return 0;
    };
    r.Read();
    EvaluatePrerequisites(r.ctx, 0);
    HandleFailedPrerequisites(r.ctx);
    // The preinstall results are written to the install log, read back below from LogFilePath, so
    // the log must exist first.
    CreateInstallLog(r.ctx);
    const int exit = r.t.ExpectExit([&] { RunPreinstallPrerequisites(r.ctx); });
    EXPECT_EQ(exit, c.installs ? -1 : 1603) << c.name;
    // The kept files of R, required by P, run before P's own.
    EXPECT_EQ(r.w.commandsRun.front(), "C:\\dist\\r.exe") << c.name << ": the required one first";
    const std::string log = r.w.FileContent(r.ctx.Log.LogFilePath);
    EXPECT_NE(log.find(" - BEGIN Preinstall Prerequisite installations"), std::string::npos) << c.name;
    EXPECT_NE(log.find(" - Running C:\\dist\\p.exe"), std::string::npos) << c.name << log;
    EXPECT_NE(log.find(c.logLine), std::string::npos) << c.name << "\n" << log;
    // END is logged only in the case where P installs; the other cases end with exit 1603 before
    // it.
    EXPECT_EQ(log.find(" - END Preinstall Prerequisite installations") != std::string::npos, c.installs)
        << c.name;
  }
}

}  // namespace
}  // namespace nyx
