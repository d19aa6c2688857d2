/*
 * Tests for the code that finds running processes using the files a setup will replace and gets
 * them closed. MatchRunningProcesses is checked on its own against a list it is handed.
 * CloseProgramsUsingTargets runs inside a Check, whose fake Windows supplies the process list,
 * records each close and end call, and answers the hook that asks the user. The hook's answer can
 * be swapped in each case before Run.
 */
#include "engine/running_programs.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;
using Process = test::FakeWindows::FakeProcess;

// The program folder every case installs into; it is also the old install folder unless a test
// moves it.
constexpr char kProgram[] = "C:\\Program Files\\Notes";

// A patch or upgrade run into C:\Program Files\Notes with the processes given
// running (the first one, as on Windows, is the system's and never matched).
struct Check {
  TestRun run;
  // These references bind into run, which is declared first and so is built before them; tests
  // reach the fake Windows and the context through them.
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;
  std::vector<std::pair<Lines, bool>> asked;  // the programs named, force

  explicit Check(std::vector<Process> processes, SetupType declared = SetupType::Patch) {
    // The system entry always comes first and the given processes follow, so the rule that the
    // first process is never matched is exercised in every run.
    w.processes = {{"C:\\WINDOWS\\system32\\smss.exe", 4}};
    w.processes.insert(w.processes.end(), processes.begin(), processes.end());
    // State.Type is always Patch here while only DeclaredType varies, so a test shows whether the
    // declared type alone decides if a refusal stops the run.
    ctx.State.Type = SetupType::Patch;
    ctx.Settings.DeclaredType = declared;
    ctx.State.ProgramPath = kProgram;
    ctx.State.OldInstallFolder = kProgram;
    ctx.Language = Language::English;
    w.AddFolder(kProgram);
    // Logged reads this file, so the log has to point at it before Run.
    ctx.Log.File = w.CreateFileForWriting("C:\\log.txt");
    // Records each request with its force flag and returns answer(force); answer is read at call
    // time, so a test may replace it after construction.
    ctx.engineHooks.AskToClosePrograms = [this](RunContext&, const Lines& names, bool force) {
      asked.push_back({names, force});
      return answer(force);
    };
  }
  std::function<bool(bool force)> answer = [](bool) { return true; };
  // The tests read -1 as the function finishing without ending the run, and any other value as the
  // code the run ended with.
  int Run() { return run.ExpectExit([&] { CloseProgramsUsingTargets(ctx); }); }
  // A substring search over the whole log, so the expected text may appear anywhere in it.
  bool Logged(const std::string& text) { return w.FileContent("C:\\log.txt").find(text) != std::string::npos; }
  bool Running(uint32_t id) {
    return std::any_of(w.processes.begin(), w.processes.end(), [&](const Process& p) { return p.id == id; });
  }
};

TEST(MatchRunningProcesses, FolderAndFileRules) {
  struct Case {
    const char* what;
    std::string listed;
    std::string path;
    MatchMode mode;
    bool xp64;
    bool match;
  };
  // On the 64-bit XP a listed entry that is a bare name, even with blanks around it and in another
  // case, matches a target file of that name. A name that is a setup's own is not matched that
  // way.
  const Case cases[] = {
      {"in the folder", "C:\\PROGRAM FILES\\Notes\\bin\\notes.exe", kProgram, MatchMode::Folder, false, true},
      {"another folder", "C:\\Tools\\notes.exe", kProgram, MatchMode::Folder, false, false},
      {"the file, any case", "c:\\shared\\VIEWER.exe", "C:\\Shared\\viewer.exe", MatchMode::File, false, true},
      {"a name alone elsewhere", "viewer.exe", "C:\\Shared\\viewer.exe", MatchMode::File, false, false},
      {"a name alone on the 64-bit XP", " viewer.exe ", "C:\\Shared\\viewer.exe", MatchMode::File, true, true},
      {"a setup's name on the 64-bit XP", "SETUP.EXE", "C:\\Program Files\\Notes\\setup.exe", MatchMode::File, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun run;
    // Version 5.2 with Is64Bit set forms the 64-bit XP cases; 5.1 without it is used for the rest.
    run.ctx.Os.MajorVersion = 5;
    run.ctx.Os.MinorVersion = c.xp64 ? 2 : 1;
    run.ctx.Os.Is64Bit = c.xp64;
    // The "System" entry at the front is never matched, so matched holds either the second entry
    // alone or nothing.
    const std::vector<RunningProcess> list = {{"System", 4}, {c.listed, 300}};
    std::vector<RunningProcess> matched;
    EXPECT_EQ(MatchRunningProcesses(run.ctx, list, c.path, c.mode, matched), c.match);
    EXPECT_EQ(matched.size(), c.match ? 1u : 0u);
  }
  // The first process of the list and the setup itself are never matched.
  TestRun run;
  // The fake reports 77 as the setup's own process id.
  run.windows.ownProcessId = 77;
  // a.exe is first in this list and setup.exe carries the setup's own id, so both exclusions apply
  // and nothing matches, though both lie in the folder.
  const std::vector<RunningProcess> list = {{std::string(kProgram) + "\\a.exe", 1},
                                            {std::string(kProgram) + "\\setup.exe", 77}};
  std::vector<RunningProcess> matched;
  EXPECT_FALSE(MatchRunningProcesses(run.ctx, list, kProgram, MatchMode::Folder, matched));
}

// Yes closes them through their windows; a program that does not close is
// ended by force only after the user is asked again.
TEST(CloseProgramsUsingTargets, ClosesPolitelyThenAsksBeforeForcing) {
  struct Case {
    const char* what;
    bool closes;
    bool forceAnswer;
    bool protectedFromEnd;
    Lines events;
    bool notice;
  };
  // events lists the fake's close and end calls on process 50. When the user keeps the program, no
  // end call is made; when ending fails, the end call is made and the notice is still shown.
  const Case cases[] = {
      {"closes when asked", true, true, false, {"close 50"}, false},
      {"ended by force after the second yes", false, true, false, {"close 50", "end 50"}, false},
      {"the user keeps it", false, false, false, {"close 50"}, true},
      {"cannot be ended", false, true, true, {"close 50", "end 50"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Check k({{std::string(kProgram) + "\\notes.exe", 50, c.closes, c.protectedFromEnd}});
    // The first, unforced question always gets Yes; only the second, forced one follows the case.
    k.answer = [&](bool force) { return force ? c.forceAnswer : true; };
    int rests = 0;
    // Sleep only counts calls, so the waiting costs no real time.
    k.ctx.engineHooks.Sleep = [&](RunContext&, uint32_t) { ++rests; };
    EXPECT_EQ(k.Run(), -1);
    EXPECT_EQ(k.w.processEvents, c.events);
    ASSERT_GE(k.asked.size(), 1u);
    EXPECT_EQ(k.asked[0].first, Lines{std::string(kProgram) + "\\notes.exe"});
    EXPECT_EQ(k.asked.size(), c.closes ? 1u : 2u);
    EXPECT_EQ(k.run.NoticeTexts(), c.notice ? Lines{kProgramsNotEndedNotice} : Lines{});
    EXPECT_TRUE(k.Logged(" - " + std::string(kProgram) + "\\notes.exe    ProcID:50"));
    // 8000 / 250 = 32: at least that many rests, which is eight seconds in quarter-second steps.
    EXPECT_GE(rests, 8000 / 250) << "Windows gets time to let go of the files";
  }
}

TEST(CloseProgramsUsingTargets, NothingRunningNothingAsked) {
  // other.exe lies outside the program folder, so nothing matches and the hook is never called.
  Check k({{"C:\\Tools\\other.exe", 60}});
  EXPECT_EQ(k.Run(), -1);
  EXPECT_TRUE(k.asked.empty());
  EXPECT_TRUE(k.Logged(" - No problematic currently running processes found"));
}

// Programs of the target files outside the program folder, and of the
// earlier installation's folder when the upgrade goes elsewhere, count too.
TEST(CloseProgramsUsingTargets, TargetFilesAndTheOldFolder) {
  Check k({{"C:\\Shared\\viewer.exe", 61}, {"C:\\Old Notes\\notes.exe", 62}, {"C:\\Tools\\x.exe", 63}},
          SetupType::ApplicationWithUpgradeSupport);
  k.ctx.State.OldInstallFolder = "C:\\Old Notes";
  // This entry's destination makes C:\Shared\viewer.exe a target file outside the program folder.
  k.ctx.Run.Entries = {{"C:\\dist\\viewer.exe", "C:\\Shared\\viewer.exe"}};
  EXPECT_EQ(k.Run(), -1);
  ASSERT_EQ(k.asked.size(), 1u);
  // One question names both programs: the target file's first, then the old folder's.
  EXPECT_EQ(k.asked[0].first, (Lines{"C:\\Shared\\viewer.exe", "C:\\Old Notes\\notes.exe"}));
  EXPECT_TRUE(k.Logged(" - Interferring Process: C:\\Shared\\viewer.exe"));
  EXPECT_TRUE(k.Logged(" - Interferring Process: One or more files in: C:\\Old Notes"));
  EXPECT_TRUE(k.Running(63));
}

TEST(CloseProgramsUsingTargets, NoClosingOfAProgramInTheSameFolderStopsAnUpgrade) {
  struct Case {
    SetupType declared;
    bool stops;
  };
  for (const Case& c : {Case{SetupType::UpgradeOnly, true}, Case{SetupType::Patch, false}}) {
    Check k({{std::string(kProgram) + "\\notes.exe", 50}}, c.declared);
    // Both the first and the forced question get No.
    k.answer = [](bool) { return false; };
    // The user's No that leaves the upgrade no way on ends it as cancelled.
    EXPECT_EQ(k.Run(), c.stops ? 1602 : -1);
    EXPECT_TRUE(k.Running(50));
    EXPECT_EQ(k.run.NoticeTexts(), c.stops ? Lines{kUpgradeBlockedNotice} : Lines{});
  }
}

TEST(CloseProgramsUsingTargets, SilentRunsCloseWithoutAsking) {
  struct Case {
    SilentLevel level;
    SetupType declared;
    int exit;
  };
  // A program that cannot be ended: a very silent patch ends with the
  // return-error file, the others go on.
  for (const Case& c : {Case{SilentLevel::Silent, SetupType::Patch, -1},
                        Case{SilentLevel::VerySilent, SetupType::Patch, 1603},
                        Case{SilentLevel::VerySilent, SetupType::UpgradeOnly, -1}}) {
    // This process neither closes when asked nor can be ended.
    Check k({{std::string(kProgram) + "\\notes.exe", 50, false, true}}, c.declared);
    k.ctx.SilentLevel = c.level;
    EXPECT_EQ(k.Run(), c.exit);
    // Silent levels never call the ask hook, but they still try to close and then to end.
    EXPECT_TRUE(k.asked.empty());
    EXPECT_EQ(k.w.processEvents, (Lines{"close 50", "end 50"}));
  }
}

}  // namespace
}  // namespace nyx
