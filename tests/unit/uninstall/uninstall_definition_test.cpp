// The uninstall definition file read into data: every section as the setup
// writes it, and the cut or damaged files that must be refused whole.
#include "uninstall/uninstall_definition.h"

#include <gtest/gtest.h>

#include <functional>

#include "uninstall_files.h"

namespace nyx::uninstall {
namespace {

using test::DefinitionText;
using Lines = std::vector<std::string>;

// Checks the reader's contract for every call: when it refuses, the problem text must not be
// empty.
std::optional<UninstallDefinition> Read(const std::string& text) {
  std::string problem;
  auto d = ReadUninstallDefinition(text, problem);
  EXPECT_TRUE(d || !problem.empty());
  return d;
}

// The default parts are overridden with every key the reader knows, so each field is checked
// against a value that differs from its default.
TEST(UninstallDefinition, ReadsEverySectionAsTheSetupWritesIt) {
  DefinitionText t;
  // 64BITMODE:2 is expected as Files64Registry32, while the default 0 from DefinitionText and a
  // missing key both give Bits32.
  t.programInfo = {"TYPE:Patch", "MANUALUNINSTALLSUPPORT:YES", "REMPROGFOLDER:1",
                   "OLDREMOVEDSAMEFOLDER:1", "ADMINREQ:1", "64BITMODE:2"};
  // LANGUAGE:800 is expected as Japanese, and ADDEDAUTORUNUNINSTALLTO fills PatchedDefinition.
  t.miscellaneous = {"LANGUAGE:800",
                     "OVFOLDERNUM:2",
                     "SFBFOLDERNUM:1",
                     "ADDEDAUTORUNUNINSTALLTO:C:\\Program Files\\Notes\\NYXun.dat",
                     "AUTOKEEPEXTRAFILES:1",
                     "MAINPROG:C:\\Program Files\\Notes\\notes.exe",
                     "REQUIRESELEVATEDADMIN:1",
                     "UNINSTALLSHELLREFRESH:1",
                     "NOVIRTUALSTOREPROCESS:1",
                     "OPENURLUNINSTALL:https://example.com/goodbye"};
  // The <64BIT> and <32bit> markers are matched in any case. They are cut from the path and set
  // View, and a path without a marker is OfInstall. The wildcard entry is counted but not checked
  // further.
  t.files = {"C:\\Program Files\\Notes\\notes.exe", "C:\\WINDOWS\\system32\\n64.dll<64BIT>",
             "C:\\WINDOWS\\system32\\n32.dll<32bit>", "C:\\Program Files\\Notes\\logs\\*.log"};
  // DefinitionText writes these after the flag line inside UNINSTALLFILES. The expected count of
  // four files shows that neither the flag nor these folders end up in Files.
  t.createdFolders = {"C:\\Program Files\\Notes\\docs", "C:\\Program Files\\Notes\\docs\\en"};
  // Registry lines are expected back unchanged, with their <VALUE>, <TO> and <TYPE> markers left
  // for later steps to split.
  t.registry = {"DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes",
                "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\A<VALUE>v<TO>1<TYPE>DWORD"};
  t.runPrograms = {"C:\\Program Files\\Notes\\notes.exe /cleanup"};
  t.parents = {"C:\\Program Files\\Vendor"};

  const auto d = Read(t.Text());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Name, "Notes");
  EXPECT_EQ(d->Version, "2.1");
  EXPECT_EQ(d->Type, "Patch");
  EXPECT_TRUE(d->RemoveProgramFolder);
  EXPECT_TRUE(d->AdminInstall);
  EXPECT_EQ(d->Mode, BitMode::Files64Registry32);
  EXPECT_EQ(d->Language, Language::Japanese);
  EXPECT_EQ(d->OverwriteBackupFolder, 2);
  EXPECT_EQ(d->SystemBackupFolder, 1);
  EXPECT_EQ(d->PatchedDefinition, "C:\\Program Files\\Notes\\NYXun.dat");
  EXPECT_TRUE(d->KeepExtraFiles);
  EXPECT_EQ(d->MainProgram, "C:\\Program Files\\Notes\\notes.exe");
  EXPECT_TRUE(d->RequiresElevatedAdmin);
  EXPECT_TRUE(d->ShellRefresh);
  EXPECT_TRUE(d->NoVirtualStore);
  EXPECT_EQ(d->OpenUrl, "https://example.com/goodbye");
  // The title keeps the blank after the version: the Add/Remove key has it.
  EXPECT_EQ(d->Title, "Notes 2.1 ");
  ASSERT_EQ(d->Files.size(), 4u);
  EXPECT_EQ(d->Files[0].Path, "C:\\Program Files\\Notes\\notes.exe");
  EXPECT_EQ(d->Files[0].View, FileView::OfInstall);
  EXPECT_EQ(d->Files[1].Path, "C:\\WINDOWS\\system32\\n64.dll");
  EXPECT_EQ(d->Files[1].View, FileView::Bits64);
  EXPECT_EQ(d->Files[2].Path, "C:\\WINDOWS\\system32\\n32.dll");
  EXPECT_EQ(d->Files[2].View, FileView::Bits32);
  EXPECT_EQ(d->CreatedFolders, t.createdFolders);
  EXPECT_EQ(d->Registry, t.registry);
  EXPECT_EQ(d->RunPrograms, t.runPrograms);
  EXPECT_EQ(d->ProgramFolderParents, t.parents);
}

// An empty version leaves the title as the bare name, with no blanks. Keys that are left out are
// read as false, zero or Bits32.
TEST(UninstallDefinition, OptionalPartsTakeTheirDefaults) {
  DefinitionText t;
  t.version = "";
  t.programInfo = {"TYPE:Application"};
  t.miscellaneous = {"LANGUAGE:1300"};  // no such language: English
  const auto d = Read(t.Text());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Title, "Notes");
  EXPECT_FALSE(d->RemoveProgramFolder);
  EXPECT_FALSE(d->AdminInstall);
  EXPECT_EQ(d->Mode, BitMode::Bits32);
  EXPECT_EQ(d->Language, Language::English);
  EXPECT_EQ(d->OverwriteBackupFolder, 0);
  EXPECT_TRUE(d->Files.empty());
  EXPECT_TRUE(d->RunPrograms.empty());
}

// The address contains "NAME:" and "64BITMODE:7" in its middle. If they were read as keys, the
// name would change and the mode 7 would be refused, so keeping both proves that keys count only
// at a line's start.
TEST(UninstallDefinition, KeysCountOnlyAtTheStartOfTheirLine) {
  DefinitionText t;
  t.miscellaneous = {"LANGUAGE:100", "OPENURLUNINSTALL:https://example.com/?NAME:Other&64BITMODE:7"};
  const auto d = Read(t.Text());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Name, "Notes");
  EXPECT_EQ(d->OpenUrl, "https://example.com/?NAME:Other&64BITMODE:7");
}

// Bare LF and bare CR line ends are tried here; CR LF is what Text() gives every other test.
TEST(UninstallDefinition, AcceptsLineEndsOfAnyKind) {
  DefinitionText t;
  t.files = {"C:\\App\\a.txt"};
  for (const char* end : {"\n", "\r"}) {
    std::string text;
    for (const std::string& line : t.Lines()) text += line + end;
    const auto d = Read(text);
    // Prints 10 or 13, so a failure shows which line end broke.
    ASSERT_TRUE(d) << int(end[0]);
    ASSERT_EQ(d->Files.size(), 1u);
    EXPECT_EQ(d->Files[0].Path, "C:\\App\\a.txt");
  }
}

// Each case damages an otherwise valid text in one way. The reader must refuse it as a whole, with
// a problem text that names the fault.
TEST(UninstallDefinition, RefusesCutAndDamagedFiles) {
  struct Case {
    const char* name;
    std::function<std::string(DefinitionText&)> text;
    const char* problem;  // part of the description
  };
  // Removes the first place where the line and its CR LF appear. If they are not found, the text
  // comes back unchanged, so a case that expects a refusal would then fail visibly.
  auto without = [](const std::string& text, const std::string& line) {
    std::string out = text;
    const size_t at = out.find(line + "\r\n");
    return at == std::string::npos ? out : out.erase(at, line.size() + 2);
  };
  const Case cases[] = {
      {"empty", [](DefinitionText&) { return std::string(); }, "empty"},
      {"cut before the end line",
       [](DefinitionText& t) {
         const std::string text = t.Text();
         // Keeps everything before the end line, so every section is still closed and only the end
         // line is missing.
         return text.substr(0, text.find("*****END"));
       },
       "end line"},
      {"cut in the middle of the registry",
       [](DefinitionText& t) {
         // A registry line makes the cut fall after real content. The expected problem is still
         // the missing end line, not the unclosed section.
         t.registry = {"DELETEKEY:HKEY_CURRENT_USER\\Software\\Notes"};
         const std::string text = t.Text();
         return text.substr(0, text.find("</REGISTRY>"));
       },
       "end line"},
      {"a section not closed",
       [&](DefinitionText& t) { return without(t.Text(), "</UNINSTALLFILES>"); },
       "not closed"},
      {"the last section not closed",
       [&](DefinitionText& t) {
         // REMOVEPROGRAMFOLDERS is written only when it has lines, so a parent is needed for the
         // tag to exist and be removed.
         t.parents = {"C:\\Vendor"};
         return without(t.Text(), "</REMOVEPROGRAMFOLDERS>");
       },
       "not closed"},
      {"a closing tag without its opening",
       [&](DefinitionText& t) { return without(t.Text(), "<REGISTRY>"); }, "not opened"},
      {"a required section missing",
       [&](DefinitionText& t) {
         // With both tags gone the section is missing rather than broken, which gives a different
         // message from the single-tag cases above.
         return without(without(t.Text(), "<REGISTRY>"), "</REGISTRY>");
       },
       "<REGISTRY> is missing"},
      {"a section twice",
       [](DefinitionText& t) {
         // RUNPROGRAMS is optional and is written only when it has lines. This line makes it
         // appear once, so it can then be doubled.
         t.runPrograms = {"x.exe"};
         std::string text = t.Text();
         const std::string block = "<RUNPROGRAMS>\r\nx.exe\r\n</RUNPROGRAMS>\r\n";
         // Places a second copy of the block directly in front of the first.
         return text.insert(text.find(block), block);
       },
       "twice"},
      {"no program name",
       [](DefinitionText& t) {
         // The NAME: line stays in the text with nothing after it, so the reader must reject an
         // empty value as well as a missing key.
         t.name = "";
         return t.Text();
       },
       "NAME:"},
      {"the end line of another program",
       [](DefinitionText& t) {
         std::string text = t.Text();
         // find is case sensitive, so only the end line's "FOR Notes 2.1" matches. The header's
         // "*For Notes 2.1" is left alone, and the 13 characters are replaced by "FOR Other 1.0".
         return text.replace(text.find("FOR Notes 2.1"), 13, "FOR Other 1.0");
       },
       "Other 1.0"},
      {"an unknown 64-bit mode",
       [](DefinitionText& t) {
         // This replaces the whole PROGRAMINFO list, so TYPE and the other keys go too. The
         // refusal must still name 64BITMODE:3, because 0 and 2 are valid modes.
         t.programInfo = {"64BITMODE:3"};
         return t.Text();
       },
       "64BITMODE:3"},
      {"a backup folder that is no number",
       [](DefinitionText& t) {
         // A value shaped like a path must fail as a non-number, not be taken as a folder.
         t.miscellaneous = {"OVFOLDERNUM:..\\..\\Windows"};
         return t.Text();
       },
       "OVFOLDERNUM"},
      {"a system backup folder out of range",
       [](DefinitionText& t) {
         // The value 1 is accepted in the first test, but 0 is not, so the range starts above
         // zero.
         t.miscellaneous = {"SFBFOLDERNUM:0"};
         return t.Text();
       },
       "SFBFOLDERNUM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new DefinitionText, so a change a lambda makes to its parts does not reach
    // the next case.
    DefinitionText t;
    std::string problem;
    EXPECT_FALSE(ReadUninstallDefinition(c.text(t), problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace nyx::uninstall
