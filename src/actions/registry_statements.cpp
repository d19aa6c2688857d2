#include "actions/registry_statements.h"

#include <exception>
#include <map>
#include <set>
#include <vector>

#include "core/registry_key.h"
#include "base/text.h"
#include "core/install_log.h"
#include "core/install_record.h"
#include "core/registry_helpers.h"
#include "core/run_context.h"
#include "core/value_reading.h"

namespace nyx {

namespace {

constexpr char kSuccess[] = " - Success";
constexpr char kFailed[] = " - Failed";
constexpr char kAlreadyExists[] = " - Failed/key already exists";
constexpr char kUpgradePath[] = "<UPGRADEPATH>";

// The root and subkey of a statement's key; a key on HKEY_CLASSES_ROOT asks
// for the shell to learn of changed file associations.
RegistryKeyPath ResolveKey(RunContext& ctx, const std::string& key) {
  RegistryKeyPath path = ParseRegistryKey(key);
  if (path.root == RegistryRoot::ClassesRoot) ctx.Flags.ShellRefreshRequest = true;
  return path;
}

// "(DEFAULT)" in any case names the key's default value.
std::string ValueName(const std::string& written) {
  return Upper(written) == "(DEFAULT)" ? std::string() : written;
}

// The record's line of a statement that failed or changed nothing.
ActionRecord Failed(ActionRecord r) { return r.Failed(); }
ActionRecord Skipped(ActionRecord r) { return r.Skipped(); }

// Runs one statement; an unexpected error fails it and the next one follows.
template <typename Statement>
void Guarded(RunContext& ctx, Statement statement) {
  try {
    statement();
  } catch (const std::exception&) {
    WriteLogLine(ctx, kFailed);
  }
}

// Text that a SETKEYVALUE: line cannot carry back unchanged: a line break
// would end the line, a marker or keyword would be read as part of the
// statement (or as another statement) by the uninstaller.
bool FitsInStatementLine(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  const std::string upper = Upper(text);
  for (const char* marker : {"<TYPE>", "<IF>", "<USING>", "<LINENUM>", "CREATEKEY:", "DELETEKEY:",
                             "DELETEVALUE:", "SETKEYVALUE:"})
    if (Contains(upper, marker)) return false;
  return true;
}

std::string SignedText(uint32_t number) { return std::to_string(static_cast<int32_t>(number)); }

// The undo record that puts an existing value back. A value the statement
// syntax cannot carry (another kind, or text that does not fit in a line)
// comes back empty.
std::string RestoreRecord(const std::string& key, const std::string& name, const RegistryRead& old) {
  const std::string head = "SETKEYVALUE:" + key + "<VALUE>" + name + "<TO>";
  if (old.status != 0) return head;
  if (old.value.type == RegistryValueType::Number)
    return head + SignedText(old.value.number) + "<TYPE>DWORD";
  return FitsInStatementLine(old.value.text) ? head + old.value.text : head;
}

bool Upgrading(const RunContext& ctx) {
  return ctx.State.Type == SetupType::Patch && ctx.Settings.DeclaredType != SetupType::Patch;
}

// Every `marker` (matched in any case) replaced by `with`.
std::string ReplacedIgnoringCase(std::string text, const std::string& marker,
                                 const std::string& with) {
  for (size_t at = 0; (at = Upper(text).find(marker, at)) != std::string::npos; at += with.size())
    text.replace(at, marker.size(), with);
  return text;
}

bool ContainsText(const std::string& text, const std::string& part, bool ignoreCase) {
  return ignoreCase ? Contains(Upper(text), Upper(part)) : Contains(text, part);
}

// Whether a conditional SETKEYVALUE: writes. A value of another kind counts
// as present, so "<NOTEXIST>" never writes over it, but it has no text to
// compare.
bool ConditionMet(RunContext& ctx, const SetKeyValueStatement& s, bool dword,
                  const RegistryRead& old) {
  std::string condition = s.Condition;
  bool ignoreCase = false;
  if (Contains(Upper(condition), kUpgradePath) && Upgrading(ctx)) {
    condition = ReplacedIgnoringCase(condition, kUpgradePath, ctx.State.OldInstallFolder);
    ignoreCase = true;
  }
  const std::string upper = Upper(condition);
  const bool present = old.status == 0 || old.status == kOtherKind;
  if (upper == "<NOTEXIST>") return !present;
  if (!present) return false;
  if (upper == "<EXIST>") return true;
  if (old.status != 0) return false;
  const std::string existing = old.value.type == RegistryValueType::Number
                                   ? SignedText(old.value.number)
                                   : old.value.text;
  if (!dword) return ContainsText(existing, condition, ignoreCase);
  const auto n = ReadRegistryNumber(condition);
  return n && Contains(existing, std::to_string(*n));
}

// The line of a using-file that replaces the data: line `lineNumber` (at
// least the first), or the last line when the file is shorter; nullopt when
// the file cannot be read. Lines are in the system code page.
std::optional<std::string> LineOfFile(RunContext& ctx, const std::string& path, int lineNumber) {
  const auto bytes = ctx.platform.ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  const std::string text = ctx.platform.AnsiToUtf8(*bytes);
  std::string line;
  size_t at = 0;
  for (int read = 0; at < text.size() && read < std::max(lineNumber, 1); ++read) {
    const size_t end = text.find_first_of("\r\n", at);
    line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos) {
      at = text.size();
    } else {
      at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
  }
  return Trim(line);
}

void DeleteValue(RunContext& ctx, const DeleteValueStatement& s) {
  WriteLogLine(ctx, " - DELETEVALUE:" + s.Key + "<VALUE>" + s.ValueName);
  const ActionRecord r =
      ActionRecord(rec::kRegistry, rec::kDeleteValue).OnKey(s.Key + "<VALUE>" + s.ValueName);
  const RegistryKeyPath key = ResolveKey(ctx, s.Key);
  const std::string name = ValueName(s.ValueName);
  const RegistryRead old = ReadRegistryValue(ctx, key.root, key.subKey, name);
  if (DeleteRegistryValue(ctx, key.root, key.subKey, name) != kRegistryOk) {
    LogAction(ctx, kFailed, Failed(r));
    return;
  }
  LogAction(ctx, kSuccess, r);
  ctx.Run.UninstallRegistryList.push_back(RestoreRecord(s.Key, name, old));
}

void DeleteKey(RunContext& ctx, const std::string& written) {
  WriteLogLine(ctx, " - DELETEKEY:" + written);
  const ActionRecord r = ActionRecord(rec::kRegistry, rec::kDeleteKey).OnKey(written);
  const RegistryKeyPath key = ResolveKey(ctx, written);
  const size_t slash = key.subKey.rfind('\\');
  const std::string parent = slash == std::string::npos ? "" : key.subKey.substr(0, slash);
  const std::string child = slash == std::string::npos ? key.subKey : key.subKey.substr(slash + 1);
  if (DeleteRegistryKey(ctx, key.root, parent, child) != kRegistryOk) {
    LogAction(ctx, kFailed, Failed(r));
    return;
  }
  LogAction(ctx, kSuccess, r);
  ctx.Run.UninstallRegistryList.push_back("CREATEKEY:" + written);
}

void CreateKey(RunContext& ctx, const std::string& written) {
  WriteLogLine(ctx, " - CREATEKEY:" + written);
  const ActionRecord r = ActionRecord(rec::kRegistry, rec::kCreateKey).OnKey(written);
  const RegistryKeyPath key = ResolveKey(ctx, written);
  // Each level is the text before one backslash; the last is the whole subkey.
  std::vector<std::string> levels;
  for (size_t at = key.subKey.find('\\'); at != std::string::npos; at = key.subKey.find('\\', at + 1))
    levels.push_back(key.subKey.substr(0, at));
  levels.push_back(key.subKey);
  size_t firstMissing = 0;
  while (firstMissing < levels.size() && RegistryKeyExists(ctx, key.root, levels[firstMissing]))
    ++firstMissing;
  if (firstMissing == levels.size()) {
    LogAction(ctx, kAlreadyExists, Skipped(r));
    return;
  }
  if (CreateRegistryKey(ctx, key.root, key.subKey) != kRegistryOk) {
    LogAction(ctx, kFailed, Failed(r));
    return;
  }
  LogAction(ctx, kSuccess, r);
  const std::string root = RegistryRootName(key.root);
  for (size_t i = firstMissing; i < levels.size(); ++i)
    ctx.Run.UninstallRegistryList.push_back("DELETEKEY:" + root + "\\" + levels[i]);
}

// What a SETKEYVALUE: statement would write, and whether its checks let it:
// a kind it knows, a DWORD that is a number, its condition met.
struct ValueToSet {
  bool allowed = false;
  bool dword = false;
  std::string data;
  std::optional<int32_t> number;
  RegistryRead old;
};

// `known`: the value as the statements before would leave it, when they
// change it (the dry run); else it is read.
ValueToSet CheckValueToSet(RunContext& ctx, const SetKeyValueStatement& s,
                           const RegistryKeyPath& key, const RegistryRead* known = nullptr) {
  ValueToSet v;
  v.dword = s.Type == "DWORD";
  if (!v.dword && s.Type != "STRING") return v;
  v.data = s.Data;
  if (!Trim(s.UsingFile).empty())
    v.data = LineOfFile(ctx, s.UsingFile, s.LineNumber).value_or(v.data);
  // A DWORD that is no number is not written.
  if (v.dword && !(v.number = ReadRegistryNumber(v.data))) return v;
  v.old = known ? *known : ReadRegistryValue(ctx, key.root, key.subKey, ValueName(s.ValueName));
  v.allowed = s.Condition == kNoCondition || ConditionMet(ctx, s, v.dword, v.old);
  return v;
}

void SetKeyValue(RunContext& ctx, const SetKeyValueStatement& s) {
  WriteLogLine(ctx, " - " + s.Line);
  const ActionRecord r =
      ActionRecord(rec::kRegistry, rec::kSetValue).OnKey(s.Key + "<VALUE>" + s.ValueName);
  const RegistryKeyPath key = ResolveKey(ctx, s.Key);
  const std::string name = ValueName(s.ValueName);
  const ValueToSet v = CheckValueToSet(ctx, s, key);
  if (!v.allowed) {
    LogAction(ctx, kFailed, Failed(r));
    return;
  }
  const RegistryRead& old = v.old;
  const uint32_t result = v.dword
                              ? WriteRegistryNumber(ctx, key.root, key.subKey, name, *v.number)
                              : WriteRegistryText(ctx, key.root, key.subKey, name, v.data);
  if (result != kRegistryOk) {
    LogAction(ctx, kFailed, Failed(r));
    return;
  }
  LogAction(ctx, kSuccess, r);
  const bool existed = old.status == 0 || old.status == kOtherKind;
  ctx.Run.UninstallRegistryList.push_back(
      existed ? RestoreRecord(s.Key, name, old) : "DELETEVALUE:" + s.Key + "<VALUE>" + name);
}

}  // namespace

std::vector<ForeseenStatement> ForeseeRegistryStatements(RunContext& ctx) {
  std::vector<ForeseenStatement> out;
  const RegistryStatements& r = ctx.Run.Registry;
  const RegistryView previous = ctx.RegistryViewInForce;
  SelectRegistryView(ctx, RegistryViewRule::Statements);
  // Keys the statements before would make or delete, values they would
  // delete or write.
  std::set<std::string> made, deleted;
  std::map<std::string, RegistryRead> values;
  const auto id = [](const RegistryKeyPath& k) {
    return std::to_string(static_cast<int>(k.root)) + "\\" + Upper(k.subKey);
  };
  const auto keyThere = [&](const RegistryKeyPath& k) {
    if (deleted.count(id(k))) return false;
    return made.count(id(k)) > 0 || RegistryKeyExists(ctx, k.root, k.subKey);
  };
  const auto add = [&](const char* action, const std::string& key, bool done) {
    out.push_back({action, key, done ? rec::kDone : rec::kFailed, "", ""});
  };
  const auto valueId = [&](const RegistryKeyPath& k, const std::string& name) {
    return id(k) + "<VALUE>" + Upper(ValueName(name));
  };
  RegistryRead missing;
  missing.status = 2;
  for (const DeleteValueStatement& s : r.DeleteValues) {
    const RegistryKeyPath key = ParseRegistryKey(s.Key);
    const bool there = keyThere(key) && !values.count(valueId(key, s.ValueName)) &&
                       RegistryValueExists(ctx, key.root, key.subKey, ValueName(s.ValueName));
    if (there) values[valueId(key, s.ValueName)] = missing;
    add(rec::kDeleteValue, s.Key + "<VALUE>" + s.ValueName, there);
  }
  for (const std::string& written : r.DeleteKeys) {
    const RegistryKeyPath key = ParseRegistryKey(written);
    const bool there = keyThere(key);
    if (there) deleted.insert(id(key));
    add(rec::kDeleteKey, written, there);
  }
  for (const std::string& written : r.CreateKeys) {
    const RegistryKeyPath key = ParseRegistryKey(written);
    const bool there = keyThere(key);
    add(rec::kCreateKey, written, true);
    if (there) out.back().outcome = rec::kSkipped;  // the key is there already
    // Each level above it is made too.
    RegistryKeyPath level = key;
    for (size_t at = key.subKey.find('\\'); at != std::string::npos;
         at = key.subKey.find('\\', at + 1)) {
      level.subKey = key.subKey.substr(0, at);
      made.insert(id(level));
      deleted.erase(id(level));
    }
    made.insert(id(key));
    deleted.erase(id(key));
  }
  for (const SetKeyValueStatement& s : r.SetKeyValues) {
    const RegistryKeyPath key = ParseRegistryKey(s.Key);
    const auto earlier = values.find(valueId(key, s.ValueName));
    // A key deleted or made by the statements before holds no value yet.
    const bool fresh = deleted.count(id(key)) || (made.count(id(key)) &&
                                                  !RegistryKeyExists(ctx, key.root, key.subKey));
    const RegistryRead* known = earlier != values.end() ? &earlier->second : fresh ? &missing : nullptr;
    const ValueToSet v = CheckValueToSet(ctx, s, key, known);
    const bool written = v.allowed && keyThere(key);
    add(rec::kSetValue, s.Key + "<VALUE>" + s.ValueName, written);
    if (written) {
      RegistryRead now;
      now.value = v.dword ? RegistryValue{RegistryValueType::Number, "",
                                          static_cast<uint32_t>(*v.number)}
                          : RegistryValue{RegistryValueType::Text, v.data, 0};
      values[valueId(key, s.ValueName)] = now;
    }
    out.back().type = s.Type;
    out.back().data = v.data.empty() ? s.Data : v.data;
  }
  ctx.RegistryViewInForce = previous;
  return out;
}

void RunDeleteValueStatements(RunContext& ctx) {
  for (const DeleteValueStatement& s : ctx.Run.Registry.DeleteValues)
    Guarded(ctx, [&] { DeleteValue(ctx, s); });
}

void RunDeleteKeyStatements(RunContext& ctx) {
  for (const std::string& key : ctx.Run.Registry.DeleteKeys)
    Guarded(ctx, [&] { DeleteKey(ctx, key); });
}

void RunCreateKeyStatements(RunContext& ctx) {
  for (const std::string& key : ctx.Run.Registry.CreateKeys)
    Guarded(ctx, [&] { CreateKey(ctx, key); });
}

void RunSetKeyValueStatements(RunContext& ctx) {
  for (const SetKeyValueStatement& s : ctx.Run.Registry.SetKeyValues)
    Guarded(ctx, [&] { SetKeyValue(ctx, s); });
}

}  // namespace nyx
