// CopyFiles: installs every entry of the INSTALL section (and the driver's
// support entries), with version rules for system files, overwrite modes,
// backups, registration and replacement at restart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nyx {

struct RunContext;
struct InstallEntry;

constexpr char kNotInstalledNotice[] =
    "Important notice: The program is still in the process of installing and it will continue "
    "when you close this message, HOWEVER you need to be aware that one or more files were "
    "unable to be successfully installed.  Most likely the program will still operate "
    "successfully, but be aware that it may not do so and you may wish to just uninstall it.";
constexpr char kFilesExistReturnError[] =
    "One or more of the files that need to be installed already exist in the target folder.";

void CopyFiles(RunContext& ctx);

// The existing-files check before a first install copies anything: the
// first single-file target in the program folder that exists already
// (empty when none does); the install then stops.
std::string AlreadyInstalledTarget(RunContext& ctx);

// What the copy does with one file, decided from what lies at the target.
// The copy and the dry run's plan both take their decision from here.
enum class FileAction { New, Replace, BackUpReplace, Keep, KeepNewer, ReplaceAtRestart, Conflict };
enum class EntryKind { System, Single, Wildcard, Uninstaller };

struct TargetFacts {
  bool exists = false;
  // Source against target as CompareVersions says: 1 source newer, -1 the
  // same, 0 source older, -2 a version block that cannot be read. System
  // files and the uninstaller only.
  int16_t compared = -2;
  int16_t overwriteMode = 0;     // single files
  bool patch = false;            // a patch run replaces what is there
  bool inProgramFolder = false;  // wildcard files
};

FileAction DecideFileAction(EntryKind kind, const TargetFacts& facts);
// The record's and the plan's word for an action ("new", "keep-newer", ...).
const char* FileActionWord(FileAction action);

// Where a system file goes: the 32-bit or 64-bit system folder keyword
// replaced by SystemFolder. `to64Bit` tells a 64-bit target; `skipped` a
// 64-bit target on 32-bit Windows, which gets nothing.
struct SystemTarget {
  std::string path;
  bool to32Bit = false;
  bool to64Bit = false;
  bool skipped = false;
};
SystemTarget ResolveSystemTarget(const RunContext& ctx, const std::string& destination);
bool IsSystemFileEntry(const RunContext& ctx, const InstallEntry& entry);

// A wildcard entry's source: its folder, the pattern, and whether the copy
// goes through every subfolder.
struct WildcardSource {
  std::string folder;
  std::string pattern;
  bool recursive = false;
};
WildcardSource ParseWildcardSource(const std::string& source);
// The folders a wildcard entry copies from, in the copy's order: every
// subfolder of a recursive source, then the source folder. `tooMany`: more
// subfolders than the copy takes (then the source folder alone).
std::vector<std::string> WildcardFolders(RunContext& ctx, const WildcardSource& source,
                                         bool& tooMany);

// The entries (0-based) that give one of the eleven progress steps when
// they start; fewer than eleven when there are fewer entries.
std::vector<size_t> PlanProgressEntries(size_t entryCount);

// The wildcard copy's share of the missing steps: the folder indexes
// (0-based) that give one step each, for `folders` folders and `missing`
// steps.
std::vector<size_t> PlanFolderSteps(size_t folders, size_t missing);

}  // namespace nyx
