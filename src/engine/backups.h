// Backups of replaced files, replacement of files in use at the next
// restart, and the roll-back of a failed install.
#pragma once

#include <cstdint>
#include <string>

namespace nyx {

struct RunContext;

constexpr char kOverwriteBackups[] = "OverwriteFileBackups";
constexpr char kSystemBackups[] = "SystemFileBackups";
constexpr char kOverwriteIndex[] = "ovindex.dat";
constexpr char kRegisterLaterList[] = "NYXregisf.dat";
constexpr char kRunOnceKey[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE";
constexpr char kRunOnceValue[] = "NYXRegMod";

// Saves `existing` (named `name`) into this run's numbered overwrite-backup
// folder and records it in the index. Returns 0, or the error number when the
// copy or its index line could not be written: then nothing can put the
// file back, and the caller must not replace it.
uint32_t OverwriteBackup(RunContext& ctx, const std::string& existing, const std::string& name);

// The free name for `name` in `folder`: the name itself, else with the
// digits 1, 2, 3 ... appended one after another (a.dll, a.dll1, a.dll12).
std::string FreeBackupName(RunContext& ctx, const std::string& folder, const std::string& name);

// Parks the new file as nyxprocren<n>.dat in the program folder and has
// Windows move it onto `target` at the next restart.
void HandleFileInUse(RunContext& ctx, int n, const std::string& source, const std::string& target,
                     bool registerLater, bool is64Bit);

// NT: a pending rename; 9x: a line in WinInit.ini. An empty target deletes
// `newFile` at the restart.
void ScheduleReplaceAtRestart(RunContext& ctx, uint32_t platformId,
                              const std::string& windowsFolder, const std::string& newFile,
                              const std::string& target);

// Removes what the run installed and puts back what it overwrote.
void RollBack(RunContext& ctx);

}  // namespace nyx
