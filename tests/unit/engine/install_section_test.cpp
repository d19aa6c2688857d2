/*
 * Tests how the engine reads the <INSTALL> section of a definition into `Settings.InstallEntries`.
 * The `Section` helper wraps the given lines in a minimal definition, indexes its sections and
 * fixes the distribution folder and system folder. Each test then calls `ReadInstallSection` and
 * checks either the entries built or the exit code and notice of a refused section. Mode lines
 * change the entries that follow them, and an uninstaller name reserves the first entry.
 */
#include "engine/install_section.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"
#include "core/settings_parser.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

struct Section {
  TestRun run;
  // An empty uninstaller name means no entry is reserved for it.
  explicit Section(Lines install, const std::string& uninstaller = "") {
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "</PROGRAMINFO>", "<INSTALL>"};
    lines.insert(lines.end(), install.begin(), install.end());
    lines.push_back("</INSTALL>");
    run.ctx.Definition.Lines = lines;
    BuildSectionIndex(run.ctx.Definition);
    // Relative sources resolve under this folder.
    run.ctx.State.InitCurrentDir = "C:\\dist";
    run.ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    run.ctx.Settings.UninstallerFileName = uninstaller;
  }
  int Read() { return run.ExpectExit([&] { ReadInstallSection(run.ctx); }); }
  const std::vector<InstallEntry>& Entries() { return run.ctx.Settings.InstallEntries; }
};

TEST(ReadInstallSection, CompletesSourcesAndDestinations) {
  struct Case {
    const char* line;
    const char* source;
    const char* destination;
  };
  // A source gains "C:\dist\" without doubling a leading backslash. When the destination is a
  // folder (a keyword, or a path ending in a backslash), only the source's file name is appended:
  // "data\*.*" into <PROGRAMFOLDER> gives "<PROGRAMFOLDER>\*.*". The <to> separator matches in any
  // case, and spaces around it are dropped. <RECURSIVE> stays on the source, and an explicit file
  // destination is kept as written.
  const Case cases[] = {
      {"readme.txt<TO><PROGRAMFOLDER>", "C:\\dist\\readme.txt", "<PROGRAMFOLDER>\\readme.txt"},
      {"readme.txt <to> <PROGRAMFOLDER>\\doc\\read.txt", "C:\\dist\\readme.txt",
       "<PROGRAMFOLDER>\\doc\\read.txt"},
      {"\\bin\\*.dll<TO><PROGRAMFOLDER>\\bin", "C:\\dist\\bin\\*.dll", "<PROGRAMFOLDER>\\bin\\*.dll"},
      {"data\\*.*<RECURSIVE><TO><PROGRAMFOLDER>\\data\\", "C:\\dist\\data\\*.*<RECURSIVE>",
       "<PROGRAMFOLDER>\\data\\*.*"},
      {"data\\*.*<TO><PROGRAMFOLDER>", "C:\\dist\\data\\*.*", "<PROGRAMFOLDER>\\*.*"},
      {"x.dll<TO><SYSTEMFOLDER32BIT>", "C:\\dist\\x.dll", "<SYSTEMFOLDER32BIT>\\x.dll"},
      {"a.txt<TO>C:\\Data\\b.txt", "C:\\dist\\a.txt", "C:\\Data\\b.txt"},
  };
  for (const auto& c : cases) {
    Section s({c.line});
    ASSERT_EQ(s.Read(), -1) << c.line;
    ASSERT_EQ(s.Entries().size(), 1u);
    EXPECT_EQ(s.Entries()[0].Source, c.source) << c.line;
    EXPECT_EQ(s.Entries()[0].Destination, c.destination) << c.line;
  }
}

TEST(ReadInstallSection, ModesApplyToTheLinesThatFollow) {
  // Entry a shows the defaults: error mode 1 and overwrite 0. "OVERWRITE: 1" is read despite the
  // space, and "ERRORGENERATE:2.5" gives 2. The comment line and the NYXInternetUpdater.exe line
  // produce no entries, which leaves four.
  Section s({"a<TO><PROGRAMFOLDER>", "OVERWRITE:0", "b<TO><PROGRAMFOLDER>", "OVERWRITE: 1",
             "ERRORGENERATE:0", "c<TO><PROGRAMFOLDER>", "ERRORGENERATE:2.5", "OVERWRITE:2",
             "d<TO><PROGRAMFOLDER>", "a comment line", "NYXInternetUpdater.exe<TO><PROGRAMFOLDER>"});
  ASSERT_EQ(s.Read(), -1);
  const auto& e = s.Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].ErrorMode, 1);
  EXPECT_EQ(e[0].OverwriteMode, 0);
  EXPECT_EQ(e[1].OverwriteMode, 0);
  EXPECT_EQ(e[2].OverwriteMode, 1);
  EXPECT_EQ(e[2].ErrorMode, 0);
  EXPECT_EQ(e[3].ErrorMode, 2);
  EXPECT_EQ(e[3].OverwriteMode, 2);
}

TEST(ReadInstallSection, ReservesTheFirstEntryForTheUninstaller) {
  Section s({"a<TO><PROGRAMFOLDER>"}, "Uninstall-App.exe");
  ASSERT_EQ(s.Read(), -1);
  ASSERT_EQ(s.Entries().size(), 2u);
  EXPECT_TRUE(s.Entries()[0].IsUninstaller);
  EXPECT_EQ(s.Entries()[0].ErrorMode, 1);
  EXPECT_EQ(s.Entries()[1].Source, "C:\\dist\\a");
}

// Wildcard sources are refused into either system-folder keyword and into any path at or under
// System32, matched without regard to case. A sibling folder such as "System32Extra", or a single
// named file, is accepted.
TEST(ReadInstallSection, RefusesWildcardsIntoTheSystemFolder) {
  struct Case {
    const char* line;
    bool refused;
  };
  const Case cases[] = {
      {"*.*<TO><SYSTEMFOLDER32BIT>", true},
      {"*.dll<TO><systemfolder64bit>", true},
      {"*.*<TO>C:\\Windows\\System32", true},
      {"*.dll<TO>c:\\windows\\SYSTEM32\\drivers\\", true},
      {"*.*<TO>C:\\Windows\\System32Extra", false},  // a folder beside it
      {"x.dll<TO>C:\\Windows\\System32", false},
  };
  for (const auto& c : cases) {
    Section s({c.line});
    EXPECT_EQ(s.Read(), c.refused ? 1603 : -1) << c.line;
    EXPECT_EQ(s.run.NoticeTexts(), c.refused ? Lines{kMultiFileSystemError} : Lines{}) << c.line;
  }
}

TEST(ReadInstallSection, ASectionWithoutFileLinesIsADefinitionError) {
  // Mode lines and the updater line, matched here in lower case, do not count as file lines, and
  // the reserved uninstaller entry alone does not make the section valid.
  for (const Lines& lines : {Lines{}, Lines{"OVERWRITE:1"}, Lines{"nyxinternetupdater.exe<TO>x"}}) {
    Section s(lines, "Uninstall-App.exe");
    EXPECT_EQ(s.Read(), 1603);
    EXPECT_EQ(s.run.NoticeTexts(), Lines{kGenericParseError});
  }
}

}  // namespace
}  // namespace nyx
