// The REGISTRY section of an uninstall definition file carried out: a
// registry that the setup's own statement runners changed comes back as it
// was, whatever the order of the changes, and no key goes with a subkey.
#include "uninstall/registry_undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "actions/registry_section.h"
#include "actions/registry_statements.h"
#include "core/registry_helpers.h"
#include "fake/test_context.h"

namespace nyx::uninstall {
namespace {

using nyx::test::TestRun;
using Lines = std::vector<std::string>;
// Short names for the two roots and the two registry views the cases use.
constexpr RegistryRoot kCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot kLM = RegistryRoot::LocalMachine;
constexpr RegistryView k32 = RegistryView::Bits32;
constexpr RegistryView k64 = RegistryView::Bits64;
constexpr char kApp[] = "Software\\Pub\\App";

// Text leaves the number at 0 and Number leaves the text empty, so Snapshot's type:text:number
// form tells them apart.
RegistryValue Text(const std::string& t) { return {RegistryValueType::Text, t, 0}; }
RegistryValue Number(uint32_t n) { return {RegistryValueType::Number, "", n}; }

// The keys of both roots and the values named `names` of every key, as text
// in the keys' order of names.
Lines Snapshot(const nyx::test::FakeWindows& w, RegistryView view, const Lines& names) {
  // Keys are sorted so that the snapshot does not hang on the fake's listing order. A value that
  // is absent adds no line, so a value created or removed shows as a line gained or lost.
  Lines out;
  for (RegistryRoot root : {kCU, kLM}) {
    Lines keys = w.RegistryKeys(root, view);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) {
      out.push_back(std::to_string(int(root)) + "|" + key);
      for (const std::string& name : names) {
        const auto v = w.StoredRegistryValue(root, key, name, view);
        if (v) out.push_back("  " + name + "=" + std::to_string(int(v->type)) + ":" + v->text + ":" +
                             std::to_string(v->number));
      }
    }
  }
  return out;
}

// A line that fails to parse is reported as a test failure and dropped, so the remaining
// statements still run.
std::vector<RegistryStatement> StatementsOf(const Lines& lines) {
  std::vector<RegistryStatement> out;
  for (const std::string& line : lines) {
    const auto s = ReadStatement(line);
    EXPECT_TRUE(s) << line;
    if (s) out.push_back(*s);
  }
  return out;
}

// Each case runs the setup's own statement runners, which record their undo lines in
// UninstallRegistryList. It then carries those lines out and expects both views to match their
// snapshots from before the install.
TEST(RegistryUndo, TheInstallsChangesComeBackWhateverTheirOrder) {
  struct Case {
    const char* name;
    // Seeds the registry in the case's view before the install runs.
    std::function<void(nyx::test::FakeWindows&, RegistryView)> before;
    Lines statements;  // the REGISTRY section of the install
    RegistryView view;
  };
  const std::string app = std::string("HKEY_CURRENT_USER\\") + kApp;
  const Case cases[] = {
      {"a value replaced",
       [](auto& w, auto v) { w.AddRegistryValue(kCU, kApp, "v", Text("old"), v); },
       {"SETKEYVALUE:" + app + "<VALUE>v<TO>new"}, k32},
      {"a value set twice",
       [](auto& w, auto v) { w.AddRegistryValue(kCU, kApp, "v", Text("first"), v); },
       {"SETKEYVALUE:" + app + "<VALUE>v<TO>second", "SETKEYVALUE:" + app + "<VALUE>v<TO>third"},
       k32},
      {"a value deleted, then set anew",
       [](auto& w, auto v) { w.AddRegistryValue(kCU, kApp, "v", Text("mine"), v); },
       {"DELETEVALUE:" + app + "<VALUE>v", "SETKEYVALUE:" + app + "<VALUE>v<TO>theirs"}, k32},
      {"a number replaced",
       [](auto& w, auto v) { w.AddRegistryValue(kCU, kApp, "n", Number(5), v); },
       {"SETKEYVALUE:" + app + "<VALUE>n<TO>7<TYPE>DWORD"}, k32},
      {"keys created in levels, with values",
       [](auto& w, auto v) { w.AddRegistryKey(kCU, "Software", v); },
       {"CREATEKEY:" + app + "\\Sub", "SETKEYVALUE:" + app + "<VALUE>v<TO>x",
        "SETKEYVALUE:" + app + "\\Sub<VALUE>(Default)<TO>y"},
       k32},
      {"a key deleted, then made again with a subkey",
       [](auto& w, auto v) { w.AddRegistryKey(kCU, "Software\\Pub\\Old", v); },
       {"DELETEKEY:HKEY_CURRENT_USER\\Software\\Pub\\Old",
        "CREATEKEY:HKEY_CURRENT_USER\\Software\\Pub\\Old\\Child"},
       k32},
      {"the machine's keys in the 64-bit view",
       [](auto& w, auto v) {
         // For this case v is the 64-bit view. A different value under the same name in the 32-bit
         // view checks that undoing in one view leaves the other alone.
         w.AddRegistryValue(kLM, "SOFTWARE\\Pub", "v", Text("old"), v);
         w.AddRegistryValue(kLM, "SOFTWARE\\Pub", "v", Text("other view"), k32);
       },
       {"CREATEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Pub\\App",
        "SETKEYVALUE:HKEY_LOCAL_MACHINE\\SOFTWARE\\Pub<VALUE>v<TO>new"},
       k64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun run;
    // Both views exist only on 64-bit Windows, and the two settings follow the case's view so that
    // the runners write into that view.
    run.windows.runsOn64Bit = true;
    run.ctx.Os.Is64Bit = true;
    run.ctx.Settings.InstallAs64Bit = c.view == k64;
    run.ctx.Settings.ProcessRegistryAs64Bit = c.view == k64;
    c.before(run.windows, c.view);
    // "" is the name a "(Default)" value is stored under, as the parsing test below expects for
    // DELETEVALUE.
    const Lines names = {"v", "n", ""};
    const Lines before = Snapshot(run.windows, c.view, names);
    const Lines otherBefore = Snapshot(run.windows, c.view == k32 ? k64 : k32, names);

    // The statements are read into the run's registry section, then run in the fixed order: delete
    // value, delete key, create key, set value. This order is what makes cases like "deleted, then
    // set anew" meaningful.
    for (const std::string& line : c.statements)
      ASSERT_EQ(ReadRegistryLine(line, run.ctx.Run.Registry), RegistryLineResult::Read);
    SelectRegistryView(run.ctx, RegistryViewRule::Statements);
    RunDeleteValueStatements(run.ctx);
    RunDeleteKeyStatements(run.ctx);
    RunCreateKeyStatements(run.ctx);
    RunSetKeyValueStatements(run.ctx);
    // Without this check an install that changed nothing would pass the equality below trivially.
    ASSERT_NE(Snapshot(run.windows, c.view, names), before) << "the install changed nothing";

    // The undo lines are read back through ReadStatement, so they must also be valid statements.
    const RegistryOutcome outcome =
        CarryOutStatements(run.windows, StatementsOf(run.ctx.Run.UninstallRegistryList), c.view);
    EXPECT_EQ(Snapshot(run.windows, c.view, names), before);
    // The view the install did not use must be untouched by both install and undo.
    EXPECT_EQ(Snapshot(run.windows, c.view == k32 ? k64 : k32, names), otherBefore);
    EXPECT_TRUE(outcome.NotUndone.empty());
  }
}

TEST(RegistryUndo, AKeyWhoseSubkeyGoesLaterInTheListGoesToo) {
  // The publisher's lines name the child first; run newest first, the
  // parent fails until its child is gone.
  TestRun run;
  // The expected key list below shows that adding the deep key also made its ancestors.
  // Software\Pub, which no statement names, must stay.
  run.windows.AddRegistryKey(kCU, "Software\\Pub\\App\\Cache\\Deep", k32);
  const auto outcome = CarryOutStatements(
      run.windows,
      StatementsOf({"DELETEKEY:HKEY_CURRENT_USER\\Software\\Pub\\App\\Cache\\Deep",
                    "DELETEKEY:HKEY_CURRENT_USER\\Software\\Pub\\App\\Cache",
                    "DELETEKEY:HKEY_CURRENT_USER\\Software\\Pub\\App"}),
      k32);
  EXPECT_EQ(run.windows.RegistryKeys(kCU, k32), (Lines{"Software", "Software\\Pub"}));
  EXPECT_TRUE(outcome.NotUndone.empty());
}

TEST(RegistryUndo, AKeyWithASubkeyOfTheUsersStays) {
  TestRun run;
  // Mine is named by no statement, so neither App nor Pub may go with it.
  run.windows.AddRegistryValue(kCU, "Software\\Pub\\App\\Mine", "kept", Text("data"), k32);
  const auto outcome =
      CarryOutStatements(run.windows,
                         StatementsOf({"DELETEKEY:HKEY_CURRENT_USER\\Software\\Pub",
                                       "DELETEKEY:HKEY_CURRENT_USER\\Software\\Pub\\App",
                                       "DELETEVALUE:HKEY_CURRENT_USER\\Software\\Pub<VALUE>gone"}),
                         k32);
  EXPECT_EQ(run.windows.StoredRegistryValue(kCU, "Software\\Pub\\App\\Mine", "kept", k32)->text,
            "data");
  // The keys are listed App before Pub, the reverse of the given order. The missing value "gone"
  // is absent because it is already gone, which counts as done.
  EXPECT_EQ(outcome.NotUndone, (Lines{"DELETEKEY:HKEY_CURRENT_USER\\Software\\Pub\\App",
                                      "DELETEKEY:HKEY_CURRENT_USER\\Software\\Pub"}));
}

// A missing key and a missing value count as removed. The set on Software\X carries an <IF><EXIST>
// condition, and the key does not exist, so it must not create the key.
TEST(RegistryUndo, WhatIsAlreadyGoneCountsAsDone) {
  TestRun run;
  const auto outcome = CarryOutStatements(
      run.windows,
      StatementsOf({"DELETEKEY:HKEY_CURRENT_USER\\Software\\Gone",
                    "DELETEVALUE:HKEY_CURRENT_USER\\Software\\Gone<VALUE>v",
                    "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\X<VALUE>v<TO>1<IF><EXIST>"}),
      k32);
  EXPECT_TRUE(outcome.NotUndone.empty());
  EXPECT_FALSE(run.windows.RegistryKeyExists(kCU, "Software\\X", k32));
}

// The keyword's case does not matter and a trailing separator is trimmed. "(Default)" reads as "".
// A DWORD of -1 wraps to 0xFFFFFFFF, and text holding %name% becomes ExpandableText. A line is
// refused if it lacks <VALUE> or <TO>, names only a root, or does not begin with a keyword.
TEST(RegistryUndo, ReadsEachLineAsTheOneStatementItBeginsWith) {
  struct Case {
    const char* line;
    bool read;
    StatementKind kind;
    const char* subKey;
    const char* valueName;
    RegistryValue value;
  };
  const Case cases[] = {
      {"CREATEKEY:HKEY_CURRENT_USER\\Software\\A", true, StatementKind::CreateKey, "Software\\A",
       "", {}},
      {"deletekey:HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\", true, StatementKind::DeleteKey,
       "SOFTWARE\\A", "", {}},
      {"DELETEVALUE:HKEY_CURRENT_USER\\Software\\A<VALUE>(Default)", true,
       StatementKind::DeleteValue, "Software\\A", "", {}},
      {"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\A<VALUE>n<TO>-1<TYPE>DWORD", true,
       StatementKind::SetValue, "Software\\A", "n", Number(0xFFFFFFFFu)},
      {"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\A<VALUE>p<TO>%ProgramFiles%\\X", true,
       StatementKind::SetValue, "Software\\A", "p",
       {RegistryValueType::ExpandableText, "%ProgramFiles%\\X", 0}},
      // A keyword inside the data stays data: no second statement hides in it.
      {"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\A<VALUE>t<TO>DELETEKEY:HKEY_CURRENT_USER\\Software",
       true, StatementKind::SetValue, "Software\\A", "t",
       Text("DELETEKEY:HKEY_CURRENT_USER\\Software")},
      {"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\A<VALUE>t", false, {}, "", "", {}},
      {"DELETEVALUE:HKEY_CURRENT_USER\\Software\\A", false, {}, "", "", {}},
      {"DELETEKEY:HKEY_CURRENT_USER", false, {}, "", "", {}},  // never a root
      {"DELETEKEY:HKEY_CURRENT_USER\\", false, {}, "", "", {}},
      {"REMOVE ALL KEYS", false, {}, "", "", {}},
      {"x DELETEKEY:HKEY_CURRENT_USER\\Software\\A", false, {}, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto s = ReadStatement(c.line);
    // ASSERT returns from the whole test, so the first mismatch in whether a line is read ends all
    // the remaining cases.
    ASSERT_EQ(s.has_value(), c.read);
    if (!s) continue;
    EXPECT_EQ(s->Kind, c.kind);
    EXPECT_EQ(s->Key.subKey, c.subKey);
    EXPECT_EQ(s->ValueName, c.valueName);
    // Only a SetValue statement carries a value, so the value fields are compared only for that
    // kind.
    if (s->Kind == StatementKind::SetValue) {
      EXPECT_EQ(s->Value.type, c.value.type);
      EXPECT_EQ(s->Value.text, c.value.text);
      EXPECT_EQ(s->Value.number, c.value.number);
    }
  }
}

}  // namespace
}  // namespace nyx::uninstall
