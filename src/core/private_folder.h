// The run's private folder: a new folder in the temporary folder that only
// the user who runs the setup, the administrators and the system can enter,
// made when the run first needs it and removed with everything in it when
// the run ends. The programs and files the setup writes out and starts (the
// animation support program and its picture, the updater's working copy, the
// uninstaller's copy) go there, under their usual names, rather than under
// a fixed name in the shared temporary folder, where another user could
// put a program of his own in their place or read what the setup left.
// The status files for calling programs stay in the temporary folder.
#pragma once

#include <string>

namespace nyx {

struct RunContext;

// The folder's path, made now when it does not exist yet; empty when no
// folder could be made (the caller then goes without the file).
std::string PrivateFolder(RunContext& ctx);

// PrivateFolder & "\" & name; empty when there is no private folder.
std::string InPrivateFolder(RunContext& ctx, const std::string& name);

// The same path when the folder already exists, without making it; empty
// otherwise.
std::string InExistingPrivateFolder(const RunContext& ctx, const std::string& name);

// Deletes the files in the private folder and the folder itself; a file
// that is still in use stays, with its folder. Errors are ignored.
void RemovePrivateFolder(RunContext& ctx);

}  // namespace nyx
