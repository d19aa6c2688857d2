// How a run ended, and the exit code that tells the program that started
// the setup (a deployment tool, a script, a launcher). The codes are the ones
// such tools already know from Windows Installer.
#pragma once

namespace nyx {

enum class RunEnd {
  // Nothing was installed, or the install failed and was rolled back; also a
  // computer or definition the setup refuses. The state of a run until it
  // says otherwise, so a way out that forgets to tell never reports success.
  Failed,
  Succeeded,               // the install (or the run's own job) is complete
  SucceededRestartNeeded,  // complete, and takes effect at the next restart
  Cancelled,               // the user stopped the run or declined to go on
  AlreadyRunning,          // another setup of this program holds its lock
};

namespace exit_code {
constexpr int kSuccess = 0;
constexpr int kRestartNeeded = 3010;   // ERROR_SUCCESS_REBOOT_REQUIRED
constexpr int kCancelled = 1602;       // ERROR_INSTALL_USEREXIT
constexpr int kFailed = 1603;          // ERROR_INSTALL_FAILURE
constexpr int kAlreadyRunning = 1618;  // ERROR_INSTALL_ALREADY_RUNNING
}  // namespace exit_code

// The process's exit code for a run that ended as `end` says.
constexpr int ExitCodeFor(RunEnd end) {
  switch (end) {
    case RunEnd::Succeeded: return exit_code::kSuccess;
    case RunEnd::SucceededRestartNeeded: return exit_code::kRestartNeeded;
    case RunEnd::Cancelled: return exit_code::kCancelled;
    case RunEnd::AlreadyRunning: return exit_code::kAlreadyRunning;
    case RunEnd::Failed: break;
  }
  return exit_code::kFailed;
}

}  // namespace nyx
