// Notice1: the window that shows every message and error of the setup.
#pragma once

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
struct Notice;
}

namespace nyx::ui {

// Builds the window for `notice` and lays it out (the load sequence of the
// window).
Form LoadNotice1(RunContext& ctx, const Notice& notice);

// What OK and the close box do: the check boxes set their requests.
void CloseNotice1(RunContext& ctx, const Form& form);

// Shows the notice modally; wired as RunContext::showNotice.
void ShowNotice1(RunContext& ctx, const Notice& notice);

}  // namespace nyx::ui
