// InstallQuestion: asks whether the setup may close the running programs
// that hold files it must replace.
#pragma once

#include <string>
#include <vector>

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Builds the window: the question in the run's language, with the running
// programs it is about (full paths, one a line), laid out below the label.
Form LoadInstallQuestion(RunContext& ctx, const std::vector<std::string>& programs = {});

// The answer (ContinueSelected): Yes is true; No and the close box are
// false. A silent run is not asked and answers true. The same question
// comes again, with the programs that did not close when asked, before they
// are ended by force (`force`): the user can save his work in them first.
bool AskToClosePrograms(RunContext& ctx, const std::vector<std::string>& programs = {},
                        bool force = false);

}  // namespace nyx::ui
