// Disclaimer: the licence or disclaimer text that the user must accept
// before the install of the classic and patch paths.
#pragma once

#include <string>

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Longest text, in characters, that the label shows; longer texts go to the
// scrolling text box (as DISCLAIMERTYPE: allows).
constexpr size_t kDisclaimerLabelLimit = 525;

// Builds the window with its text from State.DisclaimerFromFile. An unreadable
// disclaimer file ends the run with a notice.
Form LoadDisclaimer(RunContext& ctx);

// The notice for a disclaimer file that cannot be read.
std::string UnreadableDisclaimerText(const std::string& path);

// Shows the disclaimer modally. Returns only when the user chose Install;
// Cancel Setup removes the log and ends the run, the close box ends it.
void ShowDisclaimer(RunContext& ctx);

}  // namespace nyx::ui
