// An install for all users needs an administrator's rights to be removed.
// The uninstaller asks Windows for them by starting itself again.
#pragma once

#include <optional>
#include <string>

namespace nyx::uninstaller {

// True unless Windows says this process runs without the rights of an
// administrator (a limited token under User Account Control); Windows
// without that control gives no such answer.
bool RunsWithAdministratorRights();

// How the start with an administrator's rights went: the exit code of the
// program started; none when the user declined (Declined) or it could not
// be started.
struct Elevated {
  std::optional<int> ExitCode;
  bool Declined = false;
};

// Starts this program again with `arguments`, asking for an administrator's
// rights, and waits for it.
Elevated RunAsAdministrator(const std::string& ownFile, const std::string& arguments);

}  // namespace nyx::uninstaller
