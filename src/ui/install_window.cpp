#include "ui/install_window.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/error_numbers.h"
#include "base/text.h"
#include "engine/folders.h"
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

namespace nyx::ui {

namespace {

constexpr int kEnglish = 100;
constexpr int kSpanish = 300;
constexpr int kChineseTraditional = 1000;
constexpr int kRussian = 1200;

constexpr Colour kDarkBlue = Rgb(0, 0, 192);

// Layout changes of the design.
constexpr int kScopeBoxEnlargement = 400;   // the window, for a link-scope box
constexpr int kScopeBoxTop = 5680;
constexpr int kScopeBoxRaise = 250;
constexpr int kCompactRaise = 360;          // controls below the instructions
constexpr int kCompactWindowShrink = 260;
constexpr int kTallCheckBox = 492;          // for captions that wrap
constexpr int kFirstColumnLeft = 120;
constexpr int kColumnGap = 100;
constexpr int kSpanishLabel2Top = 4560;

constexpr char kWriteTestFolder[] = "1928283Test";
constexpr char kProgramFilesName[] = "Program Files";
constexpr char kBuilderMark[] = "NYX SETUP V";

constexpr char kEnglishInstructionsStart[] = "Select the folder in which you wish to install ";
constexpr char kEnglishInstructionsMiddle[] =
    ".  When you are ready, click the 'Install Now' button and ";
constexpr char kEnglishInstructionsEnd[] = " will be installed.";
constexpr char kEnglishUpgradeStart[] = "This wizard found ";
constexpr char kEnglishUpgradeEnd[] =
    " on your computer in the following folder. It will be upgraded.";

constexpr char kNoRightsNotice[] =
    "Error: Insufficient user rights.  This program can only be installed through an "
    "Administrator account.";
constexpr char kNoRightsReturnError[] =
    "Insufficient user rights. This program can only be installed through an Administrator "
    "account.";
constexpr char kUnknownLoadError[] =
    "An unknown error occurred. The program cannot be installed. Error #";
constexpr char kDriveNotReady[] = "There is no disk in the drive / device unavailable.";
constexpr char kCriticalErrorNotice[] =
    "Error: A critical error occurred which prevents this program from installing.";
constexpr char kCriticalErrorReturnError[] =
    "A critical error occurred which prevents this program from installing.";

// The link check boxes in their column order, with the caption length above
// which the captions wrap into two lines.
struct LinkBox {
  const char* name;
  int message;
  size_t longCaption;
};
constexpr LinkBox kLinkBoxes[] = {
    {"chkPrograms", msg::ProgramsLink, 22},
    {"chkStartMenu", msg::StartMenuLink, 19},
    {"chkDesktop", msg::DesktopLink, 15},
};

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

std::string DriveRoot(const std::string& letter) { return Upper(letter) + ":\\"; }

// "C:" and "C:\" are the root; any other path loses its trailing backslash.
std::string FolderListForm(const std::string& path) {
  std::string p = Trim(path);
  if (p.size() <= 2) return p.empty() ? p : WithoutTrailingBackslash(p) + "\\";
  if (p.size() == 3 && p[1] == ':') return p;
  return WithoutTrailingBackslash(p);
}

std::string ChildPath(const std::string& folder, const std::string& name) {
  return (!folder.empty() && folder.back() == '\\' ? folder : folder + "\\") + name;
}

// The levels of a folder list path: the root, then each folder down to the
// path itself.
std::vector<std::string> PathLevels(const std::string& path) {
  std::vector<std::string> levels;
  if (path.empty()) return levels;
  const size_t rootEnd = path.find('\\');
  levels.push_back(rootEnd == std::string::npos ? path + "\\" : path.substr(0, rootEnd + 1));
  for (size_t at = rootEnd; at != std::string::npos && at + 1 < path.size();) {
    const size_t next = path.find('\\', at + 1);
    levels.push_back(path.substr(0, next == std::string::npos ? path.size() : next));
    at = next;
  }
  return levels;
}

bool CanCreateAndRemove(RunContext& ctx, const std::string& path) {
  if (!ctx.platform.CreateFolder(path)) return false;
  ctx.platform.RemoveFolder(path);
  return true;
}

// Shows `notice`, or at SilentLevel 2 records `returnError`, then ends.
[[noreturn]] void EndWithNotice(RunContext& ctx, const std::string& notice,
                                const std::string& returnError) {
  if (ctx.SilentLevel == 2) {
    WriteReturnError(ctx, returnError);
    EndSetup(ctx);
  }
  FatalNotice(ctx, notice);
}

[[noreturn]] void UnknownLoadError(RunContext& ctx, uint32_t number) {
  const std::string text = kUnknownLoadError + std::to_string(number) + ".";
  EndWithNotice(ctx, text, text);
}

// The disclaimer file of the current language, else the DEFAULT one.
std::string DisclaimerFileName(const RunContext& ctx) {
  const auto& files = ctx.Settings.DisclaimerFiles;
  const size_t language = static_cast<size_t>(ctx.LanguageBase / 100);
  if (language > 0 && language < files.size() && !files[language].empty()) return files[language];
  return files[kDisclaimerDefaultCell];
}

bool AdministratorMode(const RunContext& ctx) { return ctx.State.InstallRights != 2; }

// The base folder under which the default folder is made; empty when none.
std::string BaseFolder(RunContext& ctx) {
  const std::string& initial = ctx.Settings.InitialBasePath;
  const bool initialExists = !Trim(initial).empty() && ctx.platform.FolderExists(initial);
  const std::string& programFiles = ctx.Folders.ProgramFilesFolder;
  if (AdministratorMode(ctx)) return initialExists ? initial : programFiles;
  if (initialExists && (programFiles.empty() || !Contains(Upper(initial), Upper(programFiles))))
    return initial;
  return ctx.State.PerUserBaseFolder;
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
  restore.visible = false;
  Control programs = Make("chkPrograms", ControlKind::CheckBox, {120, 5280, 2412, 372});
  Control startMenu = Make("chkStartMenu", ControlKind::CheckBox, {2640, 5280, 3012, 372});
  Control desktop = Make("chkDesktop", ControlKind::CheckBox, {5760, 5280, 2812, 372});
  Control allUsers = Make("chkAllUsers", ControlKind::CheckBox, {120, 3840, 8415, 495});
  Control currentUser = Make("chkCurrentUser", ControlKind::CheckBox, {120, 4200, 8415, 495});
  for (Control* box : {&programs, &startMenu, &desktop, &allUsers, &currentUser}) box->value = 1;
  allUsers.visible = currentUser.visible = false;

  // The frame first, so that the controls lie over it.
  f.controls = {shape,  title,      instructions, label3, drive,    label4,    dir,
                label2, text,       installNow,   cancel, restore,  programs,  startMenu,
                desktop, allUsers,  currentUser};
  return f;
}

std::string SetupBuilderVersion(RunContext& ctx) {
  const std::string self = ctx.platform.OwnModulePath();
  const auto fixed = ctx.platform.FileVersion(self);
  const uint32_t major = fixed ? fixed->mostSignificant >> 16 : 0;
  const uint32_t minor = fixed ? fixed->mostSignificant & 0xFFFF : 0;
  std::string version = std::to_string(major) + "." + std::to_string(minor);
  if (major != 0) return version;
  for (const char* name : {"Comments", "Comments2"}) {
    const std::string comment = ctx.platform.VersionResourceString(self, name).value_or("");
    const size_t at = Upper(comment).find(kBuilderMark);
    if (at == std::string::npos) continue;
    const std::string rest = comment.substr(at + sizeof kBuilderMark - 1);
    version = rest.substr(0, rest.find(' '));
  }
  return version;
}

// --- the window ------------------------------------------------------------------------

InstallNowSteps InstallNowSteps::Standard() {
  InstallNowSteps s;
  s.showDisclaimer = ShowDisclaimer;
  s.confirmFolder = [](RunContext& ctx, const std::string& text) {
    return ConfirmInstallFolder(ctx, text);
  };
  s.run = RunConfirmedInstall;
  s.keepBusy = [](RunContext& ctx, uint32_t elapsedMs) {
    KeepBusyForMinimumTime(ctx, BusyWindow::Classic, elapsedMs);
  };
  s.cleanUp = CleanUpAfterInstall;
  s.showSuccess = ShowInstSuccess;
  return s;
}

InstallWindow::InstallWindow(RunContext& ctx, InstallNowSteps steps)
    : ctx_(ctx), steps_(std::move(steps)), form_(DesignInstall()) {
  WireEvents();
}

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
      const std::string chosen = ChosenDrive(form_["Drive1"]);
      if (!chosen.empty()) drive_ = chosen;
      DriveChanged();
    } else if (name == "Text1") {
      TextChanged();
    }
  };
  events_.onDoubleClick = [this](const std::string& name) {
    if (name == "Dir1") OpenFolderEntry(form_["Dir1"].value);
  };
  events_.onCloseRequest = [this] { Cancel(); };
  events_.onActivate = [this] { Activate(); };
}

// --- drive and folder lists ---------------------------------------------------------------

void InstallWindow::SetDrive(const std::string& letter) {
  drive_ = SetDriveList(ctx_, form_["Drive1"], letter);
}

void InstallWindow::ListSubfolders() {
  Control& list = form_["Dir1"];
  const std::vector<std::string> levels = PathLevels(folderPath_);
  list.items.clear();
  for (const std::string& level : levels) {
    const size_t cut = level.find_last_of('\\', level.size() - 2);
    list.items.push_back(level.back() == '\\' ? level : level.substr(cut + 1));
  }
  std::vector<std::string> children;
  for (const FolderEntry& e : ctx_.platform.ListFolder(ChildPath(folderPath_, "*")))
    if (e.attributes & attr::Directory) children.push_back(e.name);
  std::sort(children.begin(), children.end(),
            [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  list.items.insert(list.items.end(), children.begin(), children.end());
  list.value = static_cast<int>(levels.size()) - 1;
}

// Setting the folder list's path is a change of it: the text box follows.
void InstallWindow::SetFolderListPath(const std::string& path) {
  folderPath_ = FolderListForm(path);
  ListSubfolders();
  SetText(folderPath_);
}

void InstallWindow::OpenFolderEntry(int index) {
  const Control& list = form_["Dir1"];
  if (index < 0 || index >= static_cast<int>(list.items.size())) return;
  const std::vector<std::string> levels = PathLevels(folderPath_);
  const size_t i = static_cast<size_t>(index);
  SetFolderListPath(i < levels.size() ? levels[i] : ChildPath(folderPath_, list.items[i]));
}

void InstallWindow::DriveChanged() {
  Control& dir = form_["Dir1"];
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
  if (box.text == text) return;
  box.text = text;
  TextChanged();
}

bool InstallWindow::UpgradeMode3() const {
  return ctx_.Settings.Type == SetupType::Patch && ctx_.Settings.UpgradeFolderMode == 3;
}

void InstallWindow::TextChanged() {
  const InstallState& s = ctx_.State;
  if (loading_ || s.InitText1.empty() || form_["Text1"].text == s.InitText1 || UpgradeMode3())
    return;
  if (!Trim(ctx_.Settings.MessageOnFolderChange).empty())
    ShowNotice(ctx_, ctx_.Settings.MessageOnFolderChange);
  if (s.InstallRights == 2) ShowNotice(ctx_, kNonAdminFolderAdvice);
  form_["cmdRestoreDefaults"].visible = true;
}

void InstallWindow::TextClicked() { ListSubfolders(); }

void InstallWindow::CheckBoxClicked(const std::string& name) {
  if (form_[name].visible) form_["cmdRestoreDefaults"].visible = true;
}

// --- load ------------------------------------------------------------------------------

void InstallWindow::Load() {
  loading_ = true;
  try {
    LoadSteps();
  } catch (const std::bad_alloc&) {
    UnknownLoadError(ctx_, error::kOutOfMemory);
  } catch (const std::exception&) {
    UnknownLoadError(ctx_, error::kInternalError);
  }
  loading_ = false;
}

void InstallWindow::LoadSteps() {
  RunContext& ctx = ctx_;
  InstallState& s = ctx.State;
  s.NYXVersion = SetupBuilderVersion(ctx);
  s.InitCurrentDir = WithoutTrailingBackslash(ctx.SetupFolder);
  if (ctx.installWindowHooks.CheckComputer) ctx.installWindowHooks.CheckComputer(ctx);

  if (NeedsLanguageFont(ctx.LanguageBase))
    for (const char* name : {"Drive1", "Dir1"})
      ApplyLanguageFont(ctx.LanguageBase, form_[name].font, 0);
  if (ctx.LanguageBase == kSpanish)
    form_["Label2"].rect.top = kSpanishLabel2Top - (shiftedUp_ ? kCompactRaise : 0);

  // The folders the definition's keys depend on, then the keys once more.
  ResolveProgramFilesFolders(ctx);
  ReplaceFolderKeywords(ctx);
  ParseSettings(ctx, ParsePass::Full);
  if (!HasSwitch(ctx.CommandLine, Switch::BypassChecks) &&
      ctx.installWindowHooks.CheckPrerequisites)
    ctx.installWindowHooks.CheckPrerequisites(ctx);
  if (ctx.Flags.AudioState == 2) {
    ctx.Flags.AudioState = 1;
    StartAudio(ctx, ctx.Settings.AudioLoop);
  }

  const std::string base = BaseFolder(ctx);
  if (AdministratorMode(ctx)) {
    if (HasSwitch(ctx.CommandLine, Switch::CurrentUser)) SwitchLinkScope(ctx, 1);
    if (HasSwitch(ctx.CommandLine, Switch::AllUsers)) SwitchLinkScope(ctx, 2);
  }
  if (!HasSwitch(ctx.CommandLine, Switch::Diag) &&
      !HasSwitch(ctx.CommandLine, Switch::Bootstrapper))
    ctx.Settings.RequiresElevatedAdmin = true;

  const std::string start = base.empty() ? s.InitCurrentDir : base;
  SetDrive(start);
  SetFolderListPath(start);
  s.FinalDirPath = folderPath_;
  ChooseWritableDrive();

  if (s.IType) ctx.Settings.Type = *s.IType;
  SetCaptionsAndOptions();

  if (base.empty() && !DecideDefaultFolder()) return;
  s.progpath = base.empty() ? s.progpath : base;
  s.dlpath = CanCreateAndRemove(ctx, ChildPath(s.progpath, ctx.Settings.InitialFolder)) ? "false"
                                                                                      : "true";
  SetFolderListPath(s.progpath.size() <= 2 ? s.progpath + "\\" : s.progpath);
  s.FinalDirPath = folderPath_;
  SetText(ChildPath(folderPath_, ctx.Settings.InitialFolder));
  s.InitText1 = form_["Text1"].text;
}

// The folder list's path must be writable: else the other of drives C and D.
void InstallWindow::ChooseWritableDrive() {
  ctx_.State.thelet = drive_;
  if (CanCreateAndRemove(ctx_, ChildPath(folderPath_, kWriteTestFolder))) return;
  const std::string other = drive_ == "C" ? "D" : "C";
  if (!ctx_.platform.FolderExists(DriveRoot(other)))
    EndWithNotice(ctx_, kNoRightsNotice, kNoRightsReturnError);
  SetDrive(other);
  SetFolderListPath(DriveRoot(other));
  if (!CanCreateAndRemove(ctx_, ChildPath(folderPath_, kWriteTestFolder)))
    EndWithNotice(ctx_, kNoRightsNotice, kNoRightsReturnError);
}

// Without a base folder: the drive's program files folder when it exists.
// Returns false when there is none either, and the load ends.
bool InstallWindow::DecideDefaultFolder() {
  InstallState& s = ctx_.State;
  s.progpath = s.thelet + ":\\" + kProgramFilesName;
  if (!CanCreateAndRemove(ctx_, s.progpath)) return true;
  s.progpath.clear();
  if (drive_ != s.thelet) {
    SetDrive(s.thelet);
    SetFolderListPath(DriveRoot(s.thelet));
  }
  s.InitText1 = form_["Text1"].text;
  return false;
}

void InstallWindow::Activate() {
  InstallState& s = ctx_.State;
  if (s.CountTest != 0) return;
  if (ctx_.unloadSplash) ctx_.unloadSplash(ctx_);
  s.IType = ctx_.Settings.Type;
  SetCaptionsAndOptions();
  s.CountTest = 1;
}

// --- captions and options ------------------------------------------------------------------

void InstallWindow::SetCaptionsAndOptions() {
  RunContext& ctx = ctx_;
  Form& f = form_;
  const int language = ctx.LanguageBase;
  if (NeedsLanguageFont(language)) {
    const bool traditional = language == kChineseTraditional;
    ApplyLanguageFont(language, f["lblInstructions"].font, traditional ? 16 : 14);
    for (const char* name : {"Label2", "Label3", "Label4"})
      ApplyLanguageFont(language, f[name].font, traditional ? 14 : 12);
    for (const char* name : kSizeKeptControls) ApplyLanguageFont(language, f[name].font, 0);
  }

  const std::string& name = ctx.Settings.Name;
  f.caption = name + ctx.Settings.Version + " " + Message(ctx, msg::SetupProgram);
  f["lblProgramTitle"].text = language == kRussian ? Message(ctx, msg::Setup) + " " + name
                                                   : name + " " + Message(ctx, msg::Setup);
  f["lblInstructions"].text = language == kEnglish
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
  const std::string& scope = ctx.State.LinkScope;
  if (scope == "ALL" || scope == "USER") {
    if (!enlargedForScope_) f.height += kScopeBoxEnlargement;
    enlargedForScope_ = true;
    Control& box = f[scope == "ALL" ? "chkAllUsers" : "chkCurrentUser"];
    box.visible = true;
    box.value = 1;
    box.rect.top = kScopeBoxTop;
  }

  if (!shiftedUp_) {
    f["lblInstructions"].rect.height -= kCompactRaise;
    for (const char* raised : kRaisedControls) f[raised].rect.top -= kCompactRaise;
    f.height -= kCompactWindowShrink;
    shiftedUp_ = true;
  }

  f["chkAllUsers"].text = Message(ctx, msg::AllUsers);
  f["chkCurrentUser"].text = Message(ctx, msg::CurrentUserOnly);
  for (const char* box : {"chkAllUsers", "chkCurrentUser"}) f[box].rect.top -= kScopeBoxRaise;
  bool wraps = false;
  for (const LinkBox& box : kLinkBoxes) {
    f[box.name].text = Message(ctx, box.message);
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
  for (size_t i = 0; i < std::size(kLinkBoxes); ++i) {
    Control& box = f[kLinkBoxes[i].name];
    box.visible = shown[i].first;
    box.value = shown[i].second ? 1 : 0;
  }
  LayOutLinkCheckBoxes();
  ApplyUpgradeVariant();
}

// One or two visible boxes sit side by side from the left; three keep their
// design places.
void InstallWindow::LayOutLinkCheckBoxes() {
  std::vector<Control*> visible;
  for (const LinkBox& box : kLinkBoxes)
    if (form_[box.name].visible) visible.push_back(&form_[box.name]);
  ctx_.State.numtotalcheckboxes = static_cast<int>(visible.size());
  if (visible.size() >= 1 && visible.size() <= 2) visible[0]->rect.left = kFirstColumnLeft;
  if (visible.size() == 2)
    visible[1]->rect.left = visible[0]->rect.left + visible[0]->rect.width + kColumnGap;
}

void InstallWindow::ApplyUpgradeVariant() {
  RunContext& ctx = ctx_;
  if (ctx.Settings.Type != SetupType::Patch) return;
  const std::string& old = ctx.State.OldProgramName;
  Control& instructions = form_["lblInstructions"];
  const int mode = ctx.Settings.UpgradeFolderMode;
  if (mode == 1 || mode == 2) {
    instructions.text =
        Message(ctx, msg::UpgradeFound) + " " + old + " " + Message(ctx, msg::UpgradeFoundIn);
  }
  if (mode == 2) {
    form_["Drive1"].enabled = form_["Dir1"].enabled = false;
    textLocked_ = true;
  }
  if (mode != 3) return;
  instructions.text = ctx.LanguageBase == kEnglish
                          ? kEnglishUpgradeStart + old + kEnglishUpgradeEnd
                          : Message(ctx, msg::UpgradeFound) + " " + old + ". " +
                                Message(ctx, msg::WillBeUpgraded);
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
  if (ctx_.State.DoingTheInstall) return;
  form_["Drive1"].enabled = form_["Dir1"].enabled = true;
  form_["Dir1"].visible = true;
  textLocked_ = false;
  const std::string& folder = ctx_.State.FinalDirPath;
  SetDrive(folder);
  SetFolderListPath(folder);
  SetText(ctx_.State.InitText1);
  form_["cmdRestoreDefaults"].visible = false;
  SetCaptionsAndOptions();
}

void InstallWindow::Cancel() {
  if (ctx_.State.DoingTheInstall) return;
  DeleteInstallLog(ctx_);
  EndSetup(ctx_);
}

void InstallWindow::ShowDisclaimerWhenThereIsOne() {
  RunContext& ctx = ctx_;
  InstallState& s = ctx.State;
  const std::string file = DisclaimerFileName(ctx);
  if (file.empty()) {
    if (ctx.Settings.DisclaimerText.empty()) return;
    s.DisclaimerUseBy = 0;
  } else {
    s.DFullFileToOpen = file[0] == '\\' ? s.InitCurrentDir + file : s.InitCurrentDir + "\\" + file;
    if (!ctx.platform.FileExists(s.DFullFileToOpen)) FatalNotice(ctx, kDisclaimerFileMissing);
    s.DisclaimerUseBy = 1;
  }
  if (ctx.SilentLevel == 0) steps_.showDisclaimer(ctx);
}

void InstallWindow::InstallNow() {
  RunContext& ctx = ctx_;
  InstallState& s = ctx.State;
  if (s.DoingTheInstall) return;
  s.DoingTheInstall = true;
  if (ctx.installWindowHooks.CheckAlreadyInstalled)
    ctx.installWindowHooks.CheckAlreadyInstalled(ctx);
  ShowDisclaimerWhenThereIsOne();
  if (!steps_.confirmFolder(ctx, form_["Text1"].text)) {
    form_.hourglass = false;
    s.DoingTheInstall = false;
    return;
  }

  form_.hourglass = true;
  if (ctx.SilentLevel == 2)
    s.NoAnimation = true;
  else
    pleaseWait_.Show(ctx);
  // The driver closes the busy window itself when it stops or fails.
  auto previousClose = ctx.engineHooks.ClosePleaseWait;
  ctx.engineHooks.ClosePleaseWait = [this](RunContext& c) { pleaseWait_.Unload(c); };
  const LinkScopeBoxes boxes{form_["chkAllUsers"].value == 1, form_["chkCurrentUser"].value == 1};
  uint32_t elapsedMs = 0;
  const RunResult result = steps_.run(ctx, boxes, elapsedMs);
  ctx.engineHooks.ClosePleaseWait = std::move(previousClose);
  if (result == RunResult::Stopped) return InstallStopped();

  steps_.keepBusy(ctx, elapsedMs);
  if (ctx.SilentLevel != 2) pleaseWait_.Unload(ctx);
  steps_.cleanUp(ctx);
  form_.hourglass = false;
  FinishInstall();
}

// Back to the folder choice with fresh defaults; a silent run cannot go back.
void InstallWindow::InstallStopped() {
  pleaseWait_.Unload(ctx_);
  form_.hourglass = false;
  if (ctx_.SilentLevel == 0) {
    ctx_.State.DoingTheInstall = false;
    Load();
    return;
  }
  if (ctx_.SilentLevel == 2)
    WriteReturnError(ctx_, kCriticalErrorReturnError);
  else
    ShowNotice(ctx_, kCriticalErrorNotice);
  CloseInstallLog(ctx_);
  EndSetup(ctx_);
}

void InstallWindow::FinishInstall() {
  RunContext& ctx = ctx_;
  const bool successWindowWanted =
      !HasSwitch(ctx.CommandLine, Switch::NoInstSuccessMsg) && ctx.Settings.ShowSuccessful;
  if (ctx.SilentLevel == 0 || ctx.Settings.Reboot != 0) {
    if (successWindowWanted) steps_.showSuccess(ctx);
  } else if (!ctx.Settings.ProgramToOpen.empty() &&
             !HasSwitch(ctx.CommandLine, Switch::NoAutorun) && ctx.finishingActions.OpenProgram) {
    ctx.finishingActions.OpenProgram(ctx);
  }
  EndSetup(ctx);
}

void InstallWindow::Show() { ctx_.host.ShowModal(form_, events_); }

}  // namespace nyx::ui
