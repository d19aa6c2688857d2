#include "startup/languages.h"

namespace nyx {

namespace {

struct LanguageFont {
  int languageBase;
  int charset;
  const char* face;  // UTF-8; nullptr keeps the face
};

// Faces in their native names, as East Asian Windows knows them.
constexpr LanguageFont kFonts[] = {
    {800, 128, "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},
    {900, 129, "\xEA\xB5\xB4\xEB\xA6\xBC"},
    {1000, 136, "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94"},
    {1100, 134, "\xE5\xAE\x8B\xE4\xBD\x93"},
    {1200, 204, nullptr},
};

}  // namespace

void ApplyLanguageFont(int languageBase, ui::Font& font, double size) {
  if (size == 0) size = font.points;
  font.charset = 1;
  for (const auto& f : kFonts) {
    if (f.languageBase != languageBase) continue;
    font.charset = f.charset;
    if (f.face) {
      font.face = f.face;
      font.points = size;
    }
  }
}

}  // namespace nyx
