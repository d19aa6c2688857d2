/*
 * Builds the yes/no window that asks whether a missing folder should be created, and returns the
 * user's answer. DesignCreateDir lays out one question label and two buttons in twips.
 * LoadCreateDir applies language fonts where the language needs them and fills every text from the
 * message table. AskToCreateFolder passes the loaded form to AskModal, with Command1 as the yes
 * button and Command2 as the no button.
 */
#include "ui/create_dir.h"

#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"

namespace nyx::ui {

namespace {

Font SansSerif(double points) {
  Font f;
  f.face = "MS Sans Serif";
  f.points = points;
  return f;
}

Form DesignCreateDir() {
  Form f;
  f.name = "CreateDir";
  f.icon = "APPICON";  // the main window's icon
  f.width = 3495;
  f.height = 2580;
  Control label{"Label1", ControlKind::Label};
  label.rect = {240, 360, 3012, 1092};
  label.font = SansSerif(9.75);
  label.wordWrap = true;
  Control no{"Command2", ControlKind::Button};
  no.rect = {360, 1560, 1215, 615};
  no.font = SansSerif(9.75);
  Control yes{"Command1", ControlKind::Button};
  yes.rect = {1920, 1560, 1215, 615};
  yes.font = SansSerif(9.75);
  // Yes is the button that answers Enter.
  yes.isDefault = true;
  f.controls = {label, no, yes};
  return f;
}

}  // namespace

Form LoadCreateDir(RunContext& ctx) {
  Form f = DesignCreateDir();
  if (NeedsLanguageFont(ctx.Language)) {
    // Only the question label gets an explicit size of 12 points; the buttons pass 0.
    ApplyLanguageFont(ctx.Language, f["Label1"].font, 12);
    ApplyLanguageFont(ctx.Language, f["Command1"].font, 0);
    ApplyLanguageFont(ctx.Language, f["Command2"].font, 0);
  }
  f.caption = Message(ctx, msg::CreateFolderCaption);
  f["Label1"].text = Message(ctx, msg::CreateFolderQuestion);
  f["Command1"].text = Message(ctx, msg::Yes);
  f["Command2"].text = Message(ctx, msg::No);
  return f;
}

bool AskToCreateFolder(RunContext& ctx) {
  Form form = LoadCreateDir(ctx);
  // Closing unloads the window; the caller then reads the unset answer.
  return AskModal(ctx.host, form, "Command1", "Command2");
}

}  // namespace nyx::ui
