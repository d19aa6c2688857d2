// The Windows version tokens of a definition (NOINSTALLOS:, a prerequisite's
// exclusions and IFCONDITION: stretches): "XPSP2,VISTA" names the Windows
// versions a setup refuses or a stretch of lines applies to.
#pragma once

#include <string_view>

#include "core/os_info.h"

namespace nyx {

// True when the running Windows matches any token of the comma-separated
// list. A blank list, or a Windows whose version could not be read, matches
// nothing.
bool WindowsMatches(const OsInfo& os, std::string_view tokens);

}  // namespace nyx
