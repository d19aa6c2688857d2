// The setup definition: its lines and the index of its sections and message
// blocks.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace nyx {

// Where a section lies: the lines of its opening and closing tag (numbered
// from 1); 0 when the tag was not found.
struct SectionRange {
  int Open = 0;
  int Close = 0;
};

enum class Section {
  ProgramInfo, PublisherInfo, Miscellaneous, Distribution, Prerequisites, Gui, Disclaimer,
  MsgOnStartup, MsgOnFolderChange, MsgOnSuccessEnd, Install, UpgradeFiles, UninstallFiles,
  UninstallRegistry, UninstallRunPrograms, Links, Registry, RunPrograms,
};
constexpr int kSectionCount = 18;

struct SectionTag {
  Section section;
  const char* open;
  const char* close;
};

// The 18 entries with their opening and closing tags, in index order.
const std::array<SectionTag, kSectionCount>& SectionTags();

constexpr int kMaxDefinitionLines = 8000;

// The first line of an enciphered definition.
constexpr char kCipherMarker[] = "&2lal,][fO:PKmKs^Wnnv@@K'ZaM,j";

struct SetupDefinition {
  std::vector<std::string> Lines;  // Lines[0] is line 1
  std::array<SectionRange, kSectionCount> Index{};

  // The line that the readers took last (0 before the first). A pass that
  // ends on a fatal message has just read the line the message is about, so
  // the builder's check can name it; a reader whose fault lies with a whole
  // section points it at the section's opening line.
  mutable int LastLineRead = 0;

  int LineCount() const { return static_cast<int>(Lines.size()); }
  // Line n, numbered from 1.
  const std::string& Line(int n) const {
    LastLineRead = n;
    return Lines[static_cast<size_t>(n - 1)];
  }
  std::string& Line(int n) {
    LastLineRead = n;
    return Lines[static_cast<size_t>(n - 1)];
  }
  const SectionRange& Range(Section s) const { return Index[static_cast<size_t>(s)]; }
};

// Builds the index: every tag found anywhere in a trimmed, upper-cased line
// sets its cell to that line; the last occurrence wins.
void BuildSectionIndex(SetupDefinition& def);

// True when PROGRAMINFO and INSTALL both have an opening and a closing line.
bool HasRequiredSections(const SetupDefinition& def);

// Splits the text of a stored (resource) definition into lines: each line
// ends at a line feed, which takes the character before it with it; text
// after the last line feed is not a line.
std::vector<std::string> SplitResourceLines(const std::string& text);

// Splits the text of a definition file into lines: a line ends at CR or at
// CR LF (a lone LF stays in the line); a last line without an end is a line.
std::vector<std::string> SplitFileLines(const std::string& text);

}  // namespace nyx
