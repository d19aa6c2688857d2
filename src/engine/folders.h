// The well-known folders of the running Windows and the folder keywords of
// the definition.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nyx {

struct RunContext;

// Windows, system, temporary and (64-bit Windows) 32-bit system folders.
void ResolveSystemFolders(RunContext& ctx);

// Program Files and Common Files, with the corrections of a 64-bit install.
void ResolveProgramFilesFolders(RunContext& ctx);

// The folder of a shell special folder id, or empty when the shell cannot
// name it.
std::string SpecialFolderPath(RunContext& ctx, int id);

// The folder of a shell special folder id, or, when the shell cannot name
// it, the fallback of that id (not checked for existence; may be empty).
std::string SpecialFolderOrFallback(RunContext& ctx, int id);

// The folder a "<&Hid>" keyword stands for: the shell's answer, else the
// fallback of that id when it is an existing folder, else kFolderNotFound.
std::string ResolveSpecialFolder(RunContext& ctx, int id);

// First pass: <WINDOWSFOLDER>, <SYSTEMFOLDER>, <ROOTDRIVE> and <&Hid> in
// every line of the definition. Ends the run on a malformed keyword.
void ReplaceFolderKeywords(RunContext& ctx);

// Second pass: <PROGRAMFOLDER> (and the system folder keywords of the
// uninstall files) in the parsed lists, once the program folder is chosen.
void InsertProgramFolder(RunContext& ctx);

// An UNINSTALLFILES line after the second pass: <PROGRAMFOLDER> replaced,
// or, in a line without it, <SYSTEMFOLDER64BIT>/<SYSTEMFOLDER32BIT> replaced
// by the system folder with "<64BIT>"/"<32BIT>" appended.
std::string UninstallFileLineWithFolders(const RunContext& ctx, const std::string& line);

// Mode 1 turns all-users link locations into current-user ones, mode 2 the
// reverse, in this attempt's copy of the links (ctx.Run.Links).
void SwitchLinkScope(RunContext& ctx, int mode);

// Makes the UPGRADEFILES paths absolute (old ones under the earlier
// installation's folder, new ones under the program folder) and, on Windows
// Vista and later, points old paths at the copies Windows kept in the
// user's VirtualStore when the earlier program wrote there.
void CompleteUpgradePaths(RunContext& ctx);
// The same for a list of Location values (keywords such as PROGRAMSALL\Tools,
// or resolved folders).
void SwitchLinkLocations(RunContext& ctx, int mode, std::vector<std::string>& locations);

constexpr char kFolderNotFound[] = "<FOLDERNOTFOUND>";

}  // namespace nyx
