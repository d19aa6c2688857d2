/*
 * Builds, lays out and shows the modal notice window that carries one message or error.
 * LoadNotice1 starts from the fixed design of DesignNotice1. It fills the captions from the
 * context's messages and sizes the label. It then places the button row under the label, widens
 * the window for long texts and centres OK. ShowNotice1 calls it and sends OK and the close box to
 * CloseNotice1. CloseNotice1 reads the two check boxes after the user has acted and turns them
 * into flags on the context.
 */
#include "ui/notice_window.h"

#include "base/text.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"

namespace nyx::ui {

namespace {

constexpr int kLabelGap = 200;       // between the label and the button row
constexpr int kBottomMargin = 600;   // below the button row, caption included
constexpr int kRightMargin = 200;
constexpr int kWideLabel = 6612;     // label width for texts over 40 characters
constexpr size_t kNarrowTextLimit = 40;

Form DesignNotice1() {
  Form f;
  f.name = "Notice1";
  f.icon = "INFOGRAPHIC";
  f.width = 7860;
  f.height = 3690;
  f.movable = false;
  Control image{"Image1", ControlKind::Picture};
  image.rect = {180, 240, 720, 720};
  image.picture = "INFOGRAPHIC";
  Control label{"Label1", ControlKind::Label};
  label.rect = {1080, 240, 4932, 300};
  label.font = SansSerif(12);
  label.autoSize = label.wordWrap = true;
  Control ok{"Command1", ControlKind::Button};
  ok.rect = {2880, 2760, 2052, 612};
  ok.font = SansSerif(12, true);
  ok.isDefault = true;
  // All three buttons start hidden; LoadNotice1 always shows OK and decides the two check boxes
  // from the context.
  ok.visible = false;
  Control keepLog{"Check1", ControlKind::CheckBox};
  keepLog.rect = {120, 2760, 2292, 732};
  keepLog.visible = false;
  Control noReboot{"chkNotReboot", ControlKind::CheckBox};
  noReboot.rect = {5400, 2760, 2292, 732};
  noReboot.visible = false;
  f.controls = {image, label, ok, keepLog, noReboot};
  return f;
}

}  // namespace

Form LoadNotice1(RunContext& ctx, const Notice& notice) {
  Form f = DesignNotice1();
  // The default is written into the shared context, so later messages of the run also use English.
  if (ctx.Language == Language::NotChosen) ctx.Language = Language::English;
  if (NeedsLanguageFont(ctx.Language)) {
    for (const char* name : {"Label1", "Check1", "chkNotReboot", "Command1"})
      ApplyLanguageFont(ctx.Language, f[name].font, 0);
  }

  f.caption = notice.caption.empty() ? Message(ctx, msg::Notice) : notice.caption;

  Control& label = f["Label1"];
  Control& ok = f["Command1"];
  Control& keepLog = f["Check1"];
  Control& noReboot = f["chkNotReboot"];
  ok.text = Message(ctx, msg::Ok);
  keepLog.text = Message(ctx, msg::KeepLog);
  noReboot.text = Message(ctx, msg::NoRestartNow);
  label.text = notice.text;
  // At this point the label still has the design width 4932, so this sizing gives the height that
  // places the row.
  AutoSizeLabel(ctx.host, label);

  // The button row goes below the label as sized for the design width; a long
  // text then widens the label, which leaves the row where it is.
  const int rowTop = label.rect.top + label.rect.height + kLabelGap;
  ok.rect.top = keepLog.rect.top = noReboot.rect.top = rowTop;
  ok.visible = true;
  keepLog.visible = ctx.Flags.OfferKeepLog && LogLiesInProgramFolder(ctx);
  noReboot.visible = ctx.State.PatchReboot;
  // Traced for a one-line label of height 300: the row top is 240 + 300 + 200 = 740, and the form
  // height is 740 + 612 + 600 = 1952.
  f.height = ok.rect.top + ok.rect.height + kBottomMargin;
  // The limit counts characters, not bytes, so a text of 41 characters or more gets the wide
  // label.
  if (CharCount(label.text) > kNarrowTextLimit) {
    label.rect.width = kWideLabel;
    AutoSizeLabel(ctx.host, label);
  }
  // This gives a width of 1080 + 4932 + 200 = 6212 for a narrow label and 1080 + 6612 + 200 = 7892
  // for a wide one.
  f.width = label.rect.left + label.rect.width + kRightMargin;
  // At width 6212, OK's left is 3106 - 1026 = 2080.
  ok.rect.left = f.width / 2 - ok.rect.width / 2;
  const int keepLogLeft = ok.rect.left - keepLog.rect.width - 10;
  // For that narrow case the Keep-log box would start at 2080 - 2292 - 10 = -222, so it is pinned
  // at 1; at width 7892 it starts at 2920 - 2302 = 618.
  keepLog.rect.left = keepLogLeft > 0 ? keepLogLeft : 1;
  // The restart box sits 80 twips right of OK, at 2080 + 2052 + 80 = 4212 in the narrow case.
  noReboot.rect.left = ok.rect.left + ok.rect.width + 80;
  return f;
}

void CloseNotice1(RunContext& ctx, const Form& form) {
  const Control& keepLog = form["Check1"];
  const Control& noReboot = form["chkNotReboot"];
  // A hidden box never requests anything. An unchecked Keep-log box means the log is to be
  // removed.
  if (keepLog.visible && keepLog.value == 0) ctx.Flags.RemoveLogRequested = true;
  // Unchecking the "no restart now" box asks for the restart. PatchWindow::Next clears
  // RestartRequest before the notice so that only this box sets it.
  if (noReboot.visible && noReboot.value == 0) ctx.Flags.RestartRequest = true;
}

void ShowNotice1(RunContext& ctx, const Notice& notice) {
  Form form = LoadNotice1(ctx, notice);
  FormEvents events;
  // OK and the close box share this closure, so both apply the boxes' requests before the window
  // closes.
  auto finish = [&] {
    CloseNotice1(ctx, form);
    events.close = true;
  };
  events.onClick = [&](const std::string& control) {
    // Clicks on the check boxes are ignored here; their value is read only when the window closes.
    if (control == "Command1") finish();
  };
  events.onCloseRequest = finish;
  ctx.host.ShowModal(form, events);
}

}  // namespace nyx::ui
