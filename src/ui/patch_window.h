// Patch1: the window of a patch. It names the patch, says whether the
// program to patch was found and whether the patch is already installed,
// shows the patch's description, and applies the patch to the installed
// program's folder; a silent run performs its Next without showing it.
#pragma once

#include <functional>

#include "flow/install_flow.h"
#include "platform/form_model.h"
#include "ui/install_msg.h"
#include "ui/install_window.h"

namespace nyx::ui {

class PatchWindow {
 public:
  PatchWindow(InstallFlow& flow, InstallNowSteps steps);
  explicit PatchWindow(InstallFlow& flow);

  // Captions, the search for the program to patch, and the window's state
  // (ready, already installed, nothing found). A silent run that has nothing
  // to do ends here.
  void Load();
  // Applies the patch: the disclaimer, the driver into the found folder,
  // the busy time, the result notice or the restart status file; then the
  // end of the run.
  void Next();
  // Cancel and the close box: ignored while patching, else the end.
  void Cancel();
  void Show();

  Form& form() { return form_; }
  FormEvents& events() { return events_; }

 private:
  void SetCaptions();
  void ShowStatus(int message);

  InstallFlow& flow_;
  RunContext& ctx_;
  InstallNowSteps steps_;
  Form form_;
  FormEvents events_;
  PleaseWaitWindow pleaseWait_;
  bool activated_ = false;
};

// The hand-off's steps: the window shown, or its Next performed directly.
void ShowPatch(RunContext& ctx, InstallFlow& flow);
void PatchWithoutWindow(RunContext& ctx, InstallFlow& flow);

}  // namespace nyx::ui
