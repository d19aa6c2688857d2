/*
 * Parses the text of an uninstall definition file into an UninstallDefinition, or returns nothing
 * with a one-line problem. The last non-blank line must be the end line, which also gives the
 * title; every line before it belongs to a tagged section or is skipped outside one. Sections may
 * not nest or repeat, each opened section must close, and the four required ones must appear. Key
 * sections use readers looked up by line prefix, while the file, registry, program and folder
 * sections collect their lines in order. Last, NAME: must be set and the title must match name and
 * version, ignoring blanks and case.
 */
#include "uninstall/uninstall_definition.h"

#include <array>
#include <string_view>

#include "base/text.h"
#include "core/value_reading.h"

namespace nyx::uninstall {

namespace {

enum class Part {
  ProgramInfo,
  Miscellaneous,
  UninstallFiles,
  Registry,
  RunPrograms,
  RemoveFolders
};

struct PartTag {
  Part part;
  const char* name;  // between the angle brackets
  bool required;
};

// Tag names are compared with the upper-cased line, so tags match in any case; a tag's position
// here is also its index into the seen flags.
constexpr std::array<PartTag, 6> kParts = {{
    {Part::ProgramInfo, "PROGRAMINFO", true},
    {Part::Miscellaneous, "MISCELLANEOUS", true},
    {Part::UninstallFiles, "UNINSTALLFILES", true},
    {Part::Registry, "REGISTRY", true},
    {Part::RunPrograms, "RUNPROGRAMS", false},
    {Part::RemoveFolders, "REMOVEPROGRAMFOLDERS", false},
}};

// The highest backup folder number the setup could have chosen; a larger
// one (or any other text) is not a number the setup wrote.
constexpr int kMaxBackupFolder = 99999;

std::string LineName(size_t index) { return "line " + std::to_string(index + 1); }

// Splits at CR, LF or a CR LF pair counted once. A final line break adds no empty line, but two
// breaks in a row do; e.g. "a\r\n\r\nb" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only spaces are removed, and the rest is upper-cased.
std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return Upper(out);
}

// A number written as decimal digits only, from 1 to `max`.
std::optional<int> FolderNumber(const std::string& text) {
  // At most five digits keeps n inside int and the range; e.g. "00042" gives 42, while "0", "" and
  // "+5" give nothing.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMaxBackupFolder) return std::nullopt;
  return n;
}

// The value must be a whole number equal to 100 times 1 to 12; e.g. 300 gives language number 3.
// Anything else, readable or not, gives English and never a refusal.
nyx::Language LanguageOf(const std::string& text) {
  const auto n = WholeTextNumber(text);
  if (!n) return nyx::Language::English;
  for (int number = 1; number <= 12; ++number)
    if (*n == 100.0 * number) return LanguageWithNumber(number);
  return nyx::Language::English;
}

// Reads a key line of PROGRAMINFO or MISCELLANEOUS; false with `problem` set
// when the value cannot be what the setup wrote.
using KeyReader = bool (*)(UninstallDefinition&, const std::string& value);

struct Key {
  const char* key;
  KeyReader read;
};

// Any text is accepted, so a key read this way never refuses.
bool Set(std::string& field, const std::string& value) {
  field = value;
  return true;
}

// ReadFlag decides the value; this never refuses.
bool SetFlag(bool& field, const std::string& value) {
  field = ReadFlag(value);
  return true;
}

// Only 64BITMODE: can refuse here: it takes exactly "0", "1" or "2" after trimming.
constexpr Key kProgramInfoKeys[] = {
    {"NAME:", [](UninstallDefinition& d, const std::string& v) { return Set(d.Name, v); }},
    {"VERSION:", [](UninstallDefinition& d, const std::string& v) { return Set(d.Version, v); }},
    {"TYPE:", [](UninstallDefinition& d, const std::string& v) { return Set(d.Type, v); }},
    {"REMPROGFOLDER:", [](UninstallDefinition& d,
                          const std::string& v) { return SetFlag(d.RemoveProgramFolder, v); }},
    {"ADMINREQ:",
     [](UninstallDefinition& d, const std::string& v) { return SetFlag(d.AdminInstall, v); }},
    {"64BITMODE:",
     [](UninstallDefinition& d, const std::string& v) {
       if (v == "0")
         d.Mode = BitMode::Bits32;
       else if (v == "1")
         d.Mode = BitMode::Bits64;
       else if (v == "2")
         d.Mode = BitMode::Files64Registry32;
       else
         return false;
       return true;
     }},
};

// The backup folder numbers refuse any value outside 1 to 99999 and leave 0, so even an empty
// value refuses the file; without such a line the number stays at whatever the definition starts
// with.
constexpr Key kMiscellaneousKeys[] = {
    {"LANGUAGE:",
     [](UninstallDefinition& d, const std::string& v) {
       d.Language = LanguageOf(v);
       return true;
     }},
    {"OVFOLDERNUM:",
     [](UninstallDefinition& d, const std::string& v) {
       const auto n = FolderNumber(v);
       d.OverwriteBackupFolder = n.value_or(0);
       return n.has_value();
     }},
    {"SFBFOLDERNUM:",
     [](UninstallDefinition& d, const std::string& v) {
       const auto n = FolderNumber(v);
       d.SystemBackupFolder = n.value_or(0);
       return n.has_value();
     }},
    {"ADDEDAUTORUNUNINSTALLTO:",
     [](UninstallDefinition& d, const std::string& v) { return Set(d.PatchedDefinition, v); }},
    {"AUTOKEEPEXTRAFILES:",
     [](UninstallDefinition& d, const std::string& v) { return SetFlag(d.KeepExtraFiles, v); }},
    {"MAINPROG:",
     [](UninstallDefinition& d, const std::string& v) { return Set(d.MainProgram, v); }},
    {"REQUIRESELEVATEDADMIN:",
     [](UninstallDefinition& d, const std::string& v) {
       return SetFlag(d.RequiresElevatedAdmin, v);
     }},
    {"UNINSTALLSHELLREFRESH:",
     [](UninstallDefinition& d, const std::string& v) {
       // Any leading number other than 0 turns the shell refresh on.
       d.ShellRefresh = LeadingNumber(v) != 0;
       return true;
     }},
    {"NOVIRTUALSTOREPROCESS:",
     [](UninstallDefinition& d, const std::string& v) { return SetFlag(d.NoVirtualStore, v); }},
    {"OPENURLUNINSTALL:",
     [](UninstallDefinition& d, const std::string& v) { return Set(d.OpenUrl, v); }},
};

// A key counts at the start of its line only, so that no value (a path, a
// web address) can be taken for another key.
template <size_t N>
bool ReadKeys(const Key (&keys)[N], const std::string& line, size_t index, UninstallDefinition& d,
              std::string& problem) {
  // Keys are matched on the upper-cased line, but the value is cut from the line as written, so
  // its case is kept; the first key the line starts with wins.
  const std::string upper = Upper(line);
  for (const Key& k : keys) {
    if (!StartsWith(upper, k.key)) continue;
    const std::string value = Trim(line.substr(std::char_traits<char>::length(k.key)));
    if (k.read(d, value)) return true;
    // The problem quotes the line number and the line as written.
    problem = LineName(index) + ": " + line + " cannot be read";
    return false;
  }
  return true;  // keys the uninstaller does not use are passed over
}

// A trailing <64BIT> or <32BIT> marker, in any case, is cut off and the rest trimmed; e.g.
// "C:\App\a.dll <64bit>" gives "C:\App\a.dll" on the 64-bit side. Without a marker the path is
// kept and follows the install's mode.
FileLine ReadFileLine(const std::string& line) {
  const std::string upper = Upper(line);
  for (const auto& [marker, view] :
       {std::pair{"<64BIT>", FileView::Bits64}, std::pair{"<32BIT>", FileView::Bits32}}) {
    if (EndsWith(upper, marker))
      return {Trim(line.substr(0, line.size() - std::char_traits<char>::length(marker))), view};
  }
  return {line, FileView::OfInstall};
}

// The part whose opening ("<NAME>") or closing ("</NAME>") tag the line is.
const PartTag* TagOf(std::string_view upper, bool& closing) {
  // A tag fills the whole line, and requiring three characters leaves a non-empty name between the
  // brackets, so reading its first character is always possible.
  if (upper.size() < 3 || upper.front() != '<' || upper.back() != '>') return nullptr;
  std::string_view name = upper.substr(1, upper.size() - 2);
  // A leading slash marks a closing tag; a bracketed name not in kParts is no tag and is read as
  // section content.
  const bool slash = name.front() == '/';
  if (slash) name.remove_prefix(1);
  for (const PartTag& tag : kParts) {
    if (name == tag.name) {
      closing = slash;
      return &tag;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<UninstallDefinition> ReadUninstallDefinition(const std::string& text,
                                                           std::string& problem) {
  const std::vector<std::string> lines = SplitLines(text);
  UninstallDefinition d;

  // The end line comes last: without it the file was cut off.
  size_t end = lines.size();
  while (end > 0 && Trim(lines[end - 1]).empty()) --end;
  if (end == 0) {
    problem = "the file is empty";
    return std::nullopt;
  }
  // Trailing spaces are cut first. The start is matched without case and the end exactly, and the
  // length test keeps the two from overlapping.
  std::string endLine = lines[end - 1];
  while (!endLine.empty() && endLine.back() == ' ') endLine.pop_back();
  const std::string start = kEndLineStart;
  const std::string stop = kEndLineEnd;
  if (!StartsWith(Upper(endLine), start) || endLine.size() < start.size() + stop.size() ||
      !EndsWith(endLine, stop)) {
    problem = "the end line is missing, so the file is incomplete";
    return std::nullopt;
  }
  d.Title = endLine.substr(start.size(), endLine.size() - start.size() - stop.size());
  // The end line is now excluded, so the loop never reads it as content.
  --end;

  std::array<bool, kParts.size()> seen{};
  const PartTag* open = nullptr;
  // Once the created folders flag appears, every later line of UNINSTALLFILES is a created folder,
  // since the flag is never switched off.
  bool inCreatedFolders = false;
  for (size_t i = 0; i < end; ++i) {
    const std::string line = Trim(lines[i]);
    const std::string upper = Upper(line);
    bool closing = false;
    if (const PartTag* tag = TagOf(upper, closing)) {
      // While a section is open, a tag may only close that same section; an opening tag or another
      // section's closing tag is refused as nesting.
      if (open && !(closing && tag == open)) {
        problem = LineName(i) + ": " + line + " inside <" + open->name + ">, which is not closed";
        return std::nullopt;
      }
      if (!open && closing) {
        problem = LineName(i) + ": " + line + " closes a section that was not opened";
        return std::nullopt;
      }
      if (closing) {
        open = nullptr;
        continue;
      }
      // The tag's position in kParts gives its index into seen.
      const size_t index = static_cast<size_t>(tag - kParts.data());
      if (seen[index]) {
        problem = LineName(i) + ": <" + tag->name + "> is given twice";
        return std::nullopt;
      }
      seen[index] = true;
      open = tag;
      continue;
    }
    // Lines are trimmed above, so a line holding only blanks is skipped here too.
    if (!open || line.empty()) continue;  // the header box and blank lines
    switch (open->part) {
      case Part::ProgramInfo:
        if (!ReadKeys(kProgramInfoKeys, line, i, d, problem)) return std::nullopt;
        break;
      case Part::Miscellaneous:
        if (!ReadKeys(kMiscellaneousKeys, line, i, d, problem)) return std::nullopt;
        break;
      case Part::UninstallFiles:
        // The flag is compared with the upper-cased line, so it matches in any case.
        if (upper == kCreatedFoldersFlag)
          inCreatedFolders = true;
        else if (inCreatedFolders)
          d.CreatedFolders.push_back(line);
        else
          d.Files.push_back(ReadFileLine(line));
        break;
      // Registry lines are kept as text here; the survey parses each one.
      case Part::Registry: d.Registry.push_back(line); break;
      case Part::RunPrograms: d.RunPrograms.push_back(line); break;
      case Part::RemoveFolders: d.ProgramFolderParents.push_back(line); break;
    }
  }
  // A section still open when the end line is reached means the file was cut off.
  if (open) {
    problem = std::string("<") + open->name + "> is not closed, so the file is incomplete";
    return std::nullopt;
  }
  // RUNPROGRAMS and REMOVEPROGRAMFOLDERS may be missing; the other four must appear.
  for (size_t i = 0; i < kParts.size(); ++i) {
    if (kParts[i].required && !seen[i]) {
      problem = std::string("the section <") + kParts[i].name + "> is missing";
      return std::nullopt;
    }
  }
  if (Trim(d.Name).empty()) {
    problem = "the program's name (NAME:) is missing";
    return std::nullopt;
  }
  // The end line names the program the sections describe; a file put
  // together from two would name another one.
  if (WithoutBlanks(d.Title) != WithoutBlanks(d.Name + d.Version)) {
    // E.g. the title "My App 2.0" against NAME: "My App" and VERSION: "2.0": both become
    // "MYAPP2.0" and match, since spaces anywhere are ignored.
    problem = "the end line names " + Trim(d.Title) + ", not " + Trim(d.Name + " " + d.Version);
    return std::nullopt;
  }
  return d;
}

}  // namespace nyx::uninstall
