/*
 * Builds and shows the disclaimer window. LoadDisclaimer starts from the fixed design and applies
 * language fonts. It shrinks the Install button and the title for long program names and sets the
 * captions. It then takes the text either from a UTF-16LE file or from Settings.DisclaimerText.
 * ShowText puts that text in the auto-sized label or the scrolling text box. ShowDisclaimer runs
 * the form modally: Install closes it, Cancel deletes the install log and ends the run, and the
 * close box ends the run.
 */
#include "ui/disclaimer_window.h"

#include "base/text.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"

namespace nyx::ui {

namespace {

constexpr Colour kDarkBlue = Rgb(0, 0, 192);
// Character counts of the program name: above 15 in a Latin script, the Install button drops from
// 18 to 14 points; above 18, the title drops from 24 to 18 points.
constexpr size_t kLongNameForButton = 15;
constexpr size_t kLongNameForTitle = 18;
// Leading bytes skipped before the file body is decoded.
constexpr size_t kByteOrderMark = 2;

Form DesignDisclaimer() {
  Form f;
  f.name = "Disclaimer";
  f.icon = "INFOGRAPHIC";
  f.width = 8580;
  f.height = 5145;
  Control title{"lblDisclaimerTitle", ControlKind::Label};
  title.rect = {0, 120, 8532, 852};
  title.font = SansSerif(24, true);
  title.font.underline = true;
  title.foreColour = kDarkBlue;
  title.alignment = Alignment::Centre;
  Control shortText{"lblDisclaimer", ControlKind::Label};
  shortText.rect = {240, 960, 8172, 300};
  shortText.font = SansSerif(12);
  shortText.autoSize = shortText.wordWrap = true;
  Control longText{"txtDisclaimer", ControlKind::TextBox};
  longText.rect = {240, 960, 8052, 2052};
  longText.font = SansSerif(8.25);
  // Hidden until ShowText picks the text box.
  longText.visible = false;
  Control agreement{"Label1", ControlKind::Label};
  agreement.rect = {240, 3240, 8052, 732};
  agreement.font = SansSerif(12, true);
  agreement.wordWrap = true;
  Control cancel{"cmdCancel", ControlKind::Button};
  cancel.rect = {600, 4080, 3372, 972};
  cancel.font = SansSerif(12, true);
  cancel.isDefault = true;
  Control install{"cmdInstall", ControlKind::Button};
  install.rect = {4320, 4080, 3732, 972};
  install.font = SansSerif(18, true);
  f.controls = {title, shortText, longText, agreement, cancel, install};
  return f;
}

void ApplyFonts(Language language, Form& f) {
  if (!NeedsLanguageFont(language)) return;
  ApplyLanguageFont(language, f["Label1"].font, 0);
  ApplyLanguageFont(language, f["lblDisclaimerTitle"].font, 0);
  ApplyLanguageFont(language, f["lblDisclaimer"].font, 12);
  ApplyLanguageFont(language, f["txtDisclaimer"].font, 12);
  ApplyLanguageFont(language, f["cmdCancel"].font, 0);
  ApplyLanguageFont(language, f["cmdInstall"].font, 0);
  // Runs after the language fonts so that its 16 points override what ApplyLanguageFont set.
  if (language == Language::ChineseTraditional) f["Label1"].font.points = 16;
}

// The text box shows the text; otherwise the auto-sized label does.
void ShowText(RunContext& ctx, Form& f, const std::string& text, bool inTextBox) {
  if (inTextBox) {
    f["txtDisclaimer"].text = text;
    f["txtDisclaimer"].visible = true;
    f["lblDisclaimer"].visible = false;
  } else {
    Control& label = f["lblDisclaimer"];
    label.text = text;
    // On the label path the text box stays hidden, and the host resizes the label to fit its text.
    AutoSizeLabel(ctx.host, label);
  }
}

void LoadTextFromFile(RunContext& ctx, Form& f) {
  const std::string& path = ctx.State.DFullFileToOpen;
  const auto bytes = ctx.platform.ReadWholeFile(path);
  // A missing file, or one shorter than the two skipped bytes, goes to FatalNotice, which the
  // header says ends the run.
  if (!bytes || bytes->size() < kByteOrderMark) FatalNotice(ctx, UnreadableDisclaimerText(path));
  const std::string_view body = std::string_view(*bytes).substr(kByteOrderMark);
  // Two bytes a character: the label limit in bytes of text.
  const bool fitsLabel = body.size() <= 2 * kDisclaimerLabelLimit;
  // With the 525-character limit, a body of up to 1050 bytes fits the label. A 1100-byte body (550
  // characters) goes to the text box even when DisclaimerType is 0, and any nonzero type always
  // uses the text box.
  const bool inTextBox = ctx.Settings.DisclaimerType != 0 || !fitsLabel;
  ShowText(ctx, f, Utf16LeToUtf8(body), inTextBox);
}

void LoadTextFromSection(RunContext& ctx, Form& f) {
  const std::string& text = ctx.Settings.DisclaimerText;
  const int type = ctx.Settings.DisclaimerType;
  // Above 525 characters, the text box is used unless the type is 0. At 525 or fewer, it is used
  // only when the type is exactly 1, so type 2 with 300 characters shows the label.
  const bool inTextBox =
      CharCount(text) > kDisclaimerLabelLimit ? type != 0 : type == 1;
  ShowText(ctx, f, text, inTextBox);
}

}  // namespace

std::string UnreadableDisclaimerText(const std::string& path) {
  return "The file: " + path +
         " that contains information about the program cannot be accessed or is having trouble "
         "being read correctly.  Perhaps it is too long?  You cannot install this program.";
}

Form LoadDisclaimer(RunContext& ctx) {
  Form f = DesignDisclaimer();
  ApplyFonts(ctx.Language, f);
  const std::string& name = ctx.Settings.Name;
  if (IsLatinScript(ctx.Language) && CharCount(name) > kLongNameForButton)
    f["cmdInstall"].font.points = 14;
  // Name and version are joined with no space between them.
  f.caption = name + ctx.Settings.Version + " " + Message(ctx, msg::Information);
  f["Label1"].text = Message(ctx, msg::DisclaimerAgreement);
  f["cmdCancel"].text = Message(ctx, msg::CancelSetup);
  f["cmdInstall"].text = Message(ctx, msg::Install) + " " + name;
  if (CharCount(name) > kLongNameForTitle) f["lblDisclaimerTitle"].font.points = 18;
  // The title repeats the caption; its size was already chosen above.
  f["lblDisclaimerTitle"].text = f.caption;
  // Both are cleared so that only the control ShowText chooses carries text.
  f["lblDisclaimer"].text.clear();
  f["txtDisclaimer"].text.clear();

  if (ctx.State.DisclaimerFromFile)
    LoadTextFromFile(ctx, f);
  else
    LoadTextFromSection(ctx, f);
  return f;
}

void ShowDisclaimer(RunContext& ctx) {
  Form form = LoadDisclaimer(ctx);
  FormEvents events;
  events.onClick = [&](const std::string& control) {
    // Install only sets close, so ShowModal returns and the caller goes on.
    if (control == "cmdInstall") {
      events.close = true;
    } else if (control == "cmdCancel") {
      DeleteInstallLog(ctx);
      EndCancelledByUser(ctx);
    }
  };
  // Unlike Cancel, the close box ends the run without deleting the install log.
  events.onCloseRequest = [&] { EndCancelledByUser(ctx); };
  ctx.host.ShowModal(form, events);
}

}  // namespace nyx::ui
