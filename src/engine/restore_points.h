// The system restore point of an install: opened before the copy, closed
// after the programs have run, removed by the roll-back. The sequence number
// of the open restore point is kept in the install attempt; the service
// itself is the platform's.
#pragma once

#include <string>

namespace nyx {

struct RunContext;

constexpr int kApplicationInstallPoint = 0;  // the restore point type of an install
constexpr size_t kRestorePointDescriptionMax = 64;  // characters the service keeps

// Opens a restore point; false (and nothing asked of the service) while one
// is open, or when the service refuses. The description is cut to 64
// characters.
bool BeginRestorePoint(RunContext& ctx, const std::string& description, int type);
// Closes the open restore point; false when none is open or the service
// refuses. The sequence number is let go either way.
bool EndRestorePoint(RunContext& ctx);
// Removes the open restore point (the roll-back's last step).
bool RemoveRestorePoint(RunContext& ctx);

// The install driver's two steps with their log lines: NAME & VERSION &
// " Install" is the description.
std::string RestorePointDescription(const RunContext& ctx);
void CreateInstallRestorePoint(RunContext& ctx);
void FinalizeInstallRestorePoint(RunContext& ctx);

}  // namespace nyx
