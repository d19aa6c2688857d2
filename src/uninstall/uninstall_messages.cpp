/*
 * Text looks a message up in the own string table, first in the chosen language and then in
 * English, and FillIn puts the parts and line breaks into it.
 */
#include "uninstall/uninstall_messages.h"

namespace nyx::uninstall {

std::string FillIn(const std::string& text, const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // A %0, a digit with no part (such as %3 with two parts) and a % at the end are copied as
    // written.
    if (text[i] == '%' && next == 'n') {
      out += '\n';
      ++i;
    } else if (text[i] == '%' && next >= '1' && next <= '9' &&
               static_cast<size_t>(next - '1') < parts.size()) {
      out += parts[static_cast<size_t>(next - '1')];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Text(SystemServices& system, Language language, int id,
                 const std::vector<std::string>& parts) {
  const Language chosen = language == Language::NotChosen ? Language::English : language;
  auto found = system.OwnString(MessageBase(chosen) + id);
  if (!found) found = system.OwnString(MessageBase(Language::English) + id);
  return FillIn(found.value_or(""), parts);
}

}  // namespace nyx::uninstall
