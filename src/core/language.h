// The languages of the message table. Each value is the number the table
// adds a message id to (message m of French is string 200 + m).
#pragma once

namespace nyx {

enum class Language : int {
  NotChosen = 0,  // before the first choice; messages then come in English
  English = 100,
  French = 200,
  Spanish = 300,
  German = 400,
  Italian = 500,
  Dutch = 600,
  Portuguese = 700,
  Japanese = 800,
  Korean = 900,
  ChineseTraditional = 1000,
  ChineseSimplified = 1100,
  Russian = 1200,
};

// The number the message table adds message ids to; 0 before the first choice.
constexpr int MessageBase(Language language) { return static_cast<int>(language); }

// 1 (English) to 12 (Russian), the language's place in the definition's
// lists (disclaimer files, USELANGUAGE:); 0 before the first choice.
constexpr int LanguageNumber(Language language) { return MessageBase(language) / 100; }

// The language with that number, 1 (English) to 12 (Russian).
constexpr Language LanguageWithNumber(int number) { return static_cast<Language>(100 * number); }

// True for the languages written in Latin script (English to Portuguese),
// and before the first choice, when the messages are English.
constexpr bool IsLatinScript(Language language) { return language <= Language::Portuguese; }

}  // namespace nyx
