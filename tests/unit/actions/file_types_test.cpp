// File type associations: their lines, the statements they become, and
// what those statements leave in the registry and the log.
#include "actions/file_types.h"

#include <gtest/gtest.h>

#include "actions/registry_section.h"
#include "actions/registry_statements.h"
#include "core/registry_helpers.h"
#include "core/settings_parser.h"
#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

// The FILETYPEASSOCIATE: lines of a MISCELLANEOUS section, parsed.
struct Associations {
  TestRun run;
  // The reference binds to run's context, so run must stay declared first: members are built in
  // declaration order.
  RunContext& ctx = run.ctx;

  // Wraps the given lines in a fixed PROGRAMINFO block and a MISCELLANEOUS section, so each test
  // supplies only its FILETYPEASSOCIATE: lines.
  explicit Associations(const Lines& misc) {
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "UNINSTALLSUPPORT:0", "TYPE:Patch",
                   "</PROGRAMINFO>", "<MISCELLANEOUS>"};
    lines.insert(lines.end(), misc.begin(), misc.end());
    lines.push_back("</MISCELLANEOUS>");
    ctx.Definition.Lines = lines;
    // The section index is built from the finished line list, and ParseSettings finds the sections
    // through it, so it has to come after every line is in place.
    BuildSectionIndex(ctx.Definition);
    // The full pass is the one that fills ctx.Settings.FileTypeAssociations, which every test here
    // reads.
    ParseSettings(ctx, ParsePass::Full);
  }
};

TEST(FileTypeAssociateLines, PartsOfTheLine) {
  struct Case {
    const char* line;
    const char* extension;
    const char* program;
    const char* icon;
  };
  // A bare extension gets one leading dot, and inner dots stay, so x.y becomes .x.y. Markers match
  // in any case and values are trimmed. Without <ICON>, the icon is the program itself.
  const Case cases[] = {
      {"FILETYPEASSOCIATE:abc<WITH>C:\\App\\app.exe", ".abc", "C:\\App\\app.exe", "C:\\App\\app.exe"},
      {"filetypeassociate: .abc <with> C:\\App\\app.exe <icon> C:\\App\\doc.ico ", ".abc",
       "C:\\App\\app.exe", "C:\\App\\doc.ico"},
      {"FILETYPEASSOCIATE:.x.y<WITH>p", ".x.y", "p", "p"},
  };
  for (const Case& c : cases) {
    Associations a({c.line});
    ASSERT_EQ(a.ctx.Settings.FileTypeAssociations.size(), 1u) << c.line;
    const FileTypeAssociation& f = a.ctx.Settings.FileTypeAssociations[0];
    EXPECT_EQ(f.Extension, c.extension) << c.line;
    EXPECT_EQ(f.Program, c.program) << c.line;
    EXPECT_EQ(f.Icon, c.icon) << c.line;
  }
  // A line without the <WITH> marker yields no association at all, not one with an empty program.
  Associations without({"FILETYPEASSOCIATE:abc C:\\App\\app.exe"});
  EXPECT_TRUE(without.ctx.Settings.FileTypeAssociations.empty()) << "a line without <WITH>";
}

TEST(AddFileTypeStatements, ThreeKeysAndThreeDefaultValuesPerAssociation) {
  Associations a({"FILETYPEASSOCIATE:abc<WITH>C:\\App\\app.exe"});
  AddFileTypeStatements(a.ctx);
  const RegistryStatements& r = a.ctx.Run.Registry;
  // For extension abc the class name is "file" plus the extension without its dot (fileabc), and
  // the three keys come in this order: extension, open command, icon.
  EXPECT_EQ(r.CreateKeys, (Lines{"HKEY_CLASSES_ROOT\\.abc",
                                 "HKEY_CLASSES_ROOT\\fileabc\\shell\\open\\command",
                                 "HKEY_CLASSES_ROOT\\fileabc\\DefaultIcon"}));
  ASSERT_EQ(r.SetKeyValues.size(), 3u);
  // The i-th default value goes to the i-th key: the class name, then the program quoted with "%1"
  // after it, then the icon.
  const Lines data = {"fileabc", "\"C:\\App\\app.exe\" \"%1\"", "C:\\App\\app.exe"};
  for (size_t i = 0; i < 3; ++i) {
    const SetKeyValueStatement& s = r.SetKeyValues[i];
    EXPECT_EQ(s.Key, r.CreateKeys[i]);
    EXPECT_EQ(s.ValueName, "");
    EXPECT_EQ(s.Data, data[i]);
    EXPECT_EQ(s.Type, "STRING");
    EXPECT_EQ(s.Condition, kNoCondition);
    // Each statement keeps a line in REGISTRY syntax (key, <VALUE> with an empty name, <TO>,
    // data), and the log below shows exactly that text.
    EXPECT_EQ(s.Line, r.CreateKeys[i] + "<VALUE><TO>" + data[i]);
  }
  // The statements are added to the run's working copy in ctx.Run.Registry, so reparsing or a
  // later attempt still sees only the definition's own statements.
  EXPECT_TRUE(a.ctx.Settings.Registry.CreateKeys.empty()) << "the parsed lists stay as parsed";
}

TEST(AddFileTypeStatements, ProgramsLibrariesAndHelpFilesKeepTheirAssociations) {
  // Every extension listed except .txt is dropped, including .chmx and .xexe, and dll is matched
  // once its dot is added, so no keys are made for any of them.
  for (const char* extension : {".exe", "dll", ".COM", ".chm", ".chmx", ".xexe", ".txt"}) {
    Associations a({std::string("FILETYPEASSOCIATE:") + extension + "<WITH>C:\\App\\app.exe"});
    AddFileTypeStatements(a.ctx);
    const bool dropped = std::string(extension) != ".txt";
    EXPECT_EQ(a.ctx.Run.Registry.CreateKeys.empty(), dropped) << extension;
  }
}

TEST(OpenCommand, TheProgramInQuotationMarksUnlessItNamesTheFile) {
  struct Case {
    const char* program;
    const char* command;
  };
  // An unquoted program is quoted and "%1" is appended. A leading quote without its closing one is
  // completed. A text that already holds "%1" is used as it stands.
  const Case cases[] = {
      {"C:\\Program Files\\App\\app.exe", "\"C:\\Program Files\\App\\app.exe\" \"%1\""},
      {"\"C:\\Program Files\\App\\app.exe", "\"C:\\Program Files\\App\\app.exe\" \"%1\""},
      {"\"C:\\Program Files\\App\\app.exe\"", "\"C:\\Program Files\\App\\app.exe\" \"%1\""},
      {"\"C:\\App\\app.exe\" /open \"%1\"", "\"C:\\App\\app.exe\" /open \"%1\""},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenCommand(c.program), c.command) << c.program;
}

// The associations run with the REGISTRY section: six statements, each with
// its undo record, and the shell is asked to refresh.
TEST(AddFileTypeStatements, RunAsRegistryStatements) {
  Associations a({"FILETYPEASSOCIATE:abc<WITH>C:\\App\\app.exe"});
  test::FakeWindows& w = a.run.windows;
  // With an empty time, the log lines have no time prefix, so the expected text below is exact.
  w.now = "";
  // The log file exists before the statements run because they write their outcome lines to
  // ctx.Log.File.
  a.ctx.Log.File = w.CreateFileForWriting("C:\\log.txt");
  AddFileTypeStatements(a.ctx);
  // The statements' registry view is chosen before they run, and the reads below expect the 32-bit
  // view.
  SelectRegistryView(a.ctx, RegistryViewRule::Statements);
  // Keys are created before any value is set, so each value write finds its key.
  RunCreateKeyStatements(a.ctx);
  RunSetKeyValueStatements(a.ctx);
  EXPECT_EQ(w.FileContent("C:\\log.txt"),
            " - CREATEKEY:HKEY_CLASSES_ROOT\\.abc\r\n - Success\r\n"
            " - CREATEKEY:HKEY_CLASSES_ROOT\\fileabc\\shell\\open\\command\r\n - Success\r\n"
            " - CREATEKEY:HKEY_CLASSES_ROOT\\fileabc\\DefaultIcon\r\n - Success\r\n"
            " - HKEY_CLASSES_ROOT\\.abc<VALUE><TO>fileabc\r\n - Success\r\n"
            " - HKEY_CLASSES_ROOT\\fileabc\\shell\\open\\command<VALUE><TO>\"C:\\App\\app.exe\" "
            "\"%1\"\r\n - Success\r\n"
            " - HKEY_CLASSES_ROOT\\fileabc\\DefaultIcon<VALUE><TO>C:\\App\\app.exe\r\n - Success\r\n");
  const RegistryRoot cr = RegistryRoot::ClassesRoot;
  EXPECT_EQ(w.RegistryString(cr, ".abc", "", RegistryView::Bits32), "fileabc");
  EXPECT_EQ(w.RegistryString(cr, "fileabc\\DefaultIcon", "", RegistryView::Bits32),
            "C:\\App\\app.exe");
  // The undo list names every key on the path from the root, parents before children (fileabc,
  // shell, open, command), then one DELETEVALUE for each default value that was set.
  EXPECT_EQ(a.ctx.Run.UninstallRegistryList,
            (Lines{"DELETEKEY:HKEY_CLASSES_ROOT\\.abc", "DELETEKEY:HKEY_CLASSES_ROOT\\fileabc",
                   "DELETEKEY:HKEY_CLASSES_ROOT\\fileabc\\shell",
                   "DELETEKEY:HKEY_CLASSES_ROOT\\fileabc\\shell\\open",
                   "DELETEKEY:HKEY_CLASSES_ROOT\\fileabc\\shell\\open\\command",
                   "DELETEKEY:HKEY_CLASSES_ROOT\\fileabc\\DefaultIcon",
                   "DELETEVALUE:HKEY_CLASSES_ROOT\\.abc<VALUE>",
                   "DELETEVALUE:HKEY_CLASSES_ROOT\\fileabc\\shell\\open\\command<VALUE>",
                   "DELETEVALUE:HKEY_CLASSES_ROOT\\fileabc\\DefaultIcon<VALUE>"}));
  // The request is left for RefreshShell, which notifies the shell only when the run asked for it.
  EXPECT_TRUE(a.ctx.Flags.ShellRefreshRequest);
}

}  // namespace
}  // namespace nyx
