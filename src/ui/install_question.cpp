/*
 * Builds and asks the question of closing running programs. LoadInstallQuestion applies fonts,
 * composes a text of paragraphs, sizes the label, then places the buttons under it and fits the
 * window around it. AskToClosePrograms builds the form in every case; a silent run returns true
 * without showing it.
 */
#include "ui/install_question.h"

#include "base/text.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"

namespace nyx::ui {

namespace {

constexpr int kLabelGap = 200;
constexpr int kBottomMargin = 600;
constexpr int kRightMargin = 200;
constexpr int kWideLabel = 6300;
constexpr size_t kNarrowTextLimit = 40;
constexpr char kParagraph[] = "\r\n\r\n";

// The English first sentences name the kind of install; the other
// languages have one sentence in their message table.
constexpr char kPatchSentence[] =
    "In order to patch this program, it is important that one or more of your open programs be "
    "closed.";
constexpr char kUpgradeSentence[] =
    "In order to upgrade this program, it is important that one or more of your open programs be "
    "closed.";
constexpr char kEnglishCaption[] = "Question";

Form DesignInstallQuestion() {
  Form f;
  f.name = "InstallQuestion";
  f.icon = "QUESTIONMARK";
  f.width = 7215;
  f.height = 4020;
  Control image{"Image1", ControlKind::Picture};
  image.rect = {120, 180, 480, 480};
  image.picture = "QUESTIONMARK";
  Control label{"Label1", ControlKind::Label};
  label.rect = {720, 120, 6300, 300};
  label.font = SansSerif(12);
  label.autoSize = label.wordWrap = true;
  Control yes{"Command1", ControlKind::Button};
  yes.rect = {3960, 3360, 1575, 495};
  yes.font = SansSerif(13.5, true);
  yes.isDefault = true;
  Control no{"Command2", ControlKind::Button};
  no.rect = {1680, 3360, 1575, 495};
  no.font = SansSerif(13.5, true);
  f.controls = {image, label, yes, no};
  return f;
}

}  // namespace

Form LoadInstallQuestion(RunContext& ctx, const std::vector<std::string>& programs) {
  Form f = DesignInstallQuestion();
  if (NeedsLanguageFont(ctx.Language)) {
    for (const char* name : {"Label1", "Command1", "Command2"})
      ApplyLanguageFont(ctx.Language, f[name].font, 0);
  }
  Control& label = f["Label1"];
  Control& yes = f["Command1"];
  Control& no = f["Command2"];
  yes.text = Message(ctx, msg::Yes);
  no.text = Message(ctx, msg::No);

  std::string first;
  if (ctx.Language == Language::English) {
    // The declared type tells a patch from an upgrade; both run as "Patch".
    first = ctx.Settings.DeclaredType == SetupType::Patch ? kPatchSentence : kUpgradeSentence;
    f.caption = kEnglishCaption;
  } else {
    first = Message(ctx, msg::CloseProgramsFirst);
    f.caption = Message(ctx, msg::Notice);
  }
  std::string named;
  // Paths are joined with CRLF, one per line, with no separator before the first.
  for (const std::string& program : programs) named += (named.empty() ? "" : "\r\n") + program;
  // With programs {"a","b"} the text is: first sentence, blank line, "a" and "b" on two lines,
  // blank line, advice, blank line, question. An empty list leaves out the programs block and its
  // blank line.
  label.text = first + kParagraph + (named.empty() ? "" : named + kParagraph) +
               Message(ctx, msg::CloseProgramsAdvice) + kParagraph +
               Message(ctx, msg::CloseProgramsQuestion);
  AutoSizeLabel(ctx.host, label);

  // Both buttons sit 200 below the label's bottom; the window height then adds the button height
  // (495) and a 600 margin.
  yes.rect.top = no.rect.top = label.rect.top + label.rect.height + kLabelGap;
  f.height = yes.rect.top + yes.rect.height + kBottomMargin;
  // Texts over 40 characters get the 6300-wide label and are sized again at that width.
  if (CharCount(label.text) > kNarrowTextLimit) {
    label.rect.width = kWideLabel;
    AutoSizeLabel(ctx.host, label);
  }
  // The width follows the final label. At 6300 wide this gives 720 + 6300 + 200 = 7220.
  f.width = label.rect.left + label.rect.width + kRightMargin;
  return f;
}

bool AskToClosePrograms(RunContext& ctx, const std::vector<std::string>& programs, bool) {
  Form form = LoadInstallQuestion(ctx, programs);
  // A silent run still builds the form but answers Yes without showing it.
  if (IsSilent(ctx.SilentLevel)) return true;
  return AskModal(ctx.host, form, "Command1", "Command2");
}

}  // namespace nyx::ui
