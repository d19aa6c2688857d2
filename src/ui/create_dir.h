// CreateDir: asks whether a chosen program folder that does not exist yet
// should be created.
#pragma once

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

Form LoadCreateDir(RunContext& ctx);

// The answer (Create): Yes is true; No and the close box are false.
bool AskToCreateFolder(RunContext& ctx);

}  // namespace nyx::ui
