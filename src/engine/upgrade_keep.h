// A failed upgrade puts the old version back. Before the old version's
// uninstaller runs, its files (the program folder and every file its
// uninstall data removes), its folders and the registry keys and values its
// uninstall data changes (its Add/Remove entry included) are kept in a
// folder of the temporary folder. The keep lasts until the new version is
// complete; any failure or cancel before that puts the old version back.
// Should the setup end unexpectedly (a crash, a power loss), the next run of
// any setup of this kind, or the next logon ("/RESTOREUPGRADE" from RunOnce),
// puts it back.
#pragma once

#include <string>

namespace nyx {

struct RunContext;

constexpr char kKeepFolderName[] = "NYXUpgradeKeep";
constexpr char kKeepList[] = "keep.dat";
constexpr char kKeepRunOnceValue[] = "NYXUpgradeRestore";

// Keeps the old version (ctx.State's Old* values) in a new keep folder,
// ctx.Run.KeepFolder, and registers the restore at the next logon. False
// when it could not be kept completely: nothing is changed then, and the
// old version must not be removed.
bool KeepOldVersion(RunContext& ctx);

// This run's failed upgrade: the kept version and the user's transferred
// files back in their places, the keep removed. Nothing without a keep.
void RestoreKeptVersion(RunContext& ctx);

// The new version is complete: the keep, the transfer folder and the
// restore entry go.
void DiscardKeptVersion(RunContext& ctx);

// Puts back every kept version whose upgrade never finished and whose setup
// no longer runs.
void RestoreUnfinishedUpgrades(RunContext& ctx);

}  // namespace nyx
