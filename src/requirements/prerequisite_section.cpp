// The PREREQUISITES blocks: "CUSTOMPREREQUISITE: name" up to the line
// holding "/CUSTOMPREREQUISITE", one key a line.
#include <functional>

#include "base/text.h"
#include "core/settings_parser.h"
#include "core/shutdown.h"
#include "core/value_reading.h"
#include "requirements/prerequisites.h"
#include "requirements/windows_versions.h"

namespace nyx {

namespace {

constexpr char kOpenKey[] = "CUSTOMPREREQUISITE:";
constexpr char kCloseKey[] = "/CUSTOMPREREQUISITE";
// A block whose closing line is not among the 100 lines after its opening line, or lies beyond the
// section's end, ends the run with kMissingClose.
constexpr int kCloseSearchLines = 100;

constexpr char kMissingClose[] =
    "NYXSET.DAT ERROR: You are missing a closing /CUSTOMPREREQUISITE line in the "
    "<PREREQUISITES> section.";

// Shows the text in an error box after stopping the timer flag, then ends the setup. Being
// noreturn, callers such as Number go on only when their check passed.
[[noreturn]] void Refuse(RunContext& ctx, const std::string& text) {
  ctx.Flags.Timer1Running = false;
  ctx.platform.ShowMessageBox(text, "Error", MessageBoxIcon::Error);
  EndSetup(ctx);
}

// The retired keys end the run with the sentence that names each.
void RefuseRetiredKeys(RunContext& ctx, const std::string& upper) {
  // Each key is looked for, with its colon, anywhere in the uppercased line, so it also counts
  // inside another key's value; the first retired key found in this order ends the run.
  for (const char* key : {"DOTNETVERSION", "IEVERSION", "FLASHOCXVERSION"}) {
    if (upper.find(std::string(key) + ":") == std::string::npos) continue;
    Refuse(ctx, std::string(key) +
                    " is no longer supported in NYX Setup. Its functionality is implemented "
                    "elsewhere. Please read the Version Changes section of NYX Setup Help for "
                    "v6.0.");
  }
}

// A list entry: the 19th and later are ignored, and an empty entry ends
// the list.
template <typename T>
void AddEntry(std::vector<T>& list, bool& ended, T entry, bool empty) {
  // An ended list stays ended: REQUIRES: a, then an empty REQUIRES:, then REQUIRES: b keeps only
  // a. Reaching kMaxPrerequisiteEntries ends the list the same way.
  if (ended) return;
  if (empty || list.size() >= kMaxPrerequisiteEntries) {
    ended = true;
    return;
  }
  list.push_back(std::move(entry));
}

size_t Find(const std::string& upper, const char* marker, size_t from) {
  return from > upper.size() ? std::string::npos : upper.find(marker, from);
}

// A REGISTRY: line cut as a SETKEYVALUE: statement is: the key up to
// "<VALUE>", the value name up to "<TYPE>" or "<IF>", the type up to
// "<IF>", the condition after "<IF>"; the parts stay untrimmed.
RegistryCheck CutRegistryCheck(const std::string& line, const std::string& upper, size_t after) {
  RegistryCheck check;
  // Markers are found in upper and the parts are cut from line at the same positions, so the two
  // strings must align character for character.
  const size_t value = Find(upper, "<VALUE>", after);
  if (value == std::string::npos) {
    // Without <VALUE>, the whole rest is the key, and the value name, type and condition stay
    // default-constructed.
    check.Key = Trim(line.substr(after));
    return check;
  }
  // The key is trimmed: a blank before a key without a root name would
  // otherwise become part of the subkey.
  check.Key = Trim(line.substr(after, value - after));
  // 7, and below 6 and 4, are the lengths of <VALUE>, <TYPE> and <IF>.
  const size_t nameStart = value + 7;
  const size_t type = Find(upper, "<TYPE>", nameStart);
  const size_t condition = Find(upper, "<IF>", nameStart);
  // npos is the largest size_t, so min takes whichever marker comes first, or runs to the end when
  // neither exists. Example: "HKLM\Soft<VALUE>Ver<TYPE>REG_SZ<IF>=1" gives key HKLM\Soft, name
  // Ver, type REG_SZ and condition =1.
  const size_t nameEnd = std::min(type, condition);
  check.ValueName = line.substr(nameStart, nameEnd == std::string::npos ? std::string::npos
                                                                         : nameEnd - nameStart);
  if (type != std::string::npos && (condition == std::string::npos || type < condition)) {
    const size_t typeStart = type + 6;
    check.Type = line.substr(typeStart, condition == std::string::npos
                                            ? std::string::npos
                                            : condition - typeStart);
  }
  if (condition != std::string::npos) check.Condition = line.substr(condition + 4);
  return check;
}

// The Windows tokens of an IFCONDITION: line: "OS-XP, OS-VISTA" gives
// "XP,VISTA".
std::string ConditionTokens(const std::string& value) {
  const std::string upper = Upper(value);
  std::string tokens;
  size_t start = 0;
  for (;;) {
    // Text before the first OS- is kept too. Each piece is trimmed and joined without a separator,
    // so "OS-XP, OS-VISTA" yields "", "XP," and "VISTA".
    const size_t os = upper.find("OS-", start);
    tokens += Trim(std::string_view(upper).substr(start, os == std::string::npos
                                                              ? std::string::npos
                                                              : os - start));
    if (os == std::string::npos) return tokens;
    start = os + 3;
  }
}

// Collects one block's values into p. The four ended flags cap each list on its own, and runFile64
// is held aside until the whole block has been read.
struct BlockReader {
  RunContext& ctx;
  Prerequisite p;
  std::string runFile64;
  bool requiresEnded = false, programsEnded = false, filesEnded = false, registryEnded = false;

  int16_t Number(const std::string& value, const char* key, int16_t lowest, int16_t highest) {
    const auto n = ReadWholeNumber(value);
    // A value that is not a whole number goes to FailParse. One outside the inclusive range, such
    // as REGISTRYVIEW: 3 against 0 to 2, ends the run naming the prerequisite.
    if (!n) FailParse(ctx);
    if (*n < lowest || *n > highest)
      Refuse(ctx, "NYXSET.DAT ERROR: " + std::string(key) + " must be a number from " +
                      std::to_string(lowest) + " to " + std::to_string(highest) +
                      " in the custom prerequisite " + p.Name + " of the <PREREQUISITES> section.");
    return *n;
  }

  // One line of the block (trimmed).
  void Read(const std::string& line) {
    const std::string upper = Upper(line);
    // rfind(key, 0) == 0 is a starts-with test; at yields the untrimmed text after the key, or an
    // empty string.
    const auto at = [&](const char* key) {
      return upper.rfind(key, 0) == 0 ? line.substr(std::char_traits<char>::length(key))
                                      : std::string();
    };
    const auto startsWith = [&](const char* key) { return upper.rfind(key, 0) == 0; };
    // These three keys count only at the start of the line; because the caller trims the line, an
    // empty value ends that list.
    if (startsWith("REQUIRES:")) {
      const std::string v = Trim(at("REQUIRES:"));
      AddEntry(p.Requires, requiresEnded, v, v.empty());
      return;
    }
    if (startsWith("FILE:")) {
      const std::string v = Trim(at("FILE:"));
      AddEntry(p.FileChecks, filesEnded, v, v.empty());
      return;
    }
    if (startsWith("RUNCHECKEXE:")) {
      const std::string v = Trim(at("RUNCHECKEXE:"));
      AddEntry(p.CheckPrograms, programsEnded, v, v.empty());
      return;
    }
    // Every other key may stand anywhere in the line; the first one found
    // in this order reads the line.
    using Setter = std::function<void(const std::string&, size_t)>;
    // When one line holds several key texts, such as a RUNFILE: value that contains REGISTRY:, the
    // entry earlier in this array decides.
    const std::pair<const char*, Setter> keys[] = {
        {"REGISTRYVIEW:", [&](const std::string& v, size_t) {
           p.RegistryView = Number(v, "REGISTRYVIEW:", 0, 2);
         }},
        {"REGISTRY:", [&](const std::string& v, size_t after) {
           // The caller's trimming makes v empty only for a bare REGISTRY:, which ends the
           // registry list.
           AddEntry(p.RegistryChecks, registryEnded, CutRegistryCheck(line, upper, after),
                    v.empty());
         }},
        {"MODETOUSE:", [&](const std::string& v, size_t) { p.Mode = Number(v, "MODETOUSE:", 0, 1); }},
        {"SPECIALFLAG:", [&](const std::string& v, size_t) {
           p.SpecialFlag = Number(v, "SPECIALFLAG:", INT16_MIN, INT16_MAX);
         }},
        {"NOINSTALLOS:", [&](const std::string& v, size_t) { p.WindowsExclusions = Upper(Trim(v)); }},
        {"SYSFOLDERMODE:", [&](const std::string& v, size_t) {
           p.SystemFolderMode = Number(v, "SYSFOLDERMODE:", INT16_MIN, INT16_MAX);
         }},
        {"ACTIONTOTAKE:", [&](const std::string& v, size_t) {
           p.Action = Number(v, "ACTIONTOTAKE:", 0, 4);
         }},
        {"IUNAME64:", [&](const std::string& v, size_t) { p.UpdaterName64 = Trim(v); }},
        {"IUNAME:", [&](const std::string& v, size_t) { p.UpdaterName = Trim(v); }},
        {"IUFILE:", [&](const std::string& v, size_t) { p.UpdaterFile = Trim(v); }},
        {"IULONGERWAIT:", [&](const std::string& v, size_t) { p.LongerWait = ReadFlag(v); }},
        {"WEBPAGE64:", [&](const std::string& v, size_t) { p.WebPage64 = Trim(v); }},
        {"WEBPAGE:", [&](const std::string& v, size_t) { p.WebPage = Trim(v); }},
        {"RUNFILENOW:", [&](const std::string& v, size_t) { p.RunNow = ReadFlag(v); }},
        {"RUNFILE64:", [&](const std::string& v, size_t) { runFile64 = Trim(v); }},
        {"RUNFILE:", [&](const std::string& v, size_t) { p.RunFiles = Trim(v); }},
    };
    for (const auto& [key, set] : keys) {
      const size_t pos = upper.find(key);
      if (pos == std::string::npos) continue;
      const size_t after = pos + std::char_traits<char>::length(key);
      set(line.substr(after), after);
      return;
    }
  }
};

}  // namespace

void ReadPrerequisitesSection(RunContext& ctx, ParsePass) {
  std::vector<Prerequisite>& list = ctx.Settings.Prerequisites;
  list.clear();
  const SectionRange& range = ctx.Definition.Range(Section::Prerequisites);
  if (range.Open == 0) return;
  for (int i = range.Open + 1; i < range.Close; ++i) {
    const std::string line = Trim(ctx.Definition.Line(i));
    const std::string upper = Upper(line);
    // Retired keys are refused on every line of the section, inside blocks or not.
    RefuseRetiredKeys(ctx, upper);
    const size_t open = upper.find(kOpenKey);
    if (open == std::string::npos) continue;

    // The block's closing line lies within the next 100 lines.
    int close = 0;
    for (int j = i + 1; j <= i + kCloseSearchLines && j < range.Close; ++j) {
      if (Upper(ctx.Definition.Line(j)).find(kCloseKey) != std::string::npos) {
        close = j;
        break;
      }
    }
    if (close == 0) Refuse(ctx, kMissingClose);

    BlockReader block{ctx, {}, {}};
    block.p.Name = Trim(std::string_view(line).substr(open + std::char_traits<char>::length(kOpenKey)));
    if (block.p.Name.empty())
      Refuse(ctx, "NYXSET.DAT ERROR: A CUSTOMPREREQUISITE: line in the <PREREQUISITES> section "
                  "has no name.");
    bool skipping = false;  // inside an IFCONDITION: stretch for other Windows
    for (int j = i + 1; j < close; ++j) {
      const std::string inner = Trim(ctx.Definition.Line(j));
      const std::string innerUpper = Upper(inner);
      RefuseRetiredKeys(ctx, innerUpper);
      // Within a skipped stretch, only a line holding /IFCONDITION ends it; a nested IFCONDITION:
      // is not counted, and retired keys are still refused.
      if (skipping) {
        if (innerUpper.find("/IFCONDITION") != std::string::npos) skipping = false;
        continue;
      }
      if (innerUpper.rfind("IFCONDITION:", 0) == 0) {
        // 12 is the length of IFCONDITION:. A condition with no Windows tokens skips nothing;
        // otherwise the stretch is read only when the running Windows matches.
        const std::string tokens = ConditionTokens(inner.substr(12));
        skipping = !tokens.empty() && !WindowsMatches(ctx.Os, tokens);
        continue;
      }
      block.Read(inner);
    }
    // On 64-bit Windows, a non-empty RUNFILE64: replaces RUNFILE: whatever their order in the
    // block.
    if (ctx.Os.Is64Bit && !block.runFile64.empty()) block.p.RunFiles = block.runFile64;
    list.push_back(std::move(block.p));
    // The loop's increment resumes after the closing line, so a block's own lines are never taken
    // as a new opening.
    i = close;
  }
}

}  // namespace nyx
