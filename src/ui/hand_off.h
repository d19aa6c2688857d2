// The hand-off at the end of the start-up (after the splash, or at once): it
// loads the install flow, settles the setup type of an upgrade, and shows the
// window the user works with, or runs the install of a silent run directly,
// without a window. Every way through it ends the run.
#pragma once

#include <functional>

#include "flow/install_flow.h"
#include "ui/install_window.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// The steps of the hand-off that reach beyond it, replaceable so that a test
// can follow the decisions without the windows.
struct HandOffSteps {
  // Install Now's steps, for the classic window and a silent run; unset, the
  // real ones over the flow.
  std::function<InstallNowSteps(InstallFlow&)> installNow;
  // Shows the wizard over the loaded flow; ends the run.
  std::function<void(RunContext&, InstallFlow&)> showWizard;
  // Shows the classic window; ends the run.
  std::function<void(RunContext&, InstallFlow&)> showClassic;
  // The patch window: shown in an interactive run, its Next performed
  // directly in a silent one.
  std::function<void(RunContext&, InstallFlow&)> showPatch;
  std::function<void(RunContext&, InstallFlow&)> patchNext;

  // The real windows.
  static HandOffSteps Standard();
};

// Loads the flow (its checks end the run on a failure), settles the setup
// type, then: the patch window, the diagnostic run ("/DIAG"), the wizard or
// the classic window as GUITYPE: says, or in a silent run the install or
// nothing. Ends the run in every case.
[[noreturn]] void HandOff(RunContext& ctx, const HandOffSteps& steps = HandOffSteps::Standard());

}  // namespace nyx::ui
