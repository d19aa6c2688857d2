/*
 * Reads the command line: whether a switch is set, the values written after /DIR= and after other
 * switches that take one, and where the definition file lies. Every search runs on an upper-cased
 * copy, while values are cut from the original text so their case is kept. This works because
 * upper-casing keeps byte positions, so a position found in the copy is valid in the original.
 * LocateSetup separates a leading definition path from the rest of the line and returns that rest
 * as the command line.
 */
#include "core/command_line.h"

#include "base/text.h"

namespace nyx {

namespace {

// Only /DIAG must match the whole line; every other entry matches as a substring, so "/SILENT" is
// also found inside "/VERYSILENT".
constexpr SwitchEntry kSwitches[] = {
    {Switch::Silent, "/SILENT", false},
    {Switch::VerySilent, "/VERYSILENT", false},
    {Switch::Diag, "/DIAG", true},
    {Switch::DatDiag, "/DATDIAG", false},
    {Switch::PatchStub, "/PS", false},
    {Switch::InternetUpdate, "/IU", false},
    {Switch::Bootstrapper, "/BS", false},
    {Switch::TestXp64, "/TESTXP64", false},
    {Switch::BypassChecks, "/BYPASSCHECKS", false},
    {Switch::CurrentUser, "/CURRENTUSER", false},
    {Switch::AllUsers, "/ALLUSERS", false},
    {Switch::Clear, "/CLEAR", false},
    {Switch::RestorePointYes, "/SRY", false},
    {Switch::RestorePointNo, "/SRN", false},
    {Switch::NoRemoveLogFile, "/NOREMOVELOGFILE", false},
    {Switch::NoInstSuccessMsg, "/NOINSTSUCCESSMSG", false},
    {Switch::NoAutorun, "/NOAUTORUN", false},
    {Switch::RestoreUpgrade, "/RESTOREUPGRADE", false},
    {Switch::Quiet, "/QUIET", false},
    {Switch::AcceptLicense, "/ACCEPTLICENSE", false},
    {Switch::Dir, "/DIR=", false},
    {Switch::Plan, "/PLAN=", false},
};

constexpr char kDefinitionName[] = "NYXSET.DAT";

}  // namespace

const SwitchEntry* SwitchTable(size_t* count) {
  *count = sizeof(kSwitches) / sizeof(kSwitches[0]);
  return kSwitches;
}

// The loop only finds the entry for `s`; a switch with no entry yields false. The line is
// upper-cased again on each call.
bool HasSwitch(const std::string& commandLine, Switch s) {
  for (const auto& e : kSwitches) {
    if (e.id != s) continue;
    const std::string upper = Upper(commandLine);
    return e.wholeLine ? upper == e.text : Contains(upper, e.text);
  }
  return false;
}

std::optional<std::string> FolderSwitchValue(const std::string& commandLine) {
  constexpr char kDir[] = "/DIR=";
  // Example: for "/DIR=C:\My App" /SILENT, `at` is 1 and a quote precedes it, so the first branch
  // applies, `end` is the closing quote, and the result is C:\My App.
  const size_t at = Upper(commandLine).find(kDir);
  if (at == std::string::npos) return std::nullopt;
  const size_t start = at + sizeof kDir - 1;
  size_t end;
  size_t from = start;
  if (at > 0 && commandLine[at - 1] == '"') {
    end = commandLine.find('"', start);  // "/DIR=C:\My App"
  } else if (start < commandLine.size() && commandLine[start] == '"') {
    from = start + 1;  // /DIR="C:\My App"
    end = commandLine.find('"', from);
  } else {
    // Unquoted, the value ends at the first space or tab; with neither, it runs to the end of the
    // line.
    end = commandLine.find_first_of(" \t", start);
  }
  // A missing closing quote leaves `end` at npos, so the value runs to the end of the line.
  return Trim(commandLine.substr(from, end == std::string::npos ? std::string::npos : end - from));
}

std::string SwitchArgument(const std::string& commandLine, Switch s) {
  for (const auto& e : kSwitches) {
    if (e.id != s) continue;
    const size_t at = Upper(commandLine).find(e.text);
    if (at == std::string::npos) return {};
    // Example: /PLAN="C:\a b.txt" /SILENT gives C:\a b.txt; unquoted, only a space ends the value,
    // not a tab.
    size_t from = at + std::char_traits<char>::length(e.text);
    if (from < commandLine.size() && commandLine[from] == '"') {
      const size_t close = commandLine.find('"', ++from);
      return commandLine.substr(from, close == std::string::npos ? close : close - from);
    }
    const size_t blank = commandLine.find(' ', from);
    return commandLine.substr(from, blank == std::string::npos ? blank : blank - from);
  }
  return {};
}

SetupLocation LocateSetup(const std::string& ownModulePath, const std::string& rawCommandLine) {
  SetupLocation loc;
  const std::string ownFolder = FolderOf(ownModulePath);
  const size_t p = Upper(rawCommandLine).find(kDefinitionName);
  // Without the name anywhere in the line, the setup's own folder is the setup folder, the whole
  // line is kept, and ExeFolder stays empty.
  if (p == std::string::npos) {
    loc.SetupFolder = ownFolder;
    loc.CommandLine = rawCommandLine;
    return loc;
  }
  // A calling program may quote a path with blanks; the quotes are not part
  // of the folder or of the switches.
  std::string folder = Trim(rawCommandLine.substr(0, p));
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  // sizeof counts the closing null, hence the minus one. Example: "D:\Dist\NYXSET.DAT" /SILENT
  // gives the folder D:\Dist and the command line /SILENT.
  std::string rest = rawCommandLine.substr(p + sizeof(kDefinitionName) - 1);
  if (!rest.empty() && rest.front() == '"') rest.erase(0, 1);
  // A doubled backslash before the name ("D:\\NYXset.dat") names the same
  // folder; the folder is kept without any trailing backslash.
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  loc.SetupFolder = folder;
  loc.CommandLine = Trim(rest);
  loc.ExeFolder = ownFolder;
  return loc;
}

}  // namespace nyx
