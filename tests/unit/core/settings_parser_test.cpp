/*
 * Tests ParseSettings, which reads key:value lines from the definition's sections into
 * SetupSettings and the run's flags. A run is parsed twice. The Early pass reads PROGRAMINFO,
 * prerequisites, GUI and the audio keys. The Full pass reads the sections again, resets the values
 * it owns while keeping "initially" values and the early GUI type, and then calls the section
 * readers. Bad values end the run with exit code 1603 and a notice or, for prerequisites, an error
 * box. The Parsed fixture assembles the lines, indexes the sections and turns an exit into a
 * return value.
 */
#include "core/settings_parser.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"
#include "format/setup_definition.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

// A run whose definition is `program` (PROGRAMINFO lines) plus `extra`
// (whole sections), indexed and ready to parse.
struct Parsed {
  TestRun run;
  // This reference binds to run's settings; run is declared first, so it is already built when the
  // reference is set.
  SetupSettings& s = run.ctx.Settings;

  // Puts program inside PROGRAMINFO tags, appends extra as given, and always ends with an empty
  // INSTALL section. C:\Dist is the folder that relative image paths are joined to.
  explicit Parsed(const Lines& program, const Lines& extra = {}, const std::string& cmd = "") {
    Lines lines = {"<PROGRAMINFO>"};
    lines.insert(lines.end(), program.begin(), program.end());
    lines.push_back("</PROGRAMINFO>");
    lines.insert(lines.end(), extra.begin(), extra.end());
    lines.insert(lines.end(), {"<INSTALL>", "</INSTALL>"});
    run.ctx.Definition.Lines = lines;
    run.ctx.SetupFolder = "C:\\Dist";
    run.ctx.CommandLine = cmd;
    // The section index must exist before any pass. Tests that overwrite a line later assign in
    // place, so line positions stay as indexed.
    BuildSectionIndex(run.ctx.Definition);
  }
  // Runs a pass; returns the exit code when the pass ended the run, else -1.
  int Pass(ParsePass pass) {
    // ExpectExit runs the pass and returns its exit code, or -1 if the pass returned normally.
    return run.ExpectExit([&] { ParseSettings(run.ctx, pass); });
  }
};

// Wraps content in opening and closing tags, so index 0 is the opening tag and index 1 is the
// first key line.
Lines Section(const std::string& tag, Lines content) {
  content.insert(content.begin(), "<" + tag + ">");
  content.push_back("</" + tag + ">");
  return content;
}

// NAME keeps its leading blank and VERSION gains a trailing one. Folder values lose their outer
// backslashes. Truth keys need a number, so "yes" reads as false. The file stem drops the blank
// from the name, and the uninstaller name wraps it as Uninstall-<stem>.exe.
TEST(ParseSettings, ProgramInfoValues) {
  Parsed p({" NAME: My App", "VERSION:1.0", "INITIALFOLDER:\\Acme\\App", "INITIALBASEPATH:D:\\Apps\\",
            "UNINSTALLSUPPORT:1", "PATCHINFO:Fixes", "NOINSTALL:WIN95,WIN98",
            "UPGRADELEAVEOLD:1", "UPGRADELEAVEOLDREGISTRY:yes", "PATCHNOUNINSTALLLINK:1"});
  EXPECT_EQ(p.Pass(ParsePass::Full), -1);
  EXPECT_EQ(p.s.Name, " My App");  // the blank after the colon stays
  EXPECT_EQ(p.s.Version, "1.0 ");
  EXPECT_EQ(p.s.InitialFolder, "Acme\\App");
  EXPECT_EQ(p.s.InitialBasePath, "D:\\Apps");
  EXPECT_EQ(p.s.PatchInfo, "Fixes");
  EXPECT_EQ(p.s.NoInstall, "WIN95,WIN98");
  EXPECT_TRUE(p.s.UpgradeLeaveOld);
  EXPECT_FALSE(p.s.UpgradeLeaveOldRegistry);  // "yes" is no number
  EXPECT_TRUE(p.s.PatchNoUninstallLink);
  EXPECT_EQ(p.s.ProgramFileStem, "MyApp");
  EXPECT_EQ(p.s.UninstallerFileName, "Uninstall-MyApp.exe");
}

// NAME: and VERSION: count only at the start of a line, after leading blanks, and the last such
// line wins. A VERSION made only of blanks reads as empty; any other value gets a blank appended.
TEST(ParseSettings, NameAndVersionCountOnlyAtTheStartOfTheLine) {
  struct Case {
    Lines program;
    std::string name, version;
  };
  const Case cases[] = {
      {{"NAME:A", "XNAME:B"}, "A", ""},
      {{"   NAME:A"}, "A", ""},
      {{"NAME:A", "NAME:B"}, "B", ""},  // the last line wins
      {{"NAME:A", "VERSION:   "}, "A", ""},
      {{"NAME:A", "VERSION:"}, "A", ""},
      {{"NAME:A", "VERSION: 2"}, "A", " 2 "},
      {{"NAME:A", "MYVERSION:2"}, "A", ""},
  };
  for (const auto& c : cases) {
    Parsed p(c.program);
    p.Pass(ParsePass::Early);
    EXPECT_EQ(p.s.Name, c.name);
    EXPECT_EQ(p.s.Version, c.version);
  }
}

// The type is matched in any case straight after the colon; a leading blank or an unknown word
// leaves Application. The silent switches raise SilentLevel only for non-Application types, and
// /VERYSILENT outranks /SILENT in either order.
TEST(ParseSettings, SetupTypeAndSilentLevel) {
  struct Case {
    const char* type;
    const char* commandLine;
    SetupType expected;
    SilentLevel silent;
  };
  const Case cases[] = {
      {"TYPE:PATCH", "", SetupType::Patch, SilentLevel::Interactive},
      {"type:appwithupgrade", "/SILENT", SetupType::ApplicationWithUpgradeSupport,
       SilentLevel::Silent},
      {"TYPE:UPGRADEONLY", "/VERYSILENT", SetupType::UpgradeOnly, SilentLevel::VerySilent},
      {"TYPE:UPGRADEONLY", "/silent /verysilent", SetupType::UpgradeOnly, SilentLevel::VerySilent},
      {"TYPE:APPLICATION", "/VERYSILENT", SetupType::Application, SilentLevel::Interactive},
      // The blank spoils it.
      {"TYPE: PATCH", "/SILENT", SetupType::Application, SilentLevel::Interactive},
      {"TYPE:WHATEVER", "", SetupType::Application, SilentLevel::Interactive},
  };
  for (const auto& c : cases) {
    Parsed p({"NAME:A", c.type}, {}, c.commandLine);
    p.Pass(ParsePass::Early);
    EXPECT_EQ(p.s.DeclaredType, c.expected) << c.type;
    EXPECT_EQ(p.run.ctx.SilentLevel, c.silent) << c.type << " " << c.commandLine;
  }
}

// The full pass sees only /SILENT, yet the level raised by the early pass stays.
TEST(ParseSettings, SilentLevelIsNeverLowered) {
  Parsed p({"NAME:A", "TYPE:PATCH"}, {}, "/VERYSILENT");
  p.Pass(ParsePass::Early);
  p.run.ctx.CommandLine = "/SILENT";
  p.Pass(ParsePass::Full);
  EXPECT_EQ(p.run.ctx.SilentLevel, SilentLevel::VerySilent);
}

// PATCHTHIS and UPGRADETHIS both add targets, and names are trimmed. The text after <RUN>, in any
// case, becomes ProgramToRun with blanks and one leading backslash dropped, while a UNC path keeps
// its double backslash.
TEST(ParseSettings, UpgradeTargets) {
  Parsed p({"NAME:A", "PATCHTHIS:  Old App  ", "UPGRADETHIS: Older <RUN> \\bin\\clean.exe /q",
            "UPGRADETHIS:Net <run>\\\\server\\x.exe", "UPGRADETHIS:Plain"});
  p.Pass(ParsePass::Early);
  ASSERT_EQ(p.s.UpgradeTargetCount, 4);
  EXPECT_EQ(p.s.UpgradeTargets[0].ProgramName, "Old App");
  EXPECT_EQ(p.s.UpgradeTargets[1].ProgramName, "Older");
  EXPECT_EQ(p.s.UpgradeTargets[1].ProgramToRun, "bin\\clean.exe /q");
  EXPECT_EQ(p.s.UpgradeTargets[2].ProgramToRun, "\\\\server\\x.exe");
  EXPECT_EQ(p.s.UpgradeTargets[3].ProgramToRun, "");
  // The full pass reads the section again without doubling the list.
  p.Pass(ParsePass::Full);
  EXPECT_EQ(p.s.UpgradeTargetCount, 4);
}

// A hundred targets are accepted. The 101st ends the early pass with 1603 and the generic parse
// notice.
TEST(ParseSettings, TheHundredAndFirstUpgradeTargetIsAnError) {
  for (int count : {100, 101}) {
    Lines program = {"NAME:A"};
    for (int i = 0; i < count; ++i) program.push_back("PATCHTHIS:App " + std::to_string(i));
    Parsed p(program);
    const int exit = p.Pass(ParsePass::Early);
    EXPECT_EQ(exit, count == 100 ? -1 : 1603) << count;
    if (count == 101) {
      EXPECT_EQ(p.run.NoticeTexts(), Lines{kGenericParseError});
    }
  }
}

// With TYPE:PATCH and the flag set, the trimmed VERSION value replaces NAME and Version is left
// empty.
TEST(ParseSettings, PatchFivexFormatMovesTheVersionIntoTheName) {
  Parsed p({"NAME:Ignored", "VERSION: Real Name ", "TYPE:PATCH", "PATCH5XFORMATFLAG:1"});
  p.Pass(ParsePass::Early);
  EXPECT_EQ(p.s.Name, "Real Name");
  EXPECT_EQ(p.s.Version, "");
}

// UPGRADEFOLDERMODE keeps 3, while 0 and 7 fall back to 1. INSTALLAS64BIT also turns on 64-bit
// registry processing unless PROCESSREGISTRYAS64BIT:0 is given, and that key can turn it on by
// itself.
TEST(ParseSettings, UpgradeFolderModeAndRegistryView) {
  struct Case {
    Lines program;
    int mode;
    bool as64, registry64;
  };
  const Case cases[] = {
      {{"UPGRADEFOLDERMODE:7"}, 1, false, false},
      {{"UPGRADEFOLDERMODE:3"}, 3, false, false},
      {{"UPGRADEFOLDERMODE:0"}, 1, false, false},
      {{"INSTALLAS64BIT:1"}, 1, true, true},
      {{"INSTALLAS64BIT:1", "PROCESSREGISTRYAS64BIT:0"}, 1, true, false},
      {{"PROCESSREGISTRYAS64BIT:1"}, 1, false, true},
  };
  for (const auto& c : cases) {
    Lines program = c.program;
    // NAME is added after the case lines, so key order within the section does not matter.
    program.push_back("NAME:A");
    Parsed p(program);
    p.Pass(ParsePass::Early);
    EXPECT_EQ(p.s.UpgradeFolderMode, c.mode);
    EXPECT_EQ(p.s.InstallAs64Bit, c.as64);
    EXPECT_EQ(p.s.ProcessRegistryAs64Bit, c.registry64);
  }
}

// Size and speed values are upper-cased with their blanks kept. VIDEORES is split at the x, with
// blanks around the numbers allowed. NOINSTALLOS fills the same NoInstall field as NOINSTALL.
TEST(ParseSettings, RequirementKeys) {
  Parsed p({"NAME:A"}, Section("PREREQUISITES", {"HD:500mb", "RAM: 1g", "CPU:2ghz",
                                                 "VIDEORES: 1024 x 768 ", "VIDEOBIT:32",
                                                 "NOLIMITOS:0", "ALLOWNONADMIN:1",
                                                 "BYPASSADMINCHECK:1", "REQUIRESELEVATEDADMIN:1",
                                                 "NOINSTALLOS:WIN2000"}));
  EXPECT_EQ(p.Pass(ParsePass::Early), -1);
  EXPECT_EQ(p.s.Hd, "500MB");
  EXPECT_EQ(p.s.Ram, " 1G");
  EXPECT_EQ(p.s.Cpu, "2GHZ");
  EXPECT_EQ(p.s.VideoResWidth, 1024);
  EXPECT_EQ(p.s.VideoResHeight, 768);
  EXPECT_EQ(p.s.VideoBit, 32);
  EXPECT_FALSE(p.s.NoLimitOs);
  EXPECT_TRUE(p.s.AllowNonAdmin && p.s.BypassAdminCheck && p.s.RequiresElevatedAdmin);
  EXPECT_EQ(p.s.NoInstall, "WIN2000");
}

// Sizes without a unit, a resolution without an x, and keys listed as obsolete each show an Error
// message box naming the key. No notice is shown, the splash timer is stopped, and the run exits
// with 1603.
TEST(ParseSettings, MalformedRequirementsEndTheRunWithAnErrorBox) {
  const std::string bytes =
      " setting must specify B,K,M, or G (for bytes, kilobytes, megabytes, gigabytes) after number";
  const std::string obsolete =
      " is no longer supported in NYX Setup. Its functionality is implemented elsewhere. Please "
      "read the Version Changes section of NYX Setup Help for v6.0.";
  struct Case {
    const char* line;
    std::string message;
  };
  const Case cases[] = {
      {"HD:500", "HD:" + bytes},
      {"RAM:512", "RAM:" + bytes},
      {"CPU:2K", "CPU: setting must specify M or G (for megahertz or gigahertz) after number"},
      {"VIDEORES:1024*768", "VIDEORES: setting must be in format like 800x600, etc."},
      {"DOTNETVERSION:2.0", "DOTNETVERSION" + obsolete},
      {"IEVERSION:6", "IEVERSION" + obsolete},
      {"FLASHOCXVERSION:9", "FLASHOCXVERSION" + obsolete},
  };
  for (const auto& c : cases) {
    Parsed p({"NAME:A"}, Section("PREREQUISITES", {c.line}));
    // The timer is set first, so the test can show that the error path clears it.
    p.run.ctx.Flags.Timer1Running = true;
    EXPECT_EQ(p.Pass(ParsePass::Early), 1603) << c.line;
    EXPECT_EQ(p.run.windows.messageBoxes, Lines{"Error|" + c.message});
    EXPECT_TRUE(p.run.host.shown.empty()) << "no notice for " << c.line;
    EXPECT_FALSE(p.run.ctx.Flags.Timer1Running);
  }
}

// WIZARD is stored as Wizard1 and named WIZARD1. Image values are upper-cased and joined to the
// setup folder; the blank before \small.bmp is kept, giving "C:\Dist \SMALL.BMP". Unset check
// boxes default to visible and checked, USELANGUAGE german gives 4, and SHOWPROGRESSBAR accepts
// the word False.
TEST(ParseSettings, GuiKeysAndDefaults) {
  Parsed p({"NAME:A"}, Section("GUI", {"GUITYPE:wizard", "WIZARDLEFTIMAGE:pics\\left.jpg",
                                       "WIZARDSMALLIMAGE: \\small.bmp", "STARTMENUCHECKVISIBLE:1",
                                       "DESKTOPCHECKVALUE:0", "HIRESOLUTIONSCALE:2",
                                       "SHOWWELCOME:1", "USELANGUAGE:german",
                                       "SHOWPROGRESSBAR:False", "DISABLELANGUAGE:RUSSIAN"}));
  p.Pass(ParsePass::Early);
  EXPECT_EQ(p.s.Style, WizardStyle::Wizard1);
  EXPECT_EQ(p.s.GuiType, "WIZARD1");
  EXPECT_EQ(p.s.LeftImage, "C:\\Dist\\PICS\\LEFT.JPG");
  EXPECT_EQ(p.s.SmallImage, "C:\\Dist \\SMALL.BMP");
  EXPECT_TRUE(p.s.StartMenuCheckVisible);
  EXPECT_FALSE(p.s.DesktopCheckValue);
  EXPECT_TRUE(p.s.DesktopCheckVisible);
  EXPECT_TRUE(p.s.ProgramsCheckVisible && p.s.ProgramsCheckValue && p.s.StartMenuCheckValue);
  EXPECT_EQ(p.s.HiResolutionScale, 2);
  EXPECT_TRUE(p.s.ShowWelcome);
  EXPECT_EQ(p.s.UseLanguage, 4);
  EXPECT_FALSE(p.s.ShowProgressBar);
  EXPECT_EQ(p.s.DisableLanguage, "RUSSIAN");
}

// Only the start-menu box defaults to hidden; the other boxes are visible and the style is
// Wizard1.
TEST(ParseSettings, StartMenuCheckBoxIsHiddenByDefault) {
  Parsed p({"NAME:A"});
  p.Pass(ParsePass::Early);
  EXPECT_FALSE(p.s.StartMenuCheckVisible);
  EXPECT_TRUE(p.s.ProgramsCheckVisible);
  EXPECT_TRUE(p.s.DesktopCheckVisible);
  EXPECT_EQ(p.s.Style, WizardStyle::Wizard1);
}

// The type read by the early pass stays after the line is rewritten to WIZARD2. WIZARD4 to WIZARD6
// share the Wizard3 style and each sets its own flag. An unknown type keeps its upper-cased name
// with style Unknown.
TEST(ParseSettings, GuiTypeIsFixedByTheEarlyPass) {
  struct Case {
    const char* value;
    WizardStyle style;
    const char* name;  // as the log names it
    bool w4, w5, w6;
  };
  const Case cases[] = {
      {"WIZARD", WizardStyle::Wizard1, "WIZARD1", false, false, false},
      {"wizard2", WizardStyle::Wizard2, "WIZARD2", false, false, false},
      {"WIZARD4", WizardStyle::Wizard3, "WIZARD4", true, false, false},
      {"WIZARD5", WizardStyle::Wizard3, "WIZARD5", false, true, false},
      {"WIZARD6", WizardStyle::Wizard3, "WIZARD6", false, false, true},
      {"classic", WizardStyle::Classic, "CLASSIC", false, false, false},
      {"MODERN", WizardStyle::Unknown, "MODERN", false, false, false},
  };
  for (const auto& c : cases) {
    Parsed p({"NAME:A"}, Section("GUI", {std::string("GUITYPE:") + c.value}));
    p.Pass(ParsePass::Early);
    // Open is the line of the opening tag, so +1 is the only key line in the section.
    p.run.ctx.Definition.Line(p.run.ctx.Definition.Range(Section::Gui).Open + 1) = "GUITYPE:WIZARD2";
    p.Pass(ParsePass::Full);
    EXPECT_EQ(p.s.Style, c.style) << c.value;
    EXPECT_EQ(p.s.GuiType, c.name) << c.value;
    EXPECT_EQ(p.s.Wizard4, c.w4);
    EXPECT_EQ(p.s.Wizard5, c.w5);
    EXPECT_EQ(p.s.Wizard6, c.w6);
  }
}

TEST(ParseSettings, InitiallyValuesSurviveThePasses) {
  Parsed p({"NAME:A"}, Section("GUI", {"SHOWWELCOME:1", "USELANGUAGE:FRENCH", "MSGONSTARTUP:Hi"}));
  p.Pass(ParsePass::Early);
  // The full pass no longer finds the lines: reset values fall back to their
  // defaults, "initially" values keep what the early pass read.
  p.run.ctx.Definition.Line(p.run.ctx.Definition.Range(Section::Gui).Open + 1) = "";
  p.run.ctx.Definition.Line(p.run.ctx.Definition.Range(Section::Gui).Open + 2) = "";
  p.run.ctx.Definition.Line(p.run.ctx.Definition.Range(Section::Gui).Open + 3) = "";
  p.Pass(ParsePass::Full);
  EXPECT_TRUE(p.s.ShowWelcome);
  EXPECT_EQ(p.s.MessageOnStartup, "Hi");
  // USELANGUAGE is a reset value, so without its line it returns to automatic.
  EXPECT_EQ(p.s.UseLanguage, kUseLanguageAutomatic);
}

// SHOWANIMATION takes a number with blanks around it: 1 keeps animation on, 2 turns it off, and a
// non-number ends the early pass with 1603. With AnimationUnavailable set the key is skipped and
// animation is off. Without the key, the full pass leaves animation on for the classic type and
// turns it off for WIZARD2.
TEST(ParseSettings, ShowAnimation) {
  struct Case {
    const char* gui;
    bool unavailable;
    ParsePass pass;
    int exit;
    bool animationOff;
  };
  const Case cases[] = {
      {"SHOWANIMATION:1", false, ParsePass::Early, -1, false},
      {"SHOWANIMATION: 1 ", false, ParsePass::Early, -1, false},
      {"SHOWANIMATION:2", false, ParsePass::Early, -1, true},
      {"SHOWANIMATION:yes", false, ParsePass::Early, 1603, true},
      {"SHOWANIMATION:1", true, ParsePass::Early, -1, true},
      {"SHOWANIMATION:yes", true, ParsePass::Early, -1, true},  // not read at all
      {"GUITYPE:CLASSIC", false, ParsePass::Full, -1, false},   // classic default: on
      {"GUITYPE:CLASSIC", true, ParsePass::Full, -1, true},
      {"GUITYPE:WIZARD2", false, ParsePass::Full, -1, true},
  };
  for (const auto& c : cases) {
    Parsed p({"NAME:A"}, Section("GUI", {c.gui}));
    p.run.ctx.Flags.AnimationUnavailable = c.unavailable;
    // Full-pass cases run the early pass first, because that pass fixes the GUI type the animation
    // default depends on.
    if (c.pass == ParsePass::Full) p.Pass(ParsePass::Early);
    EXPECT_EQ(p.Pass(c.pass), c.exit) << c.gui;
    EXPECT_EQ(p.run.ctx.Flags.AnimationOff, c.animationOff) << c.gui;
  }
}

// An unrecognised truth word, a number too large, or a missing number each end the full pass with
// 1603 and the generic parse notice.
TEST(ParseSettings, BadTruthOrNumberValuesAreParseErrors) {
  const Lines cases[] = {
      Section("GUI", {"SHOWPROGRESSBAR:maybe"}),
      Section("GUI", {"HIRESOLUTIONSCALE:99999"}),
      Section("MISCELLANEOUS", {"AUTOKEEPEXTRAFILES:abc"}),
      Section("MISCELLANEOUS", {"AUTOKEEPEXTRAFILES:"}),
  };
  for (const auto& extra : cases) {
    Parsed p({"NAME:A"}, extra);
    // extra[1] is the key line, because extra[0] is the opening tag.
    EXPECT_EQ(p.Pass(ParsePass::Full), 1603) << extra[1];
    EXPECT_EQ(p.run.NoticeTexts(), Lines{kGenericParseError}) << extra[1];
  }
}

// A block starts at an MSGONSTARTUP line and runs to /ENDMSGONSTARTUP. Its lines are trimmed and
// joined with CRLF, and section tags inside it become text.
TEST(ParseSettings, MessageBlocks) {
  struct Case {
    Lines extra;
    std::string expected;
  };
  const Case cases[] = {
      {{"MSGONSTARTUP:Hello", "  second line  ", "third", "/ENDMSGONSTARTUP"},
       "Hello\r\nsecond line\r\nthird"},
      {{"MSGONSTARTUP:Only", "/ENDMSGONSTARTUP"}, "Only"},
      // Without its closing line the block is ignored; the GUI key still counts.
      {Section("GUI", {"MSGONSTARTUP:One line", "more"}), "One line"},
      // A block replaces the GUI section's one-line value.
      {{"<GUI>", "MSGONSTARTUP:Start", "</GUI>", "x", "/ENDMSGONSTARTUP"}, "Start\r\n</GUI>\r\nx"},
  };
  for (const auto& c : cases) {
    Parsed p({"NAME:A"}, c.extra);
    p.Pass(ParsePass::Early);
    EXPECT_EQ(p.s.MessageOnStartup, c.expected);
  }
}

// The early pass accepts a missing NAME; the full pass ends with 1603 and kMissingNameError.
TEST(ParseSettings, FullPassNeedsAName) {
  Parsed p({"VERSION:1"});
  EXPECT_EQ(p.Pass(ParsePass::Early), -1);
  EXPECT_EQ(p.Pass(ParsePass::Full), 1603);
  EXPECT_EQ(p.run.NoticeTexts(), Lines{kMissingNameError});
}

// UNINSTALLSUPPORT:0 leaves the uninstaller name empty. For an Application setup a single warning
// notice appears and the pass still returns -1, while a patch gets no notice.
TEST(ParseSettings, WithoutUninstallSupportTheWarningLetsTheRunGoOn) {
  struct Case {
    const char* type;
    bool warned;
  };
  for (const Case& c : {Case{"TYPE:APPLICATION", true}, Case{"TYPE:PATCH", false}}) {
    Parsed p({"NAME:A", "UNINSTALLSUPPORT:0", c.type});
    p.run.ctx.Flags.Timer1Running = true;
    EXPECT_EQ(p.Pass(ParsePass::Full), -1);
    EXPECT_EQ(p.s.UninstallerFileName, "");
    if (c.warned) {
      ASSERT_EQ(p.run.NoticeTexts().size(), 1u);
      EXPECT_EQ(p.run.NoticeTexts()[0].rfind("WARNING: No uninstall program was detected", 0), 0u);
    } else {
      EXPECT_TRUE(p.run.NoticeTexts().empty());
    }
    EXPECT_TRUE(p.run.ctx.Flags.Timer1Running) << "the splash timer runs on after the warning";
  }
}

// The trailing <UNCHECKED> is cut from OPENPROGRAM and clears its check, while OPENREADME defaults
// to checked. Numbers are read with blanks around them. Paths keep their placeholders unresolved.
TEST(ParseSettings, MiscellaneousKeys) {
  Parsed p({"NAME:A"},
           Section("MISCELLANEOUS",
                   {"OPENPROGRAM: <PROGRAMFOLDER>\\app.exe <UNCHECKED>", "OPENREADME:readme.txt",
                    "KEEPLOGFILE:1", "SHOWSUCCESSFUL:0", "AUTOKEEPEXTRAFILES: 2 ", "REBOOT:1",
                    "FORCESHELLUPDATE:0", "ARPICON:<PROGRAMFOLDER>\\a.ico", "NOSYSTEMRESTORE:1",
                    "INSTALLIU:0", "OPENURLUNINSTALL:http://x/bye", "AUDIOPLAY:1"}));
  p.Pass(ParsePass::Full);
  EXPECT_EQ(p.s.ProgramToOpen, "<PROGRAMFOLDER>\\app.exe");
  EXPECT_FALSE(p.s.OpenProgramChecked);
  EXPECT_EQ(p.s.ReadmeToOpen, "readme.txt");
  EXPECT_TRUE(p.s.OpenReadmeChecked);
  EXPECT_TRUE(p.s.KeepLogFile);
  EXPECT_FALSE(p.s.ShowSuccessful);
  EXPECT_EQ(p.s.AutoKeepExtraFiles, 2);
  EXPECT_EQ(p.s.Reboot, 1);
  EXPECT_FALSE(p.s.ForceShellUpdate);
  EXPECT_EQ(p.s.ArpIcon, "<PROGRAMFOLDER>\\a.ico");
  EXPECT_TRUE(p.s.NoSystemRestore);
  EXPECT_FALSE(p.s.InstallIU);
  EXPECT_EQ(p.s.OpenUrlUninstall, "http://x/bye");
  EXPECT_FALSE(p.s.AudioPlay) << "only the early pass reads the audio keys";
}

// The early pass reads the audio keys but leaves KEEPLOGFILE. The full pass then reads it and
// keeps the audio values.
TEST(ParseSettings, EarlyPassReadsOnlyTheAudioKeysOfMiscellaneous) {
  Parsed p({"NAME:A"}, Section("MISCELLANEOUS", {"AUDIOPLAY:1", "AUDIOLOOP:1", "KEEPLOGFILE:1"}));
  p.Pass(ParsePass::Early);
  EXPECT_TRUE(p.s.AudioPlay);
  EXPECT_TRUE(p.s.AudioLoop);
  EXPECT_FALSE(p.s.KeepLogFile);
  EXPECT_TRUE(p.s.InstallIU == false);
  p.Pass(ParsePass::Full);
  EXPECT_TRUE(p.s.KeepLogFile);
  EXPECT_TRUE(p.s.AudioPlay) << "kept from the early pass";
}

// The <RANDOM> tag is always removed from the address. In these cases, with counts 0, 1 or none,
// the address is kept.
TEST(ParseSettings, OpenUrlInstallWithRandom) {
  struct Case {
    const char* line;
    uint32_t ticks;
    const char* expected;
  };
  const Case cases[] = {
      {"OPENURLINSTALL:http://a/", 0, "http://a/"},
      {"OPENURLINSTALL:http://a/<RANDOM>0", 0, "http://a/"},
      {"OPENURLINSTALL:http://a/<RANDOM>", 0, "http://a/"},
      {"OPENURLINSTALL:http://a/<RANDOM>1", 5, "http://a/"},
  };
  for (const auto& c : cases) {
    Parsed p({"NAME:A"}, Section("MISCELLANEOUS", {c.line}));
    p.run.windows.tickCount = c.ticks;
    p.Pass(ParsePass::Full);
    EXPECT_EQ(p.s.OpenUrlInstall, c.expected) << c.line;
  }
  // With n, about one run in n keeps the address; the generator is seeded
  // by the clock, so each seed decides the same way every time.
  for (int n : {3, 5}) {
    int kept = 0;
    for (uint32_t t = 0; t < 1000; ++t) {
      const std::string line = "OPENURLINSTALL:http://a/<RANDOM>" + std::to_string(n);
      Parsed p({"NAME:A"}, Section("MISCELLANEOUS", {line}));
      // Multiplying by 7919 spreads the tick counts that seed the generator; each seed is parsed
      // twice to show it decides the same way both times.
      p.run.windows.tickCount = t * 7919;
      p.Pass(ParsePass::Full);
      kept += !p.s.OpenUrlInstall.empty();
      Parsed again({"NAME:A"}, Section("MISCELLANEOUS", {line}));
      again.run.windows.tickCount = t * 7919;
      again.Pass(ParsePass::Full);
      EXPECT_EQ(again.s.OpenUrlInstall, p.s.OpenUrlInstall) << t;
    }
    // The count kept must fall within 60 either side of 1000 / n.
    EXPECT_GT(kept, 1000 / n - 60) << n;
    EXPECT_LT(kept, 1000 / n + 60) << n;
  }
}

// The extension gets a leading dot when it lacks one. <WITH>, in any case, introduces the program,
// and <ICON> an icon, which otherwise defaults to the program. A line without <WITH> adds nothing.
TEST(ParseSettings, FileTypeAssociations) {
  Parsed p({"NAME:A"}, Section("MISCELLANEOUS",
                               {"FILETYPEASSOCIATE: nyx <WITH> <PROGRAMFOLDER>\\a.exe",
                                "FILETYPEASSOCIATE:.doc<with>w.exe<ICON>w.ico,1",
                                "FILETYPEASSOCIATE:txt notepad.exe"}));
  p.Pass(ParsePass::Full);
  ASSERT_EQ(p.s.FileTypeAssociations.size(), 2u);
  EXPECT_EQ(p.s.FileTypeAssociations[0].Extension, ".nyx");
  EXPECT_EQ(p.s.FileTypeAssociations[0].Program, "<PROGRAMFOLDER>\\a.exe");
  EXPECT_EQ(p.s.FileTypeAssociations[0].Icon, "<PROGRAMFOLDER>\\a.exe");
  EXPECT_EQ(p.s.FileTypeAssociations[1].Extension, ".doc");
  EXPECT_EQ(p.s.FileTypeAssociations[1].Program, "w.exe");
  EXPECT_EQ(p.s.FileTypeAssociations[1].Icon, "w.ico,1");
}

TEST(ParseSettings, PublisherPlaceholdersAreDropped) {
  struct Case {
    const char* line;
    // A pointer to member lets one table check three different string fields.
    std::string SetupSettings::*field;
    const char* expected;
  };
  const Case cases[] = {
      {"PUBLISHER:Somebody", &SetupSettings::Publisher, ""},
      {"PUBLISHER:my company", &SetupSettings::Publisher, ""},
      {"PUBLISHER:Acme", &SetupSettings::Publisher, "Acme"},
      {"PUBLISHERURL:http://WWW.YourCompany.com/", &SetupSettings::PublisherUrl, ""},
      {"SUPPORTURL:https://www.example.com/help", &SetupSettings::SupportUrl, ""},
      {"SUPPORTURL:https://acme.test/help", &SetupSettings::SupportUrl, "https://acme.test/help"},
  };
  for (const auto& c : cases) {
    Parsed p({"NAME:A"}, Section("PUBLISHERINFO", {c.line}));
    p.Pass(ParsePass::Full);
    EXPECT_EQ(p.s.*c.field, c.expected) << c.line;
  }
}

// LANGUAGE<USE>file lines fill the cell for that language's number, so FRENCH fills cell 2, and
// DEFAULT fills kDisclaimerDefaultCell. The blank in "GERMAN " stops it matching, and an unknown
// name is ignored. Lines with no key are trimmed and each is followed by CRLF in DisclaimerText.
TEST(ParseSettings, Disclaimer) {
  Parsed p({"NAME:A"}, Section("DISCLAIMER", {"FRENCH<USE>licence-fr.txt",
                                              "GERMAN <USE> lizenz.txt", "DEFAULT<USE>licence.txt",
                                              "KLINGON<USE>k.txt", "DISCLAIMERTYPE: 1",
                                              "  First line  ", "Second"}));
  p.Pass(ParsePass::Full);
  EXPECT_EQ(p.s.DisclaimerFiles[2], "licence-fr.txt");
  EXPECT_EQ(p.s.DisclaimerFiles[4], "");
  EXPECT_EQ(p.s.DisclaimerFiles[kDisclaimerDefaultCell], "licence.txt");
  EXPECT_EQ(p.s.DisclaimerType, 1);
  EXPECT_EQ(p.s.DisclaimerText, "First line\r\nSecond\r\n");
}

// Without DISCLAIMERTYPE the early pass leaves 0, and the full pass resets it to -1.
TEST(ParseSettings, DisclaimerTypeDefaultsToMinusOneInTheFullPass) {
  Parsed p({"NAME:A"});
  p.Pass(ParsePass::Early);
  EXPECT_EQ(p.s.DisclaimerType, 0);
  p.Pass(ParsePass::Full);
  EXPECT_EQ(p.s.DisclaimerType, -1);
}

TEST(ParseSettings, KeysContainedInLongerKeysMatchThemToo) {
  // Every line is tested against every key: NOINSTALL: lives inside no other
  // key, but a key text anywhere in a line applies, even inside another word.
  Parsed p({"NAME:A", "XUPGRADEFOLDERMODE:2"});
  p.Pass(ParsePass::Early);
  // XUPGRADEFOLDERMODE: contains the key text, so it sets the mode.
  EXPECT_EQ(p.s.UpgradeFolderMode, 2);
}

// The early pass calls only the prerequisites reader. The full pass calls it again, then the eight
// other readers in a fixed order.
TEST(ParseSettings, TheFullPassCallsTheSectionReadersInOrder) {
  Parsed p({"NAME:A"});
  std::vector<std::string> calls;
  auto& r = p.run.ctx.sectionReaders;
  // Builds a reader that records its name when called.
  auto record = [&calls](const char* name) {
    return [&calls, name](RunContext&) { calls.push_back(name); };
  };
  r.Prerequisites = [&calls](RunContext&, ParsePass pass) {
    calls.push_back(pass == ParsePass::Early ? "prerequisites-early" : "prerequisites-full");
  };
  r.Install = record("install");
  r.UpgradeFiles = record("upgradefiles");
  r.Links = record("links");
  r.Registry = record("registry");
  r.UninstallFiles = record("uninstallfiles");
  r.UninstallRegistry = record("uninstallregistry");
  r.RunPrograms = record("runprograms");
  r.UninstallRunPrograms = record("uninstallrunprograms");
  p.Pass(ParsePass::Early);
  p.Pass(ParsePass::Full);
  EXPECT_EQ(calls, (Lines{"prerequisites-early", "prerequisites-full", "install", "upgradefiles",
                          "links", "registry", "uninstallfiles", "uninstallregistry",
                          "runprograms", "uninstallrunprograms"}));
}

// The stem keeps letters, digits, '-', '_' and bytes outside ASCII, and drops blanks, dots,
// brackets and other punctuation.
TEST(MakeProgramFileStem, RemovesCharactersThatCannotNameAFile) {
  EXPECT_EQ(MakeProgramFileStem("My App (v2.0) [beta]!"), "MyAppv20beta");
  EXPECT_EQ(MakeProgramFileStem("a<b>c{d}e@f#g$h%i^j&k*l;m:n,o?p/q\\r'x+y~z`\"-_"), "abcdefghijklmnopqrxyz-_");
  EXPECT_EQ(MakeProgramFileStem("Caf\xC3\xA9"), "Caf\xC3\xA9");
}

}  // namespace
}  // namespace nyx
