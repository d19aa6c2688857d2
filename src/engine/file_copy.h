// CopyFiles: installs every entry of the INSTALL section (and the driver's
// support entries), with version rules for system files, overwrite modes,
// backups, registration and replacement at restart.
#pragma once

#include <string>
#include <vector>

namespace nyx {

struct RunContext;

constexpr char kNotInstalledNotice[] =
    "Important notice: The program is still in the process of installing and it will continue "
    "when you close this message, HOWEVER you need to be aware that one or more files were "
    "unable to be successfully installed.  Most likely the program will still operate "
    "successfully, but be aware that it may not do so and you may wish to just uninstall it.";
constexpr char kFilesExistReturnError[] =
    "One or more of the files that need to be installed already exist in the target folder.";

void CopyFiles(RunContext& ctx);

// The entries (0-based) that give one of the eleven progress steps when
// they start; fewer than eleven when there are fewer entries.
std::vector<size_t> PlanProgressEntries(size_t entryCount);

// The wildcard copy's share of the missing steps: the folder indexes
// (0-based) that give one step each, for `folders` folders and `missing`
// steps.
std::vector<size_t> PlanFolderSteps(size_t folders, size_t missing);

}  // namespace nyx
