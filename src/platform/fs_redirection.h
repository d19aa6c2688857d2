// What WOW64 file-system redirection does to the paths of a 32-bit program:
// the 64-bit system folder means the 32-bit one, except for a few folders
// that all programs share. Portable, so that the x64 build and the fake
// Windows of the tests play the x86 build's view of 64-bit Windows alike.
#pragma once

#include <string>

namespace nyx {

// `path` as a 32-bit program with redirection on reaches it.
std::string RedirectSystemPath(const std::string& path, const std::string& systemFolder,
                               const std::string& sysWow64Folder);

}  // namespace nyx
