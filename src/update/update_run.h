// One run of the updater: read the component list, download every named
// component into the private folder and verify its size and SHA-256, and
// only when all of them are verified, run their installers one after
// another. A file that fails verification is deleted and never run.
#pragma once

#include <cstdint>
#include <string>

#include "update/update_command.h"
#include "update/update_services.h"

namespace nyx::update {

// The exit codes of the updater (docs/COMPONENT_LIST.md lists them for
// callers).
enum class UpdateExit : int {
  Installed = 0,            // every component installed
  BadCommandLine = 1,
  ListUnavailable = 2,      // the list could not be downloaded
  ListInvalid = 3,          // it is no list, cut, damaged or names a component twice
  UnknownComponent = 4,     // a name the list does not hold
  DownloadFailed = 5,       // an installer's download failed or stopped early
  VerificationFailed = 6,   // size or SHA-256 differ from the list: deleted, not run
  InstallerNotStarted = 7,
  InstallerFailed = 8,      // an installer ended with a failure code
  Cancelled = 9,            // by the user, before any installer ran
  NoPrivateFolder = 10,     // no folder for the downloads, or no SHA-256
  RestartNeeded = 3010,     // installed; an installer asks for a restart
};

struct UpdateResult {
  UpdateExit exit = UpdateExit::Installed;
  std::string message;  // one sentence or two for the user and the log
};

UpdateResult RunUpdate(const UpdateRequest& request, UpdateServices& services);

}  // namespace nyx::update
