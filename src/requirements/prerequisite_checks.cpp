// The evaluation of custom prerequisites: check programs, file checks and
// registry checks, in AND or OR mode, with the diagnostic text the log keeps.
#include <algorithm>
#include <cctype>

#include "actions/run_programs.h"
#include "base/text.h"
#include "core/registry_helpers.h"
#include "core/registry_key.h"
#include "core/shutdown.h"
#include "engine/file_routines.h"
#include "requirements/prerequisites.h"

namespace nyx {

namespace {

// Sentinel compared with a registry check's ValueName, where it means only the key's existence is
// tested, and with its Condition, where it means only the value's existence is tested.
constexpr char kKeyOnly[] = "9P9P9P9P9P9P9P9P9P9P9P9P9P9P9P9PLLLLKJGB";
// Marker in a registry key that widens the test to the numbered key part before it or any higher
// number; it is found in any case.
constexpr char kOrGreater[] = "[ORGREATER]";
constexpr char kLineEnd[] = "\r\n";

// Skipped sets neither the passed nor the failed flag in Failed(). Only a file check on a 64-bit
// system folder on a 32-bit OS produces it.
enum class Outcome { Passed, Failed, Skipped };

// Same test as CheckPrerequisites uses to switch file system redirection off for the whole
// evaluation. FileCheck therefore treats true as "redirection is off now".
bool Is64BitInstall(const RunContext& ctx) {
  return ctx.Settings.InstallAs64Bit && ctx.Os.Is64Bit;
}

// One pass over one prerequisite. It holds references to the context and the prerequisite, so both
// must outlive it. Diagnostic text is kept only when diagnostics is true.
class Evaluation {
 public:
  Evaluation(RunContext& ctx, const Prerequisite& p, bool diagnostics)
      : ctx_(ctx), p_(p), diagnostics_(diagnostics) {}

  bool Failed();  // runs every check of the prerequisite
  const std::string& Text() const { return text_; }

 private:
  // Lines are joined by CRLF with no trailing separator. When diagnostics are off nothing is kept,
  // so a single-prerequisite re-evaluation leaves Text() empty.
  void Note(const std::string& line) {
    if (!diagnostics_) return;
    if (!text_.empty()) text_ += kLineEnd;
    text_ += line;
  }
  bool CheckProgram(const std::string& command);
  Outcome FileCheck(const std::string& check);
  bool FileCheckAt(const std::string& path, const std::string& op, const std::string& wanted);
  Outcome RegistryCheck(const nyx::RegistryCheck& check);
  bool RegistryCheckInView(const nyx::RegistryCheck& check);
  bool KeyCheck(RegistryRoot root, const std::string& key, const std::string& written);
  bool OrGreaterCheck(RegistryRoot root, const std::string& subKey, const std::string& written);
  void SwitchRedirection(bool off, bool restoring);

  RunContext& ctx_;
  const Prerequisite& p_;
  bool diagnostics_;
  std::string text_;
};

// --- check programs -------------------------------------------------------------

bool Evaluation::CheckProgram(const std::string& written) {
  // A check program reports failure by creating this file in the temp folder. The file's absence
  // after the run means the checks passed; the exit code itself is never looked at.
  const std::string resultFile = ctx_.Folders.TempFolder + "\\" + kCheckProgramResultFile;
  // A result an earlier program left behind must not speak for this one.
  DeleteFileQuietly(ctx_, resultFile);
  std::string command = written;
  const std::string home = ctx_.State.InitCurrentDir;
  SplitCommandLine(ctx_, command, home);
  const auto exit = RunAndWait(ctx_, command);
  // The current folder is put back to the setup's initial folder after every run, whether or not
  // the program started, unless that folder is unknown.
  if (!home.empty()) ctx_.platform.SetCurrentFolder(home);
  // An empty result means the program could not be started, which counts as a failed check.
  if (!exit) {
    Note("Failed RunCheckEXE: '" + command + "'. Could not run this program.");
    return false;
  }
  // Only the first line of the file becomes the reason, and an empty file gives an empty reason.
  // The file is deleted afterwards so that the next check program starts clean.
  if (ctx_.platform.FileExists(resultFile)) {
    const std::vector<std::string> lines = ReadTextLines(ctx_, resultFile);
    Note("Failed RunCheckEXE: '" + command +
         "'. It reported that its checks failed. Specific reason: " +
         (lines.empty() ? std::string() : lines.front()));
    DeleteFileQuietly(ctx_, resultFile);
    return false;
  }
  Note("Success on RunCheckEXE: '" + command + "'. It reported that its checks passed.");
  return true;
}

// --- file checks ----------------------------------------------------------------------

[[noreturn]] void RedirectionError(RunContext& ctx, const std::string& ending) {
  // Shows the message and ends the run; nothing after this call runs.
  ctx.platform.ShowMessageBox(
      "Error: This installer will not work on your computer. Reason: 64-bit file system "
      "redirection was needed but could not be " + ending + " on your computer.",
      "Error", MessageBoxIcon::Error);
  EndSetup(ctx);
}

// Switches the 64-bit file system redirection off (or on); a switch that
// fails ends the run with its message.
void Evaluation::SwitchRedirection(bool off, bool restoring) {
  // off=true disables redirection and off=false reverts it. For example, a revert with
  // restoring=true that fails produces the ending "re-enabled".
  const bool done = off ? ctx_.platform.DisableFsRedirection() : ctx_.platform.RevertFsRedirection();
  if (done) return;
  RedirectionError(ctx_, std::string(restoring ? "re-" : "") + (off ? "disabled" : "enabled"));
}

// The path of a wildcard check folder\*text*ending: the last file matching
// "*ending" whose name holds text (any case).
std::string ResolveWildcard(RunContext& ctx, const std::string& path) {
  // Example "C:\App\*core*.dll": folder is "C:\App", text is "CORE", ending is ".dll". The folder
  // is listed with "C:\App\*.dll", folders are skipped, and the last name containing CORE in
  // listing order is chosen. Without a second '*' or without any match, the path is returned
  // unchanged.
  const size_t first = path.find("\\*");
  if (first == std::string::npos) return path;
  const size_t second = path.find('*', first + 2);
  if (second == std::string::npos) return path;
  const std::string folder = path.substr(0, first);
  const std::string text = Upper(path.substr(first + 2, second - first - 2));
  const std::string ending = path.substr(second + 1);
  std::string chosen;
  for (const FolderEntry& e : ctx.platform.ListFolder(folder + "\\*" + ending)) {
    if (e.attributes & attr::Directory) continue;
    if (Upper(e.name).find(text) != std::string::npos) chosen = e.name;
  }
  return chosen.empty() ? path : folder + "\\" + chosen;
}

bool Evaluation::FileCheckAt(const std::string& written, const std::string& op,
                             const std::string& wanted) {
  // From here the resolved path is used, so the notes name the actual file that was chosen.
  const std::string path = ResolveWildcard(ctx_, written);
  if (!FileExists(ctx_, path)) {
    Note("Failed file check on '" + path + "'. File could not be found / does not exist.");
    return false;
  }
  // With no operator the check is existence only.
  if (op.empty()) {
    Note("Successful file check on '" + path + "'. The file did exist.");
    return true;
  }
  // Version info is read from the file itself. A file without readable version info fails any
  // versioned check.
  cVersion version(ctx_.platform);
  version.SetFileName(path);
  if (!version.VersionInfoSuccess) {
    Note("Failed file check on '" + path + "'. Could not get the file's version info.");
    return false;
  }
  const std::string found = version.Text();
  const int16_t order = CompareVersions(ctx_, found, wanted, true);  // -1 equal, 1 greater, 0 less
  // With the existing mapping, ">=" passes on equal or greater (order != 0), and "<=" passes
  // unless the version is greater (order != 1).
  bool passed = false;
  std::string need = "have a version of";
  if (op == "=") {
    passed = order == -1;
  } else if (op == ">=" || op == "=>") {
    passed = order != 0;
    need = "have a version of at least";
  } else if (op == "<=" || op == "=<") {
    passed = order != 1;
    need = "have a version of less than or equal to";
  } else {
    passed = order != -1;
    need = "NOT have a version of";
  }
  Note(std::string(passed ? "Successful" : "Failed") + " file check on '" + path +
       "'. Its reported version was '" + found + (passed ? "' and needed to " : "' but needed to ") +
       need + " '" + wanted + "'");
  return passed;
}

// The operator of a file check: the last of ">=", "<=", "=>", "=<", "!="
// that the text holds, or "=" when it holds none of them.
std::string FileOperator(const std::string& check) {
  // Later candidates overwrite earlier ones, so the last one in this list that the text contains
  // wins. Example: "x.dll!=1.0" gives "!=". "x.dll=1.0" matches no two-character operator and
  // falls back to "=". Text with no '=' gives an empty operator, which means an existence check.
  std::string op;
  for (const char* candidate : {">=", "<=", "=>", "=<", "!="})
    if (check.find(candidate) != std::string::npos) op = candidate;
  if (op.empty() && check.find('=') != std::string::npos) op = "=";
  return op;
}

std::string ReplacedKeyword(const std::string& path, const char* keyword, const std::string& with) {
  // The keyword is searched in an upper-case copy, so any case matches. Only the first occurrence
  // is replaced, and the rest of the path keeps its own case.
  const size_t at = Upper(path).find(keyword);
  if (at == std::string::npos) return path;
  return path.substr(0, at) + with + path.substr(at + std::char_traits<char>::length(keyword));
}

Outcome Evaluation::FileCheck(const std::string& check) {
  // The check is split at the first occurrence of the operator and both sides are trimmed.
  // Example: "<SYSTEMFOLDER>\x.dll >= 6.1" gives path "<SYSTEMFOLDER>\x.dll" and wanted "6.1".
  const std::string op = FileOperator(check);
  std::string path = check, wanted;
  if (!op.empty()) {
    const size_t at = check.find(op);
    path = Trim(check.substr(0, at));
    wanted = Trim(check.substr(at + op.size()));
  }
  const std::string upper = Upper(path);
  const std::string system = ctx_.Folders.SystemFolder;
  const bool redirectionOff = Is64BitInstall(ctx_);

  // For a 32-bit install, redirection is already on and the system folder already maps to the
  // 32-bit one, so the check runs directly. Otherwise redirection is turned back on for this check
  // and then off again; a failing switch ends the run.
  if (Contains(upper, "<SYSTEMFOLDER32BIT>")) {
    path = ReplacedKeyword(path, "<SYSTEMFOLDER32BIT>", system);
    if (!redirectionOff) return FileCheckAt(path, op, wanted) ? Outcome::Passed : Outcome::Failed;
    SwitchRedirection(false, false);
    const bool passed = FileCheckAt(path, op, wanted);
    SwitchRedirection(true, true);
    return passed ? Outcome::Passed : Outcome::Failed;
  }
  // On a 32-bit OS, SystemFolderMode 1 tests the ordinary system folder instead. Any other mode
  // skips the check, so it counts neither way.
  if (Contains(upper, "<SYSTEMFOLDER64BIT>")) {
    path = ReplacedKeyword(path, "<SYSTEMFOLDER64BIT>", system);
    if (!ctx_.Os.Is64Bit) {
      if (p_.SystemFolderMode != 1) {
        Note("This is a 32-bit OS which does not have a 64-bit system folder. This file condition "
             "will be ignored.");
        return Outcome::Skipped;
      }
      Note("This is a 32-bit OS which does not have a 64-bit system folder, but the 32-bit folder "
           "will be used to test this condition instead.");
      return FileCheckAt(path, op, wanted) ? Outcome::Passed : Outcome::Failed;
    }
    // When redirection is already off, the path reaches the real 64-bit folder. Otherwise it is
    // disabled only around this check.
    if (redirectionOff) return FileCheckAt(path, op, wanted) ? Outcome::Passed : Outcome::Failed;
    SwitchRedirection(true, false);
    const bool passed = FileCheckAt(path, op, wanted);
    SwitchRedirection(false, true);
    return passed ? Outcome::Passed : Outcome::Failed;
  }

  // A path counts as the plain system folder when it has the keyword or lies inside the system
  // folder, compared case-insensitively. Anything else is checked as written.
  const bool plainSystem = Contains(upper, "<SYSTEMFOLDER>") ||
                           (!system.empty() && IsInFolder(upper, Upper(system)));
  if (!plainSystem) return FileCheckAt(path, op, wanted) ? Outcome::Passed : Outcome::Failed;
  path = ReplacedKeyword(path, "<SYSTEMFOLDER>", system);
  Note(std::string(redirectionOff ? "64-bit" : "32-bit") +
       " system folder will be used. (Line: " + path + ")");
  if (FileCheckAt(path, op, wanted)) return Outcome::Passed;
  // A retry happens only on a 64-bit OS with SystemFolderMode 1; otherwise the first failure
  // stands.
  if (!ctx_.Os.Is64Bit || p_.SystemFolderMode != 1) return Outcome::Failed;
  // Once more in the other system folder.
  Note(std::string("Attempting re-try of file condition in ") +
       (redirectionOff ? "32-bit" : "64-bit") + " system folder.");
  // Flips redirection to the opposite state and then restores it. Example with redirectionOff
  // true: the revert exposes the 32-bit folder, then it is disabled again with restoring set.
  SwitchRedirection(!redirectionOff, false);
  const bool passed = FileCheckAt(path, op, wanted);
  SwitchRedirection(redirectionOff, true);
  return passed ? Outcome::Passed : Outcome::Failed;
}

// --- registry checks --------------------------------------------------------------------

bool Evaluation::KeyCheck(RegistryRoot root, const std::string& subKey, const std::string& written) {
  // A key containing the marker goes to the range search; every other key is a plain existence
  // test.
  if (Contains(Upper(subKey), kOrGreater)) return OrGreaterCheck(root, subKey, written);
  const bool exists = RegistryKeyExists(ctx_, root, subKey);
  Note(exists ? "Success on registry key: '" + written + "'. The key does exist."
              : "Failed on registry key: '" + written + "'. The key does not exist.");
  return exists;
}

// A key with "[ORGREATER]": the number in its last component before the
// marker, or a higher one.
bool Evaluation::OrGreaterCheck(RegistryRoot root, const std::string& subKey,
                                const std::string& written) {
  // Example "SOFTWARE\V\Office12[ORGREATER]\Setup" tries Office12 through Office32 (21 keys). With
  // "v4.0[ORGREATER]" it tries v4.0..v4.20, then v5.0..v5.20, up to v23.20, 420 keys in total. The
  // minor limit stays minor+20 for every major. The first key that exists passes the check.
  Note(std::string(kOrGreater) + " found for: '" + written + "'.");
  const size_t marker = Upper(subKey).find(kOrGreater);
  const std::string before = subKey.substr(0, marker);
  const std::string after = subKey.substr(marker + std::char_traits<char>::length(kOrGreater));
  const size_t slash = before.rfind('\\');
  const std::string parent = slash == std::string::npos ? "" : before.substr(0, slash + 1);
  const std::string component = before.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t digits = component.find_first_of("0123456789");
  std::vector<std::string> candidates;
  if (digits != std::string::npos) {
    size_t end = digits;
    while (end < component.size() &&
           (std::isdigit(static_cast<unsigned char>(component[end])) || component[end] == '.'))
      ++end;
    std::string number = component.substr(digits, end - digits);
    std::string suffix = component.substr(end);
    // Example: component "v4." gives number "4" and suffix ".", so the candidates are "v4.",
    // "v5.", and so on.
    while (!number.empty() && number.back() == '.') {  // a dot that ends the number is text
      number.pop_back();
      suffix = "." + suffix;
    }
    const std::string prefix = parent + component.substr(0, digits);
    const size_t dot = number.find('.');
    const auto make = [&](const std::string& n) { return prefix + n + suffix + after; };
    if (dot == std::string::npos) {
      // At most 9 digits are parsed, so the value fits in a 32-bit long; longer numbers are
      // truncated to their first 9 digits.
      const long first = std::stol(number.substr(0, 9));
      for (long n = first; n <= first + 20; ++n) candidates.push_back(make(std::to_string(n)));
    } else {
      const std::string minorText = number.substr(dot + 1);
      const size_t minorEnd = minorText.find('.');
      // Any parts after the second dot stay fixed. Example: "4.0.1" gives candidates "4.0.1",
      // "4.1.1", and so on, with rest ".1".
      const std::string rest = minorEnd == std::string::npos ? "" : minorText.substr(minorEnd);
      const long major = std::stol(number.substr(0, std::min<size_t>(dot, 9)));
      const long minor = minorText.empty() ? 0 : std::stol(minorText.substr(0, std::min<size_t>(minorEnd, 9)));
      for (long m = major; m <= major + 19; ++m)
        for (long n = m == major ? minor : 0; n <= minor + 20; ++n)
          candidates.push_back(make(std::to_string(m) + "." + std::to_string(n) + rest));
    }
  }
  // Without digits the marker is simply removed, leaving one candidate.
  if (candidates.empty()) candidates.push_back(before + after);
  // The last candidate is the highest one tried.
  Note("Now checking up to: '" + candidates.back() + "'.");
  for (const std::string& candidate : candidates) {
    const bool exists = RegistryKeyExists(ctx_, root, candidate);
    Note("Checking possible key: '" + candidate +
         (exists ? "'. The key DOES exist." : "'. The key does not exist."));
    if (exists) {
      Note("Success on registry key: '" + written + "'. The key does exist.");
      return true;
    }
  }
  Note("Failed on registry key: '" + written + "'. The key does not exist.");
  return false;
}

// The numeric part of a text (its digits and dots, in order, without a
// leading dot) and the rest.
std::pair<std::string, std::string> NumberAndRest(const std::string& text) {
  std::string number, rest;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
      number += c;
    else
      rest += c;
  }
  while (!number.empty() && number.front() == '.') number.erase(0, 1);
  return {number, rest};
}

bool Evaluation::RegistryCheckInView(const nyx::RegistryCheck& check) {
  const RegistryKeyPath key = ParseRegistryKey(check.Key);
  // A key-only test is logged with the key as written.
  if (check.ValueName == kKeyOnly) return KeyCheck(key.root, key.subKey, check.Key);

  // "(DEFAULT)", in any case, selects the key's default value, which has an empty name.
  const std::string name = Upper(check.ValueName) == "(DEFAULT)" ? "" : check.ValueName;
  const RegistryRead read = ReadRegistryValue(ctx_, key.root, key.subKey, name);
  const std::string where = "registry value: '" + check.ValueName + "' in '" + check.Key;
  // A non-zero status means the value could not be read, and the check fails with that code
  // logged.
  if (read.status != 0) {
    Note("Failed on " + where + "'. The value does not exist. The function return code was '" +
         std::to_string(read.status) + "'");
    return false;
  }
  // Numeric values are compared as their decimal text.
  const std::string actual = read.value.type == RegistryValueType::Number
                                 ? std::to_string(read.value.number)
                                 : read.value.text;
  if (check.Condition == kKeyOnly) {
    Note("Success on " + where + "'. The value does exist.");
    return true;
  }
  // The operator must start the condition. "=" is tried last so that the two-character operators
  // win. Examples: ">=4.5" gives op ">=" and wanted "4.5"; a plain "4.5" gives op "=" with the
  // whole condition.
  std::string op = "=", wanted = check.Condition;
  for (const char* candidate : {">=", "<=", "=>", "=<", "!=", "="}) {
    if (check.Condition.rfind(candidate, 0) == 0) {
      op = candidate;
      wanted = check.Condition.substr(op.size());
      break;
    }
  }
  bool passed = false;
  std::string need = "be";
  if (op == "=") {
    // Equality is case-insensitive text comparison, not numeric, so "04" does not equal "4".
    passed = Upper(actual) == Upper(wanted);
  } else if (op == "!=") {
    passed = Upper(actual) != Upper(wanted);
    need = "be NOT equal to";
  } else {
    const bool atLeast = op == ">=" || op == "=>";
    need = atLeast ? "be greater than or equal to" : "be less than or equal to";
    // Equal text passes both ordered operators before any numeric comparison.
    if (Upper(actual) == Upper(wanted)) {
      passed = true;
    } else {
      const auto [actualNumber, actualRest] = NumberAndRest(actual);
      const auto [wantedNumber, wantedRest] = NumberAndRest(wanted);
      // The comparison runs only when neither value has non-numeric text, or both have the same
      // text in any case; otherwise the check fails. Example: "v2.5" against ">=v2.0" compares
      // "2.5" with "2.0" and passes. "2.5" against "v2.0" fails.
      const bool comparable = (actualRest.empty() && wantedRest.empty()) ||
                              (!actualRest.empty() && Upper(actualRest) == Upper(wantedRest));
      if (comparable) {
        const bool whole = actualRest.empty();
        const int16_t order = CompareVersions(ctx_, whole ? actual : actualNumber,
                                              whole ? wanted : wantedNumber, true);
        passed = atLeast ? order != 0 : order != 1;
      }
    }
  }
  Note(std::string(passed ? "Success on " : "Failed on ") + where +
       "'. The content of this value was '" + actual +
       (passed ? "' and needed to " : "' but needed to ") + need + " '" + wanted + "'");
  return passed;
}

Outcome Evaluation::RegistryCheck(const nyx::RegistryCheck& check) {
  // On a 32-bit OS the 32-bit view is always used. Prerequisite view 1 forces the 64-bit view and
  // 2 forces the 32-bit view. Any other setting tries the 64-bit view first and then the 32-bit
  // view, and passes if either passes.
  if (!ctx_.Os.Is64Bit) {
    ctx_.RegistryViewInForce = RegistryView::Bits32;
    return RegistryCheckInView(check) ? Outcome::Passed : Outcome::Failed;
  }
  if (p_.RegistryView == 1 || p_.RegistryView == 2) {
    ctx_.RegistryViewInForce = p_.RegistryView == 1 ? RegistryView::Bits64 : RegistryView::Bits32;
    return RegistryCheckInView(check) ? Outcome::Passed : Outcome::Failed;
  }
  Note("Setting registry view to 64-bit.");
  ctx_.RegistryViewInForce = RegistryView::Bits64;
  if (RegistryCheckInView(check)) return Outcome::Passed;
  Note("Setting registry view to 32-bit.");
  ctx_.RegistryViewInForce = RegistryView::Bits32;
  return RegistryCheckInView(check) ? Outcome::Passed : Outcome::Failed;
}

bool Evaluation::Failed() {
  // Mode 1 is OR; every other value is AND.
  const bool orMode = p_.Mode == 1;
  Note("Checking " + p_.Name);
  Note(orMode ? "At least 1 check must be successful for this prerequisite to pass (OR mode)."
              : "All checks must be successful for this prerequisite to pass (AND mode).");
  bool anyFailed = false, anyPassed = false, anyCheck = false;
  // Every check program runs, in both modes.
  for (const std::string& command : p_.CheckPrograms) {
    anyCheck = true;
    (CheckProgram(command) ? anyPassed : anyFailed) = true;
  }
  // Once OR mode has a pass or AND mode has a failure, the remaining file and registry checks are
  // skipped and write no notes. Check program results count too, so a failed check program in AND
  // mode skips every file check.
  const auto done = [&] { return orMode ? anyPassed : anyFailed; };
  for (const std::string& check : p_.FileChecks) {
    if (done()) break;
    anyCheck = true;
    const Outcome o = FileCheck(check);
    // A skipped check still sets anyCheck. If it is the only check, OR mode fails (no pass) and
    // AND mode passes (no failure).
    if (o == Outcome::Passed) anyPassed = true;
    if (o == Outcome::Failed) anyFailed = true;
  }
  for (const nyx::RegistryCheck& check : p_.RegistryChecks) {
    if (done()) break;
    anyCheck = true;
    (RegistryCheck(check) == Outcome::Passed ? anyPassed : anyFailed) = true;
  }
  // Registry checks leave RegistryViewInForce changed, so the general view is selected again for
  // the rest of the setup.
  SelectRegistryView(ctx_, RegistryViewRule::General);
  // A prerequisite with no checks at all passes in both modes.
  const bool failed = anyCheck && (orMode ? !anyPassed : anyFailed);
  Note(failed ? "Prerequisite failed." : "Prerequisite passed.");
  return failed;
}

}  // namespace

// An index of 1 or more re-evaluates that one prerequisite without diagnostics, stores the result
// and returns whether it failed; an index past the list returns false. Zero or below rebuilds the
// list from the settings, evaluates all with diagnostics, records their text in the facts, and
// always returns false. Rebuilding discards any changes made earlier to the list's definitions.
bool EvaluatePrerequisites(RunContext& ctx, int index) {
  std::vector<PrerequisiteStatus>& list = ctx.State.Prerequisites;
  if (index > 0) {
    if (static_cast<size_t>(index) > list.size()) return false;
    PrerequisiteStatus& one = list[static_cast<size_t>(index) - 1];
    Evaluation e(ctx, one.Definition, false);
    one.Failed = e.Failed();
    return one.Failed;
  }
  list.clear();
  ctx.Facts.PrerequisiteResults.clear();
  for (const Prerequisite& p : ctx.Settings.Prerequisites) {
    PrerequisiteStatus status;
    status.Definition = p;
    list.push_back(std::move(status));
  }
  for (PrerequisiteStatus& one : list) {
    Evaluation e(ctx, one.Definition, true);
    one.Failed = e.Failed();
    one.Diagnostics = e.Text();
    ctx.Facts.PrerequisiteResults.push_back(one.Diagnostics);
  }
  return false;
}

}  // namespace nyx
