// A folder tree: the computer's fixed and removable drives at the root and
// their folders below them, each branch read when it is first opened, with
// the shell's small drive and folder icons. The window that holds a tree
// passes the tree's WM_NOTIFY messages to FolderTreeNotify.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace nyx::win32 {

// Creates the tree as child window `id` of `parent` at `r` (client pixels)
// in `font`.
HWND CreateFolderTree(HWND parent, int id, const RECT& r, HFONT font);

// Opens the tree down to `path` and selects its deepest level that exists
// (the drive itself when none of its folders does). A path on a drive that
// the computer does not have selects nothing. The selection is not a user's,
// so FolderTreeNotify does not report it.
void ShowFolderTreeAt(HWND tree, const std::wstring& path);

// The full path of the selected folder ("C:\" for a drive); empty when
// nothing is selected.
std::wstring FolderTreeSelection(HWND tree);

// Answers a notification of a folder tree: reads a branch as it opens and
// tells which folders have subfolders. Returns the selected folder's path
// when the user selected another folder with the mouse or the keyboard;
// nullopt otherwise and for notifications of other controls. The window
// procedure then returns 0 for the WM_NOTIFY.
std::optional<std::wstring> FolderTreeNotify(NMHDR* header);

}  // namespace nyx::win32
