/*
 * Pairs each section with its opening and closing tag text, records where those tags appear in a
 * definition's lines, checks that the two required sections were found, and splits raw text into
 * lines, one way for a stored resource and another for a file. BuildSectionIndex reads the lines,
 * so they must be filled before it runs, and HasRequiredSections reads only the index it built.
 */
#include "format/setup_definition.h"

#include "base/text.h"

namespace nyx {

const std::array<SectionTag, kSectionCount>& SectionTags() {
  // BuildSectionIndex uses each entry's position as that section's cell in Index, so the entries
  // must keep the enum's order; the table is built once, on the first call.
  static const std::array<SectionTag, kSectionCount> kTags = {{
      {Section::ProgramInfo, "<PROGRAMINFO>", "</PROGRAMINFO>"},
      {Section::PublisherInfo, "<PUBLISHERINFO>", "</PUBLISHERINFO>"},
      {Section::Miscellaneous, "<MISCELLANEOUS>", "</MISCELLANEOUS>"},
      {Section::Distribution, "<DISTRIBUTION>", "</DISTRIBUTION>"},
      {Section::Prerequisites, "<PREREQUISITES>", "</PREREQUISITES>"},
      {Section::Gui, "<GUI>", "</GUI>"},
      {Section::Disclaimer, "<DISCLAIMER>", "</DISCLAIMER>"},
      {Section::MsgOnStartup, "MSGONSTARTUP:", "/ENDMSGONSTARTUP"},
      {Section::MsgOnFolderChange, "MSGONFOLDERCHANGE:", "/ENDMSGONFOLDERCHANGE"},
      {Section::MsgOnSuccessEnd, "MSGONSUCCESSEND:", "/ENDMSGONSUCCESSEND"},
      {Section::Install, "<INSTALL>", "</INSTALL>"},
      {Section::UpgradeFiles, "<UPGRADEFILES>", "</UPGRADEFILES>"},
      {Section::UninstallFiles, "<UNINSTALLFILES>", "</UNINSTALLFILES>"},
      {Section::UninstallRegistry, "<UNINSTALLREGISTRY>", "</UNINSTALLREGISTRY>"},
      {Section::UninstallRunPrograms, "<UNINSTALLRUNPROGRAMS>", "</UNINSTALLRUNPROGRAMS>"},
      {Section::Links, "<LINKS>", "</LINKS>"},
      {Section::Registry, "<REGISTRY>", "</REGISTRY>"},
      {Section::RunPrograms, "<RUNPROGRAMS>", "</RUNPROGRAMS>"},
  }};
  return kTags;
}

void BuildSectionIndex(SetupDefinition& def) {
  // Cleared first, so a tag absent from the current lines reads 0 even when the definition was
  // indexed before.
  def.Index.fill(SectionRange{});
  const auto& tags = SectionTags();
  // Each Line call moves LastLineRead, so after the loop it points at the last line.
  for (int i = 1; i <= def.LineCount(); ++i) {
    // Every tag holds "<" or "MSGON": most lines hold neither and need no
    // search for the 36 tags. No tag begins or ends with a blank, so the
    // untrimmed line holds the same tags as the trimmed one.
    const std::string line = Upper(def.Line(i));
    if (line.find('<') == std::string::npos && line.find("MSGON") == std::string::npos) continue;
    for (size_t t = 0; t < tags.size(); ++t) {
      // One line may set several cells, and a later line overwrites an earlier one.
      if (Contains(line, tags[t].open)) def.Index[t].Open = i;
      if (Contains(line, tags[t].close)) def.Index[t].Close = i;
    }
  }
}

bool HasRequiredSections(const SetupDefinition& def) {
  const SectionRange& p = def.Range(Section::ProgramInfo);
  const SectionRange& i = def.Range(Section::Install);
  return p.Open && p.Close && i.Open && i.Close;
}

std::vector<std::string> SplitResourceLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    // The character before the line feed (normally the CR) goes with it.
    const size_t end = lf > start ? lf - 1 : start;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::vector<std::string> SplitFileLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\r', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // An LF right after the CR belongs to the same end: "A\r\nB\rC" gives "A", "B", "C". Text
    // ending in CR gives no empty last line, and empty text gives no lines.
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace nyx
