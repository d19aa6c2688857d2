// The internet updater's working copy: the setup carries the updater as a
// resource, or finds it beside itself, and puts it into the run's private
// folder as "NYXIU.exe" while the install window loads.
#pragma once

#include <string>

#include "core/run_context.h"

namespace nyx {

constexpr char kUpdaterCopyName[] = "NYXIU.exe";

// The working copy's path in the run's private folder (made when it does
// not exist yet); empty when there is no private folder.
std::string UpdaterWorkingCopy(RunContext& ctx);

// Writes the carried updater (resource 16, unpacked) to the working copy, or
// copies "NYXInternetUpdater.exe" from the setup folder; without either, or
// when the carried one is damaged, no working copy exists afterwards. Errors are ignored: a setup without the updater
// offers a web page instead. True when the working copy exists.
bool PrepareUpdater(RunContext& ctx);

}  // namespace nyx
