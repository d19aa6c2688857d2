/*
 * Reads the undo lines of a registry section into statements and carries them out. ReadStatement
 * matches one of four keyword prefixes and parses the key, value name, type and condition. Run
 * performs one statement and sorts its result into done, nothing to do or failed.
 * CarryOutStatements runs the list from last to first, then passes over the failed ones again
 * while a pass gets any of them done, and logs every attempt.
 */
#include "uninstall/registry_undo.h"

#include "actions/registry_section.h"
#include "actions/registry_statements.h"
#include "base/text.h"
#include "core/registry_helpers.h"

namespace nyx::uninstall {

namespace {

constexpr size_t kNone = std::string::npos;

struct Keyword {
  const char* text;
  StatementKind kind;
};

// Matched as prefixes of the upper-cased, trimmed line; the first match decides.
constexpr Keyword kKeywords[] = {
    {"CREATEKEY:", StatementKind::CreateKey},
    {"DELETEKEY:", StatementKind::DeleteKey},
    {"DELETEVALUE:", StatementKind::DeleteValue},
    {"SETKEYVALUE:", StatementKind::SetValue},
};

std::string ValueNameOf(const std::string& written) {
  // The written name "(Default)", in any case, becomes the empty name of the key's default value.
  return Upper(written) == "(DEFAULT)" ? std::string() : written;
}

// The key of a statement; nullopt when it names no subkey (a bare root):
// no statement may work on a root itself.
std::optional<RegistryKeyPath> KeyOf(const std::string& written) {
  RegistryKeyPath key = ParseRegistryKey(Trim(written));
  while (!key.subKey.empty() && key.subKey.back() == '\\') key.subKey.pop_back();
  if (Trim(key.subKey).empty()) return std::nullopt;
  return key;
}

bool ReadSetValue(const std::string& line, RegistryStatement& s) {
  RegistryStatements read;
  // The whole line, keyword included, goes through the registry section's own reader, so key,
  // value name, type, data and condition are read the way the install read them.
  if (ReadRegistryLine(line, read) != RegistryLineResult::Read || read.SetKeyValues.empty())
    return false;
  const SetKeyValueStatement& set = read.SetKeyValues.front();
  const auto key = KeyOf(set.Key);
  if (!key) return false;
  s.Key = *key;
  s.ValueName = ValueNameOf(set.ValueName);
  if (set.Condition != kNoCondition) s.Condition = set.Condition;
  if (set.Type == "DWORD") {
    const auto number = ReadRegistryNumber(set.Data);
    s.Value.type = RegistryValueType::Number;
    // A DWORD whose data does not read as a number is kept as 0 with BadNumber set, and Run then
    // fails it without touching the registry.
    s.Value.number = static_cast<uint32_t>(number.value_or(0));
    s.BadNumber = !number;
  } else {
    s.Value.type =
        IsExpandableText(set.Data) ? RegistryValueType::ExpandableText : RegistryValueType::Text;
    s.Value.text = set.Data;
    s.BadNumber = set.Type != "STRING";  // a kind the statements cannot write
  }
  return true;
}

enum class Result { Done, AlreadySo, Failed };

const char* ResultText(Result r) {
  switch (r) {
    case Result::Done: return "done";
    case Result::AlreadySo: return "nothing to do";
    case Result::Failed: return "failed";
  }
  return "";
}

// The setup's rule for a conditional SETKEYVALUE:, over the value there now.
bool ConditionMet(const RegistryStatement& s, uint32_t readResult, const RegistryValue& now) {
  // <NOTEXIST> and <EXIST> test presence. Any other condition must appear within the present
  // value, with a number compared as signed decimal text: 0xFFFFFFFF reads "-1", and a text value
  // "C:\App\bin" meets the condition "App".
  const std::string upper = Upper(s.Condition);
  const bool present = readResult == kRegistryOk;
  if (upper == "<NOTEXIST>") return !present;
  if (!present) return false;
  if (upper == "<EXIST>") return true;
  if (now.type == RegistryValueType::Other) return false;
  const std::string existing = now.type == RegistryValueType::Number
                                   ? std::to_string(static_cast<int32_t>(now.number))
                                   : now.text;
  if (s.Value.type != RegistryValueType::Number) return Contains(existing, s.Condition);
  const auto n = ReadRegistryNumber(s.Condition);
  return n && Contains(existing, std::to_string(*n));
}

Result Run(Registry& registry, const RegistryStatement& s, RegistryView view) {
  const RegistryRoot root = s.Key.root;
  const std::string& subKey = s.Key.subKey;
  switch (s.Kind) {
    case StatementKind::CreateKey:
      return registry.CreateRegistryKey(root, subKey, view) == kRegistryOk ? Result::Done
                                                                           : Result::Failed;
    case StatementKind::DeleteKey: {
      // The key is split at its last backslash into parent and name, so "Software\App" gives
      // "Software" and "App"; a single part gets an empty parent.
      const size_t slash = subKey.rfind('\\');
      const std::string parent = slash == kNone ? "" : subKey.substr(0, slash);
      const std::string child = slash == kNone ? subKey : subKey.substr(slash + 1);
      const uint32_t r = registry.DeleteRegistryKey(root, parent, child, view);
      if (r == kRegistryOk) return Result::Done;
      // A key or value already gone counts as nothing to do, not as a failure, so it is not
      // retried.
      return r == kRegistryNotFound ? Result::AlreadySo : Result::Failed;
    }
    case StatementKind::DeleteValue: {
      const uint32_t r = registry.DeleteRegistryValue(root, subKey, s.ValueName, view);
      if (r == kRegistryOk) return Result::Done;
      return r == kRegistryNotFound ? Result::AlreadySo : Result::Failed;
    }
    case StatementKind::SetValue: {
      if (s.BadNumber) return Result::Failed;
      if (!s.Condition.empty()) {
        RegistryValue now;
        const uint32_t read = registry.ReadRegistryValue(root, subKey, s.ValueName, view, now);
        // A condition that is not met is reported as nothing to do and is not retried.
        if (!ConditionMet(s, read, now)) return Result::AlreadySo;
      }
      return registry.WriteRegistryValue(root, subKey, s.ValueName, s.Value, view) == kRegistryOk
                 ? Result::Done
                 : Result::Failed;
    }
  }
  return Result::Failed;
}

}  // namespace

// A line with no keyword, a bare root, or a DELETEVALUE: without <VALUE> yields nullopt.
std::optional<RegistryStatement> ReadStatement(const std::string& written) {
  const std::string line = Trim(written);
  const std::string upper = Upper(line);
  for (const Keyword& k : kKeywords) {
    if (upper.rfind(k.text, 0) != 0) continue;
    RegistryStatement s;
    s.Kind = k.kind;
    s.Line = line;
    const std::string rest = line.substr(std::char_traits<char>::length(k.text));
    switch (k.kind) {
      case StatementKind::CreateKey:
      case StatementKind::DeleteKey: {
        const auto key = KeyOf(rest);
        if (!key) return std::nullopt;
        s.Key = *key;
        return s;
      }
      case StatementKind::DeleteValue: {
        // Found in the upper-cased copy; the offset is then used on rest, and 7 is the length of
        // "<VALUE>". So "...App<VALUE>Path" gives the value name "Path".
        const size_t value = Upper(rest).find("<VALUE>");
        if (value == kNone) return std::nullopt;
        const auto key = KeyOf(rest.substr(0, value));
        if (!key) return std::nullopt;
        s.Key = *key;
        s.ValueName = ValueNameOf(Trim(rest.substr(value + 7)));
        return s;
      }
      case StatementKind::SetValue:
        if (!ReadSetValue(line, s)) return std::nullopt;
        return s;
    }
  }
  return std::nullopt;
}

RegistryOutcome CarryOutStatements(Registry& registry,
                                   const std::vector<RegistryStatement>& statements,
                                   RegistryView view) {
  RegistryOutcome outcome;
  auto run = [&](const RegistryStatement& s) {
    const Result r = Run(registry, s, view);
    outcome.Log.push_back(s.Line + ": " + ResultText(r));
    // Any statement done on ClassesRoot sets the flag, whatever its kind.
    if (r == Result::Done && s.Key.root == RegistryRoot::ClassesRoot)
      outcome.ClassesRootChanged = true;
    return r;
  };
  std::vector<const RegistryStatement*> failed;
  // Statements run from the last to the first, undoing later changes before earlier ones.
  for (auto s = statements.rbegin(); s != statements.rend(); ++s)
    if (run(*s) == Result::Failed) failed.push_back(&*s);
  // A pass repeats only while the one before it got at least one statement done, since that may
  // let another succeed. A pass with no success ends the loop, so the loop always stops. Each
  // retry adds another log line for the same statement.
  for (bool changed = true; changed && !failed.empty();) {
    changed = false;
    std::vector<const RegistryStatement*> still;
    for (const RegistryStatement* s : failed) {
      const Result r = run(*s);
      changed = changed || r == Result::Done;
      if (r == Result::Failed) still.push_back(s);
    }
    failed = std::move(still);
  }
  // Statements that never succeeded are reported by their line.
  for (const RegistryStatement* s : failed) outcome.NotUndone.push_back(s->Line);
  return outcome;
}

}  // namespace nyx::uninstall
