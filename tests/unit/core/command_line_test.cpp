/*
 * Checks the command-line helpers against fixed tables. LocateSetup splits the raw text after the
 * program name into the setup folder, the executable's folder and what is left. HasSwitch looks
 * for one switch in a line, and FolderSwitchValue reads the "/DIR=" folder. SwitchTable's entries
 * are checked for form and for uniqueness. Each test loops over its rows and streams the input
 * into the failure message, so a failing row names itself.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

namespace nyx {
namespace {

// One LocateSetup row: the raw text, then the SetupFolder, ExeFolder and CommandLine expected in
// the result.
struct LocateCase {
  const char* raw;
  const char* setupFolder;
  const char* exeFolder;
  const char* commandLine;
};

TEST(LocateSetup, FindsTheFolderOfALeadingDefinitionPath) {
  // From the rows: without a leading definition path, the setup folder is the executable's folder
  // and ExeFolder stays empty. When a path ending in the definition file name (any case) comes
  // first, its folder becomes SetupFolder, the executable's folder moves to ExeFolder, and only
  // the trimmed text after the path is kept. For example "D:\NYXSET.DAT/DATDIAG" gives "D:" and
  // "/DATDIAG".
  const LocateCase cases[] = {
      {"", "C:\\dist", "", ""},
      {"/SILENT /CLEAR", "C:\\dist", "", "/SILENT /CLEAR"},
      {"D:\\builds\\app\\NYXset.dat /SILENT", "D:\\builds\\app", "C:\\dist", "/SILENT"},
      {"  D:\\builds\\app\\nyxset.dat   ", "D:\\builds\\app", "C:\\dist", ""},
      {"D:\\NYXSET.DAT/DATDIAG", "D:", "C:\\dist", "/DATDIAG"},
      {"D:\\builds\\\\NYXset.dat /PS", "D:\\builds", "C:\\dist", "/PS"},
      {"\\\\server\\share\\NYXset.dat /PS", "\\\\server\\share", "C:\\dist", "/PS"},
      // A calling program quotes a path with blanks.
      {"\"D:\\My Builds\\NYXset.dat\" /VERYSILENT", "D:\\My Builds", "C:\\dist", "/VERYSILENT"},
  };
  for (const auto& c : cases) {
    // Every row uses the same executable path, so the expected folders depend only on the raw
    // text.
    const SetupLocation loc = LocateSetup("C:\\dist\\setup.exe", c.raw);
    EXPECT_EQ(loc.SetupFolder, c.setupFolder) << c.raw;
    EXPECT_EQ(loc.ExeFolder, c.exeFolder) << c.raw;
    EXPECT_EQ(loc.CommandLine, c.commandLine) << c.raw;
  }
}

TEST(HasSwitch, FindsSwitchesAnywhereInAnyCase) {
  struct Case {
    const char* line;
    Switch s;
    bool expected;
  };
  // The rows show a case-blind substring search, so "x/SiLeNtx" counts but "/VERYSILENT" does not
  // contain "/SILENT". Diag is the exception and must equal the whole line.
  const Case cases[] = {
      {"/silent", Switch::Silent, true},
      {"x/SiLeNtx", Switch::Silent, true},
      {"/VERYSILENT", Switch::Silent, false},
      {"/PS", Switch::PatchStub, true},
      {"/NOAUTORUN", Switch::NoAutorun, true},
      {"/TESTXP64", Switch::TestXp64, true},
      {"", Switch::DatDiag, false},
      // "/DIAG" counts only as the whole command line.
      {"/DIAG", Switch::Diag, true},
      {"/diag", Switch::Diag, true},
      {"/DIAG /SILENT", Switch::Diag, false},
      {" /DIAG", Switch::Diag, false},
      {"/DATDIAG", Switch::Diag, false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasSwitch(c.line, c.s), c.expected) << c.line;
}

// "/DIR=" keeps the folder's case; quotation marks around a folder with
// blanks, or around the whole switch as argument lists write it, are not
// part of the folder, and the folder ends where they end.
TEST(FolderSwitchValue, TakesTheFolderAsWrittenQuotedOrNot) {
  struct Case {
    const char* line;
    std::optional<std::string> folder;
  };
  // Only a line with no "/DIR=" gives nullopt. An empty value gives "", an unclosed quote runs to
  // the end of the line, and a tab ends an unquoted folder just as a blank does.
  const Case cases[] = {
      {"/QUIET", std::nullopt},
      {"/DIR=C:\\Apps\\My", "C:\\Apps\\My"},
      {"/dir=c:\\apps /QUIET", "c:\\apps"},
      {"/QUIET /DIR=\"C:\\Program Files\\My App\" /ACCEPTLICENSE", "C:\\Program Files\\My App"},
      {"/QUIET \"/DIR=C:\\Program Files\\My App\" /ACCEPTLICENSE", "C:\\Program Files\\My App"},
      {"/DIR=\"C:\\No End", "C:\\No End"},
      {"/DIR=\\\\server\\share\\App\t/QUIET", "\\\\server\\share\\App"},
      {"/DIR= /QUIET", ""},
      {"/DIR=", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderSwitchValue(c.line), c.folder) << c.line;
}

TEST(SwitchTable, EverySwitchIsUpperCaseAndUnique) {
  size_t n = 0;
  const SwitchEntry* table = SwitchTable(&n);
  // The count is fixed at 22, so adding or removing a switch must change this number too.
  EXPECT_EQ(n, 22u);
  for (size_t i = 0; i < n; ++i) {
    const std::string text = table[i].text;
    EXPECT_EQ(text[0], '/');
    // Only ASCII lower-case letters are rejected; digits and other signs may appear. Each pair is
    // compared once, with j running past i, so a duplicate anywhere in the table is caught.
    for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
    for (size_t j = i + 1; j < n; ++j) EXPECT_NE(text, table[j].text);
  }
}

}  // namespace
}  // namespace nyx
