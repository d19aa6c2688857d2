/*
 * Builds the classic one-window installer and runs it: DesignInstall lays out the controls, and
 * InstallWindow owns that form and wires its events to handlers. The drive list, folder list and
 * text box are kept in step along one chain: SetDrive, then SetFolderListPath, then
 * ListSubfolders, then SetText, which calls TextChanged. Load runs the flow's load, then Present
 * fills captions, options and the default folder, with loading_ set so these programmatic changes
 * raise no folder notices. Install Now goes through RunInstallNow, which InstallWithoutWindow
 * shares, taking the folder from the flow instead of the text box.
 */
#include "ui/install_window.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/audio.h"
#include "core/command_line.h"
#include "core/install_log.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/settings_parser.h"
#include "core/shutdown.h"
#include "ui/disclaimer_window.h"
#include "ui/drive_list.h"
#include "ui/inst_success.h"
#include "ui/create_dir.h"
#include "ui/setup_keys.h"

namespace nyx::ui {

namespace {

constexpr Colour kDarkBlue = Rgb(0, 0, 192);

// Layout changes of the design.
constexpr int kScopeBoxEnlargement = 400;   // the window, for a link-scope box
// The shown scope box is put here on every pass, then raised by kScopeBoxRaise, so it ends at 5680
// - 250 = 5430.
constexpr int kScopeBoxTop = 5680;
constexpr int kScopeBoxRaise = 250;
// Applied once per form life: the instructions shrink from 852 to 492 high, and Label2 moves from
// 4680 up to 4320.
constexpr int kCompactRaise = 360;          // controls below the instructions
// A window without a scope box ends at 5715 - 260 = 5455 high; with one it ends at 5455 + 400 =
// 5855.
constexpr int kCompactWindowShrink = 260;
// Replaces the design height of 372 on all three link boxes when any caption wraps.
constexpr int kTallCheckBox = 492;          // for captions that wrap
// With two visible boxes, the second starts at its neighbour's right edge plus kColumnGap. For
// example, Programs at 120 with width 2412 puts the next box at 2632.
constexpr int kFirstColumnLeft = 120;
constexpr int kColumnGap = 100;
// Reduced by kCompactRaise once the layout is compact, which gives 4200.
constexpr int kSpanishLabel2Top = 4560;

// English runs build the instructions from these pieces around the program name; other languages
// take one whole message.
constexpr char kEnglishInstructionsStart[] = "Select the folder in which you wish to install ";
constexpr char kEnglishInstructionsMiddle[] =
    ".  When you are ready, click the 'Install Now' button and ";
constexpr char kEnglishInstructionsEnd[] = " will be installed.";
// Used only for upgrade mode 3 in English, around the old program's name.
constexpr char kEnglishUpgradeStart[] = "This wizard found ";
constexpr char kEnglishUpgradeEnd[] =
    " on your computer in the following folder. It will be upgraded.";

// The link check boxes in their column order, with the caption length above
// which the captions wrap into two lines.
struct LinkBox {
  const char* name;
  int message;
  // Counted with CharCount. If any one caption is longer than its limit, all three boxes get the
  // tall height.
  size_t longCaption;
};
// The order matters: SetCaptionsAndOptions reads its visibility and value pairs by the same index,
// and LayOutLinkCheckBoxes fills columns in this order.
constexpr LinkBox kLinkBoxes[] = {
    {"chkPrograms", msg::ProgramsLink, 22},
    {"chkStartMenu", msg::StartMenuLink, 19},
    {"chkDesktop", msg::DesktopLink, 15},
};

// Shown when the chosen drive's root folder does not exist.
constexpr char kDriveNotReady[] = "There is no disk in the drive / device unavailable.";

// Controls that the compact layout raises below the shortened instructions.
constexpr const char* kRaisedControls[] = {
    "Shape1", "Label2",   "Label3",    "Label4",      "Drive1",       "Dir1",       "Text1",
    "Command1", "Command2", "chkPrograms", "chkStartMenu", "chkDesktop", "cmdRestoreDefaults",
};

// Controls whose language font keeps the design size.
constexpr const char* kSizeKeptControls[] = {
    "lblProgramTitle", "Command1", "Command2", "cmdRestoreDefaults", "chkPrograms",
    "chkStartMenu",    "chkDesktop", "chkAllUsers", "chkCurrentUser", "Drive1", "Dir1", "Text1",
};

Control Make(const char* name, ControlKind kind, Rect rect, const std::string& text = {}) {
  Control c{name, kind};
  c.rect = rect;
  c.text = text;
  return c;
}

// The design aligns these labels to the right; the model has left and
// centred text only, so they sit left in their boxes for now.
Control RightLabel(const char* name, Rect rect) { return Make(name, ControlKind::Label, rect); }

// The levels of a folder list path: the root, then each folder down to the
// path itself.
std::vector<std::string> PathLevels(const std::string& path) {
  // Example: "C:\Program Files\App" gives "C:\", "C:\Program Files" and "C:\Program Files\App"; an
  // empty path gives no levels.
  std::vector<std::string> levels;
  if (path.empty()) return levels;
  const size_t rootEnd = path.find('\\');
  // A path with no backslash, such as "C:", gets one appended to form its root.
  levels.push_back(rootEnd == std::string::npos ? path + "\\" : path.substr(0, rootEnd + 1));
  // The at + 1 < size test stops at a trailing backslash, so "C:\" yields only its root and no
  // empty last level.
  for (size_t at = rootEnd; at != std::string::npos && at + 1 < path.size();) {
    const size_t next = path.find('\\', at + 1);
    levels.push_back(path.substr(0, next == std::string::npos ? path.size() : next));
    at = next;
  }
  return levels;
}

}  // namespace

// --- design ----------------------------------------------------------------------------

Form DesignInstall() {
  Form f;
  f.name = "Install";
  f.icon = "APPICON";
  f.width = 8700;
  f.height = 5715;
  f.showInTaskbar = true;

  Control title = Make("lblProgramTitle", ControlKind::Label, {240, 120, 6612, 492});
  title.font = SansSerif(18, true);
  title.foreColour = kDarkBlue;
  Control instructions = Make("lblInstructions", ControlKind::Label, {240, 600, 7692, 852});
  instructions.font = SansSerif(9.75);
  instructions.wordWrap = true;
  Control shape = Make("Shape1", ControlKind::Shape, {120, 1560, 6972, 3612});
  Control label3 = RightLabel("Label3", {720, 2040, 1092, 372});
  Control drive = Make("Drive1", ControlKind::ComboBox, {2040, 2040, 4932, 360});
  Control label4 = RightLabel("Label4", {480, 2640, 1332, 372});
  Control dir = Make("Dir1", ControlKind::ListBox, {2040, 2520, 4932, 1440});
  Control label2 = RightLabel("Label2", {240, 4680, 1572, 240});
  Control text = Make("Text1", ControlKind::TextBox, {2040, 4560, 4932, 375});
  text.foreColour = kDarkBlue;
  text.readOnly = false;
  text.multiLine = false;
  Control installNow = Make("Command1", ControlKind::Button, {7200, 3240, 1452, 1212});
  installNow.font = SansSerif(13.5, true);
  installNow.isDefault = true;
  Control cancel = Make("Command2", ControlKind::Button, {7200, 4560, 1455, 612});
  cancel.font = SansSerif(9.75, true);
  Control restore = Make("cmdRestoreDefaults", ControlKind::Button, {7200, 1560, 1452, 975});
  // Hidden until the user changes the folder text or a visible check box.
  restore.visible = false;
  Control programs = Make("chkPrograms", ControlKind::CheckBox, {120, 5280, 2412, 372});
  Control startMenu = Make("chkStartMenu", ControlKind::CheckBox, {2640, 5280, 3012, 372});
  Control desktop = Make("chkDesktop", ControlKind::CheckBox, {5760, 5280, 2812, 372});
  Control allUsers = Make("chkAllUsers", ControlKind::CheckBox, {120, 3840, 8415, 495});
  Control currentUser = Make("chkCurrentUser", ControlKind::CheckBox, {120, 4200, 8415, 495});
  // Every check box starts checked. The two scope boxes stay hidden until a link scope shows one
  // of them.
  for (Control* box : {&programs, &startMenu, &desktop, &allUsers, &currentUser}) box->value = 1;
  allUsers.visible = currentUser.visible = false;

  // The frame first, so that the controls lie over it.
  f.controls = {shape,  title,      instructions, label3, drive,    label4,    dir,
                label2, text,       installNow,   cancel, restore,  programs,  startMenu,
                desktop, allUsers,  currentUser};
  return f;
}

// --- the window ------------------------------------------------------------------------

InstallNowSteps InstallNowSteps::Standard(InstallFlow& flow) {
  InstallNowSteps s;
  // Copies the flow's standard steps into the base part, then adds this window's disclaimer and
  // completion windows.
  static_cast<InstallSteps&>(s) = InstallSteps::Of(flow, BusyWindow::Classic);
  s.showDisclaimer = ShowDisclaimer;
  s.showSuccess = ShowInstSuccess;
  return s;
}

// Only the create-folder question is set; every other prompt keeps its default.
FlowPrompts WindowPrompts() {
  FlowPrompts p;
  p.askCreateFolder = AskToCreateFolder;
  return p;
}

// Only builds the form and wires events; nothing is loaded until Load.
InstallWindow::InstallWindow(InstallFlow& flow, InstallNowSteps steps)
    : flow_(flow), ctx_(flow.context()), steps_(std::move(steps)), form_(DesignInstall()) {
  WireEvents();
}

InstallWindow::InstallWindow(InstallFlow& flow)
    : InstallWindow(flow, InstallNowSteps::Standard(flow)) {}

void InstallWindow::WireEvents() {
  events_.onClick = [this](const std::string& name) {
    if (name == "Command1") {
      InstallNow();
    } else if (name == "Command2") {
      Cancel();
    } else if (name == "cmdRestoreDefaults") {
      RestoreDefaults();
    } else if (name == "Text1") {
      TextClicked();
    } else if (form_[name].kind == ControlKind::CheckBox) {
      CheckBoxClicked(name);
    }
  };
  events_.onChange = [this](const std::string& name) {
    if (name == "Drive1") {
      // An empty choice keeps the previous drive_, but DriveChanged still checks that drive again.
      const std::string chosen = ChosenDrive(form_["Drive1"]);
      if (!chosen.empty()) drive_ = chosen;
      DriveChanged();
    } else if (name == "Text1") {
      TextChanged();
    }
  };
  events_.onDoubleClick = [this](const std::string& name) {
    // The list's value is the index of the entry that was double-clicked.
    if (name == "Dir1") OpenFolderEntry(form_["Dir1"].value);
  };
  events_.onCloseRequest = [this] { Cancel(); };
  events_.onActivate = [this] { Activate(); };
  events_.onKeyDown = [this](const KeyPress& key) { KeyDown(key); };
}

// --- drive and folder lists ---------------------------------------------------------------

void InstallWindow::SetDrive(const std::string& letter) {
  // drive_ takes the letter that SetDriveList reports as shown, not necessarily the argument.
  drive_ = SetDriveList(ctx_, form_["Drive1"], letter);
}

// Lists the path's levels first, then its subfolders. For "C:\Program Files" the items are "C:\",
// "Program Files", then the children, and the value is 1.
void InstallWindow::ListSubfolders() {
  Control& list = form_["Dir1"];
  const std::vector<std::string> levels = PathLevels(folderPath_);
  list.items.clear();
  for (const std::string& level : levels) {
    // Searching from size - 2 skips a trailing backslash. A root ends in a backslash and is shown
    // whole; other levels show only their last name.
    const size_t cut = level.find_last_of('\\', level.size() - 2);
    list.items.push_back(level.back() == '\\' ? level : level.substr(cut + 1));
  }
  std::vector<std::string> children;
  // Only entries with the directory attribute become children.
  for (const FolderEntry& e : ctx_.platform.ListFolder(ChildPath(folderPath_, "*")))
    if (e.attributes & attr::Directory) children.push_back(e.name);
  // Comparing upper-cased names sorts without regard to case.
  std::sort(children.begin(), children.end(),
            [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  list.items.insert(list.items.end(), children.begin(), children.end());
  // Selects the current folder's own entry, which is the last level.
  list.value = static_cast<int>(levels.size()) - 1;
}

// Setting the folder list's path is a change of it: the text box follows.
void InstallWindow::SetFolderListPath(const std::string& path) {
  // FolderListForm normalises the path, so folderPath_ keeps the form that FolderListPath
  // documents.
  folderPath_ = FolderListForm(path);
  ListSubfolders();
  SetText(folderPath_);
}

// Entries below levels.size() are the current folder or its ancestors; entries from there on are
// children, opened under folderPath_. Out-of-range indexes are ignored.
void InstallWindow::OpenFolderEntry(int index) {
  const Control& list = form_["Dir1"];
  if (index < 0 || index >= static_cast<int>(list.items.size())) return;
  const std::vector<std::string> levels = PathLevels(folderPath_);
  const size_t i = static_cast<size_t>(index);
  SetFolderListPath(i < levels.size() ? levels[i] : ChildPath(folderPath_, list.items[i]));
}

void InstallWindow::DriveChanged() {
  Control& dir = form_["Dir1"];
  // When the drive is not ready, folderPath_ keeps its old value while the list is hidden and the
  // text is cleared.
  if (!ctx_.platform.FolderExists(DriveRoot(drive_))) {
    dir.visible = false;
    SetText("");
    ShowNotice(ctx_, kDriveNotReady);
    return;
  }
  dir.visible = true;
  SetFolderListPath(DriveRoot(drive_));
}

// --- the folder text box ----------------------------------------------------------------

void InstallWindow::SetText(const std::string& text) {
  Control& box = form_["Text1"];
  // The equality check means TextChanged runs only for a real change; typing reaches TextChanged
  // through onChange instead.
  if (box.text == text) return;
  box.text = text;
  TextChanged();
}

bool InstallWindow::UpgradeMode3() const {
  return ctx_.State.Type == SetupType::Patch && ctx_.Settings.UpgradeFolderMode == 3;
}

void InstallWindow::TextChanged() {
  const InstallState& s = ctx_.State;
  // Nothing happens while loading, when there is no initial text, when the text is back at the
  // initial text, or in upgrade mode 3, where the folder is fixed.
  if (loading_ || s.InitText1.empty() || form_["Text1"].text == s.InitText1 || UpgradeMode3())
    return;
  if (!Trim(ctx_.Settings.MessageOnFolderChange).empty())
    ShowNotice(ctx_, ctx_.Settings.MessageOnFolderChange);
  // Users installing with current-user rights are warned after any folder change.
  if (s.InstallRights == InstallRights::CurrentUser) ShowNotice(ctx_, kNonAdminFolderAdvice);
  form_["cmdRestoreDefaults"].visible = true;
}

// A click on the text box re-reads the folder list, picking up folders that have been created
// since.
void InstallWindow::TextClicked() { ListSubfolders(); }

void InstallWindow::CheckBoxClicked(const std::string& name) {
  if (form_[name].visible) form_["cmdRestoreDefaults"].visible = true;
}

// --- load ------------------------------------------------------------------------------

void InstallWindow::Load() {
  // The flow must load first, because Present reads its defaults and the run's state.
  flow_.Load();
  Present();
}

void InstallWindow::Present() {
  loading_ = true;
  RunContext& ctx = ctx_;
  if (NeedsLanguageFont(ctx.Language))
    for (const char* name : {"Drive1", "Dir1"})
      ApplyLanguageFont(ctx.Language, form_[name].font, 0);
  if (ctx.Language == Language::Spanish)
    form_["Label2"].rect.top = kSpanishLabel2Top - (shiftedUp_ ? kCompactRaise : 0);
  SetCaptionsAndOptions();
  const FolderDefaults& d = flow_.defaults();
  // After the drive and the folder list, the text ends at InitText1 and not at the list path that
  // SetFolderListPath wrote.
  SetDrive(d.Drive);
  SetFolderListPath(d.FolderListPath);
  SetText(ctx.State.InitText1);
  loading_ = false;
}

void InstallWindow::Activate() {
  InstallState& s = ctx_.State;
  // CountTest limits this to the first activation; later activations do nothing.
  if (s.CountTest != 0) return;
  if (ctx_.unloadSplash) ctx_.unloadSplash(ctx_);
  flow_.RecordSetupType();
  // Runs again after the setup type is recorded, so texts and the upgrade variant follow it.
  SetCaptionsAndOptions();
  s.CountTest = 1;
}

// --- captions and options ------------------------------------------------------------------

void InstallWindow::SetCaptionsAndOptions() {
  RunContext& ctx = ctx_;
  Form& f = form_;
  const Language language = ctx.Language;
  if (NeedsLanguageFont(language)) {
    const bool traditional = language == Language::ChineseTraditional;
    // Traditional Chinese takes sizes 16 and 14, other languages that need a font take 14 and 12,
    // and size 0 keeps the design size.
    ApplyLanguageFont(language, f["lblInstructions"].font, traditional ? 16 : 14);
    for (const char* name : {"Label2", "Label3", "Label4"})
      ApplyLanguageFont(language, f[name].font, traditional ? 14 : 12);
    for (const char* name : kSizeKeptControls) ApplyLanguageFont(language, f[name].font, 0);
  }

  const std::string& name = ctx.Settings.Name;
  // The name and version are joined with no space between them.
  f.caption = name + ctx.Settings.Version + " " + Message(ctx, msg::SetupProgram);
  // Russian puts the word for Setup before the name; other languages put it after.
  f["lblProgramTitle"].text = language == Language::Russian ? Message(ctx, msg::Setup) + " " + name
                                                            : name + " " + Message(ctx, msg::Setup);
  f["lblInstructions"].text = language == Language::English
                                  ? kEnglishInstructionsStart + name + kEnglishInstructionsMiddle +
                                        name + kEnglishInstructionsEnd
                                  : Message(ctx, msg::SelectFolder);
  f["Label3"].text = Message(ctx, msg::DriveLabel);
  f["Label4"].text = Message(ctx, msg::FolderLabel);
  f["Label2"].text = Message(ctx, msg::SelectedFolder);
  f["Command1"].text = Message(ctx, msg::InstallNow);
  f["Command2"].text = Message(ctx, msg::Cancel);
  f["cmdRestoreDefaults"].text = Message(ctx, msg::RestoreDefaults);

  // A link-scope box below the others when the links have a scope.
  const LinkScope scope = ctx.State.Links;
  if (scope != LinkScope::None) {
    // The window grows only once, even when this runs again on activation or restore.
    if (!enlargedForScope_) f.height += kScopeBoxEnlargement;
    enlargedForScope_ = true;
    Control& box = f[scope == LinkScope::AllUsers ? "chkAllUsers" : "chkCurrentUser"];
    box.visible = true;
    box.value = 1;
    box.rect.top = kScopeBoxTop;
  }

  // The compaction runs only once, because its offsets are relative to the current positions.
  if (!shiftedUp_) {
    f["lblInstructions"].rect.height -= kCompactRaise;
    for (const char* raised : kRaisedControls) f[raised].rect.top -= kCompactRaise;
    f.height -= kCompactWindowShrink;
    shiftedUp_ = true;
  }

  f["chkAllUsers"].text = Message(ctx, msg::AllUsers);
  f["chkCurrentUser"].text = Message(ctx, msg::CurrentUserOnly);
  // Both scope boxes are raised on every pass; only the shown one is reset to kScopeBoxTop
  // beforehand.
  for (const char* box : {"chkAllUsers", "chkCurrentUser"}) f[box].rect.top -= kScopeBoxRaise;
  bool wraps = false;
  for (const LinkBox& box : kLinkBoxes) {
    f[box.name].text = Message(ctx, box.message);
    // For example, a Desktop caption of 16 characters exceeds its limit of 15 and makes all three
    // boxes tall.
    wraps = wraps || CharCount(f[box.name].text) > box.longCaption;
  }
  if (wraps)
    for (const LinkBox& box : kLinkBoxes) f[box.name].rect.height = kTallCheckBox;

  const SetupSettings& set = ctx.Settings;
  const std::pair<bool, bool> shown[] = {
      {set.ProgramsCheckVisible, set.ProgramsCheckValue},
      {set.StartMenuCheckVisible, set.StartMenuCheckValue},
      {set.DesktopCheckVisible, set.DesktopCheckValue},
  };
  // shown[i] pairs with kLinkBoxes[i], giving visibility and checked state from the settings.
  for (size_t i = 0; i < std::size(kLinkBoxes); ++i) {
    Control& box = f[kLinkBoxes[i].name];
    box.visible = shown[i].first;
    box.value = shown[i].second ? 1 : 0;
  }
  // Layout follows visibility, and the upgrade variant comes last so its instructions override the
  // ones above.
  LayOutLinkCheckBoxes();
  ApplyUpgradeVariant();
}

// One or two visible boxes sit side by side from the left; three keep their
// design places.
void InstallWindow::LayOutLinkCheckBoxes() {
  std::vector<Control*> visible;
  for (const LinkBox& box : kLinkBoxes)
    if (form_[box.name].visible) visible.push_back(&form_[box.name]);
  // Records the visible count in the run's state for other windows.
  ctx_.State.numtotalcheckboxes = static_cast<int>(visible.size());
  // If Programs is hidden, Start Menu moves to 120 and Desktop to 120 + 3012 + 100 = 3232. With
  // three visible boxes, all keep their places.
  if (visible.size() >= 1 && visible.size() <= 2) visible[0]->rect.left = kFirstColumnLeft;
  if (visible.size() == 2)
    visible[1]->rect.left = visible[0]->rect.left + visible[0]->rect.width + kColumnGap;
}

void InstallWindow::ApplyUpgradeVariant() {
  RunContext& ctx = ctx_;
  if (ctx.State.Type != SetupType::Patch) return;
  const std::string& old = ctx.State.OldProgramName;
  Control& instructions = form_["lblInstructions"];
  const int mode = ctx.Settings.UpgradeFolderMode;
  // Modes 1 and 2 announce the found program; mode 2 also locks the drive and folder lists.
  if (mode == 1 || mode == 2) {
    instructions.text =
        Message(ctx, msg::UpgradeFound) + " " + old + " " + Message(ctx, msg::UpgradeFoundIn);
  }
  if (mode == 2) {
    form_["Drive1"].enabled = form_["Dir1"].enabled = false;
    textLocked_ = true;
  }
  // Mode 3 installs into the old folder: it moves the lists and the text there, locks them and
  // hides Restore Defaults. Its SetText raises no notices because of UpgradeMode3.
  if (mode != 3) return;
  instructions.text =
      ctx.Language == Language::English
          ? kEnglishUpgradeStart + old + kEnglishUpgradeEnd
          : Message(ctx, msg::UpgradeFound) + " " + old + ". " + Message(ctx, msg::WillBeUpgraded);
  const std::string& folder = ctx.State.OldInstallFolder;
  SetDrive(folder);
  SetFolderListPath(folder);
  SetText(folder);
  form_["Drive1"].enabled = form_["Dir1"].enabled = false;
  textLocked_ = true;
  form_["cmdRestoreDefaults"].visible = false;
}

// --- buttons ---------------------------------------------------------------------------------

void InstallWindow::RestoreDefaults() {
  // Ignored while an install runs.
  if (ctx_.State.DoingTheInstall) return;
  form_["Drive1"].enabled = form_["Dir1"].enabled = true;
  form_["Dir1"].visible = true;
  textLocked_ = false;
  // Returns to the final default folder with the initial text and unlocks the lists; then
  // SetCaptionsAndOptions reapplies the upgrade variant, which may lock them again.
  const std::string& folder = ctx_.State.FinalDirPath;
  SetDrive(folder);
  SetFolderListPath(folder);
  SetText(ctx_.State.InitText1);
  // Hidden after the SetText calls, since those can show it through TextChanged.
  form_["cmdRestoreDefaults"].visible = false;
  SetCaptionsAndOptions();
}

void InstallWindow::Cancel() {
  // Ignored during an install. Otherwise the install log is deleted before the run ends as
  // cancelled.
  if (ctx_.State.DoingTheInstall) return;
  DeleteInstallLog(ctx_);
  EndCancelledByUser(ctx_);
}

void InstallWindow::KeyDown(const KeyPress& key) { HandleSetupKeys(ctx_, key); }

// The link boxes the user can see are his choice; hidden ones keep what the
// definition presets.
void InstallWindow::TakeChoices() {
  InstallChoices& c = flow_.choices();
  const std::pair<const char*, bool*> boxes[] = {
      {"chkPrograms", &c.ProgramsLink}, {"chkStartMenu", &c.StartMenuLink},
      {"chkDesktop", &c.DesktopLink}};
  // Only visible boxes overwrite their choice; hidden ones keep the preset value.
  for (const auto& [name, choice] : boxes)
    if (form_[name].visible) *choice = form_[name].value == 1;
  const LinkScope scope = ctx_.State.Links;
  // KeepLinkScope follows the scope box that SetCaptionsAndOptions showed for this scope.
  if (scope != LinkScope::None)
    c.KeepLinkScope =
        form_[scope == LinkScope::AllUsers ? "chkAllUsers" : "chkCurrentUser"].value == 1;
}

namespace {

// Install Now from the disclaimer to the driver's return; the window and the
// silent run differ only in where the folder text comes from and what a
// stop does. Returns false when the install stopped or went back.
// `form`: the window whose pointer shows the hourglass while it works.
bool RunInstallNow(InstallFlow& flow, const InstallNowSteps& steps, const std::string& folderText,
                   PleaseWaitWindow& pleaseWait, Form* form, bool& stopped) {
  RunContext& ctx = flow.context();
  InstallState& s = ctx.State;
  // stopped is reset first, so a false return with stopped still false means the user went back.
  stopped = false;
  // Set before any step, so the window's handlers ignore input while the install runs.
  s.DoingTheInstall = true;
  // Interactive runs show the disclaimer; silent runs require that it was already accepted.
  if (flow.PrepareInstallNow()) {
    if (ctx.SilentLevel == SilentLevel::Interactive)
      steps.showDisclaimer(ctx);
    else
      flow.RequireAcceptedDisclaimer();
  }
  // A refused folder clears the install flag and returns to the folder choice.
  if (!steps.confirmFolder(ctx, folderText)) {
    s.DoingTheInstall = false;
    return false;
  }
  if (form) form->hourglass = true;
  // A very silent run shows no please-wait window and no animation.
  if (ctx.SilentLevel == SilentLevel::VerySilent)
    s.NoAnimation = true;
  else
    pleaseWait.Show(ctx);
  // The flow closes the busy window itself when it stops or fails.
  auto previousClose = ctx.engineHooks.ClosePleaseWait;
  // During the run, the flow's close hook unloads this please-wait window; the previous hook is
  // restored afterwards.
  ctx.engineHooks.ClosePleaseWait = [&pleaseWait](RunContext& c) { pleaseWait.Unload(c); };
  uint32_t elapsedMs = 0;
  const RunResult result = steps.run(ctx, elapsedMs);
  ctx.engineHooks.ClosePleaseWait = std::move(previousClose);
  // DoingTheInstall stays set here; the caller's stop handling clears it or ends the run.
  if (result == RunResult::Stopped) {
    pleaseWait.Unload(ctx);
    stopped = true;
    return false;
  }
  steps.keepBusy(ctx, elapsedMs);
  // Unloaded only when it was shown.
  if (ctx.SilentLevel != SilentLevel::VerySilent) pleaseWait.Unload(ctx);
  steps.cleanUp(ctx);
  return true;
}

}  // namespace

void InstallWindow::InstallNow() {
  if (ctx_.State.DoingTheInstall) return;
  // The choices are taken before the run reads them.
  TakeChoices();
  bool stopped = false;
  const bool installed = RunInstallNow(flow_, steps_, form_["Text1"].text, pleaseWait_, &form_, stopped);
  // The hourglass is cleared whatever the outcome.
  form_.hourglass = false;
  if (stopped) return InstallStopped();
  // Going back has already cleared DoingTheInstall, so the window simply stays open.
  if (!installed) return;
  flow_.FinishWithoutWizard(steps_.showSuccess);
}

// Back to the folder choice with fresh defaults; a silent run cannot go back.
void InstallWindow::InstallStopped() {
  // A silent run ends here. An interactive one clears the flag and reloads the whole window with
  // fresh defaults.
  if (IsSilent(ctx_.SilentLevel)) flow_.EndStoppedSilentRun();
  ctx_.State.DoingTheInstall = false;
  Load();
}

void InstallWithoutWindow(InstallFlow& flow, const InstallNowSteps& steps) {
  // With no window, there is no Activate to record the setup type.
  flow.RecordSetupType();
  PleaseWaitWindow pleaseWait;
  bool stopped = false;
  // The folder comes from the flow and there is no form to show the hourglass.
  const bool installed = RunInstallNow(flow, steps, flow.OfferedFolder(), pleaseWait, nullptr, stopped);
  if (stopped) flow.EndStoppedSilentRun();
  if (installed) flow.FinishWithoutWizard(steps.showSuccess);
}

void InstallWindow::Show() { ctx_.host.ShowModal(form_, events_); }

}  // namespace nyx::ui
