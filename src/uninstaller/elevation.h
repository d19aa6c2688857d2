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

// Starts this program again with `arguments`, asking for an administrator's
// rights, and waits for it: its exit code; nullopt when the user declined
// or it could not be started.
std::optional<int> RunAsAdministrator(const std::string& ownFile, const std::string& arguments);

}  // namespace nyx::uninstaller
