#include "core/languages.h"

#include "base/text.h"
#include "core/run_context.h"

namespace nyx {

namespace {

struct LanguageRow {
  const char* name;      // as the definition writes it
  uint16_t primary;      // Windows primary language id
  int charset;           // character set of its font
  const char* face;      // UTF-8 face name in its native form; nullptr keeps the face
};

// In LanguageNumber order (1 = English ... 12 = Russian). Faces are given in
// their native names, as East Asian Windows knows them.
constexpr LanguageRow kLanguages[kLanguageCount] = {
    {"ENGLISH", 0x09, 1, nullptr},
    {"FRENCH", 0x0C, 1, nullptr},
    {"SPANISH", 0x0A, 1, nullptr},
    {"GERMAN", 0x07, 1, nullptr},
    {"ITALIAN", 0x10, 1, nullptr},
    {"DUTCH", 0x13, 1, nullptr},
    {"PORTUGESE", 0x16, 1, nullptr},
    {"JAPANESE", 0x11, 128,
     "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},
    {"KOREAN", 0x12, 129, "\xEA\xB5\xB4\xEB\xA6\xBC"},
    {"CHINESE-TRAD", 0x04, 136, "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94"},
    {"CHINESE-SIMP", 0x04, 134, "\xE5\xAE\x8B\xE4\xBD\x93"},
    {"RUSSIAN", 0x19, 204, nullptr},
};

constexpr int kTraditionalChinese = 10;
constexpr int kSimplifiedChinese = 11;

// Chinese sublanguages in the order they are tried: 1 Taiwan, 2 PRC,
// 3 Hong Kong, 4 Singapore, 5 Macao.
constexpr struct {
  uint16_t sublanguage;
  int language;
} kChinese[] = {{1, kTraditionalChinese},
                {2, kSimplifiedChinese},
                {3, kTraditionalChinese},
                {4, kSimplifiedChinese},
                {5, kTraditionalChinese}};

std::optional<uint16_t> HexNumber(const std::string& text) {
  uint32_t value = 0;
  bool any = false;
  for (char c : text) {
    if (c == ' ') continue;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else break;
    value = value * 16 + static_cast<uint32_t>(digit);
    any = true;
  }
  if (!any) return std::nullopt;
  return static_cast<uint16_t>(value & 0xFFFF);
}

// The locale the registry names when Windows cannot tell the system's.
std::optional<uint16_t> RegistryLanguageId(Platform& p) {
  const auto locale = p.RegistryString(RegistryRoot::Users, ".DEFAULT\\Control Panel\\International",
                                       "Locale", RegistryView::Bits32);
  const auto resource = p.RegistryString(RegistryRoot::CurrentUser, "Control Panel\\Desktop",
                                         "ResourceLocale", RegistryView::Bits32);
  const auto text = resource ? resource : locale;
  return text ? HexNumber(*text) : std::nullopt;
}

}  // namespace

int LanguageNumberOf(const std::string& upperName) {
  for (int i = 0; i < kLanguageCount; ++i)
    if (upperName == kLanguages[i].name) return i + 1;
  return 0;
}

int LanguageForLanguageId(uint16_t languageId, const std::string& disabled) {
  const uint16_t primary = languageId & 0x3FF;
  const uint16_t sublanguage = languageId / 1024;
  const std::string off = Upper(disabled);
  auto allowed = [&](int number) { return !Contains(off, kLanguages[number - 1].name); };
  // The rows in their order of testing; at most one can apply.
  for (int number = 1; number <= 9; ++number)
    if (primary == kLanguages[number - 1].primary && allowed(number)) return number;
  for (const auto& c : kChinese)
    if (primary == 0x04 && sublanguage == c.sublanguage && allowed(c.language)) return c.language;
  if (primary == kLanguages[11].primary && allowed(12)) return 12;
  return 0;
}

void ChooseLanguage(RunContext& ctx) {
  const int use = ctx.Settings.UseLanguage;
  if (use >= 1 && use <= kLanguageCount) {
    ctx.Language = LanguageWithNumber(use);
    return;
  }
  if (use == kUseLanguageChoose) return;
  auto id = ctx.platform.SystemDefaultLanguageId();
  if (!id) id = RegistryLanguageId(ctx.platform);
  const int number = id ? LanguageForLanguageId(*id, ctx.Settings.DisableLanguage) : 0;
  ctx.Language = number ? LanguageWithNumber(number) : Language::English;
}

void ApplyLanguageFont(Language language, ui::Font& font, double size) {
  if (size == 0) size = font.points;
  const int number = LanguageNumber(language);
  if (number < 8 || number > kLanguageCount || MessageBase(language) % 100 != 0) {
    font.charset = 1;
    return;
  }
  const LanguageRow& l = kLanguages[number - 1];
  font.charset = l.charset;
  if (l.face) {
    font.face = l.face;
    font.points = size;
  }
}

}  // namespace nyx
