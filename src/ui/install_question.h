// InstallQuestion: asks whether the setup may close the running programs
// that hold files it must replace.
#pragma once

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Builds the window: the question in the run's language, laid out below
// the label.
Form LoadInstallQuestion(RunContext& ctx);

// The answer (ContinueSelected): Yes is true; No and the close box are
// false. A silent run is not asked and answers true.
bool AskToClosePrograms(RunContext& ctx);

}  // namespace nyx::ui
