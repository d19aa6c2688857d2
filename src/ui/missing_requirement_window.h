// frmMissingRequirement1: tells the user that a component the program needs
// is missing and offers what the definition allows: download and install it
// with the internet updater, run the installers that ship with the setup,
// or go to its download page. Every way out but a successful install ends
// the run.
#pragma once

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Builds the window for ctx.State.Offer in the run's language, with the
// offer kind as the window adjusts it (the web page where the updater or a
// connection is missing).
Form LoadMissingRequirement(RunContext& ctx);

// Shows the window modally and carries out the user's choice; returns only
// when the component is now present.
void ShowMissingRequirement(RunContext& ctx);

}  // namespace nyx::ui
