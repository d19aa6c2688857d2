#include "ui/hand_off.h"

#include <string>

#include "core/command_line.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "flow/install_plan.h"
#include "startup/startup_sequence.h"
#include "ui/install_window.h"
#include "ui/patch_window.h"
#include "ui/wizard_window.h"

namespace nyx::ui {

namespace {

InstallNowSteps InstallNowStepsOf(const HandOffSteps& steps, InstallFlow& flow) {
  return steps.installNow ? steps.installNow(flow) : InstallNowSteps::Standard(flow);
}

// The window of an interactive run, by the effective GUITYPE:; another
// value shows none.
void ShowMainWindow(RunContext& ctx, InstallFlow& flow, const HandOffSteps& steps) {
  switch (ctx.Settings.Style) {
    case WizardStyle::Wizard1:
    case WizardStyle::Wizard2:
    case WizardStyle::Wizard3:
      if (steps.showWizard) steps.showWizard(ctx, flow);
      break;
    case WizardStyle::Classic:
      if (steps.showClassic) steps.showClassic(ctx, flow);
      break;
    case WizardStyle::Unknown:
      break;
  }
}

}  // namespace

HandOffSteps HandOffSteps::Standard() {
  HandOffSteps s;
  s.showClassic = [](RunContext&, InstallFlow& flow) {
    InstallWindow window(flow);
    window.Present();
    window.Show();
  };
  s.showWizard = [](RunContext&, InstallFlow& flow) { ShowWizard(flow); };
  s.showPatch = ShowPatch;
  s.patchNext = PatchWithoutWindow;
  return s;
}

void HandOff(RunContext& ctx, const HandOffSteps& steps) {
  InstallFlow flow(ctx, WindowPrompts());
  flow.Load();

  const bool plan = HasSwitch(ctx.CommandLine, Switch::Plan);
  if (ctx.State.Type == SetupType::Patch) {
    if (plan) {
      ctx.State.ProgramPath = ctx.State.OldInstallFolder;
      PlanInstall(flow, ctx.State.ProgramPath, false);
    }
    if (ctx.SilentLevel == SilentLevel::Interactive) {
      if (steps.showPatch) steps.showPatch(ctx, flow);
    } else if (steps.patchNext) {
      steps.patchNext(ctx, flow);
    }
    EndSetup(ctx);
  }

  const bool upgrade = flow.SettleUpgradeType();
  if (plan) {
    flow.RecordSetupType();
    PlanInstall(flow, flow.OfferedFolder(), true);
  }
  if (HasSwitch(ctx.CommandLine, Switch::Diag)) RunDiagnostic(ctx);

  if (ctx.SilentLevel == SilentLevel::Interactive) {
    ShowMainWindow(ctx, flow, steps);
  } else if (upgrade || ctx.Quiet) {
    // A silent upgrade, and a quiet run of any type, installs as Install Now
    // would, with no window.
    InstallWithoutWindow(flow, InstallNowStepsOf(steps, flow));
  }
  // No window was shown, or a silent Application run: nothing is installed,
  // and the run ends as a failure.
  EndSetup(ctx);
}

}  // namespace nyx::ui
