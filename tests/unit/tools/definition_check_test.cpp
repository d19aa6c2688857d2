// The builder's check runs the setup's own parser: each fatal message of the
// parser comes out as an error at the line it is about, warnings as
// warnings, and the distribution folder is compared with what the
// definition installs, links and runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "actions/registry_section.h"
#include "actions/run_programs.h"
#include "core/settings_parser.h"
#include "definition_check.h"
#include "engine/install_section.h"
#include "engine/uninstall_support.h"
#include "startup/definition_loader.h"

namespace nyxbuild {
namespace {

namespace fs = std::filesystem;

// A small sound definition that cases add lines to.
class Definition {
 public:
  // The starting definition is seven lines: PROGRAMINFO with a name and a version, and INSTALL
  // with one file line. Each case removes lines from it or adds lines to it.
  Definition() {
    lines_ = {"<PROGRAMINFO>", "NAME:Test App", "VERSION: 1.0", "</PROGRAMINFO>",
              "<INSTALL>",     "app.exe<TO><PROGRAMFOLDER>",   "</INSTALL>"};
  }
  // Adds lines at the end of a section (made at the end when missing).
  Definition& In(const std::string& section, std::vector<std::string> added) {
    const std::string open = "<" + section + ">", close = "</" + section + ">";
    // Only the first closing tag counts; new lines go just before it, after any lines already in
    // the section.
    auto at = std::find(lines_.begin(), lines_.end(), close);
    // A missing section is appended at the end, wrapped in its own open and close tags.
    if (at == lines_.end()) {
      lines_.push_back(open);
      lines_.insert(lines_.end(), added.begin(), added.end());
      lines_.push_back(close);
    } else {
      lines_.insert(at, added.begin(), added.end());
    }
    return *this;
  }
  Definition& Without(const std::string& line) {
    // Removes every line equal to the text exactly, not lines that merely contain it.
    lines_.erase(std::remove(lines_.begin(), lines_.end(), line), lines_.end());
    return *this;
  }
  std::string Text() const {
    std::string t;
    // Each line, the last one included, ends in CRLF, as a definition file does.
    for (const auto& l : lines_) t += l + "\r\n";
    return t;
  }
  // The number (from 1) of the first line holding `text`.
  int LineOf(const std::string& text) const {
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].find(text) != std::string::npos) return static_cast<int>(i + 1);
    return 0;
  }

 private:
  std::vector<std::string> lines_;
};

struct Case {
  const char* name;
  Definition definition;
  const char* at;       // text of the line the message is about
  std::string message;  // the message, or its beginning
  // Cases are errors unless they set this to false; warnings give a different exit code.
  bool error = true;
};

// The report is printed as if about NYXset.dat, only to explain a failed expectation.
std::string Describe(const CheckReport& r) { return r.Text("NYXset.dat"); }

// One finding only, at the right line, with the right text and kind.
void ExpectOnly(const Case& c, const CheckReport& report) {
  SCOPED_TRACE(c.name);
  ASSERT_EQ(report.findings.size(), 1u) << Describe(report);
  const Finding& f = report.findings[0];
  EXPECT_EQ(f.line, c.definition.LineOf(c.at)) << Describe(report);
  // Only the beginning of the finding's text is compared, so `message` may be a prefix.
  EXPECT_EQ(f.text.compare(0, c.message.size(), c.message), 0) << Describe(report);
  EXPECT_EQ(f.error, c.error) << Describe(report);
  // An error makes the exit code 2; a report of warnings only makes it 1.
  EXPECT_EQ(report.ExitCode(), c.error ? 2 : 1);
}

const std::string kBytes =
    " setting must specify B,K,M, or G (for bytes, kilobytes, megabytes, gigabytes) after number";
const std::string kObsolete =
    " is no longer supported in NYX Setup. Its functionality is implemented elsewhere.";

TEST(DefinitionCheck, EachFatalMessageOfTheParserAtItsLine) {
  // Each definition here holds exactly one fault, and each is expected to give exactly one finding
  // at the line it names. A missing NAME: is reported at the <PROGRAMINFO> line.
  const std::vector<Case> cases = {
      {"no NAME:", Definition().Without("NAME:Test App"), "<PROGRAMINFO>", nyx::kMissingNameError},
      {"a number beyond a whole number", Definition().In("PROGRAMINFO", {"UNINSTALLSUPPORT:99999"}),
       "UNINSTALLSUPPORT:99999", nyx::kGenericParseError},
      {"progress bar neither true nor false", Definition().In("GUI", {"SHOWPROGRESSBAR:maybe"}),
       "SHOWPROGRESSBAR:", nyx::kGenericParseError},
      {"INSTALL without a file line", Definition().Without("app.exe<TO><PROGRAMFOLDER>"), "<INSTALL>",
       nyx::kGenericParseError},
      {"error mode beyond a whole number", Definition().In("INSTALL", {"ERRORGENERATE:99999"}),
       "ERRORGENERATE:", nyx::kGenericParseError},
      {"HD: without a unit", Definition().In("PREREQUISITES", {"HD:500"}), "HD:500", "HD:" + kBytes},
      {"RAM: without a unit", Definition().In("PREREQUISITES", {"RAM:64"}), "RAM:64", "RAM:" + kBytes},
      {"CPU: without a unit", Definition().In("PREREQUISITES", {"CPU:800"}), "CPU:800",
       "CPU: setting must specify M or G"},
      {"VIDEORES: without an x", Definition().In("PREREQUISITES", {"VIDEORES:1024*768"}), "VIDEORES:",
       "VIDEORES: setting must be in format like 800x600, etc."},
      {"DOTNETVERSION:", Definition().In("PREREQUISITES", {"DOTNETVERSION:2.0"}), "DOTNETVERSION:",
       "DOTNETVERSION" + kObsolete},
      {"IEVERSION:", Definition().In("PREREQUISITES", {"IEVERSION:6"}), "IEVERSION:", "IEVERSION" + kObsolete},
      {"FLASHOCXVERSION:", Definition().In("PREREQUISITES", {"FLASHOCXVERSION:9"}), "FLASHOCXVERSION:",
       "FLASHOCXVERSION" + kObsolete},
      {"many files into the system folder", Definition().In("INSTALL", {"lib\\*.dll<TO><SYSTEMFOLDER>"}),
       "*.dll", nyx::kMultiFileSystemError},
      {"many upgrade files into the system folder",
       Definition().In("UPGRADEFILES", {"*.dat<TO><SYSTEMFOLDER32BIT>"}), "*.dat", nyx::kMultiFileSystemError},
      {"<RECURSIVE> among the files to remove", Definition().In("UNINSTALLFILES", {"<PROGRAMFOLDER>\\*.*<RECURSIVE>"}),
       "<RECURSIVE>", nyx::kRecursiveUninstallNotice},
      {"the upgrader among the programs to run", Definition().In("RUNPROGRAMS", {"NYXUpgrader.exe /x"}),
       "NYXUpgrader", nyx::kUpgraderNotice},
      {"a special folder number that is none", Definition().In("INSTALL", {"b.txt<TO><&HZZ>"}), "<&HZZ>",
       "Setup Error: An error occurred while working with the folders on your computer."},
      {"a registry line number beyond a whole number",
       Definition().In("REGISTRY", {"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>v<TO>x<USING>a.txt<LINENUM>99999"}),
       "<LINENUM>", nyx::kGenericParseError},
      {"link scope offered, links of both scopes",
       Definition()
           .In("GUI", {"SHOWLINKCHANGEOPTION:1"})
           .In("LINKS", {"<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPALL<NAME>A",
                         "<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSUSER<NAME>A"}),
       "SHOWLINKCHANGEOPTION:", "ERROR: You currently have specified both ALL and USER link locations."},
      {"link scope offered, no scope keyword", Definition().In("GUI", {"SHOWLINKCHANGEOPTION:1"}),
       "SHOWLINKCHANGEOPTION:", "ERROR: You specified to use the SHOWLINKCHANGEOPTION:1"},
      {"a window style the setup lacks", Definition().In("GUI", {"GUITYPE:MODERN"}), "GUITYPE:MODERN",
       "GUITYPE: MODERN is not a window style of the setup"},
  };
  // An empty folder path is passed, and these cases expect no findings about the distribution
  // folder.
  for (const Case& c : cases) ExpectOnly(c, CheckDefinition(c.definition.Text(), ""));
}

TEST(DefinitionCheck, WarningsOfTheParserAtTheirLines) {
  const std::vector<Case> cases = {
      {"no uninstaller", Definition().In("PROGRAMINFO", {"UNINSTALLSUPPORT:0"}), "UNINSTALLSUPPORT:0",
       "WARNING: No uninstall program was detected in this setup package.", false},
      {"registry statement without <TO>",
       Definition().In("REGISTRY", {"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>v"}), "SETKEYVALUE:",
       nyx::kMissingValueOrToNotice, false},
  };
  for (const Case& c : cases) ExpectOnly(c, CheckDefinition(c.definition.Text(), ""));
}

TEST(DefinitionCheck, FindsTheErrorsBehindAFatalOne) {
  // After the fatal missing NAME:, checking goes on. Four findings come back in line order, and
  // the lower-case "nyxupgrader" still counts as the upgrader.
  const Definition d = Definition()
                           .Without("NAME:Test App")
                           .In("PREREQUISITES", {"HD:500", "RAM:64"})
                           .In("RUNPROGRAMS", {"nyxupgrader.exe"});
  const CheckReport r = CheckDefinition(d.Text(), "");
  ASSERT_EQ(r.findings.size(), 4u) << Describe(r);
  EXPECT_EQ(r.findings[0].line, d.LineOf("<PROGRAMINFO>"));
  EXPECT_EQ(r.findings[1].line, d.LineOf("HD:500"));
  EXPECT_EQ(r.findings[2].line, d.LineOf("RAM:64"));
  EXPECT_EQ(r.findings[3].line, d.LineOf("nyxupgrader"));
  EXPECT_EQ(r.ExitCode(), 2);
}

TEST(DefinitionCheck, MissingSectionsStopTheCheckAtLineOne) {
  const std::string text = "<PROGRAMINFO>\r\nNAME:X\r\n</PROGRAMINFO>\r\n";
  const CheckReport r = CheckDefinition(text, "");
  ASSERT_EQ(r.findings.size(), 1u) << Describe(r);
  EXPECT_EQ(r.findings[0].line, 1);
  EXPECT_EQ(r.findings[0].text, nyx::kMissingSectionsText);
}

TEST(DefinitionCheck, RefusesWhatASetupCannotRead) {
  struct Bad {
    const char* name;
    std::string text;
    int line;
    const char* message;
  };
  // Definition().Text() has seven lines, and the loop adds 7993 filler lines for values 7 through
  // 7999, giving 8000 lines in all.
  std::string tooLong = Definition().Text();
  for (int lines = 7; lines < 8000; ++lines) tooLong += "; filler\r\n";
  const std::vector<Bad> cases = {
      {"a NUL byte", std::string("<PROGRAMINFO>\r\nNAME:X\r\nVER\0SION\r\n", 27), 3, "the definition is not text"},
      {"UTF-16", std::string("\xFF\xFE<\0P\0", 6), 1, "the definition is not text"},
      {"already enciphered", "&2lal,][fO:PKmKs^Wnnv@@K'ZaM,j\r\nabc\r\n", 1, "the definition is enciphered"},
      {"8000 lines", tooLong, 8000, "the definition has 8000 lines; a setup reads 7999 at most"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport r = CheckDefinition(c.text, "");
    // Only the first finding is checked; others may follow it.
    ASSERT_FALSE(r.findings.empty());
    EXPECT_EQ(r.findings[0].line, c.line) << Describe(r);
    EXPECT_EQ(r.findings[0].text.rfind(c.message, 0), 0u) << Describe(r);
    EXPECT_EQ(r.ExitCode(), 2);
  }
}

// ---- the distribution folder ---------------------------------------------------

class DistributionFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder, named by the run's random seed and the test's name. Any
    // leftover from an earlier run is removed first.
    root_ = fs::temp_directory_path() / ("nyxbuild-check-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void File(const std::string& relative) {
    const fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    // Each file holds a single "x", since the check looks only at names and places.
    std::ofstream(p) << "x";
  }
  std::string Root() const { return root_.string(); }

  fs::path root_;
};

TEST_F(DistributionFolder, TellsWhatTheUsersComputerWouldMiss) {
  // These three files are all that the sound definition below needs.
  File("app.exe");
  File("Docs/Guide.TXT");
  File("setup2.exe");
  const std::vector<Case> cases = {
      {"a file to install", Definition().In("INSTALL", {"missing.dll<TO><PROGRAMFOLDER>"}), "missing.dll",
       "\"missing.dll\" is missing from the distribution folder"},
      {"a folder of many files", Definition().In("INSTALL", {"extras\\*.*<TO><PROGRAMFOLDER>\\extras"}),
       "extras", "folder \"extras\" is missing from the distribution folder"},
      {"a pattern that matches nothing", Definition().In("INSTALL", {"docs\\*.pdf<TO><PROGRAMFOLDER>\\docs"}),
       "*.pdf", "no file of the distribution folder matches \"docs\\*.pdf\"", false},
      {"a program to run", Definition().In("RUNPROGRAMS", {"vcredist.exe /q"}), "vcredist",
       "\"vcredist.exe\" is missing from the distribution folder"},
      {"a disclaimer file", Definition().In("DISCLAIMER", {"DEFAULT<USE>licence.txt"}), "licence.txt",
       "disclaimer file \"licence.txt\" is missing from the distribution folder"},
      {"a link to a file nothing installs",
       Definition().In("LINKS", {"<PROGRAMFOLDER>\\help.chm<LOCATION>PROGRAMSALL\\T<NAME>Help"}), "help.chm",
       "the link \"Help\" points to <PROGRAMFOLDER>\\help.chm, which nothing installs", false},
      {"a program to open that nothing installs", Definition().In("MISCELLANEOUS", {"OPENPROGRAM:<PROGRAMFOLDER>\\run.exe"}),
       "OPENPROGRAM:", "OPENPROGRAM: names <PROGRAMFOLDER>\\run.exe, which nothing installs", false},
  };
  for (const Case& c : cases) ExpectOnly(c, CheckDefinition(c.definition.Text(), Root()));

  // Found in any case, through patterns and subfolders, and a link to what a
  // pattern installs: no finding.
  const Definition sound = Definition()
                               .In("INSTALL", {"DOCS\\*.txt<TO><PROGRAMFOLDER>\\help"})
                               .In("LINKS", {"<PROGRAMFOLDER>\\help\\guide.txt<LOCATION>PROGRAMSALL\\T<NAME>Guide",
                                             "<PROGRAMFOLDER>\\APP.EXE<LOCATION>DESKTOPALL<NAME>T"})
                               .In("RUNPROGRAMS", {"\\setup2.exe /quiet", "<PROGRAMFOLDER>\\app.exe"});
  const CheckReport r = CheckDefinition(sound.Text(), Root());
  EXPECT_TRUE(r.findings.empty()) << Describe(r);
}

TEST_F(DistributionFolder, NoFalseAlarmOnTheSampleProject) {
  // Only the names of the sample's files are copied, each with the one-byte content, into the test
  // folder.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(NYX_SOURCE_DIR "/samples/demo/files"))
    if (e.is_regular_file())
      File(e.path().lexically_relative(NYX_SOURCE_DIR "/samples/demo/files").string());
  File("nyxnotes.exe");  // built by the Windows tree into the distribution
  // Reading in binary keeps the definition's CRLF line ends exactly as stored.
  std::ifstream in(NYX_SOURCE_DIR "/samples/demo/NYXset.dat", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const CheckReport r = CheckDefinition(text, Root());
  EXPECT_TRUE(r.findings.empty()) << Describe(r);
  // Besides giving no findings, the check must have parsed the definition and kept its settings,
  // whose Name is read here.
  EXPECT_TRUE(r.parsed);
  EXPECT_EQ(r.settings.Name, "NYX Demo Notes");
}

}  // namespace
}  // namespace nyxbuild
