// ParseSettings: reads the definition's lines into SetupSettings. The early
// pass runs at start-up, the full pass when the main window loads.
#pragma once

#include <string>

#include "core/setup_settings.h"

namespace nyx {

struct RunContext;

constexpr char kGenericParseError[] =
    "Setup Error: The Setup definition file is missing some of the values it needs. Setup "
    "aborted.";
constexpr char kMissingNameError[] =
    "NYXset.dat error: You are missing the required NAME statement in the <PROGRAMINFO> "
    "section.";

void ParseSettings(RunContext& ctx, ParsePass pass);

// NAME: without the characters that cannot stand in a file name.
std::string MakeProgramFileStem(const std::string& name);

// Ends the run with the generic parse error.
[[noreturn]] void FailParse(RunContext& ctx);

}  // namespace nyx
