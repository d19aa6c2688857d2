// The INSTALL section: its file lines as install entries.
#pragma once

#include <string>

namespace nyx {

struct RunContext;

constexpr char kMultiFileSystemError[] =
    "NYXset.dat error: You cannot use multi-file copy lines (i.e. *.*) with files going into the "
    "System folder.  You must list any System files one by one.";

// Reads the INSTALL section into ctx.Settings.InstallEntries (the full parser pass calls
// it). With uninstall support the first entry is reserved for the
// uninstaller.
void ReadInstallSection(RunContext& ctx);

// True when a copy line names several files and its target lies in the
// system folder (or names one of the system-folder keywords); such lines are
// refused (INSTALL and UPGRADEFILES).
bool IsMultiFileSystemLine(const RunContext& ctx, const std::string& line);

}  // namespace nyx
