// The drive list of the windows that choose a folder: the computer's drives
// as "C:" entries, one of them chosen.
#pragma once

#include <string>

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Fills `list` with the drives of RunContext::installWindowHooks.ListDrives
// and chooses the drive of `letter` (its first character), adding it when
// the computer did not list it. Returns that drive letter, upper-cased.
std::string SetDriveList(RunContext& ctx, Control& list, const std::string& letter);

// The letter of the list's chosen entry; empty when nothing is chosen.
std::string ChosenDrive(const Control& list);

}  // namespace nyx::ui
