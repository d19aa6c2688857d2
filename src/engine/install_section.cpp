/*
 * Turns the lines of the INSTALL section into install entries held in ctx.Settings.InstallEntries.
 * Each line carrying <TO> becomes one entry. Its source is made absolute against the starting
 * folder, and its destination is completed from the source's file name. ERRORGENERATE: and
 * OVERWRITE: lines set the modes that the entries below them take. When an uninstaller file name
 * is set, a placeholder entry goes first, and it does not count toward the rule that the section
 * must yield at least one file line.
 */
#include "engine/install_section.h"

#include "base/text.h"
#include "core/run_context.h"
#include "core/settings_parser.h"
#include "core/shutdown.h"
#include "core/value_reading.h"

namespace nyx {

namespace {

// Takes the text after the last backslash and cuts it at a <RECURSIVE> marker in any case. With no
// backslash, npos + 1 wraps to 0 and the whole text is kept. For example, "bin\*.dll<recursive>"
// gives "*.dll".
std::string SourceName(const std::string& source) {
  std::string name = source.substr(source.find_last_of('\\') + 1);
  const size_t recursive = Upper(name).find("<RECURSIVE>");
  if (recursive != std::string::npos) name.erase(recursive);
  return name;
}

// Completes a destination: a lone keyword names a folder, a folder for a
// wildcard source gets the pattern, anything else is the target file.
std::string CompleteDestination(const std::string& destination, const std::string& source) {
  const std::string name = SourceName(source);
  if (destination.find('\\') == std::string::npos && destination.find('>') != std::string::npos)
    return destination + "\\" + name;
  // Example: destination "<APPFOLDER>\sub\" with source "*.dll" has an empty last part, so the
  // pattern is appended: "<APPFOLDER>\sub\*.dll".
  const std::string last = destination.substr(destination.find_last_of('\\') + 1);
  if (Contains(name, "*.") && !Contains(last, "*."))
    return WithoutTrailingBackslash(destination) + "\\" + name;
  return destination;
}

// The value must read as a whole number; otherwise FailParse is called with the context.
int16_t ModeValue(RunContext& ctx, const std::string& value) {
  const auto n = ReadWholeNumber(value);
  if (!n) FailParse(ctx);
  return *n;
}

}  // namespace

bool IsMultiFileSystemLine(const RunContext& ctx, const std::string& line) {
  const std::string upper = Upper(line);
  // Only lines with a "*." pattern are checked. The destination is taken in its original case,
  // from after <TO>, or the whole line when there is no <TO>.
  if (!Contains(upper, "*.")) return false;
  // The copy step takes a target in or below the system folder for a system
  // file; a folder that only starts with the same name is not one.
  const size_t to = upper.find("<TO>");
  // The + 4 skips the four characters of "<TO>".
  const std::string destination = Trim(to == std::string::npos ? line : line.substr(to + 4));
  return IsInFolder(destination, ctx.Folders.SystemFolder) ||
         Contains(upper, "<SYSTEMFOLDER32BIT>") || Contains(upper, "<SYSTEMFOLDER64BIT>");
}

void ReadInstallSection(RunContext& ctx) {
  std::vector<InstallEntry>& entries = ctx.Settings.InstallEntries;
  // Cleared first, so reading the section again does not duplicate entries.
  entries.clear();
  if (!ctx.Settings.UninstallerFileName.empty()) {
    InstallEntry uninstaller;
    uninstaller.IsUninstaller = true;
    entries.push_back(uninstaller);
  }
  // Counts the placeholder (0 or 1), so the check after the loop asks whether any file line was
  // added.
  const size_t reserved = entries.size();
  // Each entry copies the modes current at its line, so a setting line affects only the lines
  // below it; before any setting, errors use 1 and overwrite uses 0.
  int16_t errorMode = 1;
  int16_t overwriteMode = 0;
  const std::string base = WithoutTrailingBackslash(ctx.State.InitCurrentDir);
  const SectionRange& r = ctx.Definition.Range(Section::Install);
  // An Open of zero means the section is absent, and the loop body never runs.
  for (int i = r.Open + 1; r.Open && i < r.Close; ++i) {
    const std::string line = Trim(ctx.Definition.Line(i));
    const std::string upper = Upper(line);
    size_t pos;
    // Settings are tested before <TO>, so a line holding both is taken as a setting; 14 is the
    // length of "ERRORGENERATE:".
    if ((pos = upper.find("ERRORGENERATE:")) != std::string::npos) {
      errorMode = ModeValue(ctx, line.substr(pos + 14));
      continue;
    }
    if ((pos = upper.find("OVERWRITE:")) != std::string::npos) {
      // 10 is the length of "OVERWRITE:".
      overwriteMode = ModeValue(ctx, line.substr(pos + 10));
      continue;
    }
    const size_t to = upper.find("<TO>");
    // A line that is neither a setting nor a copy line is skipped without error.
    if (to == std::string::npos) continue;
    if (IsMultiFileSystemLine(ctx, line)) {
      // The timer flag is cleared before the fatal notice is shown.
      ctx.Flags.Timer1Running = false;
      FatalNotice(ctx, kMultiFileSystemError);
    }
    const std::string source = Trim(line.substr(0, to));
    // Lines that copy the internet updater get no entry.
    if (Contains(Upper(source), "NYXINTERNETUPDATER.EXE")) continue;
    InstallEntry e;
    // A source starting with a backslash is joined directly: "\sub\a.exe" gives base +
    // "\sub\a.exe", and "a.exe" gives base + "\a.exe".
    e.Source = !source.empty() && source[0] == '\\' ? base + source : base + "\\" + source;
    e.Destination = CompleteDestination(Trim(line.substr(to + 4)), source);
    e.ErrorMode = errorMode;
    e.OverwriteMode = overwriteMode;
    entries.push_back(e);
  }
  // No file line produced an entry, so the error is reported at the section's opening line.
  if (entries.size() == reserved) {
    ctx.Definition.LastLineRead = r.Open;  // the section as a whole has no file line
    FailParse(ctx);
  }
}

}  // namespace nyx
