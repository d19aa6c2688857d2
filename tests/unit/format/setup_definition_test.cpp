/*
 * Tests how definition text is split into lines, how BuildSectionIndex finds section tags, and
 * what HasRequiredSections needs. Indexed fills a SetupDefinition's Lines and builds the index,
 * and the tests read it back through Range, where line numbers start at 1 and 0 means the tag was
 * not found. The SectionTags tests check the tag table against what the index search relies on.
 */
#include "format/setup_definition.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace nyx {
namespace {

using Lines = std::vector<std::string>;

// SplitResourceLines ends a line at each LF and drops the one character before it, which is the CR
// in CR LF text; text after the last LF is not returned.
TEST(SplitResourceLines, EachLineFeedTakesTheCharacterBeforeIt) {
  struct Case {
    const char* name;
    std::string text;
    Lines expected;
  };
  const Case cases[] = {
      {"CR LF ends", "a\r\nbc\r\n", {"a", "bc"}},
      {"bare LF loses the last real character", "abc\nde\r\n", {"ab", "de"}},
      {"text after the last LF is not a line", "a\r\nrest", {"a"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"a lone LF is an empty line", "\n\nx\r\n", {"", "", "x"}},
      {"no line feed at all", "abc", {}},
      {"empty text", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitResourceLines(c.text), c.expected) << c.name;
}

// SplitFileLines ends lines at CR, skips a following LF, keeps a final line with no end, and
// leaves a lone LF inside the line.
TEST(SplitFileLines, LinesEndAtCarriageReturns) {
  struct Case {
    const char* name;
    std::string text;
    Lines expected;
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"empty lines kept", "\r\n\r\nc\r\n", {"", "", "c"}},
      {"a lone LF stays in the line", "a\nb\r\n", {"a\nb"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitFileLines(c.text), c.expected) << c.name;
}

// Lines must be filled before BuildSectionIndex runs, because the index is built from them.
SetupDefinition Indexed(Lines lines) {
  SetupDefinition def;
  def.Lines = std::move(lines);
  BuildSectionIndex(def);
  return def;
}

TEST(BuildSectionIndex, FindsTagsAnywhereInAnyCase) {
  // Tags are matched in any case, with blanks or other text around them; both tags of a section
  // may sit on one line.
  const SetupDefinition def = Indexed({
      "",                       // 1
      "  <programinfo>  ",      // 2
      "NAME:App",               // 3
      "</ProgramInfo>",         // 4
      "junk <INSTALL> junk",    // 5
      "</install>",             // 6
      "MSGONSTARTUP:Hello",     // 7
      "/ENDMSGONSTARTUP",       // 8
      "<GUI></GUI>",            // 9: both tags on one line
      " msgOnSuccessEnd:Bye",   // 10
      "/endmsgonsuccessend ",   // 11
  });
  EXPECT_EQ(def.Range(Section::ProgramInfo).Open, 2);
  EXPECT_EQ(def.Range(Section::ProgramInfo).Close, 4);
  EXPECT_EQ(def.Range(Section::Install).Open, 5);
  EXPECT_EQ(def.Range(Section::Install).Close, 6);
  // The message key does not match its closing line, which lacks the colon.
  EXPECT_EQ(def.Range(Section::MsgOnStartup).Open, 7);
  EXPECT_EQ(def.Range(Section::MsgOnStartup).Close, 8);
  EXPECT_EQ(def.Range(Section::Gui).Open, 9);
  EXPECT_EQ(def.Range(Section::Gui).Close, 9);
  EXPECT_EQ(def.Range(Section::MsgOnSuccessEnd).Open, 10);
  EXPECT_EQ(def.Range(Section::MsgOnSuccessEnd).Close, 11);
  // Links has no tag here, so its Open stays 0.
  EXPECT_EQ(def.Range(Section::Links).Open, 0);
  EXPECT_TRUE(HasRequiredSections(def));
}

TEST(BuildSectionIndex, TheLastOccurrenceOfATagWins) {
  const SetupDefinition def =
      Indexed({"<PROGRAMINFO>", "</PROGRAMINFO>", "<INSTALL>", "x", "<INSTALL>", "</INSTALL>"});
  EXPECT_EQ(def.Range(Section::Install).Open, 5);
  EXPECT_EQ(def.Range(Section::Install).Close, 6);
}

TEST(BuildSectionIndex, OpeningTagsDoNotMatchClosingTags) {
  // Closing tags do not set Open, so both required sections lack their opening line.
  const SetupDefinition def = Indexed({"</INSTALL>", "</PROGRAMINFO>"});
  EXPECT_EQ(def.Range(Section::Install).Open, 0);
  EXPECT_EQ(def.Range(Section::Install).Close, 1);
  EXPECT_FALSE(HasRequiredSections(def));
}

TEST(HasRequiredSections, NeedsBothCellsOfProgramInfoAndInstall) {
  struct Case {
    Lines lines;
    bool expected;
  };
  // All four cells must be set: the open and close lines of both ProgramInfo and Install.
  const Case cases[] = {
      {{"<PROGRAMINFO>", "</PROGRAMINFO>", "<INSTALL>", "</INSTALL>"}, true},
      {{"<PROGRAMINFO>", "</PROGRAMINFO>", "<INSTALL>"}, false},
      {{"<PROGRAMINFO>", "<INSTALL>", "</INSTALL>"}, false},
      {{"<INSTALL>", "</INSTALL>"}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasRequiredSections(Indexed(c.lines)), c.expected);
}

TEST(SectionTags, EveryTagHoldsWhatTheIndexLooksForFirst) {
  // The index searches for tags only in lines with "<" or "MSGON", and in
  // untrimmed lines: every tag must hold one of them and no end blank.
  for (const SectionTag& tag : SectionTags()) {
    // Tags must also be written trimmed and in upper case.
    for (const std::string text : {tag.open, tag.close}) {
      EXPECT_TRUE(text.find('<') != std::string::npos || text.find("MSGON") != std::string::npos)
          << text;
      EXPECT_EQ(Trim(text), text);
      EXPECT_EQ(Upper(text), text);
    }
  }
}

TEST(SectionTags, EveryEntryHasDistinctTags) {
  const auto& tags = SectionTags();
  for (size_t i = 0; i < tags.size(); ++i) {
    // Entry i must describe section i, so the table can be indexed by section value.
    EXPECT_EQ(static_cast<size_t>(tags[i].section), i);
    for (size_t j = 0; j < tags.size(); ++j) {
      if (i == j) continue;
      EXPECT_STRNE(tags[i].open, tags[j].open);
      // No tag may be found inside another entry's tag.
      EXPECT_EQ(std::string(tags[j].open).find(tags[i].open), std::string::npos);
      EXPECT_EQ(std::string(tags[j].close).find(tags[i].open), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace nyx
