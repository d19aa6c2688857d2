// Notice1: the window that shows every message and error of the setup.
#pragma once

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Builds the notice for State.TheCaptionLine and lays it out (the load
// sequence of the window); clears State.TheCaptionFrmCapt when it was used.
Form LoadNotice1(RunContext& ctx);

// What OK and the close box do: the check boxes set their requests.
void CloseNotice1(RunContext& ctx, const Form& form);

// Shows the notice modally; wired as RunContext::showNotice.
void ShowNotice1(RunContext& ctx);

}  // namespace nyx::ui
