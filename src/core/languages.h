// Languages of the message table: which one a run uses, and the fonts that
// show them.
#pragma once

#include <string>

#include "core/language.h"
#include "platform/form_model.h"

namespace nyx {

struct RunContext;

constexpr int kLanguageCount = 12;

// 1 (English) to 12 (Russian) for a language name of the definition
// ("ENGLISH" ... "RUSSIAN", upper case); 0 for any other text.
int LanguageNumberOf(const std::string& upperName);

// The language for a Windows language id (primary language and
// sublanguage), skipping the languages named in `disabled`; 0 when none.
int LanguageForLanguageId(uint16_t languageId, const std::string& disabled);

// Sets ctx.Language from USELANGUAGE:, DISABLELANGUAGE: and the system
// locale (or the registry when Windows cannot say).
void ChooseLanguage(RunContext& ctx);

// True for the languages whose controls need a font of their own (Japanese,
// Korean, both Chinese and Russian).
inline bool NeedsLanguageFont(Language language) {
  return language >= Language::Japanese && language <= Language::Russian;
}

// Sets the character set (and for East Asian languages the face and size) of
// a control's font for the language; size 0 keeps the current size.
void ApplyLanguageFont(Language language, ui::Font& font, double size);

}  // namespace nyx
