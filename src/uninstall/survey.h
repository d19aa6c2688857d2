// Before anything is removed: the uninstall definition file read and
// checked, and what the computer holds of the installation (which lines
// name folders, the backups and their index, the registry statements),
// gathered into the planner's inputs. Reads only; a file that fails any
// check is refused as a whole.
#pragma once

#include <string>

#include "platform/platform.h"
#include "uninstall/path_rules.h"
#include "uninstall/removal_plan.h"

namespace nyx::uninstall {

enum class Refusal {
  None,
  Unreadable,      // the file cannot be read (or no file was named)
  Damaged,         // cut off or not in the format the setup writes
  OutsideInstall,  // it names a place the uninstaller must never empty
};

struct SurveyResult {
  nyx::uninstall::Refusal Refusal = Refusal::None;
  std::string Detail;  // English, for the message and the log
  // Read as far as the definition could be; its Language is the file's
  // when the definition itself was read.
  RemovalInputs Inputs;
  bool DefinitionRead = false;
};

// The folders that no file may ever empty, from what the platform names:
// the Windows, system and temporary folders, the program files folders, the
// user's profile and the folders above it, the shell's special folders; each
// also in its short form.
ProtectedPlaces GatherProtectedPlaces(Platform& platform);

// Reads and checks `definitionFile` (a full path) and surveys the
// installation it describes. `uninstallerFile` is the file the user started.
SurveyResult SurveyInstallation(Platform& platform, const std::string& definitionFile,
                                const std::string& uninstallerFile, const ProtectedPlaces& places);

}  // namespace nyx::uninstall
