// Install: the classic one-window installer (drive list, folder list, folder
// text box, link check boxes, Install Now) and the holder of the run's
// install state. Its load computes the default install folder that every
// main window starts from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "flow/install_flow.h"
#include "platform/form_model.h"
#include "ui/install_msg.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// Notices that the classic window and the wizard share.
constexpr char kNonAdminFolderAdvice[] =
    "Because you are not an Administrator user, it is highly suggested that you install to the "
    "default folder.  If you choose a different folder, the installation may fail.";
constexpr char kDisclaimerFileMissing[] =
    "The license/disclaimer file specified for this language cannot be found. You cannot "
    "install this program.";

// The steps of Install Now that reach beyond this window (the flow's steps,
// the disclaimer and completion windows), replaceable so that a test can
// follow their order without a real install.
struct InstallNowSteps : InstallSteps {
  std::function<void(RunContext&)> showDisclaimer;
  std::function<void(RunContext&)> showSuccess;  // ends the run

  // The real ones over `flow`.
  static InstallNowSteps Standard(InstallFlow& flow);
};

// The answers the flow asks of the windows: the create-folder question.
FlowPrompts WindowPrompts();

// Install Now as the classic window does it, without the window: the silent
// runs of an upgrade. The please-wait window shows at SilentLevel::Silent.
void InstallWithoutWindow(InstallFlow& flow, const InstallNowSteps& steps);

class InstallWindow {
 public:
  InstallWindow(InstallFlow& flow, InstallNowSteps steps);
  explicit InstallWindow(InstallFlow& flow);

  // The flow's load, then the window's lists, texts and options: the drive
  // and folder lists at the default folder. A failure ends the run with its
  // notice.
  void Load();
  // The window's lists, texts and options for the flow as it is loaded.
  void Present();
  // The first activation takes the splash away and records the setup type
  // for later loads.
  void Activate();
  // Captions, fonts and the check-box layout.
  void SetCaptionsAndOptions();

  // The handlers of the window's controls.
  void InstallNow();
  void Cancel();
  void RestoreDefaults();
  void DriveChanged();
  // Opens entry `index` of the folder list: a folder above the current one
  // or one of its subfolders.
  void OpenFolderEntry(int index);
  void TextChanged();
  void TextClicked();
  void CheckBoxClicked(const std::string& name);
  void KeyDown(const KeyPress& key);

  // Shows the window modally; it ends the run itself.
  void Show();

  Form& form() { return form_; }
  const Form& form() const { return form_; }
  FormEvents& events() { return events_; }
  // The folder list's path ("C:\" for a root, else without trailing
  // backslash).
  const std::string& FolderListPath() const { return folderPath_; }
  // The drive letter the drive list shows.
  const std::string& Drive() const { return drive_; }
  bool TextLocked() const { return textLocked_; }

 private:
  void SetDrive(const std::string& letter);
  void SetFolderListPath(const std::string& path);
  void ListSubfolders();
  void SetText(const std::string& text);
  void ApplyUpgradeVariant();
  void LayOutLinkCheckBoxes();
  bool UpgradeMode3() const;
  void InstallStopped();
  void TakeChoices();
  void WireEvents();

  InstallFlow& flow_;
  RunContext& ctx_;
  InstallNowSteps steps_;
  Form form_;
  FormEvents events_;
  PleaseWaitWindow pleaseWait_;
  std::string drive_;
  std::string folderPath_;
  bool textLocked_ = false;
  bool loading_ = false;        // programmatic changes raise no folder notices
  bool shiftedUp_ = false;      // the once-per-form-life layout change is done
  bool enlargedForScope_ = false;
};

// The design of the window, before the load gives it texts.
Form DesignInstall();

}  // namespace nyx::ui
