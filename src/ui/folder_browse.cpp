#include "ui/folder_browse.h"

#include <utility>

#include "base/text.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "ui/drive_list.h"

namespace nyx::ui {

namespace {

constexpr Colour kDarkBlue = Rgb(0, 0, 192);
constexpr int kRestorePhaseMs = 4000;
constexpr double kNarrowCancelPoints = 10;  // Cancel's size where its word is long
constexpr double kRestoreLanguagePoints = 12;

constexpr char kEnglishCaption[] = "Select Folder";
constexpr char kEnglishRestore[] = "Restore Default";
constexpr char kEnglishCancel[] = "Cancel";
constexpr char kEnglishOk[] = "OK";
constexpr char kNoFolderNotice[] = "You must select a folder.";
constexpr char kDriveNotReady[] = "There is no disk in the drive / device unavailable.";

constexpr char kTree[] = "picCapture";
constexpr char kTimer[] = "Timer1";

Control Make(const char* name, ControlKind kind, Rect rect) {
  Control c{name, kind};
  c.rect = rect;
  return c;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Root(const std::string& letter) { return Upper(letter) + ":\\"; }

// English texts are the window's own; other languages take the message.
std::string Text(RunContext& ctx, const char* english, int message) {
  return ctx.Language == Language::English ? english : Message(ctx, message);
}

}  // namespace

Form DesignFolderBrowse() {
  Form f;
  f.name = "frmFolderBrowse";
  // The design gives the inside: the controls keep equal margins left and
  // right of it.
  f.clientWidth = 6135;
  f.clientHeight = 3585;
  f.controlBox = false;
  f.showInTaskbar = false;

  Control drive = Make("Drive1", ControlKind::ComboBox, {120, 120, 3255, 360});
  // The folder tree takes the place of the host of the shell's dialog; it
  // has the window's font.
  Control tree = Make(kTree, ControlKind::FolderTree, {120, 600, 5895, 1815});
  Control text = Make("Text1", ControlKind::TextBox, {120, 2520, 5895, 372});
  text.foreColour = kDarkBlue;
  text.readOnly = false;
  text.multiLine = false;
  Control restore = Make("cmdRestDefault", ControlKind::Button, {120, 3000, 2895, 495});
  restore.font = SansSerif(9.75);
  restore.visible = false;
  Control cancel = Make("Command2", ControlKind::Button, {3120, 3000, 1455, 492});
  cancel.font = SansSerif(12, true);
  Control ok = Make("Command1", ControlKind::Button, {4680, 3000, 1332, 492});
  ok.font = SansSerif(12, true);
  f.controls = {drive, tree, text, restore, cancel, ok};
  f.timers = {{kTimer, kRestorePhaseMs, false}};
  return f;
}

Form LoadFolderBrowse(RunContext& ctx) {
  Form f = DesignFolderBrowse();
  const Language language = ctx.Language;
  if (language == Language::Spanish || language == Language::Italian ||
      language == Language::Portuguese)
    f["Command2"].font.points = kNarrowCancelPoints;
  if (NeedsLanguageFont(language)) {
    for (const char* name : {kTree, "Drive1", "Text1", "Command1", "Command2"})
      ApplyLanguageFont(language, f[name].font, 0);
    ApplyLanguageFont(language, f["cmdRestDefault"].font, kRestoreLanguagePoints);
  }
  f.caption = Text(ctx, kEnglishCaption, msg::SelectedFolder);
  f["cmdRestDefault"].text = Text(ctx, kEnglishRestore, msg::RestoreDefaults);
  f["Command2"].text = Text(ctx, kEnglishCancel, msg::Cancel);
  f["Command1"].text = Text(ctx, kEnglishOk, msg::Ok);
  return f;
}

FolderBrowseWindow::FolderBrowseWindow(RunContext& ctx, std::string folderListPath,
                                       std::string drive)
    : ctx_(ctx),
      folderListPath_(std::move(folderListPath)),
      drive_(std::move(drive)),
      form_(LoadFolderBrowse(ctx)) {
  form_[kTree].text = folderListPath_;
  WireEvents();
}

void FolderBrowseWindow::WireEvents() {
  events_.onActivate = [this] { Activate(); };
  events_.onClick = [this](const std::string& name) {
    if (name == "Command1") {
      Ok();
    } else if (name == "Command2") {
      Cancel();
    } else if (name == "cmdRestDefault") {
      RestoreDefault();
    }
  };
  events_.onChange = [this](const std::string& name) {
    if (name == kTree) {
      SelectionChanged(form_[kTree].text);
    } else if (name == "Drive1") {
      DriveChanged();
    } else if (name == "Text1") {
      TextChanged();
    }
  };
  events_.onTimer = [this](const std::string& name) {
    if (name == kTimer) TimerElapsed();
  };
  // Without a control box only Alt+F4 asks to close: that is Cancel.
  events_.onCloseRequest = [this] { Cancel(); };
}

// --- programmatic changes raise the control's change, as a user's would ----

void FolderBrowseWindow::SetDrive(const std::string& letter) {
  Control& list = form_["Drive1"];
  const std::string before = ChosenDrive(list);
  SetDriveList(ctx_, list, letter);
  if (ChosenDrive(list) != before) DriveChanged();
}

void FolderBrowseWindow::SetText(const std::string& text) {
  Control& box = form_["Text1"];
  if (box.text == text) return;
  box.text = text;
  TextChanged();
}

// The tree starts again at `folder`. It raises no change for that; the
// folder it starts at is its report, which InitFiring may ignore.
void FolderBrowseWindow::Reload(const std::string& folder) {
  Control& tree = form_[kTree];
  tree.text = folder;
  ++tree.value;
  SelectionChanged(folder);
}

// --- handlers ----------------------------------------------------------------

void FolderBrowseWindow::Activate() {
  if (activated_) return;
  activated_ = true;
  fields_.dontrefire = true;
  SetDrive(drive_);
  SetText(ctx_.State.InitText1);
  form_["cmdRestDefault"].visible = false;
  fields_.dontrefire = false;
  fields_.InitFiring = false;
}

void FolderBrowseWindow::SelectionChanged(const std::string& path) {
  if (fields_.InitFiring) return;
  SetText(path);
  // Only a drive letter can go into the drive list (not the start of a
  // network path).
  if (!path.empty() && IsDriveLetter(path[0])) {
    const std::string letter = Upper(path.substr(0, 1));
    if (letter != ChosenDrive(form_["Drive1"])) {
      fields_.dontrefire = true;
      SetDrive(letter);
    }
  }
  fields_.SelectedFolder = form_["Text1"].text;
}

void FolderBrowseWindow::DriveChanged() {
  const std::string letter = ChosenDrive(form_["Drive1"]);
  if (fields_.dontrefire) {
    fields_.dontrefire = false;
    return;
  }
  if (!ctx_.platform.FolderExists(Root(letter))) return DriveNotReady();
  if (Upper(letter + ":") != Upper(folderListPath_.substr(0, 2))) {
    Reload(Root(letter));
    return;
  }
  // The default folder's drive: back to the default folder.
  fields_.InitFiring = true;
  SetText(ctx_.State.InitText1);
  form_.TimerNamed(kTimer).enabled = true;
  Reload(folderListPath_);
}

// The notice, then the list goes back to the drive the tree still shows, so
// that list and tree agree.
void FolderBrowseWindow::DriveNotReady() {
  ShowNotice(ctx_, Text(ctx_, kDriveNotReady, msg::NotValid));
  const std::string& shown = form_[kTree].text;
  const std::string back = !shown.empty() && IsDriveLetter(shown[0]) ? shown.substr(0, 1) : drive_;
  fields_.dontrefire = true;
  SetDrive(back);
  fields_.dontrefire = false;
}

void FolderBrowseWindow::TextChanged() {
  const std::string& text = form_["Text1"].text;
  fields_.SelectedFolder = text;
  const std::string& initial = ctx_.State.InitText1;
  if (!initial.empty() && text != initial) form_["cmdRestDefault"].visible = true;
}

void FolderBrowseWindow::RestoreDefault() {
  fields_.InitFiring = true;
  fields_.dontrefire = true;
  SetDrive(drive_);
  SetText(ctx_.State.InitText1);
  fields_.SelectedFolder = form_["Text1"].text;
  form_.TimerNamed(kTimer).enabled = true;
  Reload(folderListPath_);
  fields_.dontrefire = true;
}

void FolderBrowseWindow::TimerElapsed() { EndRestorePhase(); }

// Stopping Timer1 ends the restore phase; its guards must not outlive it.
void FolderBrowseWindow::EndRestorePhase() {
  form_.TimerNamed(kTimer).enabled = false;
  fields_.dontrefire = false;
  fields_.InitFiring = false;
}

void FolderBrowseWindow::Ok() {
  EndRestorePhase();
  if (Trim(form_["Text1"].text).empty()) {
    ShowNotice(ctx_, kNoFolderNotice);
    return;
  }
  fields_.ChangeTheFolder = true;
  fields_.Cancelled = false;
  events_.close = true;
}

void FolderBrowseWindow::Cancel() {
  EndRestorePhase();
  fields_.ChangeTheFolder = false;
  events_.close = true;
}

void FolderBrowseWindow::Show() { ctx_.host.ShowModal(form_, events_); }

FolderChoice BrowseForInstallFolder(RunContext& ctx, const std::string& folderListPath,
                                    const std::string& drive) {
  FolderBrowseWindow window(ctx, folderListPath, drive);
  window.Show();
  return {window.fields().Cancelled, window.fields().SelectedFolder};
}

}  // namespace nyx::ui
