#include "ui/hand_off.h"

#include <string>

#include "core/command_line.h"
#include "core/install_log.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "startup/startup_sequence.h"
#include "ui/install_window.h"
#include "ui/wizard_window.h"

namespace nyx::ui {

namespace {

constexpr char kNoEarlierInstallationReturnError[] =
    "No previous installation could be found to upgrade.  This installation is an upgrade for "
    "prior versions.  One of these prior versions could not be found on your computer and so "
    "thus there is nothing to upgrade.";

constexpr int kPatchNextMode = 1;
constexpr int kUpgradeMode = 2;      // declared ApplicationWithUpgradeSupport
constexpr int kUpgradeOnlyMode = 3;  // declared UpgradeOnly

bool IsWizardStyle(const std::string& style) {
  return style == "WIZARD1" || style == "WIZARD2" || style == "WIZARD3";
}

bool EarlierInstallationFound(RunContext& ctx) {
  const auto& find = ctx.installWindowHooks.FindEarlierInstallation;
  return find && find(ctx);
}

// An UpgradeOnly setup with nothing to upgrade: the notice, or in a very
// silent run the return-error file for the calling program.
[[noreturn]] void NothingToUpgrade(RunContext& ctx) {
  if (ctx.SilentLevel == 2) {
    WriteReturnError(ctx, kNoEarlierInstallationReturnError);
    EndSetup(ctx);
  }
  FatalNotice(ctx, Message(ctx, msg::NoEarlierInstallation));
}

// The effective type of an upgrade setup: "Patch" when it found the earlier
// installation it works on. Returns true when the type became "Patch"; the
// declared type stays as parsed.
bool SettleUpgradeType(RunContext& ctx) {
  SetupType& type = ctx.Settings.Type;
  if (type == SetupType::ApplicationWithUpgradeSupport) {
    type = EarlierInstallationFound(ctx) ? SetupType::Patch : SetupType::Application;
    return type == SetupType::Patch;
  }
  if (type == SetupType::UpgradeOnly) {
    if (!EarlierInstallationFound(ctx)) NothingToUpgrade(ctx);
    type = SetupType::Patch;
    return true;
  }
  return false;
}

// The window of an interactive run, by the effective GUITYPE:; another
// value shows none.
void ShowMainWindow(RunContext& ctx, InstallWindow& window, const HandOffSteps& steps) {
  const std::string& style = ctx.Settings.WizardStyle;
  if (IsWizardStyle(style)) {
    if (steps.showWizard) steps.showWizard(ctx, window);
  } else if (style == "CLASSIC") {
    if (steps.showClassic) steps.showClassic(ctx, window);
  }
}

}  // namespace

HandOffSteps HandOffSteps::Standard() {
  HandOffSteps s;
  s.showClassic = [](RunContext&, InstallWindow& window) { window.Show(); };
  s.showWizard = [](RunContext& ctx, InstallWindow& window) { ShowWizard(ctx, window); };
  return s;
}

void HandOff(RunContext& ctx, const HandOffSteps& steps) {
  InstallWindow window(ctx, steps.installNow);
  window.Load();

  if (ctx.Settings.Type == SetupType::Patch) {
    if (ctx.SilentLevel == 0) {
      if (steps.showPatch) steps.showPatch(ctx, window);
    } else {
      RunSilently(ctx, window, kPatchNextMode, steps);
    }
    EndSetup(ctx);
  }

  const bool upgrade = SettleUpgradeType(ctx);
  if (HasSwitch(ctx.CommandLine, Switch::Diag)) RunDiagnostic(ctx);

  if (ctx.SilentLevel == 0) {
    ShowMainWindow(ctx, window, steps);
  } else if (upgrade) {
    const bool upgradeOnly = ctx.Settings.DeclaredType == SetupType::UpgradeOnly;
    RunSilently(ctx, window, upgradeOnly ? kUpgradeOnlyMode : kUpgradeMode, steps);
  }
  // No window was shown, or a silent Application run: nothing is installed.
  EndSetup(ctx);
}

void RunSilently(RunContext& ctx, InstallWindow& window, int mode, const HandOffSteps& steps) {
  if (mode == kPatchNextMode) {
    if (steps.patchNext) steps.patchNext(ctx, window);
    return;
  }
  window.Activate();
  window.InstallNow();
}

}  // namespace nyx::ui
