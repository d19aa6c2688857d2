// A stand-in for the main windows while they are being built: installs the
// definition silently into the folder named on the command line, as the
// windows' install action will. Used by the engine's end-to-end tests only.
#pragma once

namespace nyx {

struct RunContext;

// True when the command line asks for it ("/NYXENGINETEST:" & folder); then
// the install has run and the caller ends the run.
bool RunEngineTestInstall(RunContext& ctx);

}  // namespace nyx
