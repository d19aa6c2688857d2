// The start-up sequence: from process start to the hand-off to the window
// the user works with.
#pragma once

#include <string>

namespace nyx {

struct RunContext;

constexpr char kUnknownErrorText[] =
    "ERROR: An unknown serious error occurred which prevents Setup from launching.  This program "
    "cannot be installed on your computer. Error #: ";

// The program title from the own file's description; empty when the
// description is blank or names the builder (the default title then stays).
std::string ProgramTitle(const std::string& fileDescription);

// Runs the start-up steps in their order. Ends the run itself on every
// early exit.
void RunStartup(RunContext& ctx);

// The notice for an unexpected error during start-up, then EndSetup.
[[noreturn]] void UnknownStartupError(RunContext& ctx, int errorNumber);

}  // namespace nyx
