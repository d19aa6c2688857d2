// One run of the uninstaller, from its command line to its exit code.
#pragma once

#include <string>

#include "platform/platform.h"

namespace nyx::uninstaller {

// `commandLine` is the whole command line, program included; `ownFile` the
// running program's file.
int RunUninstaller(Platform& platform, const std::string& commandLine, const std::string& ownFile);

}  // namespace nyx::uninstaller
