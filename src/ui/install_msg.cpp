/*
 * Builds and shows the please-wait window of the classic and patch installs. LoadInstallMSG sets
 * the height, font and text from the run context. PleaseWaitWindow holds the shown form and its
 * events and keeps a loaded flag, so that repeated Show or Unload calls do nothing.
 */
#include "ui/install_msg.h"

#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"

namespace nyx::ui {

namespace {

constexpr int kHeightWithoutAnimation = 1575;

Form DesignInstallMSG() {
  Form f;
  f.name = "InstallMSG";
  f.icon = "APPICON";
  f.controlBox = false;
  f.hourglass = true;
  f.width = 6210;
  f.height = 1800;
  Control label{"lblInstallMsg", ControlKind::Label};
  label.rect = {240, 360, 5244, 300};
  label.font.face = "MS Sans Serif";
  label.font.points = 12;
  label.font.bold = true;
  label.autoSize = label.wordWrap = true;
  f.controls = {label};
  return f;
}

}  // namespace

Form LoadInstallMSG(RunContext& ctx) {
  Form f = DesignInstallMSG();
  // Besides shortening the window, this records NoAnimation, which later sets the minimum busy
  // time of the classic window to zero.
  if (ctx.Flags.AnimationOff) {
    f.height = kHeightWithoutAnimation;
    ctx.State.NoAnimation = true;
  }
  Control& label = f["lblInstallMsg"];
  if (NeedsLanguageFont(ctx.Language)) ApplyLanguageFont(ctx.Language, label.font, 0);
  const std::string installing = Message(ctx, msg::Installing) + " " + ctx.Settings.Name;
  label.text = installing + Message(ctx, msg::PleaseWait);
  // The text must be set before the label is sized to fit it.
  AutoSizeLabel(ctx.host, label);
  f.caption = installing;
  return f;
}

void PleaseWaitWindow::Show(RunContext& ctx) {
  // Showing an already loaded window again does nothing.
  if (loaded_) return;
  form_ = LoadInstallMSG(ctx);
  events_ = FormEvents{};
  // The close request is handled by doing nothing, so the user cannot dismiss the window.
  events_.onCloseRequest = [] {};  // no control box: only its caller ends it
  ctx.host.ShowModeless(form_, events_);
  loaded_ = true;
  ctx.host.DoEvents();
}

void PleaseWaitWindow::Unload(RunContext& ctx) {
  if (!loaded_) return;
  ctx.host.Unload(form_);
  loaded_ = false;
}

}  // namespace nyx::ui
