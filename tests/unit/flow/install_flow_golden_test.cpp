// A complete install through the install flow alone, with no window at all:
// the log is the one the wizard writes under Wine for the same definition
// (tests/e2e/scenarios/wizard_install.py checks its log against the same
// golden file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "actions/run_programs.h"
#include "actions/registry_section.h"
#include "actions/links.h"
#include "engine/install_section.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"
#include "flow/install_flow.h"
#include "startup/startup_sequence.h"

namespace nyx {
namespace {

using Lines = std::vector<std::string>;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log with the times and the measured values masked, lines joined with
// LF; the labels come from the file the Wine scenario reads too.
std::string Masked(const std::string& log) {
  Lines labels;
  std::istringstream maskFile(ReadText(NYX_SOURCE_DIR "/tests/golden/install_log_masks.txt"));
  for (std::string line; std::getline(maskFile, line);)
    if (!line.empty() && line[0] != '#') labels.push_back(line);
  static const std::regex time(R"(^\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}:\d{2}( [AP]M)? - )");
  // The run's private folder in the user's temporary folder, where the
  // uninstaller image and the updater wait for their copies.
  static const std::regex temp(R"(\): [^<]*\\(S-Uninstall-|NYXIU\.exe<TO>))");
  std::string out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = std::regex_replace(line, time, "<time> - ", std::regex_constants::format_first_only);
    line = std::regex_replace(line, temp, "): <temp>\\$1");
    for (const std::string& label : labels)
      if (line.rfind(label, 0) == 0) line = label + "<measured>";
    out += line + "\n";
  }
  return out;
}

// The wizard scenario's distribution (WIZARD1, English) on the computer the
// Wine prefix plays: Windows 7 SP1, 64-bit, the x86 setup's view of it.
TEST(InstallFlow, ACompleteInstallWithoutAnyWindowWritesTheWizardsLog) {
  test::TestRun run;
  test::FakeWindows& w = run.windows;
  w.version.major = 6;
  w.version.minor = 1;
  w.version.build = 7601;
  w.version.platformId = 2;
  w.version.csdVersion = "Service Pack 1";
  w.version.extendedAvailable = true;
  w.version.servicePackMajor = 1;
  w.runsOn64Bit = true;
  w.restoreServiceWorks = false;  // as under Wine, which has no restore service
  w.windowsFolder = "C:\\windows";
  w.systemFolder = "C:\\windows\\system32";
  w.sysWow64Folder = "C:\\windows\\syswow64";
  w.specialFolders[0x26] = "C:\\Program Files (x86)";
  for (const char* folder : {"C:\\windows\\system32", "C:\\windows\\syswow64",
                             "C:\\Program Files (x86)", "C:\\Program Files"})
    w.AddFolder(folder);
  const Lines definition = {
      "<PROGRAMINFO>", "NAME:Wizard App", "VERSION: 2.0", "INITIALFOLDER:Wizard App",
      "UNINSTALLSUPPORT:1", "</PROGRAMINFO>", "<GUI>", "GUITYPE:WIZARD1",
      "USELANGUAGE:ENGLISH", "</GUI>", "<MISCELLANEOUS>", "KEEPLOGFILE:1",
      "OPENPROGRAM:<PROGRAMFOLDER>\\app.exe<UNCHECKED>", "OPENREADME:<PROGRAMFOLDER>\\readme.txt",
      "</MISCELLANEOUS>", "<DISCLAIMER>", "You may use this program on any number of computers.",
      "It comes without warranty of any kind.", "</DISCLAIMER>", "<INSTALL>",
      "app.exe<TO><PROGRAMFOLDER>\\app.exe", "readme.txt<TO><PROGRAMFOLDER>", "</INSTALL>"};
  std::string text;
  for (const std::string& line : definition) text += line + "\r\n";
  w.AddFile("C:\\dist\\NYXset.dat", text);
  w.AddFile("C:\\dist\\bp-nyxsetflag.dat", "");
  w.AddFile("C:\\dist\\app.exe", "MZ wizard app");
  w.AddFile("C:\\dist\\readme.txt", "read me");
  w.AddFile("C:\\dist\\setup.exe", std::string(200 * 1024, 'x'));  // copied as nyxexec.dat
  w.SetCurrentFolder("C:\\dist");
  w.rcData[16] = "MZ updater stand-in";  // every built setup carries the internet updater

  RunContext& ctx = run.ctx;
  WireSectionReaders(ctx);  // as setup.exe wires it
  RunStartup(ctx);
  InstallFlow flow(ctx);  // the create-folder question is answered Yes
  flow.Load();
  flow.SettleUpgradeType();
  ASSERT_TRUE(flow.ConfirmFolder("C:\\Wizard Target\\Wizard App"));
  uint32_t elapsed = 0;
  ASSERT_EQ(flow.Run(elapsed), RunResult::Installed);
  flow.CleanUp();

  EXPECT_TRUE(run.host.shown.empty()) << "no window was involved";
  EXPECT_EQ(w.FileContent("C:\\Wizard Target\\Wizard App\\app.exe"), "MZ wizard app");
  const std::string goldenPath = NYX_SOURCE_DIR "/tests/golden/wizard_install.log";
  // NYX_UPDATE_GOLDEN=1 writes the log as it now is, to review in the diff.
  if (std::getenv("NYX_UPDATE_GOLDEN"))
    std::ofstream(goldenPath, std::ios::binary)
        << Masked(w.FileContent("C:\\dist\\Install Log-WizardApp.txt"));
  const std::string golden = ReadText(goldenPath);
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Masked(w.FileContent("C:\\dist\\Install Log-WizardApp.txt")), golden);
}

}  // namespace
}  // namespace nyx
