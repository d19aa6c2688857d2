// InstSuccess: the completion window of the classic and patch paths. It
// tells the user that the program is installed and offers to open it and
// its README file, or says that the computer will restart.
#pragma once

#include <functional>
#include <string>

#include "platform/form_model.h"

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

// The steps of OK that both completion forms share: the success message,
// then the restart when `doNotRestart` is shown and unticked (after
// `beforeRestart`), the program and the README when their boxes are shown and
// ticked, and the web page. A failing action does not stop the next one.
void RunFinishingChoices(RunContext& ctx, const Control& doNotRestart, const Control& openProgram,
                         const Control& readme, const std::function<void()>& beforeRestart);

// What OK does, once (`finishInProgress` guards a second click): the success
// message, the restart, the program, the README and the web page, as the
// boxes ask. A failing action does not stop the next one.
void InstSuccessOk(RunContext& ctx, Form& form, bool& finishInProgress);

// Shows the window modally until OK (the close box does what OK does), then
// ends the run.
[[noreturn]] void ShowInstSuccess(RunContext& ctx);

}  // namespace nyx::ui
