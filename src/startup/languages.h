// Languages of the message table and the fonts that show them.
#pragma once

#include "ui/form_model.h"

namespace nyx {

// True for the languages whose controls need a font of their own (Japanese,
// Korean, both Chinese and Russian).
inline bool NeedsLanguageFont(int languageBase) {
  return languageBase >= 800 && languageBase <= 1200;
}

// Sets the character set (and for East Asian languages the face and size) of
// a control's font for the language; size 0 keeps the current size.
void ApplyLanguageFont(int languageBase, ui::Font& font, double size);

}  // namespace nyx
