// What the uninstaller needs: its image in the program folder, the uninstall
// definition file, the Add/Remove Programs entry, the readers of the
// uninstall sections, and the helpers that carry an earlier version's
// created folders over into an upgrade.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace nyx {

struct RunContext;

constexpr char kUninstallFileName[] = "NYXun";  // & [n] & ".dat" in the program folder
constexpr char kUninstallerTestImage[] = "NYXUninstaller.exe";
constexpr char kCreatedFoldersFlag[] = "--SETUPCREATEDFOLDERSFLAG--";
constexpr char kRestartStatusFile[] = "nyxrebtemp.dat";
constexpr char kOldCreatedFoldersFile[] = "nyxun-cf.dat";
constexpr char kUninstallKey[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";
constexpr char kMakerSite[] = "nyxsetup.org";
constexpr char kRecursiveUninstallNotice[] =
    "NYXset.dat error: You cannot use <RECURSIVE> in the <UNINSTALLFILES> section.";
constexpr char kUninstallFileErrorNotice[] =
    "Error Creating the Uninstall Information file!  This program may not be able to be "
    "uninstalled!";

// The section readers of the full parser pass.
void ReadUninstallFilesSection(RunContext& ctx);
void ReadUninstallRegistrySection(RunContext& ctx);
void ReadUninstallRunProgramsSection(RunContext& ctx);

// The uninstaller image (or, in test mode, NYXUninstaller.exe of the setup
// folder) in the temporary folder, and the uninstaller entry pointed at it.
// For a patch the uninstaller keeps the installed program's file name.
void PrepareUninstaller(RunContext& ctx);
// The uninstaller's file name and its entry's source and target, without
// writing anything; false when the run has no uninstaller.
bool NameUninstaller(RunContext& ctx);
// The size of the uninstaller PrepareUninstaller would write; nullopt when
// the setup carries none (its copy then fails).
std::optional<uint64_t> UninstallerImageSize(RunContext& ctx);
// The first free NYXun.dat, NYXun1.dat ... NYXun999.dat of the program folder,
// into ctx.Run.UninstallFile.
void ChooseUninstallFile(RunContext& ctx);
// A patch's "Uninstall Update" link in the patched program's group.
void AddPatchUninstallLink(RunContext& ctx);
// The Add/Remove Programs entry as it is written: where, and its text
// values in order (NoModify and NoRepair, both 1, follow them).
struct AddRemoveEntry {
  RegistryRoot root = RegistryRoot::LocalMachine;
  std::string rootName;  // "HKEY_LOCAL_MACHINE"
  std::string key;
  std::vector<std::pair<std::string, std::string>> texts;
};
AddRemoveEntry DescribeAddRemove(const RunContext& ctx);
// The Add/Remove Programs entry, and its removal statement for the uninstaller.
void RegisterAddRemove(RunContext& ctx);
// The uninstall definition file, hidden and read-only; a failure is told and
// the install goes on.
void WriteUninstallFile(RunContext& ctx);
// The restart status file that calling programs read after a silent patch
// or upgrade: the kind of run, then 1 when a restart is needed (REBOOT: 1,
// or files replaced at the restart).
void WriteRestartStatus(RunContext& ctx);

// Upgrades: copies of the old uninstall definition files (and those their
// RUNPROGRAMS lines name) into the temporary folder before the old version
// is removed; afterwards, the created folders listed there that still exist;
// then the folders of them that lie in `path` join this run's created folders.
void CollectOldUninstallFiles(RunContext& ctx, const std::string& oldUninstallFile);
// The old uninstall definition file and those its RUNPROGRAMS lines run
// (a patch's removal), and those they name in turn, once each.
std::vector<std::string> UninstallFileChain(RunContext& ctx, const std::string& oldUninstallFile);
void CollectOldCreatedFolders(RunContext& ctx);
void AdoptOldCreatedFolders(RunContext& ctx, const std::string& path);

// An UninstallString as Windows keeps it: the uninstaller and its uninstall
// definition file, each quoted or not.
struct UninstallCommand {
  std::string Program;
  std::string DefinitionFile;
};
UninstallCommand ParseUninstallString(const std::string& text);
// The UninstallString this setup writes: both paths quoted.
std::string MakeUninstallString(const std::string& program, const std::string& definitionFile);

// The header box and the sections of the uninstall definition file, one
// line per item (without line ends).
std::vector<std::string> UninstallFileLines(RunContext& ctx);

}  // namespace nyx
