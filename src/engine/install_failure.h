// The one fatal ending of an install: whatever stops it (a file that cannot
// be copied, a folder that cannot be made, a run-time error of any step),
// the log gets the error, the roll-back removes what the attempt did, the
// user gets message 37 (or the calling program the return-error file), and
// the run ends.
#pragma once

#include <cstdint>
#include <string>

namespace nyx {

struct RunContext;

constexpr char kInstallFailedReturnError[] = "An error occurred while trying to install.";

// An error that ends the install, as the log's critical-error block shows it.
struct InstallError {
  uint32_t number = 0;
  std::string description;
};

// Writes `error` to the log when one is given and the log is open, closes the
// log (offering to keep it in the notice), rolls back, tells the user, and
// ends the run. A run-time error without its own error entry (a current-user
// install meeting a file in use) passes nullptr. A step with its own text for
// the calling program gives it as `returnError`.
[[noreturn]] void FailInstall(RunContext& ctx, const InstallError* error,
                              const char* returnError = kInstallFailedReturnError);

}  // namespace nyx
