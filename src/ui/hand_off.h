// The hand-off at the end of the start-up (after the splash, or at once): it
// loads the Install window, which holds the install state, settles the setup
// type of an upgrade, and shows the window the user works with, or starts the
// install of a silent run directly. Every way through it ends the run.
#pragma once

#include <functional>

#include "ui/install_window.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// The steps of the hand-off that reach beyond it, replaceable so that a test
// can follow the decisions without the windows.
struct HandOffSteps {
  // The Install window's own steps of Install Now.
  InstallNowSteps installNow = InstallNowSteps::Standard();
  // Shows the wizard over the loaded Install window; ends the run.
  std::function<void(RunContext&, InstallWindow&)> showWizard;
  // Shows the classic window; ends the run.
  std::function<void(RunContext&, InstallWindow&)> showClassic;
  // The patch window: shown in an interactive run, its Next performed
  // directly in a silent one. Unset (the window is not built yet), the run
  // ends there.
  std::function<void(RunContext&, InstallWindow&)> showPatch;
  std::function<void(RunContext&, InstallWindow&)> patchNext;

  // The real windows.
  static HandOffSteps Standard();
};

// Loads the Install window (its checks end the run on a failure), settles
// the setup type, then: the patch window, the diagnostic run ("/DIAG"), the
// wizard or the classic window as GUITYPE: says, or in a silent run the
// install or nothing. Ends the run in every case.
[[noreturn]] void HandOff(RunContext& ctx, const HandOffSteps& steps = HandOffSteps::Standard());

// The hand-off of a silent run. Mode 1: the patch window's Next. Modes 2
// (an upgrade of an ApplicationWithUpgradeSupport setup) and 3 (of an
// UpgradeOnly setup): the Install window's activation, then Install Now.
// Returns only when nothing ended the run.
void RunSilently(RunContext& ctx, InstallWindow& window, int mode, const HandOffSteps& steps);

}  // namespace nyx::ui
