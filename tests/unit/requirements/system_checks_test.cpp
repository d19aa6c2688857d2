// The computer checks of the main window's load, the per-user decision and
// the disk space at the folder confirmation, against a fake Windows that
// plays other versions and computers short of one thing.
#include "requirements/system_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/os_info.h"
#include "core/settings_parser.h"
#include "engine/uninstall_support.h"
#include "fake/computer_profiles.h"
#include "fake/test_context.h"
#include "fake/windows_profiles.h"
#include "flow/install_driver.h"
#include "flow/install_flow.h"

namespace nyx {
namespace {

using test::Shortage;
using test::Windows;
using Lines = std::vector<std::string>;

// Very silent refusals leave their reason in this file rather than in a notice. ReturnError reads
// it back, and every expectation below appends "\r\n" to the text, so each reason is written as
// one CRLF-ended line.
constexpr char kReturnErrorFile[] = "C:\\TEMP\\nyxreturnerror.dat";
// Interactive refusal notice in the table rows for an excluded Windows, a newer Windows under
// NOLIMITOS:0, a 64-bit install on 32-bit Windows, and every row of the unread-version and Itanium
// test.
constexpr char kNotCompatible[] =
    "This program is not compatible with your version of Windows and cannot be installed.";
// Very silent counterpart of kNotCompatible: the same refusals write this to the return-error file
// and show no notice.
constexpr char kUnsupported[] = "Your version of Windows is not supported.";
// Interactive notice for a user without administrator rights. It is also the one notice expected
// for every refusal in the per-user decision, whatever the reason.
constexpr char kNotAdministrator[] =
    "ERROR: It appears that you are not an administrator.  In order to install this program, you "
    "must have administrator-level rights.  To install it, run this program as an administrator.  "
    "If you right-click on this .EXE and you see an option that says \"Run as\" you can use the "
    "window that appears to run this program as an administrator as long as you know the "
    "administrator password.";
// Very silent counterpart of kNotAdministrator, written to the return-error file.
constexpr char kAdministratorRequired[] = "Administrator account required to install this.";

// A setup whose definition holds `programInfo` and `requirements` (the
// PREREQUISITES section), read by the start-up's parser pass, on the
// Windows and computer the fake plays.
struct CheckRun {
  // Owns the fake Windows and the run context. w and ctx are references into it, so run must stay
  // declared first: members are initialised in declaration order, and moving it down would bind
  // them to unconstructed objects.
  test::TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;

  // Order matters here. The Windows profile and shortage are played before ReadOsInfo so it sees
  // them, and the command line is given to ReadOsInfo as well as stored, since /BYPASSCHECKS and
  // /DIAG rows rely on it. The section index is built before ParseSettings reads the sections.
  CheckRun(Windows windows, Shortage shortage, const Lines& programInfo,
           const Lines& requirements, const std::string& commandLine = "",
           SilentLevel silent = SilentLevel::Interactive, Language language = Language::English) {
    test::PlayWindows(w, windows);
    test::PlayShortage(w, shortage);
    // Every definition shares the same PROGRAMINFO head and a one-file INSTALL section; only the
    // extra programInfo and requirements lines differ between cases.
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "INITIALFOLDER:App"};
    lines.insert(lines.end(), programInfo.begin(), programInfo.end());
    lines.insert(lines.end(), {"</PROGRAMINFO>", "<PREREQUISITES>"});
    lines.insert(lines.end(), requirements.begin(), requirements.end());
    lines.insert(lines.end(), {"</PREREQUISITES>", "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>",
                               "</INSTALL>"});
    ctx.Definition.Lines = lines;
    // Built from the lines assigned just above, so the index must follow the assignment and any
    // later change to Lines would need it rebuilt.
    BuildSectionIndex(ctx.Definition);
    ctx.CommandLine = commandLine;
    ctx.Os = ReadOsInfo(w, commandLine);
    ctx.Language = language;
    ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Folders.ProgramFilesFolder = "C:\\Program Files";
    // These folders exist on the fake so that the checks and the disk-space test find the system,
    // temp and program files folders they look at.
    for (const char* folder : {"C:\\TEMP", "C:\\WINDOWS\\system32", "C:\\Program Files"})
      w.AddFolder(folder);
    // The early pass fills ctx.Settings from the PREREQUISITES section, for example
    // Settings.NoInstall from NOINSTALLOS:. SilentLevel is set after it so the level the case
    // chose is the one in force.
    ParseSettings(ctx, ParsePass::Early);
    ctx.SilentLevel = silent;  // only upgrade setups may be silent; the checks do not ask
  }

  // The exit code when the step ends the run, else -1.
  int Ends(const std::function<void()>& step) { return run.ExpectExit(step); }
  // An empty string when nothing was written, so a passing run compares equal to "".
  std::string ReturnError() const {
    return w.HasFile(kReturnErrorFile) ? std::string(w.FileContent(kReturnErrorFile)) : "";
  }
};

// Message 66 and 67 of the current language in place of "{66}" and "{67}".
std::string WithMessages(RunContext& ctx, std::string text) {
  // Each mark is searched from the start of the text again after every replacement, so every
  // occurrence is replaced. For example "{66} 1024x768 {67}" becomes message 66, then " 1024x768
  // ", then message 67 in the current language.
  for (int id : {66, 67}) {
    const std::string mark = "{" + std::to_string(id) + "}";
    for (size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, mark.size(), Message(ctx, id));
  }
  return text;
}

// One row of the startup table, with fields in the order the CheckRun constructor takes them. Rows
// that end before messageBoxes leave it empty through aggregate initialisation, so only rows that
// list a box expect one.
struct StartupCase {
  const char* name;
  Windows windows;
  Shortage shortage;
  Lines programInfo, requirements;
  std::string commandLine;
  SilentLevel silent;
  Language language;
  // Expected: no notice and no return error when the computer passes.
  std::string notice, returnError;
  Lines messageBoxes;  // "title|text"
};

const SilentLevel I = SilentLevel::Interactive, V = SilentLevel::VerySilent;
const Language En = Language::English, Fr = Language::French;

// Each row gets a fresh CheckRun and calls RunStartupChecks once. A row counts as refused exactly
// when it expects a notice or a return error, and a refused run must end with 1603.
TEST(StartupChecks, EachCheckPassesOrRefusesWithItsMessage) {
  const std::string box =
      "Error|Your operating system is not supported by this installer version. Please check with "
      "the provider of this program for an update.";
  const std::string redirection =
      "Error: 64-Bit file redirection not working correctly. You cannot install this program.";
  const std::string clash =
      "NYXSET.DAT ERROR:You cannot use the BYPASSADMINCHECK:1 setting if you also use the "
      "ALLOWNONADMIN:1 setting.  If you want to allow a non-admin to install, just use the "
      "ALLOWNONADMIN:1 setting and remove the BYPASSADMINCHECK:1 setting.";
  // Worked rows. "XPSP2, vista" still excludes Vista, so tokens are matched regardless of spaces
  // and case; XPSP2 does not exclude XP SP3. Under Shortage::None the computer has 2GB and no
  // known processor speed, as the messages and the unknown-speed row show. When both memory and
  // processor are short, only the memory reason is written.
  const StartupCase cases[] = {
      // Windows versions.
      {"any Windows without limits", Windows::Win95, Shortage::None, {}, {}, "", I, En, "", ""},
      {"a newer Windows with NOLIMITOS: on", Windows::Win10x64, Shortage::None, {}, {}, "", I, En,
       "", ""},
      {"a newer Windows with NOLIMITOS: off", Windows::Win10x64, Shortage::None, {},
       {"NOLIMITOS:0"}, "", I, En, kNotCompatible, "", {box}},
      {"very silently: the return error and no box", Windows::Win10x64, Shortage::None, {},
       {"NOLIMITOS:0"}, "", V, En, "", kUnsupported},
      {"Windows 7 with NOLIMITOS: off", Windows::Win7Sp1, Shortage::None, {}, {"NOLIMITOS:0"}, "",
       I, En, "", ""},
      {"excluded XP SP2", Windows::XpSp2, Shortage::None, {}, {"NOINSTALLOS:XPSP2,VISTA"}, "", I,
       En, kNotCompatible, ""},
      {"excluded Vista", Windows::VistaSp1, Shortage::None, {}, {"NOINSTALLOS:XPSP2, vista"}, "",
       V, En, "", kUnsupported},
      {"XP SP3 is not excluded by XPSP2", Windows::XpSp3, Shortage::None, {},
       {"NOINSTALLOS:XPSP2,VISTA"}, "", I, En, "", ""},
      {"/BYPASSCHECKS passes the exclusions", Windows::XpSp2, Shortage::None, {},
       {"NOINSTALLOS:XPSP2"}, "/BYPASSCHECKS", I, En, "", ""},
      {"a 64-bit install on 32-bit Windows", Windows::XpSp3, Shortage::None, {"INSTALLAS64BIT:1"},
       {}, "", I, En, kNotCompatible, ""},
      {"a 64-bit install on 32-bit Windows, /BYPASSCHECKS", Windows::XpSp3, Shortage::None,
       {"INSTALLAS64BIT:1"}, {}, "/BYPASSCHECKS", I, En, "", ""},
      {"a 64-bit install on 64-bit Windows", Windows::Win7Sp1, Shortage::None,
       {"INSTALLAS64BIT:1"}, {}, "", I, En, "", ""},
      // Rights.
      {"a non-administrator", Windows::Win7Sp1, Shortage::NotAdministrator, {}, {}, "", I, En,
       kNotAdministrator, ""},
      {"a non-administrator, very silently", Windows::Win7Sp1, Shortage::NotAdministrator, {}, {},
       "", V, En, "", kAdministratorRequired},
      {"a non-administrator the definition allows", Windows::Win7Sp1, Shortage::NotAdministrator,
       {}, {"ALLOWNONADMIN:1"}, "", I, En, "", ""},
      {"a bypassed administrator test", Windows::Win7Sp1, Shortage::NotAdministrator, {},
       {"BYPASSADMINCHECK:1"}, "", I, En, "", ""},
      {"a non-administrator in the diagnostic run", Windows::Win7Sp1, Shortage::NotAdministrator,
       {}, {}, "/DIAG", I, En, "", ""},
      {"Windows 98 has no administrators", Windows::Win98, Shortage::NotAdministrator, {}, {}, "",
       I, En, "", ""},
      {"both administrator settings: the notice even very silently", Windows::Win7Sp1,
       Shortage::None, {}, {"BYPASSADMINCHECK:1", "ALLOWNONADMIN:1"}, "", V, En, clash, ""},
      // Hardware.
      {"memory met", Windows::Win7Sp1, Shortage::None, {}, {"RAM:2G"}, "", I, En, "", ""},
      {"memory snapped to the module size", Windows::Win7Sp1, Shortage::LittleMemory, {},
       {"RAM:256M"}, "", I, En, "", ""},
      {"too little memory", Windows::Win7Sp1, Shortage::LittleMemory, {}, {"RAM:512M"}, "", I, En,
       "Error: To install this program, your computer must have 512MB of memory (RAM). Your "
       "computer only has 256MB of memory.",
       ""},
      {"too little memory, very silently", Windows::Win7Sp1, Shortage::None, {}, {"RAM:4G"}, "", V,
       En, "",
       "Not enough memory (RAM). Your computer must have 4GB of memory (RAM). Your computer only "
       "has 2GB of memory."},
      {"too little memory in French", Windows::Win7Sp1, Shortage::None, {}, {"RAM:4G"}, "", I, Fr,
       "{66} 4GB RAM (memory).", ""},
      {"too little memory, /BYPASSCHECKS", Windows::Win7Sp1, Shortage::LittleMemory, {},
       {"RAM:4G"}, "/BYPASSCHECKS", I, En, "", ""},
      {"too little memory in the diagnostic run", Windows::Win7Sp1, Shortage::LittleMemory, {},
       {"RAM:4G"}, "/DIAG", I, En, "", ""},
      {"processor fast enough", Windows::Win7Sp1, Shortage::SlowProcessor, {}, {"CPU:700M"}, "", I,
       En, "", ""},
      {"a slow processor", Windows::Win7Sp1, Shortage::SlowProcessor, {}, {"CPU:1G"}, "", I, En,
       "Error: To install this program, your computer's CPU speed must be at least 1 Ghz. Your "
       "computer's CPU speed is 733 Mhz.",
       ""},
      {"a slow processor, very silently", Windows::Win7Sp1, Shortage::SlowProcessor, {},
       {"CPU:800M"}, "", V, En, "",
       "Not enough CPU speed. Your computer's CPU speed must be at least 800 Mhz. Your computer's "
       "CPU speed is 733 Mhz."},
      {"a slow processor in French", Windows::Win7Sp1, Shortage::SlowProcessor, {}, {"CPU:1G"}, "",
       I, Fr, "{66} 1 Ghz CPU.", ""},
      {"an unknown processor speed passes", Windows::Win7Sp1, Shortage::None, {}, {"CPU:3G"}, "",
       I, En, "", ""},
      {"display large enough", Windows::Win7Sp1, Shortage::SmallDisplay, {},
       {"VIDEORES:800x600"}, "", I, En, "", ""},
      {"a small display", Windows::Win7Sp1, Shortage::SmallDisplay, {}, {"VIDEORES:1024x600"}, "",
       I, En,
       "Error: To install this program, your computer must have a display resolution of at least "
       "1024x600. Your computer's display resolution is 800x600.",
       ""},
      {"a small display, very silently", Windows::Win7Sp1, Shortage::SmallDisplay, {},
       {"VIDEORES:800x768"}, "", V, En, "",
       "Display resolution inadequate. Your computer must have a display resolution of at least "
       "800x768. Your computer's display resolution is 800x600."},
      {"a small display in French", Windows::Win7Sp1, Shortage::SmallDisplay, {},
       {"VIDEORES:1024x768"}, "", I, Fr, "{66} 1024x768 {67}", ""},
      {"colour depth met", Windows::Win7Sp1, Shortage::ShallowDisplay, {}, {"VIDEOBIT:8"}, "", I,
       En, "", ""},
      {"a shallow display", Windows::Win7Sp1, Shortage::ShallowDisplay, {}, {"VIDEOBIT:16"}, "", I,
       En,
       "Error: To install this program, your computer must have a display resolution with at least "
       "16 bits. Your computer's display resolution only has 8 bits.",
       ""},
      {"a shallow display, very silently", Windows::Win7Sp1, Shortage::ShallowDisplay, {},
       {"VIDEOBIT:16"}, "", V, En, "",
       "Display color depth inadequate. Your computer must have a display resolution with at "
       "least 16 bits. Your computer's display resolution only has 8 bits."},
      {"a shallow display in French", Windows::Win7Sp1, Shortage::ShallowDisplay, {},
       {"VIDEORES:800x600", "VIDEOBIT:16"}, "", I, Fr, "{66} 800x600x16 {67}", ""},
      {"memory is reported before the processor", Windows::Win7Sp1, Shortage::SlowProcessor, {},
       {"CPU:1G", "RAM:4G"}, "", V, En, "",
       "Not enough memory (RAM). Your computer must have 4GB of memory (RAM). Your computer only "
       "has 2GB of memory."},
  };
  // SCOPED_TRACE tags every failure in this iteration with the row's name, since the rows share
  // one loop.
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun r(c.windows, c.shortage, c.programInfo, c.requirements, c.commandLine, c.silent,
               c.language);
    // A refused row must produce exactly one kind of output: a notice in interactive runs, or a
    // return error in very silent ones. The administrator-settings clash is the one row with a
    // notice under VerySilent.
    const bool refused = !c.notice.empty() || !c.returnError.empty();
    EXPECT_EQ(r.Ends([&] { RunStartupChecks(r.ctx); }), refused ? 1603 : -1);
    // Only the French rows contain "{66}" or "{67}"; WithMessages leaves the English texts
    // unchanged.
    EXPECT_EQ(r.run.NoticeTexts(),
              c.notice.empty() ? Lines{} : Lines{WithMessages(r.ctx, c.notice)});
    EXPECT_EQ(r.ReturnError(), c.returnError.empty() ? "" : c.returnError + "\r\n");
    // Only the interactive NOLIMITOS:0 row expects a message box; every other row, refused or not,
    // must show none.
    EXPECT_EQ(r.w.messageBoxes, c.messageBoxes);
  }
}

// An unread Windows version is always refused. An Itanium, named in either environment variable
// and in any letter case, is refused only when the definition has an exclusion list; x64 with a
// list passes.
TEST(StartupChecks, WindowsThatCannotBeReadOrTheItaniumAreRefused) {
  struct Case {
    const char* name;
    bool versionRead;
    std::string exclusions;
    std::string architecture, architectureOfWow64;
    bool refused;
  };
  const Case cases[] = {
      {"version unread", false, "", "", "", true},
      {"an Itanium with an exclusion list", true, "NOINSTALLOS:95", "ia64", "", true},
      {"an Itanium behind WOW64", true, "NOINSTALLOS:95", "x86", "IA64", true},
      {"an Itanium without an exclusion list", true, "", "IA64", "", false},
      {"x64 with an exclusion list", true, "NOINSTALLOS:95", "AMD64", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no exclusions the requirements hold one empty line, which the parser must accept.
    CheckRun r(Windows::Win7Sp1, Shortage::None, {}, {c.exclusions});
    // The constructor has already read the OS, so this blanks it afterwards to play a version that
    // could not be read.
    if (!c.versionRead) r.ctx.Os = OsInfo{};
    if (!c.architecture.empty()) r.w.environment["PROCESSOR_ARCHITECTURE"] = c.architecture;
    if (!c.architectureOfWow64.empty())
      r.w.environment["PROCESSOR_ARCHITEW6432"] = c.architectureOfWow64;
    EXPECT_EQ(r.Ends([&] { RunStartupChecks(r.ctx); }), c.refused ? 1603 : -1);
    EXPECT_EQ(r.run.NoticeTexts(), c.refused ? Lines{kNotCompatible} : Lines{});
  }
}

// A custom prerequisite's own Windows exclusions refuse the computer as
// NOINSTALLOS: of the definition does.
TEST(StartupChecks, PrerequisitesAddTheirWindowsExclusions) {
  // The definition excludes VISTA directly and XPSP2 only inside a CUSTOMPREREQUISITE block; both
  // must refuse, and /BYPASSCHECKS lifts the prerequisite's exclusion too.
  struct Case {
    Windows windows;
    std::string commandLine;
    bool refused;
  };
  const Case cases[] = {{Windows::XpSp2, "", true},
                        {Windows::VistaSp1, "", true},
                        {Windows::XpSp3, "", false},
                        {Windows::XpSp2, "/BYPASSCHECKS", false}};
  for (const Case& c : cases) {
    CheckRun r(c.windows, Shortage::None, {},
               {"NOINSTALLOS:VISTA", "CUSTOMPREREQUISITE: Runtime", "NOINSTALLOS:XPSP2",
                "/CUSTOMPREREQUISITE"},
               c.commandLine);
    // The constructor's early pass ran before the section readers were wired, so the pass is run
    // again here to read the custom prerequisite block; the assertion checks exactly one was read.
    WireSectionReaders(r.ctx);  // as setup.exe wires it
    ParseSettings(r.ctx, ParsePass::Early);
    ASSERT_EQ(r.ctx.Settings.Prerequisites.size(), 1u);
    EXPECT_EQ(r.Ends([&] { RunStartupChecks(r.ctx); }), c.refused ? 1603 : -1)
        << test::ProfileOf(c.windows).name << " " << c.commandLine;
    // XPSP2 still refuses XP SP2, yet Settings.NoInstall keeps only VISTA after the checks run.
    EXPECT_EQ(r.ctx.Settings.NoInstall, "VISTA") << "the definition's own list stays as read";
  }
}

// What Windows does not tell never refuses the computer.
TEST(StartupChecks, UnknownFactsPass) {
  // Every requirement is far above any real computer. Memory, resolution and colour depth are made
  // unknown, and Shortage::None already leaves the processor speed unknown, so each check must
  // pass for lack of facts.
  CheckRun r(Windows::Win7Sp1, Shortage::None, {},
             {"RAM:64G", "CPU:9G", "VIDEORES:4096x4096", "VIDEOBIT:48"});
  r.w.memory = std::nullopt;
  r.w.display = std::nullopt;
  r.w.displayBits = std::nullopt;
  EXPECT_EQ(r.Ends([&] { RunStartupChecks(r.ctx); }), -1);  // and no processor speed either
  EXPECT_TRUE(r.run.NoticeTexts().empty());
}

// Runs very silently so the failure shows up in the return-error file. Whether or not switching
// redirection works, the fake must end with redirection on, so the check restores it on both
// paths.
TEST(StartupChecks, A64BitInstallNeedsWorkingRedirection) {
  for (bool works : {true, false}) {
    CheckRun r(Windows::Win7Sp1, Shortage::None, {"INSTALLAS64BIT:1"}, {}, "",
               SilentLevel::VerySilent);
    r.w.redirectionSwitchWorks = works;
    EXPECT_EQ(r.Ends([&] { RunStartupChecks(r.ctx); }), works ? -1 : 1603);
    EXPECT_EQ(r.ReturnError(), works ? "" : "64-Bit file redirection is not working correctly.\r\n");
    EXPECT_TRUE(r.w.redirectionOn) << "switched on again";
  }
}

// InstallRights starts as CurrentUser to play a stopped earlier load. Each RunStartupChecks call
// reads the account again: false, then true with InstallRights raised to AllUsers, then false when
// the token is unreadable (nullopt).
TEST(StartupChecks, AdministratorTestRecordsTheAccountEveryLoad) {
  // A second load after a stopped install decides again from the computer.
  CheckRun r(Windows::Win7Sp1, Shortage::NotAdministrator, {}, {"ALLOWNONADMIN:1"});
  r.ctx.State.InstallRights = InstallRights::CurrentUser;
  RunStartupChecks(r.ctx);
  EXPECT_FALSE(r.ctx.State.AdminAccount);
  r.w.administrator = true;
  RunStartupChecks(r.ctx);
  EXPECT_TRUE(r.ctx.State.AdminAccount);
  EXPECT_EQ(r.ctx.State.InstallRights, InstallRights::AllUsers);
  r.w.administrator = std::nullopt;  // a token that cannot be read is no administrator's
  RunStartupChecks(r.ctx);
  EXPECT_FALSE(r.ctx.State.AdminAccount);
}

// Tokens are trimmed, and one is skipped when the list already holds it in any case; XP is still
// added beside XPSP2 because only whole tokens match. A new token keeps its given case ("vista").
// An empty token string changes nothing, and a blank list gets no leading comma ("  " plus 7 gives
// "  7").
TEST(AddWindowsExclusions, AppendsOnlyTokensNotHeldYet) {
  struct Case {
    std::string list, tokens, expected;
  };
  const Case cases[] = {
      {"", "XP,VISTA", "XP,VISTA"},
      {"XP", " vista , xp ", "XP,vista"},
      {"XPSP2,VISTA", "XP", "XPSP2,VISTA,XP"},
      {"XP", "", "XP"},
      {"  ", "7", "  7"},
  };
  for (const Case& c : cases) {
    std::string list = c.list;
    AddWindowsExclusions(list, c.tokens);
    EXPECT_EQ(list, c.expected) << c.list << " + " << c.tokens;
  }
}

// 1 means enough memory, 0 too little, and -1 a detected size that counts as unknown: 0B, empty,
// negative, or as small as 512K. Examples: 1250M passes on 1.2G but 1350M fails on 1.3G, and 999M
// passes on 1G.
TEST(MemoryCheck, RequirementAgainstTheDetectedSize) {
  struct Case {
    const char* need;
    const char* detected;
    int result;
  };
  const Case cases[] = {
      {"256M", "256M", 1},  {"257M", "256M", 0},  {"3G", "3G", 1},      {"1500M", "1.5G", 1},
      {"1250M", "1.2G", 1}, {"1350M", "1.3G", 0}, {"999M", "512M", 0},  {"999M", "1G", 1},
      {"2G", "768M", 0},    {"4G", "3.5G", 0},    {"512K", "256M", 1},  {"100B", "1G", 1},
      {"1G", "0B", -1},     {"1G", "", -1},       {"1G", "-1G", -1},    {"1G", "512K", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MemoryCheck(c.need, c.detected), c.result) << c.need << " on " << c.detected;
}

// Returns 1 when fast enough, 0 when too slow, and -1 when the speed is unknown (0 MHz). It fills
// shown in every case. G counts as 1000 MHz, so 2G passes at 2400 while 2.5G fails. Spaces are
// tolerated: " 1.2 G" is shown as "1.2 Ghz".
TEST(ProcessorCheck, RequirementInMegaOrGigahertz) {
  struct Case {
    const char* need;
    uint64_t mhz;
    int result;
    const char* shown;
  };
  const Case cases[] = {
      {"2G", 2400, 1, "2 Ghz"},   {"2.5G", 2400, 0, "2.5 Ghz"}, {"800M", 733, 0, "800 Mhz"},
      {"733M", 733, 1, "733 Mhz"}, {" 1.2 G", 1200, 1, "1.2 Ghz"}, {"1G", 0, -1, "1 Ghz"},
  };
  for (const Case& c : cases) {
    std::string shown;
    EXPECT_EQ(ProcessorCheck(c.need, c.mhz, &shown), c.result) << c.need << " at " << c.mhz;
    EXPECT_EQ(shown, c.shown) << c.need;
  }
}

// --- the per-user decision -----------------------------------------------------------------

struct DecisionCase {
  // One load of an ALLOWNONADMIN:1 definition. computer alters the fake after parsing and before
  // the load. Refused rows stop after the refused flag and leave the remaining expected fields at
  // their defaults, which are not checked.
  const char* name;
  Windows windows;
  bool administrator;
  Lines programInfo, requirements, sections;
  std::function<void(test::FakeWindows&)> computer;
  SilentLevel silent;
  // Expected.
  bool refused;
  InstallRights rights;
  std::string perUserBase, progpath;
  std::vector<int> linkSwitches;
};

// The main window's load of a definition with ALLOWNONADMIN: by a user with
// or without administrator rights.
TEST(PerUserDecision, WhoTheInstallIsForAndItsBaseFolder) {
  // Returns a callback that creates each given folder and makes it read-only, so a case can deny
  // writing to it.
  const auto readOnly = [](std::vector<std::string> folders) {
    return [folders](test::FakeWindows& w) {
      for (const std::string& f : folders) {
        w.AddFolder(f);
        w.MakeFolderReadOnly(f);
      }
    };
  };
  const auto nothing = [](test::FakeWindows&) {};
  // The earlier version "Old 1.0" installed in C:\Old for all users.
  const auto earlier = [](bool writable) {
    return [writable](test::FakeWindows& w) {
      w.AddFolder("C:\\Old");
      w.AddFile("C:\\Old\\NYXun.dat", "<PROGRAMINFO>\r\n</PROGRAMINFO>\r\n");
      w.AddRegistryString(RegistryRoot::LocalMachine,
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Old 1.0",
                          "UninstallString",
                          MakeUninstallString("C:\\Old\\Uninstall.exe", "C:\\Old\\NYXun.dat"));
      if (!writable) w.MakeFolderReadOnly("C:\\Old");
    };
  };
  // Makes the definition an upgrade of "Old 1.0", the same name as the registry key that earlier
  // plants.
  const Lines upgrade = {"TYPE:APPWITHUPGRADE", "UPGRADETHIS:Old 1.0"};
  const Lines allow = {"ALLOWNONADMIN:1"};
  const auto user = InstallRights::CurrentUser, all = InstallRights::AllUsers;
  // Administrators install for all users with no per-user base. Users get Program Files as their
  // base while they may write there, otherwise their AppData. An INITIALBASEPATH outside Program
  // Files becomes progpath, while one inside it still gives C:\Program Files. The Windows-folder
  // base is refused even at VerySilent.
  const DecisionCase cases[] = {
      {"an administrator", Windows::Win7Sp1, true, {}, allow, {}, nothing, I, false, all, "",
       "C:\\Program Files"},
      {"an administrator, an existing base path", Windows::Win7Sp1, true,
       {"INITIALBASEPATH:D:\\Tools"}, allow, {}, nothing, I, false, all, "", "D:\\Tools"},
      {"a user who may write to program files", Windows::Win7Sp1, false, {}, allow, {}, nothing,
       I, false, user, "C:\\Program Files", "C:\\Program Files"},
      {"a user who may not: his application data", Windows::Win7Sp1, false, {}, allow, {},
       readOnly({"C:\\Program Files"}), I, false, user, "C:\\Users\\me\\AppData",
       "C:\\Users\\me\\AppData"},
      {"a base path of his own", Windows::Win7Sp1, false, {"INITIALBASEPATH:D:\\Tools"}, allow,
       {}, nothing, I, false, user, "C:\\Program Files", "D:\\Tools"},
      {"a base path inside program files", Windows::Win7Sp1, false,
       {"INITIALBASEPATH:C:\\Program Files\\Tools"}, allow, {},
       [](test::FakeWindows& w) { w.AddFolder("C:\\Program Files\\Tools"); }, I, false, user,
       "C:\\Program Files", "C:\\Program Files"},
      {"a base path in the Windows folder, even very silently", Windows::Win7Sp1, false,
       {"INITIALBASEPATH:C:\\WINDOWS\\Apps"}, allow, {}, nothing, V, true},
      {"Windows NT 4", Windows::Nt4Sp6, false, {}, allow, {}, nothing, I, true},
      {"no folder of his own", Windows::Win7Sp1, false, {}, allow, {},
       [](test::FakeWindows& w) {
         // With Program Files read-only and the AppData entry removed, the user has no folder of
         // his own, which must refuse.
         w.MakeFolderReadOnly("C:\\Program Files");
         w.specialFolders.erase(0x1A);
       },
       I, true},
      {"a file for the system folder", Windows::Win7Sp1, false, {}, allow,
       {"<INSTALL>", "a.dll<TO><SYSTEMFOLDER>", "</INSTALL>"}, nothing, I, true},
      {"a file for a folder he may write to", Windows::Win7Sp1, false, {}, allow,
       {"<INSTALL>", "a.dll<TO>D:\\Tools\\New\\a.dll", "</INSTALL>"}, nothing, I, false, user,
       "C:\\Program Files", "C:\\Program Files"},
      {"a file for a folder he may not write to", Windows::Win7Sp1, false, {}, allow,
       {"<INSTALL>", "a.dll<TO>D:\\Shared\\New\\a.dll", "</INSTALL>"}, readOnly({"D:\\Shared"}), I,
       true},
      {"registry of the current user", Windows::Win7Sp1, false, {}, allow,
       {"<REGISTRY>", "CREATEKEY:HKEY_CURRENT_USER\\Software\\App",
        "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\App<VALUE>A<TO>1", "</REGISTRY>"},
       nothing, I, false, user, "C:\\Program Files", "C:\\Program Files"},
      {"registry of the computer", Windows::Win7Sp1, false, {}, allow,
       {"<REGISTRY>", "CREATEKEY:HKEY_CURRENT_USER\\Software\\App",
        "DELETEKEY:HKEY_LOCAL_MACHINE\\Software\\App", "</REGISTRY>"},
       nothing, I, true},
      {"an earlier version he may write to", Windows::Win7Sp1, false, upgrade, allow, {},
       earlier(true), I, false, user, "C:\\Program Files", "C:\\Program Files"},
      {"an earlier version he may not write to", Windows::Win7Sp1, false, upgrade, allow, {},
       earlier(false), I, true},
      {"links move to his own locations", Windows::Win7Sp1, false, {}, allow,
       {"<LINKS>", "<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPALL<NAME>App", "</LINKS>"}, nothing,
       I, false, user, "C:\\Program Files", "C:\\Program Files", {1}},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestRun run;
    test::FakeWindows& w = run.windows;
    RunContext& ctx = run.ctx;
    test::PlayWindows(w, c.windows);
    // The per-user decision only needs the administrator fact, so no other shortage is played.
    if (!c.administrator) test::PlayShortage(w, Shortage::NotAdministrator);
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "INITIALFOLDER:App"};
    lines.insert(lines.end(), c.programInfo.begin(), c.programInfo.end());
    lines.insert(lines.end(), {"</PROGRAMINFO>", "<PREREQUISITES>"});
    lines.insert(lines.end(), c.requirements.begin(), c.requirements.end());
    lines.push_back("</PREREQUISITES>");
    // The default INSTALL section is added only when the case brings none, so a case's own INSTALL
    // section replaces it rather than adding a second one.
    if (std::find(c.sections.begin(), c.sections.end(), "<INSTALL>") == c.sections.end())
      lines.insert(lines.end(), {"<INSTALL>", "app.exe<TO><PROGRAMFOLDER>", "</INSTALL>"});
    lines.insert(lines.end(), c.sections.begin(), c.sections.end());
    ctx.Definition.Lines = lines;
    BuildSectionIndex(ctx.Definition);
    ctx.Os = ReadOsInfo(w, "");
    ctx.Language = Language::English;
    ctx.SetupFolder = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    // These two entries are the Program Files and AppData locations that the expected perUserBase
    // and progpath values name.
    w.specialFolders[0x26] = "C:\\Program Files";
    w.specialFolders[0x1A] = "C:\\Users\\me\\AppData";
    // D:\Tools exists for every case, which is why INITIALBASEPATH:D:\Tools and the D:\Tools\New
    // target count as writable without extra setup.
    for (const char* f : {"C:\\TEMP", "C:\\WINDOWS\\system32", "C:\\Program Files",
                          "C:\\Users\\me\\AppData", "D:\\Tools", "C:\\dist"})
      w.AddFolder(f);
    WireSectionReaders(ctx);  // as setup.exe wires it
    ParseSettings(ctx, ParsePass::Early);
    ctx.SilentLevel = c.silent;
    // Applied after parsing so the case's changes to folders and registry are what the load sees.
    c.computer(w);
    InstallFlow flow(ctx);
    // Load runs the startup checks as well as the per-user decision, so a refusal ends the run
    // from inside Load.
    const int exit = run.ExpectExit([&] { flow.Load(); });
    EXPECT_EQ(exit, c.refused ? 1603 : -1);
    if (c.refused) {
      EXPECT_EQ(run.NoticeTexts(), Lines{kNotAdministrator});
      // InitText1 empty shows the refusal came before the default folder text was prepared.
      EXPECT_TRUE(ctx.State.InitText1.empty()) << "refused before the default folder";
      continue;
    }
    EXPECT_TRUE(run.NoticeTexts().empty());
    EXPECT_EQ(ctx.State.InstallRights, c.rights);
    EXPECT_EQ(ctx.State.PerUserBaseFolder, c.perUserBase);
    EXPECT_EQ(ctx.State.progpath, c.progpath);
    // Only the LINKS case expects a switch: its DESKTOPALL location is recorded as {1}.
    EXPECT_EQ(ctx.State.LoadLinkScopeSwitches, c.linkSwitches);
  }
}

// The load refuses the computer before the prerequisites are looked at and
// before any folder is made or chosen.
TEST(StartupChecks, TheLoadRefusesBeforeThePrerequisites) {
  // Shortage::None gives 2GB, so RAM:2G passes and RAM:4G refuses. The hook counts prerequisite
  // checks so the test can prove a refusal comes first.
  for (bool enoughMemory : {true, false}) {
    CheckRun r(Windows::Win7Sp1, Shortage::None, {}, {enoughMemory ? "RAM:2G" : "RAM:4G"});
    WireSectionReaders(r.ctx);
    // Program Files and the setup folder are provided so the passing load can go on to choose its
    // folder.
    r.w.specialFolders[0x26] = "C:\\Program Files";
    r.w.AddFolder("C:\\dist");
    int prerequisites = 0;
    r.ctx.installWindowHooks.CheckPrerequisites = [&](RunContext&) { ++prerequisites; };
    InstallFlow flow(r.ctx);
    // Snapshot taken before Load, so any folder the load makes shows up as a difference.
    const auto foldersBefore = r.w.Folders();
    EXPECT_EQ(r.Ends([&] { flow.Load(); }), enoughMemory ? -1 : 1603);
    EXPECT_EQ(prerequisites, enoughMemory ? 1 : 0);
    EXPECT_EQ(r.ctx.State.InitText1.empty(), !enoughMemory);
    // The run's private folder is the setup's own (EndSetup removes it); no
    // other folder is made.
    auto folders = r.w.Folders();
    // rfind with position 0 is a starts-with test; it drops only the run's own C:\TEMP\NYX-
    // folders before comparing.
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [](const std::string& f) { return f.rfind("C:\\TEMP\\NYX-", 0) == 0; }),
                  folders.end());
    EXPECT_EQ(folders, foldersBefore);
  }
}

// --- the disk space at the folder confirmation --------------------------------------------

TEST(CheckDiskSpace, AFullDiskSendsTheUserBackOrRefusesASilentRun) {
  // A case with an empty hd has no HD: requirement. FullDisk leaves 300KB, as the expected
  // messages show.
  struct Case {
    std::string hd;
    Shortage shortage;
    SilentLevel silent;
    bool tooLittle, ends;
    std::string notice, returnError;
  };
  const std::string notice =
      "Error: The drive you selected does not have enough disk space to install this program. "
      "This program requires 1MB of space.  The drive you selected has 300KB of space. Please "
      "select a different drive.";
  // No HD: line means no check even on a full disk. An interactive shortage returns true with a
  // notice and does not end the run. Silent ends with the same notice. VerySilent ends with only
  // the return error.
  const Case cases[] = {
      {"", Shortage::FullDisk, I, false, false, "", ""},
      {"1M", Shortage::None, I, false, false, "", ""},
      {"1M", Shortage::FullDisk, I, true, false, notice, ""},
      {"1M", Shortage::FullDisk, SilentLevel::Silent, true, true, notice, ""},
      {"1M", Shortage::FullDisk, V, true, true, "",
       "Not enough disk space to install. 1MB of space is required, but your default drive only "
       "has 300KB of space."},
  };
  for (const Case& c : cases) {
    CheckRun r(Windows::Win7Sp1, c.shortage, {}, c.hd.empty() ? Lines{} : Lines{"HD:" + c.hd});
    r.ctx.SilentLevel = c.silent;
    // A path on drive C, the drive the FullDisk shortage fills.
    r.ctx.State.ProgramPath = "C:\\Program Files\\App";
    bool tooLittle = false;
    EXPECT_EQ(r.Ends([&] { tooLittle = CheckDiskSpace(r.ctx); }), c.ends ? 1603 : -1) << c.hd;
    // tooLittle is only compared when the step returned; an ending step never assigns it, so it
    // would still hold false.
    if (!c.ends) { EXPECT_EQ(tooLittle, c.tooLittle) << c.hd; }
    EXPECT_EQ(r.run.NoticeTexts(), c.notice.empty() ? Lines{} : Lines{c.notice}) << c.hd;
    EXPECT_EQ(r.ReturnError(), c.returnError.empty() ? "" : c.returnError + "\r\n") << c.hd;
  }
}

}  // namespace
}  // namespace nyx
