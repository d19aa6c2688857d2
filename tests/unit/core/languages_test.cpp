/*
 * Unit tests for choosing and using the interface language. They cover how ChooseLanguage picks a
 * Language from the settings, the Windows language id and the registry locale, and how language
 * names, numbers, message bases and scripts map onto each other. They also cover the font changes
 * made for each language, the fall back to English when no font can show a script, and message
 * lookup. Each test builds a fresh TestRun, sets up its fake Windows and host before the call, and
 * reads the result back from the run's context.
 */
#include "core/languages.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"
#include "core/messages.h"
#include "startup/startup_sequence.h"

namespace nyx {
namespace {

using test::TestRun;

// Packs a language id with the sub-language at bit 10 and above and the primary id in the low
// bits. For example, LangId(0x04, 2) is 0x04 | (2 << 10) = 0x804. The fake Windows hands these
// values back as systemLanguageId.
constexpr uint16_t LangId(uint16_t primary, uint16_t sub) { return primary | (sub << 10); }

// UseLanguage 4 forces German whatever the system says, while 0 lets the system id decide. A
// language named in DisableLanguage, in upper or lower case and comma-separated, falls back to
// English, as does a primary id with no table entry. Chinese splits by sub-language: 2 and 4 give
// Simplified, and 1, 3 and 5 give Traditional.
TEST(ChooseLanguage, FollowsTheSettingsAndTheSystemLocale) {
  struct Case {
    const char* name;
    int useLanguage;
    const char* disabled;
    std::optional<uint16_t> system;
    Language expected;
  };
  const Case cases[] = {
      {"German setting on English Windows", 4, "", LangId(0x09, 1), Language::German},
      {"English Windows", 0, "", LangId(0x09, 1), Language::English},
      {"French Windows", 0, "", LangId(0x0C, 1), Language::French},
      {"Portuguese (Brazil)", 0, "", LangId(0x16, 1), Language::Portuguese},
      {"Japanese", 0, "", LangId(0x11, 1), Language::Japanese},
      {"Korean", 0, "", LangId(0x12, 1), Language::Korean},
      {"Chinese Taiwan", 0, "", LangId(0x04, 1), Language::ChineseTraditional},
      {"Chinese PRC", 0, "", LangId(0x04, 2), Language::ChineseSimplified},
      {"Chinese Hong Kong", 0, "", LangId(0x04, 3), Language::ChineseTraditional},
      {"Chinese Singapore", 0, "", LangId(0x04, 4), Language::ChineseSimplified},
      {"Chinese Macao", 0, "", LangId(0x04, 5), Language::ChineseTraditional},
      {"Russian", 0, "", LangId(0x19, 1), Language::Russian},
      {"Russian disabled", 0, "RUSSIAN", LangId(0x19, 1), Language::English},
      {"disabled in lower case", 0, "french,german", LangId(0x0C, 1), Language::English},
      {"Swedish is not in the table", 0, "", LangId(0x1D, 1), Language::English},
      {"Traditional Chinese disabled", 0, "CHINESE-TRAD", LangId(0x04, 3), Language::English},
  };
  for (const auto& c : cases) {
    // A fresh run for each case, so no language chosen by an earlier case carries over.
    TestRun run;
    run.windows.systemLanguageId = c.system;
    run.ctx.Settings.UseLanguage = c.useLanguage;
    run.ctx.Settings.DisableLanguage = c.disabled;
    ChooseLanguage(run.ctx);
    EXPECT_EQ(run.ctx.Language, c.expected) << c.name;
  }
}

// Once a language has been chosen, a second call with kUseLanguageChoose keeps it, even though
// that language is now disabled.
TEST(ChooseLanguage, ChooseKeepsTheFirstChoice) {
  TestRun run;
  run.windows.systemLanguageId = LangId(0x0C, 1);
  // The first call picks French from the system id while the settings are still at their defaults.
  ChooseLanguage(run.ctx);
  run.ctx.Settings.UseLanguage = kUseLanguageChoose;
  run.ctx.Settings.DisableLanguage = "FRENCH";
  ChooseLanguage(run.ctx);
  EXPECT_EQ(run.ctx.Language, Language::French);
}

// When Windows reports no language id, the registry values decide. ResourceLocale under the
// current user beats the .DEFAULT Locale, and blanks inside a value are dropped before it is read.
// The 'c' in 0000040c shows the digits are read as hexadecimal. A missing or non-numeric value
// leaves English.
TEST(ChooseLanguage, FallsBackToTheRegistryLocale) {
  struct Case {
    const char* name;
    const char* locale;          // HKU\.DEFAULT\Control Panel\International Locale
    const char* resourceLocale;  // HKCU\Control Panel\Desktop ResourceLocale
    Language expected;
  };
  const Case cases[] = {
      {"locale only", "00000407", nullptr, Language::German},
      {"resource locale wins", "00000407", "0000040c", Language::French},
      {"blanks are skipped", " 0000 0410", nullptr, Language::Italian},
      {"neither value", nullptr, nullptr, Language::English},
      {"not a number", "xyz", nullptr, Language::English},
  };
  for (const auto& c : cases) {
    TestRun run;
    // nullopt makes the system language query fail, so the registry path is taken.
    run.windows.systemLanguageId = std::nullopt;
    if (c.locale)
      run.windows.AddRegistryString(RegistryRoot::Users, ".DEFAULT\\Control Panel\\International",
                                    "Locale", c.locale);
    if (c.resourceLocale)
      run.windows.AddRegistryString(RegistryRoot::CurrentUser, "Control Panel\\Desktop",
                                    "ResourceLocale", c.resourceLocale);
    ChooseLanguage(run.ctx);
    EXPECT_EQ(run.ctx.Language, c.expected) << c.name;
  }
}

// Numbers are 1-based and the lookup is exact. Only the spelling PORTUGESE gives 7; PORTUGUESE and
// lower-case names give 0, meaning no match.
TEST(LanguageNumberOf, KnowsTheTwelveNames) {
  EXPECT_EQ(LanguageNumberOf("ENGLISH"), 1);
  EXPECT_EQ(LanguageNumberOf("PORTUGESE"), 7);
  EXPECT_EQ(LanguageNumberOf("PORTUGUESE"), 0);
  EXPECT_EQ(LanguageNumberOf("CHINESE-SIMP"), 11);
  EXPECT_EQ(LanguageNumberOf("RUSSIAN"), 12);
  EXPECT_EQ(LanguageNumberOf("russian"), 0) << "names arrive upper-cased";
}

// Each message base is 100 times the language number, and NotChosen has base 0. The loop checks
// that LanguageWithNumber and LanguageNumber undo each other over 1 to kLanguageCount, and that
// only numbers 1 to 7 count as Latin script.
TEST(Language, NumbersMessageBasesAndScripts) {
  EXPECT_EQ(MessageBase(Language::NotChosen), 0);
  EXPECT_EQ(MessageBase(Language::English), 100);
  EXPECT_EQ(MessageBase(Language::Russian), 1200);
  for (int number = 1; number <= kLanguageCount; ++number) {
    EXPECT_EQ(LanguageNumber(LanguageWithNumber(number)), number);
    EXPECT_EQ(MessageBase(LanguageWithNumber(number)), 100 * number);
    EXPECT_EQ(IsLatinScript(LanguageWithNumber(number)), number <= 7) << number;
  }
  EXPECT_EQ(LanguageWithNumber(7), Language::Portuguese);
  EXPECT_EQ(LanguageWithNumber(11), Language::ChineseSimplified);
  EXPECT_TRUE(IsLatinScript(Language::NotChosen)) << "messages are English before the choice";
}

// Each case starts from Arial at 24 points, and size is the value passed in. Latin languages get
// character set 1 and keep their face and size. The East Asian languages get their own set and
// face, and take the passed size when it is non-zero (Korean 12, Simplified Chinese 9), otherwise
// staying at 24. Russian changes only the character set.
TEST(ApplyLanguageFont, SetsCharacterSetFaceAndSize) {
  struct Case {
    Language base;
    double size;
    int charset;
    const char* face;
    double points;
  };
  const Case cases[] = {
      {Language::English, 0, 1, "Arial", 24},
      {Language::German, 12, 1, "Arial", 24},
      {Language::Japanese, 0, 128,
       "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", 24},
      {Language::Korean, 12, 129, "\xEA\xB5\xB4\xEB\xA6\xBC", 12},
      {Language::ChineseTraditional, 0, 136, "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94",
       24},
      {Language::ChineseSimplified, 9, 134, "\xE5\xAE\x8B\xE4\xBD\x93", 9},
      {Language::Russian, 12, 204, "Arial", 24},  // Russian keeps face and size
  };
  for (const auto& c : cases) {
    ui::Font f;
    f.face = "Arial";
    f.points = 24;
    ApplyLanguageFont(c.base, f, c.size);
    EXPECT_EQ(f.charset, c.charset) << c.base;
    EXPECT_EQ(f.face, c.face) << c.base;
    EXPECT_EQ(f.points, c.points) << c.base;
  }
}

// A language whose character set the host cannot show drops to English. German keeps its choice
// while set 204 is missing, because its set is still available.
TEST(CheckLanguageCanBeShown, FallsBackToEnglishWithoutAFontForTheScript) {
  struct Case {
    Language base;
    bool cyrillicMissing;
    Language expected;
  };
  const Case cases[] = {{Language::Russian, false, Language::Russian},
                        {Language::Russian, true, Language::English},
                        {Language::German, true, Language::German}};
  for (const auto& c : cases) {
    TestRun run;
    run.ctx.Language = c.base;
    // missingCharsets lists the sets the fake host reports it cannot show; 204 is the set
    // ApplyLanguageFont gives Russian.
    if (c.cyrillicMissing) run.host.missingCharsets = {204};
    CheckLanguageCanBeShown(run.ctx);
    EXPECT_EQ(run.ctx.Language, c.expected);
  }
}

// Message looks up by the current language and uses English while none is chosen. FindMessage
// returns nullopt for an id the language's table lacks.
TEST(Messages, LookUpTheChosenLanguage) {
  TestRun run;
  EXPECT_EQ(Message(run.ctx, msg::Notice), "Notice") << "English before any choice";
  run.ctx.Language = Language::German;
  EXPECT_EQ(Message(run.ctx, msg::Welcome), "Willkommen bei");
  run.ctx.Language = Language::Korean;
  EXPECT_EQ(FindMessage(run.ctx, 86), std::nullopt) << "Korean has no message 86";
}

}  // namespace
}  // namespace nyx
