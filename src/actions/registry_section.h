// The REGISTRY section: its lines as registry statements.
#pragma once

#include <string>

#include "core/setup_settings.h"

namespace nyx {

struct RunContext;

constexpr char kMissingValueOrToNotice[] =
    "Install Error: One of the registry statements does not have a <VALUE> statement or does "
    "not have a <TO> statement. Both of these are required. If you want to set the value data "
    "of a value to nothing, then leave the text after the <TO> statement blank. Installation "
    "will now continue.";

enum class RegistryLineResult {
  Read,            // every statement of the line was read (or it held none)
  MissingValueOrTo,  // a SETKEYVALUE: statement lacks <VALUE> or <TO>; it is dropped
  BadLineNumber,   // the <LINENUM> number does not fit in 16 bits
};

// Reads the statements of one line (CREATEKEY:, DELETEKEY:, DELETEVALUE:,
// SETKEYVALUE:, keywords in any case) and appends them to `statements`.
RegistryLineResult ReadRegistryLine(const std::string& line, RegistryStatements& statements);

// Reads the REGISTRY section into ctx.Settings.Registry (the full parser pass
// calls it). A SETKEYVALUE: statement without <VALUE> or <TO> shows a notice
// and is dropped; a <LINENUM> that does not fit ends the run with the generic
// parse error.
void ReadRegistrySection(RunContext& ctx);

}  // namespace nyx
