// InstallMSG: the please-wait window of the classic and patch installs,
// shown without waiting while the install runs.
#pragma once

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Builds the window. With AnimationOff it is shorter and the install
// records that no animation plays (State.NoAnimation). The animated picture
// has no player yet, so the window shows its text only.
Form LoadInstallMSG(RunContext& ctx);

// The loaded please-wait window; its caller unloads it after the install.
class PleaseWaitWindow {
 public:
  // Loads and shows the window, then lets it paint.
  void Show(RunContext& ctx);
  // Removes the window; nothing happens when it is not shown.
  void Unload(RunContext& ctx);
  bool Loaded() const { return loaded_; }
  const Form& form() const { return form_; }

 private:
  Form form_;
  FormEvents events_;
  bool loaded_ = false;
};

}  // namespace nyx::ui
