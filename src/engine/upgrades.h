// Upgrades and patches of an earlier installation: finding it through its
// Add/Remove entry, refusing a second install, carrying the user's data
// files (UPGRADEFILES) across the old version's removal, removing the old
// version with its own uninstaller, and chaining a patch's removal into the
// patched program's uninstall data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace nyx {

struct RunContext;

constexpr char kUpgradeTransferFolder[] = "NYXUpgradeTemp";
constexpr char kUpgradeFileList[] = "upgfilelist.dat";
constexpr char kPatchRecordFile[] = "nyxpatch.dat";
constexpr char kUninstallMutex[] = "NYXUNINSTALL";

constexpr char kAlreadyInstalledNotice[] =
    "This program appears to already have been installed on your computer.  You must first "
    "uninstall the program before you can re-install it.";
constexpr char kAlreadyInstalledReturnError[] =
    "This appears to already have been installed on your computer.";

// The section reader of UPGRADEFILES for the full parser pass.
void ReadUpgradeFilesSection(RunContext& ctx);

// The folder of the uninstall definition file that the Add/Remove entry
// `name` names under `root` (in the run's registry view); empty when there
// is no usable entry. A versioned name is looked up with and without the
// blank that ends a stored VERSION:.
std::string ReadUninstallEntry(RunContext& ctx, const std::string& name, RegistryRoot root);

// Looks for each upgrade target in turn; the first found sets the State's
// Old* values. True when one was found.
bool FindEarlierInstallation(RunContext& ctx);

// Ends the run when this program and version is already installed ("/CLEAR"
// removes the entry first).
void CheckAlreadyInstalled(RunContext& ctx);

// 0: the old uninstall definition file cannot be read; 1: it can; 2: and
// the old version created its folder.
int OldUninstallDataState(RunContext& ctx);

// The old version's REGISTRY lines, without the removal of its Add/Remove entry.
std::vector<std::string> OldRegistryLines(RunContext& ctx);

// How long the old uninstaller may take, in seconds, by the size of its
// uninstall definition file.
int UninstallWaitLimit(uint64_t definitionFileBytes);

// A new transfer folder: NYXUpgradeTemp in the temporary folder, or, when
// that holds an unfinished upgrade (of this or another program, whose files
// wait there), the first of NYXUpgradeTemp2 ... NYXUpgradeTemp9 without one.
std::string NewUpgradeTransferFolder(RunContext& ctx);

// The copies of the UPGRADEFILES to this run's transfer folder
// (ctx.Run.UpgradeTransferFolder), with the list file, and the originals
// removed (unless UPGRADELEAVEOLD:).
void UpgradeFilesToTemp(RunContext& ctx);
// Mode 0: the copies to their new paths; mode 1: back to their old paths.
void ReturnUpgradeFiles(RunContext& ctx, const std::string& folder, int mode);

// The driver's upgrade steps: the recovery of an interrupted upgrade, the
// preinstall steps (data transfer, removal of the old version), the
// postcopy steps (data back, external upgrade program), the patch's entry
// in the patched program's uninstall data, and the patch records.
void RecoverInterruptedUpgrade(RunContext& ctx);
void PreinstallUpgrade(RunContext& ctx);
void PostcopyUpgrade(RunContext& ctx);
void ModifyPatchedUninstallFile(RunContext& ctx);
void RecordPatches(RunContext& ctx);

void AddPatchRecord(RunContext& ctx, const std::string& file, const std::string& name,
                    const std::string& version);
bool HasPatchRecord(RunContext& ctx, const std::string& file, const std::string& name);

}  // namespace nyx
