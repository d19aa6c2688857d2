// "/PROCREG:<folder>": system files that were in use during an install were
// put in place by the restart; their registration waited for it. The files
// are listed in NYXregisf.dat of the program folder, one a line, a 64-bit
// file with the "<64BIT>" prefix. The list is deleted afterwards.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace nyx::uninstall {

constexpr char kRegisterLaterList[] = "NYXregisf.dat";

// Registers the listed files (a 64-bit file through the 64-bit system
// folder's regsvr32, any other in this process) and deletes the list.
// Returns what it did, one line each.
std::vector<std::string> RegisterListedFiles(Platform& platform, const std::string& folder);

}  // namespace nyx::uninstall
