/*
 * Answers the Alt-only function keys that the main windows share: Alt+F12 asks for the log to be
 * kept, and Alt+F11 shows a notice and sets the restore-point request.
 */
#include "ui/setup_keys.h"

#include "core/install_log.h"
#include "core/run_context.h"

namespace nyx::ui {

namespace {
constexpr char kInformationTitle[] = "Information";
}  // namespace

void HandleSetupKeys(RunContext& ctx, const KeyPress& key) {
  // Any Ctrl or Shift held with Alt lets the key pass.
  if (!key.alt || key.ctrl || key.shift) return;
  if (key.key == kKeyF12) {
    KeepLogRequested(ctx);
  } else if (key.key == kKeyF11) {
    ctx.platform.ShowMessageBox(kRestorePointNotice, kInformationTitle,
                                MessageBoxIcon::Information);
    ctx.Flags.RestorePointRequested = true;
  }
}

}  // namespace nyx::ui
