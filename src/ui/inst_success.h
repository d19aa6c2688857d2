// InstSuccess: the completion window of the classic and patch paths. It
// tells the user that the program is installed and offers to open it and
// its README file, or says that the computer will restart.
#pragma once

#include <string>

#include "ui/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// The sentence "NAME VERSION has been successfully installed ..." in the
// current language; shared with the wizard's finish screen. In Russian the
// name goes where the message holds "...".
std::string SuccessSentence(RunContext& ctx);

// The text of the open-program box; English names the program.
std::string OpenProgramText(RunContext& ctx);

// True when the install ends with a restart: REBOOT: 1, or a restart that the
// run itself asked for.
bool RestartPending(const RunContext& ctx);

// Builds the window: texts, fonts, and the layout for the restart or the
// offers of OPENPROGRAM: and OPENREADME:.
Form LoadInstSuccess(RunContext& ctx);

// What OK does, once (`finishInProgress` guards a second click): the success
// message, the restart, the program, the README and the web page, as the
// boxes ask. A failing action does not stop the next one.
void InstSuccessOk(RunContext& ctx, Form& form, bool& finishInProgress);

// Shows the window modally until OK (the close box does what OK does), then
// ends the run.
[[noreturn]] void ShowInstSuccess(RunContext& ctx);

}  // namespace nyx::ui
