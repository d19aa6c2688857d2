// frmFolderBrowse: the window in which the user picks another install folder
// (a drive list, a folder tree, the chosen path, OK, Cancel, Restore Default).
#pragma once

#include <string>

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// What the window reports when it closes.
struct FolderChoice {
  bool cancelled = true;       // Cancelled: true unless OK was accepted
  std::string selectedFolder;  // SelectedFolder: the path in the text box
};

// The window's own fields.
struct FolderBrowseFields {
  bool Cancelled = true;         // until OK is accepted
  std::string SelectedFolder;    // the text box, kept current
  bool ChangeTheFolder = false;  // true after OK, false after Cancel
  // While set, the tree's selection reports are ignored: the first
  // activation and each restore phase (until Timer1 or OK or Cancel).
  bool InitFiring = true;
  // While set, the next drive-list change does not reload the tree.
  bool dontrefire = false;
};

class FolderBrowseWindow {
 public:
  // `folderListPath` and `drive` are the classic window's folder list path
  // and drive letter; the tree starts at the folder list path, and the
  // default folder that the window restores is State.InitText1.
  FolderBrowseWindow(RunContext& ctx, std::string folderListPath, std::string drive);

  // The handlers of the window.
  void Activate();  // the first activation only
  // The tree reports the folder the user selected in it.
  void SelectionChanged(const std::string& path);
  void DriveChanged();
  void TextChanged();
  void RestoreDefault();
  void TimerElapsed();
  void Ok();
  void Cancel();

  // Shows the window modally until OK or Cancel.
  void Show();

  Form& form() { return form_; }
  FormEvents& events() { return events_; }
  const FolderBrowseFields& fields() const { return fields_; }

 private:
  void SetDrive(const std::string& letter);
  void SetText(const std::string& text);
  void Reload(const std::string& folder);
  void EndRestorePhase();
  void DriveNotReady();
  void WireEvents();

  RunContext& ctx_;
  const std::string folderListPath_;
  const std::string drive_;
  Form form_;
  FormEvents events_;
  FolderBrowseFields fields_;
  bool activated_ = false;
};

// The design of the window, before the load gives it texts.
Form DesignFolderBrowse();

// Builds the window with the texts and fonts of the current language.
Form LoadFolderBrowse(RunContext& ctx);

// Shows the window modally and returns its two results.
FolderChoice BrowseForInstallFolder(RunContext& ctx, const std::string& folderListPath,
                                    const std::string& drive);

}  // namespace nyx::ui
