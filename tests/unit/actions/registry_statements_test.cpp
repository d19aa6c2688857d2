// The REGISTRY section: its syntax, the four runners with their log lines and
// undo records, the registry view of both builds, conditions and data rules.
#include "actions/registry_statements.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "actions/registry_section.h"
#include "base/text.h"
#include "core/install_record.h"
#include "core/registry_helpers.h"
#include "core/settings_parser.h"
#include "engine/install_section.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;
// The short names for roots and views keep the case tables readable; k32 is also the view every
// Statements lookup uses unless a test passes another.
constexpr RegistryRoot kLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot kCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot kCR = RegistryRoot::ClassesRoot;
constexpr RegistryView k32 = RegistryView::Bits32;
constexpr RegistryView k64 = RegistryView::Bits64;

// These build prior values to seed into the fake registry. Each fills only the field its kind
// uses: text for the two string kinds, the number for Number, and neither for Other, which the
// tests below treat as binary data.
RegistryValue Text(const std::string& t) { return {RegistryValueType::Text, t, 0}; }
RegistryValue Expandable(const std::string& t) { return {RegistryValueType::ExpandableText, t, 0}; }
RegistryValue Number(uint32_t n) { return {RegistryValueType::Number, "", n}; }
RegistryValue Binary() { return {RegistryValueType::Other, "", 0}; }

// Statements run straight through the runners, in the 32-bit view of a
// 64-bit Windows, with a log whose lines carry no time.
struct Statements {
  // A fresh TestRun per fixture holds the fake Windows and the run context, so no registry, log or
  // undo state carries from one case to the next.
  TestRun run;
  // w and ctx refer into run and are declared after it, so run is built before they bind, since
  // members initialise in declaration order.
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;

  // Every line must parse as Read into ctx.Run.Registry, the lists the runners take. A line that
  // doesn't is reported with its text, but construction goes on so the test can still fail on its
  // own expectations.
  explicit Statements(const Lines& lines) {
    // Both the fake system and the context say 64-bit, so choosing the 32-bit view is a real
    // choice and not the only one there is.
    w.runsOn64Bit = true;
    ctx.Os.Is64Bit = true;
    // An empty time makes every log line begin with " - ", so the expected lines can be written
    // without a time stamp.
    w.now = "";
    ctx.Log.File = w.CreateFileForWriting("C:\\log.txt");
    for (const std::string& line : lines)
      EXPECT_EQ(ReadRegistryLine(line, ctx.Run.Registry), RegistryLineResult::Read) << line;
  }
  // The Statements rule picks the view, then the four runners go in this fixed order.
  // RunByKindInTheFixedOrder checks that the log follows this order whatever the order of the
  // lines.
  void Run() {
    SelectRegistryView(ctx, RegistryViewRule::Statements);
    RunDeleteValueStatements(ctx);
    RunDeleteKeyStatements(ctx);
    RunCreateKeyStatements(ctx);
    RunSetKeyValueStatements(ctx);
  }
  // Splits the log at each CRLF and keeps only complete lines; text after the last CRLF is
  // dropped. Example: "a\r\nb\r\nc" gives {"a", "b"}.
  Lines Log() const {
    Lines out;
    const std::string text = w.FileContent("C:\\log.txt");
    // end is the next separator; at then moves past its two characters, so at = end + 2 starts the
    // next line.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      out.push_back(text.substr(at, end - at));
    return out;
  }
  // One record per change, appended as the runners go. Each record is a statement that reverses a
  // change, such as a DELETEVALUE for a value that was new.
  const Lines& Undo() const { return ctx.Run.UninstallRegistryList; }
  // Reads what the fake stores, in the 32-bit view by default, which matches the view the
  // fixture's 64-bit setup selects.
  std::optional<RegistryValue> Value(RegistryRoot root, const std::string& key,
                                     const std::string& name, RegistryView view = k32) const {
    return w.StoredRegistryValue(root, key, name, view);
  }
};

// Turns a stored value into a short label that the tables compare as text. Example: Number(7)
// gives "DWORD:7", Expandable("%A%") gives "EXPAND_SZ:%A%", and nullopt gives "(none)".
std::string Describe(const std::optional<RegistryValue>& v) {
  if (!v) return "(none)";
  switch (v->type) {
    case RegistryValueType::Text: return "SZ:" + v->text;
    case RegistryValueType::ExpandableText: return "EXPAND_SZ:" + v->text;
    case RegistryValueType::Number: return "DWORD:" + std::to_string(v->number);
    case RegistryValueType::Other: return "BINARY";
  }
  // Reached only for a type value outside the four enumerators.
  return "?";
}

// --- the section's syntax -----------------------------------------------------------

// The dry run's foresight of each statement is what running it records: a
// value into a key that is missing fails, one into a key made by a CREATEKEY
// before it is written, an existing key is not made again, a deleted key
// takes no value, a DWORD that is no number and a condition not met fail.
TEST(ForeseeRegistryStatements, ForeseesWhatTheRunnersRecord) {
  // There are twelve lines, one for each outcome the foresight must match. They cover a present
  // and an absent value and key, a key that exists before CREATEKEY, a key made by an earlier
  // CREATEKEY, a key that is deleted before a value is set in it, a DWORD that is not a number,
  // and <NOTEXIST> over a value.
  Statements s({"DELETEVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>Old",
                "DELETEVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>Never",
                "DELETEKEY:HKEY_CURRENT_USER\\Software\\Gone",
                "DELETEKEY:HKEY_CURRENT_USER\\Software\\NotThere",
                "CREATEKEY:HKEY_CURRENT_USER\\Software\\T",
                "CREATEKEY:HKEY_CURRENT_USER\\Software\\New\\Deep",
                "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\New\\Deep<VALUE>A<TO>a",
                "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Missing<VALUE>B<TO>b",
                "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Gone<VALUE>C<TO>c",
                "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>D<TO>twelve<TYPE>DWORD",
                "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>Old<TO>x<IF><NOTEXIST>",
                "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>E<TO>e<IF><NOTEXIST>"});
  // Only T\Old and the key Gone exist beforehand; Never, NotThere, Missing and New\Deep do not.
  s.w.AddRegistryString(kCU, "Software\\T", "Old", "old", k32);
  s.w.AddRegistryKey(kCU, "Software\\Gone", k32);
  // Foresight runs before any runner, so it predicts from the current registry and the earlier
  // statements. New\Deep is missing now, yet its value is foreseen as done because of the
  // CREATEKEY before it, and Gone's value fails because DELETEKEY runs first.
  std::vector<std::string> foreseen;
  for (const ForeseenStatement& f : ForeseeRegistryStatements(s.ctx))
    foreseen.push_back(std::string(f.action) + " " + f.key + " " + f.outcome);

  // The record file is attached only after foresight, so only the runners write to it.
  s.ctx.Log.Record = s.w.CreateFileForWriting("C:\\record.jsonl");
  s.Run();
  std::vector<std::string> recorded;
  std::istringstream record(s.w.FileContent("C:\\record.jsonl"));
  // Takes action, key and outcome from each JSON line. The key group accepts escaped characters
  // because JSON doubles every backslash in the key.
  static const std::regex line(R"re("action":"([^"]*)","key":"((?:[^"\\]|\\.)*)","outcome":"([^"]*)")re");
  for (std::string text; std::getline(record, text);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, line)) << text;
    // Turns each doubled backslash back into one, so the recorded keys compare directly with the
    // foreseen ones.
    recorded.push_back(m[1].str() + " " + std::regex_replace(m[2].str(), std::regex(R"(\\\\)"), "\\") +
                       " " + m[3].str());
  }
  // The two lists must agree entry by entry and in the same order, so foresight follows the
  // runners' order by kind.
  EXPECT_EQ(foreseen, recorded);
  EXPECT_EQ(foreseen,
            (Lines{"delete-value HKEY_CURRENT_USER\\Software\\T<VALUE>Old done",
                   "delete-value HKEY_CURRENT_USER\\Software\\T<VALUE>Never failed",
                   "delete-key HKEY_CURRENT_USER\\Software\\Gone done",
                   "delete-key HKEY_CURRENT_USER\\Software\\NotThere failed",
                   "create-key HKEY_CURRENT_USER\\Software\\T skipped",
                   "create-key HKEY_CURRENT_USER\\Software\\New\\Deep done",
                   "set-value HKEY_CURRENT_USER\\Software\\New\\Deep<VALUE>A done",
                   "set-value HKEY_CURRENT_USER\\Software\\Missing<VALUE>B failed",
                   "set-value HKEY_CURRENT_USER\\Software\\Gone<VALUE>C failed",
                   "set-value HKEY_CURRENT_USER\\Software\\T<VALUE>D failed",
                   "set-value HKEY_CURRENT_USER\\Software\\T<VALUE>Old done",
                   "set-value HKEY_CURRENT_USER\\Software\\T<VALUE>E done"}));
}

// Markers match in any case, and each part is trimmed. The second case shows "  setkeyvalue:
// HKCU\X <value> N <to>  D  <type> dword " giving the key HKCU\X, the name N, the data D and the
// type DWORD.
TEST(ReadRegistryLine, SetKeyValueParts) {
  struct Case {
    const char* line;
    const char* key;
    const char* name;
    const char* data;
    const char* type;
    const char* condition;  // nullptr: no condition
    const char* usingFile;
    int lineNumber;
  };
  // Without <TYPE> the type is STRING. Without <LINENUM> the line number is 1. An empty <TO> gives
  // empty data.
  const Case cases[] = {
      {"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\A<VALUE>Name<TO>Some Data",
       "HKEY_CURRENT_USER\\Software\\A", "Name", "Some Data", "STRING", nullptr, "", 1},
      {"  setkeyvalue: HKCU\\X <value> N <to>  D  <type> dword ", "HKCU\\X", "N", "D", "DWORD",
       nullptr, "", 1},
      {"SETKEYVALUE:K<VALUE>N<TO>5<TYPE>DWORD<IF><NOTEXIST>", "K", "N", "5", "DWORD", "<NOTEXIST>",
       "", 1},
      {"SETKEYVALUE:K<VALUE>N<TO>D<IF>abc<USING>C:\\f.txt<LINENUM>3", "K", "N", "D", "STRING",
       "abc", "C:\\f.txt", 3},
      {"SETKEYVALUE:K<VALUE>N<TO>D<IF>abc<USING>C:\\f.txt", "K", "N", "D", "STRING", "abc",
       "C:\\f.txt", 1},
      {"SETKEYVALUE:K<VALUE>(Default)<TO>", "K", "(Default)", "", "STRING", nullptr, "", 1},
      // <IF> before <TYPE>: the type stays STRING, the data runs to <TYPE>.
      {"SETKEYVALUE:K<VALUE>N<TO>D<IF>c<TYPE>DWORD", "K", "N", "D<IF>c", "STRING", "c<TYPE>DWORD",
       "", 1},
      // A <USING> without <IF> ends the data and the type.
      {"SETKEYVALUE:K<VALUE>N<TO>D<USING>C:\\f.txt", "K", "N", "D", "STRING", nullptr, "C:\\f.txt",
       1},
      {"SETKEYVALUE:K<VALUE>N<TO><TYPE>DWORD<USING>C:\\f.txt<LINENUM>2", "K", "N", "", "DWORD",
       nullptr, "C:\\f.txt", 2},
      // An <IF> in the value name is no condition.
      {"SETKEYVALUE:K<VALUE>a<IF>b<TO>D", "K", "a<IF>b", "D", "STRING", nullptr, "", 1},
  };
  // Each case parses into its own RegistryStatements, so exactly one SETKEYVALUE is expected every
  // time.
  for (const Case& c : cases) {
    RegistryStatements s;
    ASSERT_EQ(ReadRegistryLine(c.line, s), RegistryLineResult::Read) << c.line;
    ASSERT_EQ(s.SetKeyValues.size(), 1u) << c.line;
    const SetKeyValueStatement& st = s.SetKeyValues[0];
    EXPECT_EQ(st.Key, c.key) << c.line;
    EXPECT_EQ(st.ValueName, c.name) << c.line;
    EXPECT_EQ(st.Data, c.data) << c.line;
    EXPECT_EQ(st.Type, c.type) << c.line;
    // A missing condition is stored as kNoCondition, so a condition that is really empty can be
    // told apart from none.
    EXPECT_EQ(st.Condition, c.condition ? c.condition : kNoCondition) << c.line;
    EXPECT_EQ(st.UsingFile, c.usingFile) << c.line;
    EXPECT_EQ(st.LineNumber, c.lineNumber) << c.line;
    // Line keeps the whole trimmed text, with markers in their original case and inner spaces, for
    // the log lines.
    EXPECT_EQ(st.Line, Trim(c.line)) << c.line;
  }
}

TEST(ReadRegistryLine, OtherKindsAndRefusedLines) {
  RegistryStatements s;
  // A comment line and an empty line also return Read but add no statement. A DELETEVALUE without
  // <VALUE> is accepted and dropped, which the size check below shows.
  for (const char* line : {"CREATEKEY:HKEY_CURRENT_USER\\Software\\A", "deletekey: HKCU\\Old ",
                           "DELETEVALUE:HKCU\\K<VALUE> Name ", "DELETEVALUE:HKCU\\NoValueMarker",
                           "; a comment", ""})
    EXPECT_EQ(ReadRegistryLine(line, s), RegistryLineResult::Read) << line;
  EXPECT_EQ(s.CreateKeys, Lines{"HKEY_CURRENT_USER\\Software\\A"});
  EXPECT_EQ(s.DeleteKeys, Lines{"HKCU\\Old"});
  ASSERT_EQ(s.DeleteValues.size(), 1u) << "a DELETEVALUE: without <VALUE> is ignored";
  EXPECT_EQ(s.DeleteValues[0].Key, "HKCU\\K");
  EXPECT_EQ(s.DeleteValues[0].ValueName, "Name");

  // A SETKEYVALUE needs <VALUE> before <TO>. With <TO> first, no <VALUE> is found before it, so
  // the line counts as missing one.
  for (const char* line : {"SETKEYVALUE:K<TO>D", "SETKEYVALUE:K<VALUE>N", "SETKEYVALUE:K<TO>D<VALUE>N"})
    EXPECT_EQ(ReadRegistryLine(line, s), RegistryLineResult::MissingValueOrTo) << line;
  // Refused lines add nothing to the lists.
  EXPECT_TRUE(s.SetKeyValues.empty());
  // A <LINENUM> of 99999 is refused as BadLineNumber; the section test below shows that 40000 is
  // refused too.
  EXPECT_EQ(ReadRegistryLine("SETKEYVALUE:K<VALUE>N<TO>D<USING>f<LINENUM>99999", s),
            RegistryLineResult::BadLineNumber);
}

// Parsing goes on after the notice; the statements around it are kept.
TEST(ReadRegistrySection, AStatementWithoutValueOrToShowsTheNoticeAndParsingGoesOn) {
  TestRun run;
  run.ctx.Definition.Lines = {"<REGISTRY>", "CREATEKEY:HKCU\\A", "SETKEYVALUE:HKCU\\A<VALUE>x",
                              "SETKEYVALUE:HKCU\\A<VALUE>y<TO>1", "</REGISTRY>"};
  // The index must be built before ReadRegistrySection, which finds the section's lines through
  // it.
  BuildSectionIndex(run.ctx.Definition);
  ReadRegistrySection(run.ctx);
  // The one bad line gives exactly one notice, and the two good statements on either side of it
  // are still read.
  EXPECT_EQ(run.NoticeTexts(), Lines{kMissingValueOrToNotice});
  EXPECT_EQ(run.ctx.Settings.Registry.CreateKeys, Lines{"HKCU\\A"});
  ASSERT_EQ(run.ctx.Settings.Registry.SetKeyValues.size(), 1u);
  EXPECT_EQ(run.ctx.Settings.Registry.SetKeyValues[0].ValueName, "y");
}

TEST(ReadRegistrySection, ALineNumberThatDoesNotFitIsADefinitionError) {
  TestRun run;
  run.ctx.Definition.Lines = {"<REGISTRY>", "SETKEYVALUE:K<VALUE>N<TO>D<USING>f<LINENUM>40000",
                              "</REGISTRY>"};
  BuildSectionIndex(run.ctx.Definition);
  // A bad line number does not just show a notice and go on, as a missing <VALUE> or <TO> does. It
  // ends the run with exit code 1603, which ExpectExit catches and returns.
  EXPECT_EQ(run.ExpectExit([&] { ReadRegistrySection(run.ctx); }), 1603);
  EXPECT_EQ(run.NoticeTexts(), Lines{kGenericParseError});
}

// --- undo records by statement kind and prior state ----------------------------------

TEST(RunDeleteValueStatements, UndoRecordByThePriorValue) {
  const std::string key = "HKEY_CURRENT_USER\\Software\\T";
  struct Case {
    const char* what;
    std::optional<RegistryValue> prior;  // nullopt: no value (the key exists)
    bool keyExists;
    const char* outcome;
    const char* undo;  // nullptr: none
  };
  // The undo record rewrites the old value as a SETKEYVALUE. 0xFFFFFFFF comes back as -1, the
  // signed reading of its 32 bits, with <TYPE>DWORD. Binary data, and text that the uninstaller
  // could read as further statements or markers, are not kept, so those records set empty text.
  const Case cases[] = {
      {"missing key", std::nullopt, false, " - Failed", nullptr},
      {"missing value", std::nullopt, true, " - Failed", nullptr},
      {"REG_SZ", Text("old text"), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>old text"},
      {"REG_EXPAND_SZ", Expandable("%TEMP%\\x"), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>%TEMP%\\x"},
      {"REG_DWORD", Number(0xFFFFFFFFu), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>-1<TYPE>DWORD"},
      {"REG_BINARY", Binary(), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>"},
      // Text the uninstaller would read as more statements comes back empty.
      {"text with a line break", Text("a\r\nDELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\X"), true,
       " - Success", "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>"},
      {"text with a keyword", Text("x DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\X"), true,
       " - Success", "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>"},
      {"text with a marker", Text("a<IF><EXIST>"), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>"},
  };
  // A new fixture per case, so the key, value and undo list start clean each time.
  for (const Case& c : cases) {
    Statements s({"DELETEVALUE:" + key + "<VALUE>V"});
    // AddRegistryKey alone makes a key with no value, which is the "missing value" case. Without
    // it the key itself is missing.
    if (c.keyExists) s.w.AddRegistryKey(kCU, "Software\\T", k32);
    if (c.prior) s.w.AddRegistryValue(kCU, "Software\\T", "V", *c.prior);
    s.Run();
    EXPECT_EQ(s.Log(), (Lines{" - DELETEVALUE:" + key + "<VALUE>V", c.outcome})) << c.what;
    EXPECT_EQ(s.Undo(), c.undo ? Lines{c.undo} : Lines{}) << c.what;
    // After every case V is absent: either it was deleted or it never existed.
    EXPECT_FALSE(s.Value(kCU, "Software\\T", "V")) << c.what;
  }
}

TEST(RunSetKeyValueStatements, UndoRecordByThePriorValue) {
  const std::string key = "HKEY_CURRENT_USER\\Software\\T";
  struct Case {
    const char* what;
    const char* statement;  // after the key
    std::optional<RegistryValue> prior;
    bool keyExists;
    const char* outcome;
    const char* undo;  // nullptr: none
    const char* after;
  };
  // SETKEYVALUE never creates a key. A new value's undo record is a DELETEVALUE. Over an existing
  // value, the record restores the old data and kind, and a STRING written over a DWORD keeps
  // <TYPE>DWORD in the record. A type other than STRING or DWORD, or a DWORD that is not a 32-bit
  // number, changes nothing and leaves no record.
  const Case cases[] = {
      {"missing key: SETKEYVALUE makes no key", "<VALUE>V<TO>new", std::nullopt, false,
       " - Failed", nullptr, "(none)"},
      {"new value", "<VALUE>V<TO>new", std::nullopt, true, " - Success",
       "DELETEVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V", "SZ:new"},
      {"over REG_SZ", "<VALUE>V<TO>new", Text("old"), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>old", "SZ:new"},
      {"over REG_EXPAND_SZ", "<VALUE>V<TO>new", Expandable("%A%"), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>%A%", "SZ:new"},
      {"DWORD over REG_DWORD", "<VALUE>V<TO>7<TYPE>DWORD", Number(3), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>3<TYPE>DWORD", "DWORD:7"},
      // The record keeps the old value's kind, whatever the statement's.
      {"STRING over REG_DWORD", "<VALUE>V<TO>new", Number(3), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>3<TYPE>DWORD", "SZ:new"},
      {"DWORD over REG_SZ", "<VALUE>V<TO>7<TYPE>DWORD", Text("abc"), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>abc", "DWORD:7"},
      {"over REG_BINARY", "<VALUE>V<TO>new", Binary(), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>", "SZ:new"},
      {"over text with a line break", "<VALUE>V<TO>new", Text("a\nb"), true, " - Success",
       "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>", "SZ:new"},
      {"(default) names the default value", "<VALUE>(default)<TO>d", std::nullopt, true,
       " - Success", "DELETEVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>", "SZ:d"},
      {"a type other than STRING or DWORD", "<VALUE>V<TO>1<TYPE>BINARY", Text("old"), true,
       " - Failed", nullptr, "SZ:old"},
      {"a DWORD that is no number writes nothing", "<VALUE>V<TO>abc<TYPE>DWORD", Number(3), true,
       " - Failed", nullptr, "DWORD:3"},
      {"a DWORD too large for 32 bits writes nothing", "<VALUE>V<TO>4294967296<TYPE>DWORD",
       Number(3), true, " - Failed", nullptr, "DWORD:3"},
  };
  // The data goes into the 32-bit view, and the same view is read back, matching the fixture's
  // selection.
  for (const Case& c : cases) {
    const std::string line = "SETKEYVALUE:" + key + c.statement;
    Statements s({line});
    if (c.keyExists) s.w.AddRegistryKey(kCU, "Software\\T", k32);
    if (c.prior) s.w.AddRegistryValue(kCU, "Software\\T", "V", *c.prior);
    s.Run();
    EXPECT_EQ(s.Log(), (Lines{" - " + line, c.outcome})) << c.what;
    EXPECT_EQ(s.Undo(), c.undo ? Lines{c.undo} : Lines{}) << c.what;
    // "(default)" names the key's unnamed value, stored under the empty name, so that case reads
    // back "" instead of V.
    const std::string name = Contains(c.statement, "(default)") ? "" : "V";
    EXPECT_EQ(Describe(s.Value(kCU, "Software\\T", name)), c.after) << c.what;
  }
}

TEST(RunDeleteKeyStatements, DeletesOnlyAKeyWithoutSubkeys) {
  struct Case {
    const char* statement;
    Lines keys;  // under HKEY_CURRENT_USER
    const char* outcome;
    bool undo;
    const char* gone;  // a key that no longer exists afterwards
  };
  // Only a key without subkeys is deleted: T still holds Leaf, so deleting T fails. A missing key
  // fails as well. A failure leaves no undo record.
  const Case cases[] = {
      {"DELETEKEY:HKEY_CURRENT_USER\\Software\\T\\Leaf", {"Software\\T\\Leaf"}, " - Success", true,
       "Software\\T\\Leaf"},
      {"DELETEKEY:HKEY_CURRENT_USER\\Software\\T", {"Software\\T\\Leaf"}, " - Failed", false,
       nullptr},
      {"DELETEKEY:HKEY_CURRENT_USER\\Software\\Missing", {"Software"}, " - Failed", false, nullptr},
      // A closing backslash leaves an empty child: the key itself goes.
      {"DELETEKEY:HKEY_CURRENT_USER\\Software\\T\\Leaf\\", {"Software\\T\\Leaf"}, " - Success",
       true, "Software\\T\\Leaf"},
  };
  for (const Case& c : cases) {
    Statements s({c.statement});
    for (const std::string& k : c.keys) s.w.AddRegistryKey(kCU, k, k32);
    s.Run();
    // substr(10) drops "DELETEKEY:", which is ten characters, and leaves the key as written, with
    // any closing backslash. The undo record uses that exact key.
    const std::string key = std::string(c.statement).substr(10);
    EXPECT_EQ(s.Log(), (Lines{std::string(" - ") + c.statement, c.outcome})) << c.statement;
    // A successful delete records a CREATEKEY for the same key.
    EXPECT_EQ(s.Undo(), c.undo ? Lines{"CREATEKEY:" + key} : Lines{}) << c.statement;
    if (c.gone) { EXPECT_FALSE(s.w.RegistryKeyExists(kCU, c.gone, k32)) << c.statement; }
    // When nothing should be gone, every seeded key must still exist, so a failed delete removed
    // nothing.
    for (const std::string& k : c.keys)
      if (!c.gone) { EXPECT_TRUE(s.w.RegistryKeyExists(kCU, k, k32)) << c.statement; }
  }
}

TEST(RunCreateKeyStatements, RecordsEveryLevelItCreatedOutermostFirst) {
  struct Case {
    const char* statement;
    const char* outcome;
    Lines undo;
  };
  // Every level that CREATEKEY makes gets its own DELETEKEY, outermost first, in the order the
  // levels were made. A key that already exists fails with its own outcome text and records
  // nothing.
  const Case cases[] = {
      {"CREATEKEY:HKEY_CURRENT_USER\\Software\\A\\B", " - Success",
       {"DELETEKEY:HKEY_CURRENT_USER\\Software\\A", "DELETEKEY:HKEY_CURRENT_USER\\Software\\A\\B"}},
      {"CREATEKEY:HKEY_CURRENT_USER\\Software", " - Failed/key already exists", {}},
      // A key naming no root is a subkey of HKEY_LOCAL_MACHINE.
      {"CREATEKEY:SOFTWARE\\NYX Test", " - Success",
       {"DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\NYX Test"}},
      // An unknown root name is part of that subkey; the machine's root takes
      // no new key.
      {"CREATEKEY:HKLM\\SOFTWARE\\NYX Test", " - Failed", {}},
      {"CREATEKEY:HKEY_CURRENT_USER\\Software\\Locked\\New", " - Failed", {}},
  };
  // Every case starts with HKEY_CURRENT_USER\Software and HKEY_LOCAL_MACHINE\SOFTWARE present and
  // with changes under Software\Locked denied, so Locked\New fails.
  for (const Case& c : cases) {
    Statements s({c.statement});
    s.w.AddRegistryKey(kCU, "Software", k32);
    s.w.AddRegistryKey(kLM, "SOFTWARE", k32);
    s.w.DenyRegistryChanges(kCU, "Software\\Locked");
    s.Run();
    EXPECT_EQ(s.Log(), (Lines{std::string(" - ") + c.statement, c.outcome})) << c.statement;
    // For A\B both A and A\B were missing, so the list is A first, then A\B.
    EXPECT_EQ(s.Undo(), c.undo) << c.statement;
  }
  // A separate run checks that the deepest level really exists after a create of several levels.
  Statements s({"CREATEKEY:HKEY_CURRENT_USER\\Software\\A\\B"});
  s.Run();
  EXPECT_TRUE(s.w.RegistryKeyExists(kCU, "Software\\A\\B", k32));
}

// All four kinds in the fixed order, whatever the order of the lines.
TEST(RegistryRunners, RunByKindInTheFixedOrder) {
  // The lines are given in the reverse of the run order, so the log below can only come from
  // running by kind.
  Statements s({"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\N<VALUE>V<TO>1",
                "CREATEKEY:HKEY_CURRENT_USER\\Software\\N",
                "DELETEKEY:HKEY_CURRENT_USER\\Software\\Old",
                "DELETEVALUE:HKEY_CURRENT_USER\\Software\\K<VALUE>X"});
  s.w.AddRegistryKey(kCU, "Software\\Old", k32);
  s.w.AddRegistryString(kCU, "Software\\K", "X", "x");
  s.Run();
  EXPECT_EQ(s.Log(), (Lines{" - DELETEVALUE:HKEY_CURRENT_USER\\Software\\K<VALUE>X", " - Success",
                            " - DELETEKEY:HKEY_CURRENT_USER\\Software\\Old", " - Success",
                            " - CREATEKEY:HKEY_CURRENT_USER\\Software\\N", " - Success",
                            " - SETKEYVALUE:HKEY_CURRENT_USER\\Software\\N<VALUE>V<TO>1",
                            " - Success"}));
  // The undo records follow the run order. The deleted value is restored with its text, the
  // deleted key is recreated, the created key is deleted, and the new value is deleted.
  EXPECT_EQ(s.Undo(), (Lines{"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\K<VALUE>X<TO>x",
                             "CREATEKEY:HKEY_CURRENT_USER\\Software\\Old",
                             "DELETEKEY:HKEY_CURRENT_USER\\Software\\N",
                             "DELETEVALUE:HKEY_CURRENT_USER\\Software\\N<VALUE>V"}));
}

// --- data and conditions -------------------------------------------------------------

TEST(RunSetKeyValueStatements, ExpandableTextNeedsTwoPercentSigns) {
  struct Case {
    const char* data;
    RegistryValueType type;
  };
  // Text is stored as expandable only when it holds two percent signs. "50% off" has one and stays
  // plain. "a%b%" has two and expands, even though it does not start with one.
  const Case cases[] = {{"%ProgramFiles%\\X", RegistryValueType::ExpandableText},
                        {"50% off", RegistryValueType::Text},
                        {"a%b%", RegistryValueType::ExpandableText},
                        {"plain", RegistryValueType::Text}};
  for (const Case& c : cases) {
    Statements s({std::string("SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>") + c.data});
    s.w.AddRegistryKey(kCU, "Software\\T", k32);
    s.Run();
    const auto v = s.Value(kCU, "Software\\T", "V");
    ASSERT_TRUE(v) << c.data;
    EXPECT_EQ(v->type, c.type) << c.data;
    // Only the kind changes; the data is stored exactly as written, with no expansion.
    EXPECT_EQ(v->text, c.data);
  }
}

TEST(RunSetKeyValueStatements, Conditions) {
  struct Case {
    const char* what;
    const char* tail;  // <TO> onwards
    std::optional<RegistryValue> prior;
    bool upgrading;
    bool written;
  };
  // <EXIST> and <NOTEXIST> match in any case and look only at whether the value is there. A text
  // condition is a case-sensitive substring check that needs a text value. For a DWORD the
  // condition is read as a number, decimal or &H hexadecimal, and must appear in the stored
  // number's decimal text, so 2 matches 120.
  const Case cases[] = {
      {"<EXIST> over a value", "<TO>n<IF><EXIST>", Text("o"), false, true},
      {"<EXIST> without a value", "<TO>n<IF><exist>", std::nullopt, false, false},
      {"<NOTEXIST> without a value", "<TO>n<IF><notexist>", std::nullopt, false, true},
      {"<NOTEXIST> over a value", "<TO>n<IF><NOTEXIST>", Text("o"), false, false},
      {"<NOTEXIST> over a value of another kind", "<TO>n<IF><NOTEXIST>", Binary(), false, false},
      {"text contained", "<TO>n<IF>Version 2", Text("App Version 2.1"), false, true},
      {"text equal", "<TO>n<IF>App", Text("App"), false, true},
      {"text in another case", "<TO>n<IF>app", Text("App"), false, false},
      {"text not contained", "<TO>n<IF>Version 3", Text("App Version 2.1"), false, false},
      {"text without a value", "<TO>n<IF>App", std::nullopt, false, false},
      {"text over a value of another kind", "<TO>n<IF>App", Binary(), false, false},
      {"DWORD N equal", "<TO>9<TYPE>DWORD<IF>12", Number(12), false, true},
      {"DWORD N contained in the decimal text", "<TO>9<TYPE>DWORD<IF>2", Number(120), false, true},
      {"DWORD N as hexadecimal", "<TO>9<TYPE>DWORD<IF>&HC", Number(12), false, true},
      {"DWORD N not contained", "<TO>9<TYPE>DWORD<IF>5", Number(12), false, false},
      {"DWORD condition that is no number", "<TO>9<TYPE>DWORD<IF>abc", Number(12), false, false},
      {"DWORD <EXIST>", "<TO>9<TYPE>DWORD<IF><EXIST>", Number(12), false, true},
      {"DWORD <NOTEXIST> over a value", "<TO>9<TYPE>DWORD<IF><NOTEXIST>", Number(12), false, false},
      {"<UPGRADEPATH> in an upgrade, any case", "<TO>n<IF><UpgradePath>\\app.exe",
       Text("c:\\old app\\APP.EXE"), true, true},
      {"<UPGRADEPATH> outside an upgrade stays as written", "<TO>n<IF><UPGRADEPATH>\\app.exe",
       Text("C:\\Old App\\app.exe"), false, false},
  };
  // The key always exists here, so the outcome depends on the condition alone.
  for (const Case& c : cases) {
    const std::string line = std::string("SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V") + c.tail;
    Statements s({line});
    s.w.AddRegistryKey(kCU, "Software\\T", k32);
    if (c.prior) s.w.AddRegistryValue(kCU, "Software\\T", "V", *c.prior);
    // Here an upgrade is a Patch run of a definition declared as ApplicationWithUpgradeSupport,
    // with the old install folder known. In that case <UPGRADEPATH> becomes the old folder and the
    // match ignores case.
    if (c.upgrading) {
      s.ctx.State.Type = SetupType::Patch;
      s.ctx.Settings.DeclaredType = SetupType::ApplicationWithUpgradeSupport;
      s.ctx.State.OldInstallFolder = "C:\\Old App";
    }
    s.Run();
    // Only the last log line, the outcome, is checked, since the first line just repeats the
    // statement.
    EXPECT_EQ(s.Log().back(), c.written ? " - Success" : " - Failed") << c.what;
    EXPECT_EQ(s.Undo().size(), c.written ? 1u : 0u) << c.what;
    const auto after = s.Value(kCU, "Software\\T", "V");
    // A write is recognised by the new data: 9 for a Number and "n" for text. No prior value holds
    // either, so a match means the statement wrote.
    const bool changed = after && (after->type == RegistryValueType::Number ? after->number == 9
                                                                            : after->text == "n");
    EXPECT_EQ(changed, c.written) << c.what;
  }
}

// A patch's declared type is Patch: its <UPGRADEPATH> is no upgrade's.
TEST(RunSetKeyValueStatements, APatchIsNoUpgradeForTheUpgradePath) {
  // The value equals the old folder exactly, so the failure comes only from the declared Patch
  // type, not from a mismatch in the text.
  Statements s({"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V<TO>n<IF><UPGRADEPATH>"});
  s.w.AddRegistryString(kCU, "Software\\T", "V", "C:\\Old App");
  s.ctx.State.Type = SetupType::Patch;
  s.ctx.Settings.DeclaredType = SetupType::Patch;
  s.ctx.State.OldInstallFolder = "C:\\Old App";
  s.Run();
  EXPECT_EQ(s.Log().back(), " - Failed");
}

TEST(RunSetKeyValueStatements, TheUsingFileReplacesTheData) {
  struct Case {
    const char* what;
    const char* tail;
    const char* after;
  };
  // <LINENUM> picks a 1-based line of the file, a number past the end takes the last line, and no
  // <LINENUM> takes the first. The line is trimmed, so "  first " gives "first". A missing file
  // keeps the <TO> data. For a DWORD the line is read as a number, so &HFF gives 255. <NOTEXIST>
  // lets the first cases write because V is absent.
  const Case cases[] = {
      {"line 2", "<TO>d<IF><NOTEXIST><USING>C:\\lines.txt<LINENUM>2", "SZ:second"},
      {"a line past the end takes the last", "<TO>d<IF><NOTEXIST><USING>C:\\lines.txt<LINENUM>5",
       "SZ:third"},
      {"without <LINENUM> the first", "<TO>d<IF><NOTEXIST><USING>C:\\lines.txt", "SZ:first"},
      {"a missing file leaves the data", "<TO>d<IF><NOTEXIST><USING>C:\\missing.txt", "SZ:d"},
      {"a number for a DWORD", "<TO>0<TYPE>DWORD<USING>C:\\number.txt", "DWORD:255"},
      {"system code page", "<TO>d<USING>C:\\latin1.txt", "SZ:caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    Statements s({std::string("SETKEYVALUE:HKEY_CURRENT_USER\\Software\\T<VALUE>V") + c.tail});
    // The file mixes CRLF and LF endings and pads its first line, so both line ends and the
    // trimming are covered.
    s.w.AddFile("C:\\lines.txt", "  first \r\nsecond\nthird\r\n");
    s.w.AddFile("C:\\number.txt", "&HFF\r\n");
    // These bytes are read in the system code page and stored converted, so the stored text
    // differs from the file's bytes.
    s.w.AddFile("C:\\latin1.txt", "caf\xE9");
    s.w.AddRegistryKey(kCU, "Software\\T", k32);
    s.Run();
    EXPECT_EQ(Describe(s.Value(kCU, "Software\\T", "V")), c.after) << c.what;
  }
}

TEST(ReadRegistryNumber, LeadingNumberOrHexadecimal) {
  struct Case {
    const char* text;
    std::optional<int32_t> number;
  };
  // Leading blanks are skipped and trailing text is ignored. Decimals round halves to even, so 2.5
  // gives 2 and 3.5 gives 4. Values up to 4294967295 wrap into 32 bits, so 4294967295 gives -1 and
  // 2147483648 gives INT32_MIN. Anything beyond 32 bits, a bare &H, or text with no digits gives
  // nullopt. Empty or blank text gives 0.
  const Case cases[] = {
      {"12", 12},           {"  12abc", 12},        {"-5", -5},          {"2.5", 2},
      {"3.5", 4},           {"&H10", 16},           {"&hff", 255},       {"&HFFFFFFFF", -1},
      {"&H00000000FF", 255}, {"&H1FFFFFFFF", std::nullopt},              {"&H", std::nullopt},
      {"", 0},              {"   ", 0},             {"abc", std::nullopt},
      {"4294967295", -1},   {"2147483648", INT32_MIN}, {"4294967296", std::nullopt},
      {"-2147483649", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadRegistryNumber(c.text), c.number) << c.text;
}

TEST(RegistryRunners, ClassesRootStatementsAskForAShellRefreshWhateverTheOutcome) {
  struct Case {
    const char* statement;
    bool refresh;
  };
  // Any statement whose key lies under HKEY_CLASSES_ROOT, in any case, asks for the refresh even
  // when it fails: .missing and .none do not exist. A statement for another root does not.
  const Case cases[] = {
      {"DELETEKEY:HKEY_CLASSES_ROOT\\.missing", true},
      {"CREATEKEY:HKEY_CLASSES_ROOT\\.abc", true},
      {"SETKEYVALUE:HKEY_CLASSES_ROOT\\.none<VALUE><TO>x", true},
      {"DELETEVALUE:hkey_classes_root\\.abc<VALUE>x", true},
      {"CREATEKEY:HKEY_CURRENT_USER\\Software\\A", false},
  };
  for (const Case& c : cases) {
    Statements s({c.statement});
    s.Run();
    EXPECT_EQ(s.ctx.Flags.ShellRefreshRequest, c.refresh) << c.statement;
  }
}

// --- the registry view, through the whole install ----------------------------------

// A definition with an INSTALL and a REGISTRY section, installed by RunInstall.
struct Install {
  TestRun run;
  test::FakeWindows& w = run.windows;
  RunContext& ctx = run.ctx;

  // Builds a full definition: PROGRAMINFO with NAME, VERSION and the extra lines, MISCELLANEOUS
  // with the misc lines, one INSTALL line copying a.txt, and REGISTRY with the given statements.
  Install(const Lines& registry, const Lines& programInfo = {}, const Lines& misc = {}) {
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0"};
    lines.insert(lines.end(), programInfo.begin(), programInfo.end());
    lines.insert(lines.end(), {"</PROGRAMINFO>", "<MISCELLANEOUS>"});
    lines.insert(lines.end(), misc.begin(), misc.end());
    lines.insert(lines.end(), {"</MISCELLANEOUS>", "<INSTALL>", "a.txt<TO><PROGRAMFOLDER>",
                               "</INSTALL>", "<REGISTRY>"});
    lines.insert(lines.end(), registry.begin(), registry.end());
    lines.push_back("</REGISTRY>");
    ctx.Definition.Lines = lines;
    // The index is built once all the lines are in place, so every section is found.
    BuildSectionIndex(ctx.Definition);
    // The setup folder is also the initial current folder. a.txt is copied from it, and Log()
    // reads the install log from it.
    ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Os.PlatformId = 2;
    // Wiring the readers lets RunInstall read the INSTALL and REGISTRY sections itself.
    ctx.sectionReaders.Install = ReadInstallSection;
    ctx.sectionReaders.Registry = ReadRegistrySection;
    w.AddFile("C:\\dist\\a.txt", "A");
    // The list of programs, as Windows has it.
    w.AddRegistryKey(kLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", k32);
    w.AddRegistryKey(kLM, "SOFTWARE", k32);
    w.AddRegistryKey(kCU, "Software", k32);
  }
  // The full parse comes first. Then the program folder is set and created in the fake before the
  // install runs. RunInstall ends by exiting, and the exit code is expected to be -1.
  void Go() {
    ParseSettings(ctx, ParsePass::Full);
    ctx.State.ProgramPath = "C:\\Program Files\\App";
    w.AddFolder(ctx.State.ProgramPath);
    ctx.State.DoingTheInstall = true;
    EXPECT_EQ(run.ExpectExit([&] { RunInstall(ctx); }), -1);
  }
  // The log file's name joins "Install Log-" with the program's NAME.
  std::string Log() const { return w.FileContent("C:\\dist\\Install Log-App.txt"); }
};

TEST(RunInstall, RegistryViewOfBothBuildsOn32And64BitWindows) {
  struct Case {
    const char* what;
    bool windows64;  // the x64 build always runs on 64-bit Windows, as the x86 build there
    bool installAs64, processRegistryAs64;
    RegistryView view;
  };
  // The REGISTRY section uses the 64-bit view only with 64-bit Windows, INSTALLAS64BIT and
  // PROCESSREGISTRYAS64BIT together. If any one is missing, it uses the 32-bit view.
  const Case cases[] = {
      {"x86 build on 32-bit Windows", false, false, false, k32},
      {"x86 build on 32-bit Windows, 64-bit install", false, true, true, k32},
      {"x86 or x64 build on 64-bit Windows", true, false, false, k32},
      {"64-bit install on 64-bit Windows", true, true, true, k64},
      {"64-bit install, registry kept 32-bit", true, true, false, k32},
      {"registry 64-bit without a 64-bit install", true, false, true, k32},
  };
  for (const Case& c : cases) {
    Lines programInfo;
    if (c.installAs64) programInfo.push_back("INSTALLAS64BIT:1");
    programInfo.push_back(std::string("PROCESSREGISTRYAS64BIT:") + (c.processRegistryAs64 ? "1" : "0"));
    Install i({"CREATEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\NYX Test",
               "SETKEYVALUE:HKEY_LOCAL_MACHINE\\SOFTWARE\\NYX Test<VALUE>V<TO>machine",
               "CREATEKEY:HKEY_CURRENT_USER\\Software\\NYX Test",
               "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\NYX Test<VALUE>V<TO>user"},
              programInfo);
    i.w.runsOn64Bit = c.windows64;
    i.ctx.Os.Is64Bit = c.windows64;
    // HKLM\SOFTWARE exists in the 64-bit view too, so a write could succeed in either view. Its
    // absence from the other view is what shows the choice.
    i.w.AddRegistryKey(kLM, "SOFTWARE", k64);
    i.Go();
    const RegistryView other = c.view == k32 ? k64 : k32;
    EXPECT_TRUE(i.w.StoredRegistryValue(kLM, "SOFTWARE\\NYX Test", "V", c.view)) << c.what;
    EXPECT_FALSE(i.w.StoredRegistryValue(kLM, "SOFTWARE\\NYX Test", "V", other)) << c.what;
    // HKEY_CURRENT_USER\Software is one key in both views.
    EXPECT_TRUE(i.w.StoredRegistryValue(kCU, "Software\\NYX Test", "V", other)) << c.what;
    // The log names the view the section used.
    const std::string line = c.view == k64 ? " - Processing Registry as 64-Bit"
                                           : " - Processing Registry as 32-Bit";
    EXPECT_NE(i.Log().find(line), std::string::npos) << c.what;
    // Back to the general rule after the section.
    const RegistryView general = c.installAs64 && c.windows64 ? k64 : k32;
    EXPECT_EQ(i.ctx.RegistryViewInForce, general) << c.what;
  }
}

// The statements' log lines sit between their frame lines; their undo
// records follow the UNINSTALLREGISTRY lines; the program folder is put into
// the data; the parsed statements stay as written.
TEST(RunInstall, RunsTheRegistryStatementsBetweenTheirFrameLines) {
  // <PROGRAMFOLDER> in the data must be replaced at write time by the program path that Go sets.
  Install i({"CREATEKEY:HKEY_CURRENT_USER\\Software\\NYX Test",
             "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\NYX Test<VALUE>Path<TO><PROGRAMFOLDER>\\app.exe"});
  i.Go();
  const std::string log = i.Log();
  // The fake's time is whatever it holds during the run, so the expected text is built from it and
  // not from an empty string.
  const std::string now = i.w.now;
  // The two runners' frame lines must appear together in this order, each with its statement and
  // outcome between BEGIN and END.
  const std::string expected =
      now + " - BEGIN Processing Registry CreateKey Statements\r\n" +
      now + " - CREATEKEY:HKEY_CURRENT_USER\\Software\\NYX Test\r\n" + now + " - Success\r\n" +
      now + " - END Processing Registry CreateKey Statements\r\n" +
      now + " - BEGIN Processing Registry SetKeyValue Statements\r\n" +
      now + " - SETKEYVALUE:HKEY_CURRENT_USER\\Software\\NYX Test<VALUE>Path<TO><PROGRAMFOLDER>\\app.exe\r\n" +
      now + " - Success\r\n" +
      now + " - END Processing Registry SetKeyValue Statements\r\n";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  // The stored data has the program path in place of the marker.
  EXPECT_EQ(i.w.RegistryString(kCU, "Software\\NYX Test", "Path", k32),
            "C:\\Program Files\\App\\app.exe");
  // The statements' undo records come first, in run order. After them comes the record that
  // removes the Add/Remove entry, whose key is built from NAME and VERSION as shown.
  EXPECT_EQ(i.ctx.Run.UninstallRegistryList,
            (Lines{"DELETEKEY:HKEY_CURRENT_USER\\Software\\NYX Test",
                   "DELETEVALUE:HKEY_CURRENT_USER\\Software\\NYX Test<VALUE>Path",
                   // then the removal of the Add/Remove entry
                   "DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\"
                   "UNINSTALL\\App1.0 "}));
  // The parsed statement keeps the marker; the replacement is made only in the data that is
  // written.
  EXPECT_EQ(i.ctx.Settings.Registry.SetKeyValues.at(0).Data, "<PROGRAMFOLDER>\\app.exe");
}

}  // namespace
}  // namespace nyx
