/*
 * Runs the install wizard window: it builds the form's design, and on load it applies the
 * definition's style, pictures, captions, link check boxes and engine progress hooks. The click
 * handlers then move the user from the first screen, through an optional information screen with
 * agree and disagree options, to the install and the finish screen. whichScreen_, nextLocked_,
 * realCaption_, scale_ and look_ are shared by every handler, and ResetObjectsToFirstScreen
 * rebuilds the first screen after Back, a refused folder or a stopped run. The window must be
 * constructed, then loaded, then shown, which is the order ShowWizard uses. The destructor removes
 * the hooks that Load installs.
 */
#include "ui/wizard_window.h"

#include <exception>
#include <iterator>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "core/command_line.h"
#include "core/install_log.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "startup/startup_sequence.h"
#include "ui/disclaimer_window.h"
#include "ui/inst_success.h"
#include "ui/install_window.h"
#include "ui/setup_keys.h"

namespace nyx::ui {

namespace {

constexpr size_t kLongProgramName = 30;  // NAME + VERSION; the title font shrinks

constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kPathBackground = Rgb(216, 228, 248);
constexpr Colour kLinkBlue = Rgb(0, 0, 255);

constexpr char kPhotoPicture[] = "#14:WIZARD2IMAGE";  // JPEG resource 14 of type WIZARD2IMAGE
constexpr char kLineBreak[] = "\r\n";

constexpr char kEnglishTitleStart[] = "Welcome to the install wizard for ";
constexpr char kEnglishInstructionsStart[] = "The wizard will install ";
constexpr char kEnglishInstructionsEnd[] = " on your computer in the following folder:";
constexpr char kEnglishReadyForNext[] = "When you are ready to install, click the 'Next' button";
constexpr char kEnglishUpgradeStart[] = "This wizard found ";
constexpr char kEnglishUpgradeEnd[] =
    " on your computer in the following folder. It will be upgraded.";


// The information file is read as UTF-16LE: its first two bytes are skipped, and a file shorter
// than that goes to FatalNotice.
constexpr size_t kByteOrderMark = 2;

// The link check boxes in their column order.
constexpr const char* kLinkBoxes[] = {"chkPrograms", "chkStartMenu", "chkDesktop"};
// Both scope boxes share one position; SetCheckBoxes makes at most one of them visible, chosen by
// State.Links.
constexpr const char* kScopeBoxes[] = {"chkCurrentUser", "chkAllUsers"};

// Controls of the first screen, hidden on the later ones.
constexpr const char* kFirstScreenControls[] = {
    "lblChangeSelFolder", "lblMainInstructions", "lblMoreInstructions",
    "lblInstallPath",     "chkAllUsers",         "chkCurrentUser",
    "chkPrograms",        "chkStartMenu",        "chkDesktop"};

Font Arial(double points, bool bold = false) {
  Font f;
  f.face = "Arial";
  f.points = points;
  f.bold = bold;
  return f;
}

Control Make(const char* name, ControlKind kind, Rect rect) {
  Control c{name, kind};
  c.rect = rect;
  return c;
}

// A check box or option button on the white page.
Control OnPage(const char* name, ControlKind kind, Rect rect) {
  // Page controls start hidden; each screen shows the ones it needs.
  Control c = Make(name, kind, rect);
  c.backColour = kWhite;
  c.visible = false;
  return c;
}

// Runs a step whose failure must not stop the ones after it.
template <typename Step>
void IgnoringErrors(Step step) {
  // Only std::exception and its subclasses are swallowed; anything else still propagates.
  try {
    step();
  } catch (const std::exception&) {
  }
}

// The text from its `skip`-th character on (characters, not bytes).
std::string FromCharacter(const std::string& text, size_t skip) {
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so `at` stops on a lead byte. For "ab€c"
  // with skip 2, 'a' and 'b' raise seen to 2, the lead byte of '€' matches, and "€c" is returned.
  // A skip at or past the character count returns an empty string.
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen++ == skip) break;
  }
  return text.substr(at);
}

// Where the information text comes from: the language's file, else the
// DEFAULT file, else the DISCLAIMER section's text.
struct InformationSource {
  std::string file;
  std::string text;
  // When neither a file nor a text exists, Next goes straight to the install without the
  // information screen.
  bool Exists() const { return !file.empty() || !text.empty(); }
};

// Index 0, an index past the list, or an empty entry all use the default cell. For example,
// language number 3 with a two-entry list reads files[kDisclaimerDefaultCell]. The DISCLAIMER text
// is used only when that cell is empty too.
InformationSource FindInformation(const RunContext& ctx) {
  const auto& files = ctx.Settings.DisclaimerFiles;
  const size_t language = static_cast<size_t>(LanguageNumber(ctx.Language));
  InformationSource source;
  source.file = language > 0 && language < files.size() && !files[language].empty()
                    ? files[language]
                    : files[kDisclaimerDefaultCell];
  if (source.file.empty()) source.text = ctx.Settings.DisclaimerText;
  return source;
}

// The path label shows the path shortened to fit.
std::string FittedPath(const RunContext& ctx, const std::string& path, int scale) {
  const Language language = ctx.Language;
  // The result of the first fitting pass is fitted again with the same language and scale.
  return MakeSureLocLabelFits(MakeSureLocLabelFits(path, language, scale), language, scale);
}

}  // namespace

// --- design ------------------------------------------------------------------------------

Form DesignWizard() {
  Form f;
  f.name = "frmWizard1";
  f.icon = "APPICON";
  // The design gives the inside of the window; its buttons reach down to
  // 5295 twips.
  f.clientWidth = 8250;
  f.clientHeight = 5340;
  f.showInTaskbar = true;

  // Measurements are in twips. The left picture is 2400 wide, and the white page starts at 2400 so
  // the two abut.
  Control left = Make("imgLeft", ControlKind::Picture, {0, 0, 2400, 4692});
  left.border = true;
  Control page = Make("Shape1", ControlKind::Shape, {2400, 0, 5895, 4695});
  page.backColour = page.foreColour = kWhite;
  Control small = Make("imgSmall", ControlKind::Picture, {7320, 120, 825, 825});
  Control title = Make("lblMainTitle", ControlKind::Label, {2640, 120, 4575, 1335});
  title.font = Arial(13.5, true);
  title.transparent = title.wordWrap = true;
  Control instructions = Make("lblMainInstructions", ControlKind::Label, {2640, 1080, 4650, 735});
  instructions.font = Arial(9.75);
  instructions.transparent = instructions.wordWrap = true;
  Control path = Make("lblInstallPath", ControlKind::Label, {2640, 1800, 5520, 255});
  path.backColour = kPathBackground;
  Control change = Make("lblChangeSelFolder", ControlKind::Label, {6750, 2055, 1395, 390});
  change.foreColour = kLinkBlue;
  change.backColour = kWhite;
  change.font.underline = true;
  change.handPointer = true;
  change.alignment = Alignment::Right;
  Control more = Make("lblMoreInstructions", ControlKind::Label, {2640, 2490, 5535, 495});
  more.font = Arial(9.75);
  more.transparent = more.wordWrap = true;
  Control allUsers = OnPage("chkAllUsers", ControlKind::CheckBox, {2640, 2880, 5415, 495});
  Control currentUser = OnPage("chkCurrentUser", ControlKind::CheckBox, {2640, 2880, 5415, 495});
  Control programs = OnPage("chkPrograms", ControlKind::CheckBox, {2640, 3120, 5415, 495});
  Control startMenu = OnPage("chkStartMenu", ControlKind::CheckBox, {2640, 3600, 5415, 495});
  Control desktop = OnPage("chkDesktop", ControlKind::CheckBox, {2640, 4080, 5415, 495});
  Control info = Make("txtInfoText", ControlKind::TextBox, {2640, 1080, 5415, 2175});
  info.visible = false;
  Control agree = OnPage("InfoAgree", ControlKind::OptionButton, {2640, 3480, 5415, 735});
  Control disagree = OnPage("InfoDisagree", ControlKind::OptionButton, {2640, 4080, 4935, 375});
  // Both options share the group "Info", so choosing one clears the other. Disagree starts chosen,
  // which is why the information screen opens with Next locked.
  for (Control* option : {&agree, &disagree}) {
    option->font.bold = true;
    option->group = "Info";
  }
  disagree.value = 1;
  Control bar = Make("picProgress(0)", ControlKind::ProgressBar, {2640, 1440, 2895, 375});
  bar.visible = false;
  Control finish = OnPage("chkFinish", ControlKind::CheckBox, {2640, 1560, 5535, 735});
  Control readme = OnPage("chkReadme", ControlKind::CheckBox, {2640, 2160, 5535, 735});
  // The defaults start checked; ShowFinishScreen later overwrites them from the settings.
  finish.value = readme.value = 1;
  Control restart = Make("lblRestart", ControlKind::Label, {2640, 2040, 5415, 1815});
  restart.font = Arial(12, true);
  restart.transparent = restart.wordWrap = true;
  restart.visible = false;
  Control reboot = OnPage("chkReboot", ControlKind::CheckBox, {2640, 3840, 5175, 615});

  // Next before Back in the keyboard order.
  std::vector<Control> buttons;
  // The "2" buttons belong to the drawn family; here they share one placeholder rect and stay
  // hidden.
  for (const char* name : {"cmdGoNext2", "cmdGoBack2", "cmdGoEnd2", "cmdFinish2"}) {
    Control b = Make(name, ControlKind::Button, {0, 4800, 1215, 495});
    b.visible = false;
    buttons.push_back(b);
  }
  const std::pair<const char*, const char*> pictureButtons[] = {{"cmdGoNext", "BTNNEXT"},
                                                                {"cmdGoBack", "BTNBACK"},
                                                                {"cmdGoEnd", "BTNCANCEL"},
                                                                {"cmdFinish", "BTNOK"}};
  // All picture buttons start at left 7080. Cancel and Back are then moved left, and Back and
  // Finish are hidden, so only Cancel and Next show at first.
  for (const auto& [name, picture] : pictureButtons) {
    Control b = Make(name, ControlKind::Button, {7080, 4740, 1092, 555});
    b.picture = picture;
    buttons.push_back(b);
  }

  f.controls = {left,  page,     small,       title,    instructions, path,    change,
                more,  allUsers, currentUser, programs, startMenu,    desktop, info,
                agree, disagree, bar,         finish,   readme,       restart, reboot};
  // The buttons come after the 21 page controls; later code finds every control by name through
  // f[...].
  f.controls.insert(f.controls.end(), buttons.begin(), buttons.end());
  f["cmdGoEnd"].rect.left = 4680;
  f["cmdGoBack"].rect.left = 5880;
  f["cmdGoBack"].visible = f["cmdFinish"].visible = false;
  return f;
}

// --- steps ----------------------------------------------------------------------------

WizardSteps WizardSteps::Standard(InstallFlow& flow) {
  WizardSteps s;
  // Only the InstallSteps base part of s is assigned. The reload lambda holds flow by reference,
  // so flow must outlive the steps.
  static_cast<InstallSteps&>(s) = InstallSteps::Of(flow, BusyWindow::Wizard);
  s.browseFolder = BrowseForInstallFolder;
  s.reload = [&flow](RunContext&) { flow.Load(); };
  return s;
}

WizardWindow::WizardWindow(InstallFlow& flow, WizardSteps steps)
    : flow_(flow), ctx_(flow.context()), steps_(std::move(steps)), form_(DesignWizard()) {
  WireEvents();
}

WizardWindow::WizardWindow(InstallFlow& flow) : WizardWindow(flow, WizardSteps::Standard(flow)) {}

WizardWindow::~WizardWindow() {
  // The hooks set in Load capture this; clearing them keeps the engine from calling a destroyed
  // window.
  if (!progressHookSet_) return;
  ctx_.engineHooks.ProgressStep = nullptr;
  ctx_.engineHooks.RestorePointTitle = nullptr;
}

void WizardWindow::WireEvents() {
  // A picture button and its drawn counterpart run the same action; names not listed here are
  // ignored.
  events_.onClick = [this](const std::string& name) {
    if (name == "cmdGoNext" || name == "cmdGoNext2") {
      Next();
    } else if (name == "cmdGoBack" || name == "cmdGoBack2") {
      Back();
    } else if (name == "cmdGoEnd" || name == "cmdGoEnd2") {
      Cancel();
    } else if (name == "cmdFinish" || name == "cmdFinish2") {
      FinishOk();
    } else if (name == "InfoAgree") {
      InfoAgreeClick();
    } else if (name == "InfoDisagree") {
      InfoDisagreeClick();
    } else if (name == "lblChangeSelFolder") {
      ChangeFolder();
    }
  };
  events_.onCloseRequest = [this] { QueryUnload(); };
  events_.onKeyDown = [this](const KeyPress& key) { KeyDown(key); };
  events_.onMouseMove = [this](const std::string& control) { MouseMove(control); };
  events_.onActivate = [this] { Activate(); };
}

// The drawn family uses the "2" controls, and the other styles use the picture buttons.
std::string WizardWindow::NextButton() const { return look_.Drawn() ? "cmdGoNext2" : "cmdGoNext"; }
std::string WizardWindow::BackButton() const { return look_.Drawn() ? "cmdGoBack2" : "cmdGoBack"; }
std::string WizardWindow::CancelButton() const { return look_.Drawn() ? "cmdGoEnd2" : "cmdGoEnd"; }
std::string WizardWindow::FinishButton() const {
  return look_.Drawn() ? "cmdFinish2" : "cmdFinish";
}

bool WizardWindow::ProgressBarOn() const { return ctx_.Settings.ShowProgressBar; }

// The finish button becomes visible only in ShowFinishScreen.
bool WizardWindow::OnFinishScreen() const { return form_[FinishButton()].visible; }

// Inside a long handler (the install) the host shows changes only when
// asked.
void WizardWindow::Repaint() {
  // Outside ShowModal nothing is refreshed; the form is only updated in memory.
  if (shown_) ctx_.host.Refresh(form_);
}

// --- load -------------------------------------------------------------------------------

void WizardWindow::Load() {
  RunContext& ctx = ctx_;
  const SetupSettings& set = ctx.Settings;
  // The scale is fixed first because the animation, the path fitting, the check box layout and the
  // enlarging all read scale_.
  scale_ = sethiresscalemode(ctx, set.HiResolutionScale);
  whichScreen_ = 1;
  // This replaces the design's 4680 for the first screen's Cancel.
  form_["cmdGoEnd"].rect.left = 5880;
  if (!ctx.Flags.AnimationOff) AddAnimation();
  form_.icon = "APPICON";
  if (ProgressBarOn()) {
    bar_.Create(form_["picProgress(0)"]);
    barCreated_ = true;
  }

  look_.style = set.Style;
  look_.plainButtons = set.Wizard4 || set.Wizard6;
  look_.photoLeftImage = set.Wizard5 || set.Wizard6;
  // Windows 95 and NT 4 cannot draw the third family's buttons.
  if (look_.Drawn() && ctx.Os.MajorVersion == 4 &&
      (ctx.Os.MinorVersion == 0 || ctx.Os.MinorVersion == 3))
    look_.style = WizardStyle::Wizard1;
  // The look must be final here, after the old-system fallback, because the pictures are chosen
  // from it.
  LoadPictures();
  if (look_.Themed()) ThemePictureButtons(form_);
  if (look_.Drawn()) {
    for (const char* name : {"cmdGoEnd", "cmdGoNext", "cmdGoBack", "cmdFinish"})
      form_[name].visible = false;
    // uiLangChange_ later feeds DrawnNextLeft, DrawnCancelLeft and DrawnInfoCancelLeft.
    uiLangChange_ = InitBP(ctx, form_, scale_, look_.plainButtons);
  }

  // A std::exception in any line skips the rest of this block but not the rest of Load.
  IgnoringErrors([&] {
    form_["lblInstallPath"].text = ctx.State.InitText1;
    SetWizardCaptions();
    // The captions can replace the path label (upgrade mode 3 shows the old folder), so the full
    // path is read back only after them.
    realCaption_ = form_["lblInstallPath"].text;
    form_["lblInstallPath"].text = FittedPath(ctx, realCaption_, scale_);
    SetCheckBoxes();
    if (ctx.installWindowHooks.CheckAlreadyInstalled)
      ctx.installWindowHooks.CheckAlreadyInstalled(ctx);
  });

  ctx.Flags.WizardActive = true;
  // Only the enlarged and large-font scales get the enlarged layout and the picture resize.
  if (scale_ == kScaleEnlarged || scale_ == kScaleLargeFonts) {
    EnlargeLayout(form_, scale_, ctx.Language);
    if (ResizeWanted()) StartImageResize(ctx.host, form_["imgLeft"]);
  }
  ctx.engineHooks.ProgressStep = [this](RunContext&) { UpdateProgBar(); };
  ctx.engineHooks.RestorePointTitle = [this](RunContext&, bool creating) {
    // When a restore point is being created the title says so; once it is done, the installing
    // title returns.
    if (creating)
      form_["lblMainTitle"].text = std::string("Please wait...") + kLineBreak +
                                   "Creating a restore point.";
    else
      ShowInstallingTitle();
    Repaint();
  };
  progressHookSet_ = true;
}

void WizardWindow::AddAnimation() {
  // Below scale 1 the animation spans left 2430 to 8265 (2430 + 5835); otherwise it spans 3000 to
  // 9565.
  const bool design = scale_ < 1;
  // The enlarged design put the animation's left edge 70 twips into the
  // left picture (which ends at 3000); it starts at the white page instead,
  // keeping its right edge.
  Control gif = Make("Gif89a1", ControlKind::Animation,
                     {design ? 2430 : 3000, 2040, design ? 5835 : 6565, 585});
  gif.visible = false;
  gif.pictureFile = AnimationPicturePath(ctx_);
  form_.controls.push_back(gif);
  animation_ = true;
}

// The style's pictures; a picture file of the definition replaces the
// style's own. When such a file is missing both pictures fall back to the
// first style's.
void WizardWindow::LoadPictures() {
  const SetupSettings& set = ctx_.Settings;
  Control& left = form_["imgLeft"];
  Control& small = form_["imgSmall"];
  const bool photo = look_.Themed() || (look_.Drawn() && look_.photoLeftImage);
  left.picture = photo ? kPhotoPicture : "MODERN05";
  small.picture = photo ? "MODERNSMALL16" : "MODERNSMALL25";
  left.pictureFile = set.LeftImage;
  small.pictureFile = set.SmallImage;
  // Either named file being missing resets both pictures. For example, if LeftImage exists but
  // SmallImage does not, the left picture also reverts to MODERN05 and loses its file.
  for (const std::string* file : {&set.LeftImage, &set.SmallImage}) {
    if (file->empty() || ctx_.platform.FileExists(*file)) continue;
    left.picture = "MODERN05";
    small.picture = "MODERNSMALL25";
    left.pictureFile.clear();
    small.pictureFile.clear();
  }
}

// A photo or a picture of the definition is resized for the enlarged
// window; the design bitmaps are stretched as they are.
bool WizardWindow::ResizeWanted() const {
  const bool picture =
      look_.Themed() ||
      (look_.Drawn() && (look_.photoLeftImage || !form_["imgLeft"].pictureFile.empty()));
  // Besides having such a picture, the resize also needs an OS major version above 4.
  return picture && ctx_.Os.MajorVersion > 4;
}

// --- captions ---------------------------------------------------------------------------

void WizardWindow::SetWizardCaptions() {
  RunContext& ctx = ctx_;
  Form& f = form_;
  const Language language = ctx.Language;
  const bool english = language == Language::English;
  // Fonts are set before the texts; Traditional Chinese then overrides the point sizes that
  // ApplyLanguageFont produced.
  if (NeedsLanguageFont(language)) {
    for (const char* name : {"lblChangeSelFolder", "lblMainTitle"})
      ApplyLanguageFont(language, f[name].font, 0);
    for (const char* name : {"lblInstallPath", "lblMainInstructions", "lblMoreInstructions",
                             "cmdFinish", "cmdGoEnd2", "cmdGoBack2", "cmdGoNext2", "cmdFinish2",
                             "InfoAgree", "InfoDisagree", "txtInfoText", "lblRestart"})
      ApplyLanguageFont(language, f[name].font, 12);
    for (Control& c : f.controls)
      if (c.kind == ControlKind::CheckBox) ApplyLanguageFont(language, c.font, 12);
    if (language == Language::ChineseTraditional) {
      f["lblChangeSelFolder"].font.points = f["lblInstallPath"].font.points = 12;
      f["lblMainInstructions"].font.points = f["lblMoreInstructions"].font.points = 14;
      f["lblMainTitle"].font.points = 16;
    }
  }

  const std::string& name = ctx.Settings.Name;
  const std::string program = name + ctx.Settings.Version;
  // Only English uses the built-in " Install" suffix; other languages take the SetupProgram
  // message.
  f.caption = english ? program + " Install" : program + " " + Message(ctx, msg::SetupProgram);
  std::string title = kEnglishTitleStart + program;
  // The English title is the default. Other languages use the name and the Setup message, with the
  // message placed first for Russian.
  if (!english)
    title = language == Language::Russian ? Message(ctx, msg::Setup) + " " + name
                                          : name + " " + Message(ctx, msg::Setup);
  f["lblMainTitle"].text = title;
  f["lblMainInstructions"].text =
      english ? kEnglishInstructionsStart + program + kEnglishInstructionsEnd
              : Message(ctx, msg::WizardInstallsIn);
  // The English "Next button" sentence appears only in the drawn family; every other case uses the
  // ReadyToInstall message.
  f["lblMoreInstructions"].text =
      english && look_.Drawn() ? kEnglishReadyForNext : Message(ctx, msg::ReadyToInstall);
  f["lblChangeSelFolder"].text = Message(ctx, msg::ChangeFolder);
  f["chkPrograms"].text = Message(ctx, msg::ProgramsLink);
  f["chkStartMenu"].text = Message(ctx, msg::StartMenuLink);
  f["chkDesktop"].text = Message(ctx, msg::DesktopLink);
  f["chkCurrentUser"].text = Message(ctx, msg::CurrentUserOnly);
  f["chkAllUsers"].text = Message(ctx, msg::AllUsers);
  f["InfoAgree"].text = Message(ctx, msg::InfoAgree);
  f["InfoDisagree"].text = Message(ctx, msg::InfoDisagree);
  f["lblRestart"].text = Message(ctx, msg::RestartNeeded);
  f["chkReboot"].text = Message(ctx, msg::NoRestartNow);
  f["chkReadme"].text = Message(ctx, msg::OpenReadmeOnOk);
  f["cmdFinish"].text = Message(ctx, msg::SuccessOk);
  // The picture buttons show no caption; screen readers name them.
  f["cmdGoNext"].accessibleName = f["cmdGoNext2"].accessibleName = Message(ctx, msg::Next);
  f["cmdGoBack"].accessibleName = f["cmdGoBack2"].accessibleName = Message(ctx, msg::Back);
  f["cmdGoEnd"].accessibleName = f["cmdGoEnd2"].accessibleName = Message(ctx, msg::Cancel);
  f["cmdFinish"].accessibleName = f["cmdFinish2"].accessibleName = Message(ctx, msg::SuccessOk);
  // For example, a Latin-script name plus version of 31 characters drops the title to 12 points;
  // other scripts keep their size.
  if (IsLatinScript(language) && CharCount(program) > kLongProgramName)
    f["lblMainTitle"].font.points = 12;
  // This runs last so the upgrade texts override the normal instructions.
  ApplyUpgradeVariant();
}

// An upgrade that found the earlier version says so; the folder modes 2 and
// 3 keep the user from choosing another folder.
void WizardWindow::ApplyUpgradeVariant() {
  RunContext& ctx = ctx_;
  // Only Patch setups change anything. Mode 1 sets the found-in text. Mode 2 sets it and hides the
  // change link. Mode 3 hides the link, writes its own text and puts the old folder in the path
  // label.
  if (ctx.State.Type != SetupType::Patch) return;
  const std::string& old = ctx.State.OldProgramName;
  const int mode = ctx.Settings.UpgradeFolderMode;
  Control& instructions = form_["lblMainInstructions"];
  if (mode == 1 || mode == 2)
    instructions.text =
        Message(ctx, msg::UpgradeFound) + " " + old + " " + Message(ctx, msg::UpgradeFoundIn);
  if (mode == 2 || mode == 3) form_["lblChangeSelFolder"].visible = false;
  if (mode != 3) return;
  instructions.text =
      ctx.Language == Language::English
          ? kEnglishUpgradeStart + old + kEnglishUpgradeEnd
          : Message(ctx, msg::UpgradeFound) + " " + old + ". " + Message(ctx, msg::WillBeUpgraded);
  form_["lblInstallPath"].text = ctx.State.OldInstallFolder;
}

// --- check boxes ------------------------------------------------------------------------

void WizardWindow::SetCheckBoxes() {
  const RunContext& ctx = ctx_;
  Form& f = form_;
  // The design layout starts the scope box at 2880; larger scales use 3280, or 3480 with taller
  // boxes for non-English text at large fonts.
  const bool design = scale_ <= kScaleDesign;
  const bool english = ctx.Language == Language::English;
  const bool tallScope = !design && !english && scale_ == kScaleLargeFonts;

  int scopeTop = 2880;
  if (!design) scopeTop = tallScope ? 3480 : 3280;
  for (const char* name : kScopeBoxes) {
    f[name].rect.top = scopeTop;
    f[name].visible = false;
  }
  if (tallScope) {
    f["chkCurrentUser"].rect.height = 560;
    f["chkAllUsers"].rect.height = 590;
  }

  int offset = 0;
  const LinkScope scope = ctx.State.Links;
  if (scope != LinkScope::None) {
    Control& box = f[scope == LinkScope::AllUsers ? "chkAllUsers" : "chkCurrentUser"];
    box.visible = true;
    box.value = 1;
    // A visible scope box pushes the link column down by 240 twips, or by 580 when the boxes are
    // tall.
    offset = tallScope ? 580 : 240;
  }

  const SetupSettings& set = ctx.Settings;
  const bool shown[] = {set.ProgramsCheckVisible && !ctx.State.ProgramsLinkBoxHidden,
                        set.StartMenuCheckVisible,
                        set.DesktopCheckVisible};
  const bool checked[] = {set.ProgramsCheckValue, set.StartMenuCheckValue, set.DesktopCheckValue};
  const int slots[] = {design ? 3120 : 3520, design ? 3600 : 4000, design ? 4080 : 4480};
  size_t n = 0;
  // Visible link boxes fill the slots in column order, so a hidden box leaves no gap. n ends as
  // the count of visible boxes, 0 to 3, which indexes the shift arrays below.
  for (size_t i = 0; i < std::size(kLinkBoxes); ++i) {
    Control& box = f[kLinkBoxes[i]];
    box.visible = shown[i];
    if (shown[i]) box.rect.top = offset + slots[n++];
  }

  // The column moves down when it is short and up when the design scale
  // holds three boxes.
  const int designShift[] = {360, 200, 200, -140};
  const int enlargedShift[] = {360, 200, 0, 0};
  // Worked example at design scale: a scope box is shown (offset 240), Programs is hidden, and
  // Start menu and Desktop are shown. That gives tops 3360 and 3840, and with n = 2 the shift of
  // 200 gives 3560 and 4040, with the scope box at 3080.
  const int shift = (design ? designShift : enlargedShift)[n];
  for (const char* name : kScopeBoxes) f[name].rect.top += shift;
  for (const char* name : kLinkBoxes) f[name].rect.top += shift;

  // Values are set for every box, hidden or not; TakeLinkChoices reads only the visible ones.
  for (size_t i = 0; i < std::size(kLinkBoxes); ++i) f[kLinkBoxes[i]].value = checked[i] ? 1 : 0;
}

// --- first screen ------------------------------------------------------------------------

void WizardWindow::SetPathLabel(const std::string& path) {
  // realCaption_ keeps the full path that confirmFolder receives; only the label shows the fitted
  // form.
  realCaption_ = path;
  form_["lblInstallPath"].text = FittedPath(ctx_, path, scale_);
}

void WizardWindow::ResetObjectsToFirstScreen() {
  // Used after Back, after confirmFolder refuses the folder, and after a stopped run.
  RunContext& ctx = ctx_;
  Form& f = form_;
  ctx.State.DoingTheInstall = false;
  scale_ = sethiresscalemode(ctx, scale_);
  StopAnimation();
  for (const char* name : {"txtInfoText", "InfoAgree", "InfoDisagree"}) f[name].visible = false;
  // Choosing Disagree again means ShowInformationScreen relocks Next the next time it opens.
  ChooseOption(f, "InfoDisagree");
  nextLocked_ = false;
  if (look_.Drawn())
    f["cmdGoNext2"].enabled = true;
  else if (look_.Themed())
    f["cmdGoNext"].enabled = true;
  SetCheckBoxes();
  f["picProgress(0)"].visible = false;
  if (ProgressBarOn()) ResetProgBar();
  for (const char* name :
       {"lblChangeSelFolder", "lblMainInstructions", "lblMoreInstructions", "lblInstallPath"})
    f[name].visible = true;
  f.hourglass = false;

  const bool design = scale_ <= kScaleDesign;
  if (look_.Drawn()) {
    f["cmdGoNext2"].rect.left = DrawnNextLeft(scale_, uiLangChange_);
    f["cmdGoEnd2"].rect.left = DrawnCancelLeft(scale_, uiLangChange_);
    f.focus = "cmdGoNext2";
  } else {
    // Picture buttons take fixed positions: design scale 5880 and 7080, otherwise 7180 and 8480.
    f["cmdGoEnd"].rect.left = design ? 5880 : 7180;
    f["cmdGoNext"].rect.left = design ? 7080 : 8480;
  }
  f[NextButton()].visible = true;
  f[BackButton()].visible = false;
  // The busy state hid Cancel; the first screen always offers it.
  f[CancelButton()].visible = f[CancelButton()].enabled = true;

  SetWizardCaptions();
  // The captions may have put the full path back into the label.
  f["lblInstallPath"].text = FittedPath(ctx, realCaption_, scale_);
  whichScreen_ = 1;
  f["cmdGoNext2"].hot = false;
}

// The link boxes the user can see are his choice; hidden ones keep what the
// definition presets.
void WizardWindow::TakeLinkChoices() {
  InstallChoices& c = flow_.choices();
  bool* const choices[] = {&c.ProgramsLink, &c.StartMenuLink, &c.DesktopLink};
  for (size_t i = 0; i < std::size(kLinkBoxes); ++i)
    if (form_[kLinkBoxes[i]].visible) *choices[i] = form_[kLinkBoxes[i]].value == 1;
}

void WizardWindow::TakeScopeChoice() {
  const LinkScope scope = ctx_.State.Links;
  if (scope == LinkScope::None) return;
  // KeepLinkScope follows the one scope box that SetCheckBoxes showed.
  flow_.choices().KeepLinkScope =
      form_[scope == LinkScope::AllUsers ? "chkAllUsers" : "chkCurrentUser"].value == 1;
}

void WizardWindow::Next() {
  // Next does nothing while the agreement is missing or an install runs, even if the button is
  // still enabled.
  if (nextLocked_ || ctx_.State.DoingTheInstall) return;
  // On screen 2 the agreement has been given, so Next starts the install.
  if (whichScreen_ != 1) return StartInstall();
  // Link choices are taken now, while the first screen's boxes are still visible.
  TakeLinkChoices();
  if (FindInformation(ctx_).Exists()) return ShowInformationScreen();
  whichScreen_ = 2;
  StartInstall();
}

void WizardWindow::ShowInformationScreen() {
  RunContext& ctx = ctx_;
  Form& f = form_;
  whichScreen_ = 2;
  for (const char* name : kFirstScreenControls) f[name].visible = false;
  if (look_.Drawn()) {
    f["cmdGoEnd2"].rect.left = DrawnInfoCancelLeft(scale_, uiLangChange_);
    f["cmdGoBack2"].visible = true;
    // For the drawn and themed families the button reflects the lock; the plain picture family
    // keeps Next enabled, and Next() refuses through nextLocked_.
    f["cmdGoNext2"].enabled = false;
  } else {
    if (scale_ < 1) {
      f["cmdGoEnd"].rect.left = 4680;
    } else {
      f["cmdGoEnd"].rect.left = 5880;
      f["cmdGoBack"].rect.left = 7180;
    }
    f["cmdGoBack"].visible = true;
    if (look_.Themed()) f["cmdGoNext"].enabled = false;
  }
  nextLocked_ = f["InfoAgree"].value != 1;
  f["lblMainTitle"].text =
      ctx.Settings.Name + ctx.Settings.Version + " " + Message(ctx, msg::Information);

  const InformationSource source = FindInformation(ctx);
  std::string text = source.text;
  if (!source.file.empty()) {
    const std::string& folder = ctx.State.InitCurrentDir;
    // A file name starting with a backslash is appended to the folder as it is; otherwise a
    // separator is added. For example, folder C:\Setup with info.txt gives C:\Setup\info.txt.
    const std::string path =
        source.file[0] == '\\' ? folder + source.file : folder + "\\" + source.file;
    if (!ctx.platform.FileExists(path)) FatalNotice(ctx, kDisclaimerFileMissing);
    f.hourglass = true;
    const auto bytes = ctx.platform.ReadWholeFile(path);
    if (!bytes || bytes->size() < kByteOrderMark) FatalNotice(ctx, UnreadableDisclaimerText(path));
    // The two skipped bytes are the byte order mark, and the rest is converted from UTF-16LE to
    // UTF-8.
    text = Utf16LeToUtf8(std::string_view(*bytes).substr(kByteOrderMark));
    f.hourglass = false;
  }
  f["txtInfoText"].text = text;
  for (const char* name : {"txtInfoText", "InfoAgree", "InfoDisagree"}) f[name].visible = true;
  // Every style except Wizard1 puts the focus on Disagree.
  if (look_.style != WizardStyle::Wizard1) f.focus = "InfoDisagree";
}

void WizardWindow::InfoAgreeClick() {
  nextLocked_ = false;
  if (look_.Themed() || look_.Drawn()) {
    form_[NextButton()].enabled = true;
    form_.focus = NextButton();
  }
}

void WizardWindow::InfoDisagreeClick() {
  nextLocked_ = true;
  // Disagree relocks Next. The enabled state follows only for the themed and drawn families.
  if (look_.Themed() || look_.Drawn()) form_[NextButton()].enabled = false;
}

void WizardWindow::Back() {
  // ResetObjectsToFirstScreen sets screen 1 again whatever the current screen is.
  if (whichScreen_ == 2) whichScreen_ = 1;
  ResetObjectsToFirstScreen();
}

// --- the install ---------------------------------------------------------------------------

void WizardWindow::StartInstall() {
  RunContext& ctx = ctx_;
  Form& f = form_;
  for (const char* name : kFirstScreenControls) f[name].visible = false;
  for (const char* name : {"txtInfoText", "InfoAgree", "InfoDisagree"}) f[name].visible = false;
  f[BackButton()].visible = f[NextButton()].visible = false;
  // Cancel takes Next's place; the drawn family computes it at design scale whatever scale_ is.
  f[CancelButton()].rect.left = look_.Drawn() ? DrawnNextLeft(kScaleDesign, uiLangChange_) : 7080;

  // The full path is checked, not the fitted label text; a refusal returns to the first screen.
  if (!steps_.confirmFolder(ctx, realCaption_)) return ResetObjectsToFirstScreen();

  // The busy state is shown and repainted before the run, which blocks the message loop; the scope
  // choice is taken while its box still holds the user's value.
  ShowBusyState();
  TakeScopeChoice();
  uint32_t elapsedMs = 0;
  // A stopped run reloads the flow and returns to the first screen.
  if (steps_.run(ctx, elapsedMs) == RunResult::Stopped) {
    steps_.reload(ctx);
    return ResetObjectsToFirstScreen();
  }

  steps_.keepBusy(ctx, elapsedMs);
  StopAnimation();
  f["picProgress(0)"].visible = false;
  steps_.cleanUp(ctx);
  f.hourglass = false;
  // With the flag cleared, a later Cancel or close ends the run instead of cancelling an install.
  ctx.State.DoingTheInstall = false;
  // When the command-line switch is given or ShowSuccessful is off, EndSetup is called before the
  // finish screen.
  if (HasSwitch(ctx.CommandLine, Switch::NoInstSuccessMsg) || !ctx.Settings.ShowSuccessful)
    EndSetup(ctx);
  ShowFinishScreen();
}

void WizardWindow::ShowBusyState() {
  Form& f = form_;
  // With Cancel hidden, a close request still reaches Cancel through QueryUnload and cancels the
  // install when the run allows it.
  f[CancelButton()].visible = false;
  f.hourglass = true;
  if (ProgressBarOn()) f["picProgress(0)"].visible = true;
  if (animation_) {
    Control& gif = f["Gif89a1"];
    gif.visible = true;
    gif.value = 1;
  }
  ShowInstallingTitle();
  Repaint();
}

void WizardWindow::ShowInstallingTitle() {
  RunContext& ctx = ctx_;
  form_["lblMainTitle"].text = Message(ctx, msg::Installing) + " " + ctx.Settings.Name +
                               kLineBreak + FromCharacter(Message(ctx, msg::PleaseWait), 2);
}

void WizardWindow::StopAnimation() {
  if (!animation_) return;
  Control& gif = form_["Gif89a1"];
  gif.value = 0;
  gif.visible = false;
}

// Called through the ProgressStep hook during the install; the repaint is needed because the loop
// is blocked.
void WizardWindow::UpdateProgBar() {
  if (!barCreated_) return;
  bar_.Update(form_["picProgress(0)"]);
  Repaint();
}

void WizardWindow::ResetProgBar() {
  if (!barCreated_) return;
  bar_.Reset(form_["picProgress(0)"]);
}

// --- finish screen -------------------------------------------------------------------------

void WizardWindow::ShowFinishScreen() {
  RunContext& ctx = ctx_;
  Form& f = form_;
  const SetupSettings& set = ctx.Settings;
  f["lblMainTitle"].text = SuccessSentence(ctx);
  Control& openProgram = f["chkFinish"];
  Control& readme = f["chkReadme"];
  openProgram.text = OpenProgramText(ctx);
  // A pending restart replaces the open-program and readme boxes with the restart notice and its
  // check box; otherwise each box shows only when the setting names something to open.
  if (RestartPending(ctx)) {
    openProgram.visible = readme.visible = false;
    f["lblRestart"].visible = f["chkReboot"].visible = true;
  } else {
    openProgram.visible = !set.ProgramToOpen.empty();
    openProgram.value = set.OpenProgramChecked ? 1 : 0;
    readme.visible = !set.ReadmeToOpen.empty();
    readme.value = set.OpenReadmeChecked ? 1 : 0;
  }
  f[CancelButton()].visible = false;
  f[FinishButton()].visible = true;
  f.focus = FinishButton();
}

void WizardWindow::FinishOk() {
  RunContext& ctx = ctx_;
  if (finishInProgress_) return;
  // Set at once: a second click while a notice or an action is under way
  // must not start the actions again.
  finishInProgress_ = true;
  const Control& reboot = form_["chkReboot"];
  RunFinishingChoices(ctx, reboot, form_["chkFinish"], form_["chkReadme"],
                      [&] { ctx.host.Hide(form_); });
  // The finish button stays enabled only when the reboot box is visible.
  if (!reboot.visible) form_[FinishButton()].enabled = false;
  EndSetup(ctx);
}

// --- cancel --------------------------------------------------------------------------------

void WizardWindow::Cancel() {
  RunContext& ctx = ctx_;
  // During an install, Cancel only cancels when the run allows it and no cancel is under way;
  // otherwise it is ignored.
  if (ctx.State.DoingTheInstall) {
    if (ctx.Run.CancelAllowed && !cancelling_) CancelInstall();
    return;
  }
  // Closing the finish screen opens the configured page, when one is set and the hook exists, and
  // still ends the run as cancelled by the user.
  if (OnFinishScreen() && !ctx.Settings.OpenUrlInstall.empty() && ctx.finishingActions.OpenWebPage)
    ctx.finishingActions.OpenWebPage(ctx, ctx.Settings.OpenUrlInstall, true);
  EndCancelledByUser(ctx);
}

void WizardWindow::QueryUnload() { Cancel(); }

// The user stopped a running install: the flow removes it and ends the run.
void WizardWindow::CancelInstall() {
  // Set first, so that a second request during the cancel is ignored by Cancel.
  cancelling_ = true;
  Control& cancel = form_[CancelButton()];
  cancel.visible = cancel.enabled = false;
  flow_.CancelRunningInstall([this] { StopAnimation(); });
}

// --- keys, mouse, activation ------------------------------------------------------------------

void WizardWindow::KeyDown(const KeyPress& key) { HandleSetupKeys(ctx_, key); }

void WizardWindow::MouseMove(const std::string& control) { MouseMoved(form_, control); }

void WizardWindow::Activate() {
  // Only the first activation unloads the splash; countTest_ then stays 1.
  if (countTest_ != 0) return;
  if (ctx_.unloadSplash) ctx_.unloadSplash(ctx_);
  countTest_ = 1;
}

// --- change folder -----------------------------------------------------------------------------

void WizardWindow::ChangeFolder() {
  RunContext& ctx = ctx_;
  // The link colour is reset, and the notices are shown before the browse dialog opens.
  form_["lblChangeSelFolder"].foreColour = kLinkBlue;
  if (!Trim(ctx.Settings.MessageOnFolderChange).empty())
    ShowNotice(ctx, ctx.Settings.MessageOnFolderChange);
  if (ctx.State.InstallRights == InstallRights::CurrentUser) ShowNotice(ctx, kNonAdminFolderAdvice);
  const FolderDefaults& d = flow_.defaults();
  const FolderChoice choice = steps_.browseFolder(ctx, d.FolderListPath, d.Drive);
  if (choice.cancelled) return;
  // A cancelled browse keeps the label; an empty selection restores InitText1.
  SetPathLabel(choice.selectedFolder.empty() ? ctx.State.InitText1 : choice.selectedFolder);
}

// --- showing ------------------------------------------------------------------------------------

void WizardWindow::Show() {
  // shown_ is true only during ShowModal, which is what lets Repaint refresh the form.
  shown_ = true;
  ctx_.host.ShowModal(form_, events_);
  shown_ = false;
}

void ShowWizard(InstallFlow& flow) {
  // The wizard is loaded before it is shown, and its destructor clears the engine hooks when this
  // function ends.
  WizardWindow wizard(flow);
  wizard.Load();
  wizard.Show();
  // The handlers end the run; a host that ends the loop otherwise ends it
  // here.
  EndSetup(flow.context());
}

}  // namespace nyx::ui
