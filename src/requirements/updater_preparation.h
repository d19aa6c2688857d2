// The internet updater's working copy: the setup carries the updater as a
// resource, or finds it beside itself, and puts it into the temporary folder
// as "NYXIU.exe" while the install window loads.
#pragma once

#include <string>

#include "core/run_context.h"

namespace nyx {

// The working copy's path: TempFolder & "\NYXIU.exe".
std::string UpdaterWorkingCopy(const RunContext& ctx);

// Writes the carried updater (resource 16) to the working copy, or copies
// "NYXInternetUpdater.exe" from the setup folder; without either, no working
// copy exists afterwards. Errors are ignored: a setup without the updater
// offers a web page instead. True when the working copy exists.
bool PrepareUpdater(RunContext& ctx);

}  // namespace nyx
