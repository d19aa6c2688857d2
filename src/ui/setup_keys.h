// The keys that every main window of the setup answers: Alt+F12 keeps the
// install log, Alt+F11 asks for a restore point.
#pragma once

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

constexpr char kRestorePointNotice[] = "A system restore point will be created.";

// Handles Alt+F12 and Alt+F11; other keys pass.
void HandleSetupKeys(RunContext& ctx, const KeyPress& key);

}  // namespace nyx::ui
