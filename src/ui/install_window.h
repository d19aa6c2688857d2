// Install: the classic one-window installer (drive list, folder list, folder
// text box, link check boxes, Install Now) and the holder of the run's
// install state. Its load computes the default install folder that every
// main window starts from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/form_model.h"
#include "ui/install_msg.h"
#include "ui/install_run.h"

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

// The steps of Install Now that reach beyond this window, replaceable so that
// a test can follow their order without a real install.
struct InstallNowSteps {
  std::function<void(RunContext&)> showDisclaimer;
  std::function<bool(RunContext&, const std::string& folderText)> confirmFolder;
  std::function<RunResult(RunContext&, LinkScopeBoxes, uint32_t& elapsedMs)> run;
  std::function<void(RunContext&, uint32_t elapsedMs)> keepBusy;
  std::function<void(RunContext&)> cleanUp;
  std::function<void(RunContext&)> showSuccess;  // ends the run

  // The real ones: the disclaimer and completion windows, the shared
  // folder confirmation and run.
  static InstallNowSteps Standard();
};

class InstallWindow {
 public:
  explicit InstallWindow(RunContext& ctx, InstallNowSteps steps = InstallNowSteps::Standard());

  // The load sequence: version, setup folder, the computer checks, the
  // folders and the second parser pass, the prerequisites, the base folder,
  // the drive and folder lists, the writability test and the default
  // folder. A failure ends the run with its notice.
  void Load();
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
  void LoadSteps();
  void ChooseWritableDrive();
  bool DecideDefaultFolder();
  void SetDrive(const std::string& letter);
  void SetFolderListPath(const std::string& path);
  void ListSubfolders();
  void SetText(const std::string& text);
  void ApplyUpgradeVariant();
  void LayOutLinkCheckBoxes();
  bool UpgradeMode3() const;
  void FinishInstall();
  void InstallStopped();
  void ShowDisclaimerWhenThereIsOne();
  void WireEvents();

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

// The builder version recorded in the setup program's own version resource.
std::string SetupBuilderVersion(RunContext& ctx);

// The design of the window, before the load gives it texts.
Form DesignInstall();

}  // namespace nyx::ui
