// frmFolderBrowse: the window in which the user picks another install folder
// (a drive list, a folder tree, the chosen path, OK, Cancel, Restore Default).
#pragma once

#include <string>

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// What the window reports when it closes.
struct FolderChoice {
  bool cancelled = true;       // Cancelled: true unless OK was accepted
  std::string selectedFolder;  // SelectedFolder: the path in the text box
};

// Shows the window modally. `folderListPath` and `drive` are the classic
// window's folder list path and drive letter; the tree starts at the folder
// list path and Restore Default goes back to State.InitText1.
FolderChoice BrowseForInstallFolder(RunContext& ctx, const std::string& folderListPath,
                                    const std::string& drive);

}  // namespace nyx::ui
