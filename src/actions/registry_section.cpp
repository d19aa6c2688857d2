/*
 * Reads the REGISTRY section's lines into the settings' registry statements, starting from an
 * empty set so nothing from an earlier pass remains. A line missing VALUE or TO shows a notice
 * while Timer1 is held off, and a bad LINENUM ends the run through FailParse.
 */
#include "actions/registry_section.h"

#include "core/run_context.h"
#include "core/settings_parser.h"
#include "core/shutdown.h"

namespace nyx {

void ReadRegistrySection(RunContext& ctx) {
  RegistryStatements& statements = ctx.Settings.Registry;
  statements = RegistryStatements{};
  const SectionRange& r = ctx.Definition.Range(Section::Registry);
  // An Open of 0 stops the loop before any line is read, so the statements stay empty.
  for (int i = r.Open + 1; r.Open && i < r.Close; ++i) {
    switch (ReadRegistryLine(ctx.Definition.Line(i), statements)) {
      case RegistryLineResult::Read: break;
      case RegistryLineResult::MissingValueOrTo: {
        // The splash's fade waits while the notice is open.
        const bool timerWasRunning = ctx.Flags.Timer1Running;
        ctx.Flags.Timer1Running = false;
        ShowNotice(ctx, kMissingValueOrToNotice);
        ctx.Flags.Timer1Running = timerWasRunning;
        break;
      }
      case RegistryLineResult::BadLineNumber: FailParse(ctx);
    }
  }
}

}  // namespace nyx
