/*
 * Looks messages up in the program's string table at the language's base plus the id. For example,
 * French message 30 is string 230.
 */
#include "core/messages.h"

#include "core/run_context.h"

namespace nyx {

std::optional<std::string> FindMessage(RunContext& ctx, int id) {
  // Before a language is chosen, English is used.
  const Language language = ctx.Language == Language::NotChosen ? Language::English : ctx.Language;
  const int base = MessageBase(language);
  return ctx.platform.OwnString(base + id);
}

std::string Message(RunContext& ctx, int id) { return FindMessage(ctx, id).value_or(""); }

}  // namespace nyx
