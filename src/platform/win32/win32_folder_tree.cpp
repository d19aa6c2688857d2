#include "platform/win32/win32_folder_tree.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

namespace nyx::win32 {

namespace {

// Marks our trees among the controls that notify (in the tree's user data,
// which the control leaves to its owner).
constexpr LONG_PTR kTreeMark = 0x4E594654;
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                             TVS_LINESATROOT | TVS_SHOWSELALWAYS;
// Longest folder name plus its end.
constexpr int kNameChars = MAX_PATH + 1;

// Reading a drive without a disk must fail quietly instead of asking the
// user to insert one.
class QuietDriveErrors {
 public:
  QuietDriveErrors() : old_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~QuietDriveErrors() { SetErrorMode(old_); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  UINT old_;
};

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring DriveRoot(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }

// The folders the tree shows: what the shell shows by default, so hidden
// folders stay out (system-only folders, marked so for their own icons or
// settings, stay in).
bool Shown(const WIN32_FIND_DATAW& found) {
  const DWORD a = found.dwFileAttributes;
  if (!(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_HIDDEN)) return false;
  const wchar_t* name = found.cFileName;
  return !(name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)));
}

// Calls `visit(name)` for each shown subfolder of `folder` until it returns
// false.
template <typename Visit>
void ForEachSubfolder(const std::wstring& folder, Visit visit) {
  QuietDriveErrors quiet;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Join(folder, L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (Shown(found) && !visit(std::wstring(found.cFileName))) break;
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

bool HasSubfolders(const std::wstring& folder) {
  bool any = false;
  ForEachSubfolder(folder, [&](const std::wstring&) {
    any = true;
    return false;
  });
  return any;
}

// The index of a path's small icon in the system image list.
int SmallIcon(const std::wstring& path, DWORD attributes, UINT flags) {
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(path.c_str(), attributes, &info, sizeof info,
                      SHGFI_SYSICONINDEX | SHGFI_SMALLICON | flags))
    return 0;
  return info.iIcon;
}

// The generic folder icons, closed and open, without touching any folder.
int FolderIcon(bool open) {
  static const int closed =
      SmallIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES);
  static const int opened = SmallIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY,
                                      SHGFI_USEFILEATTRIBUTES | SHGFI_OPENICON);
  return open ? opened : closed;
}

// Folders have 0 in their item data; a drive has its letter, so that a path
// is the drive's root and the texts of the folders below it.
HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const std::wstring& text,
                 int icon, int selectedIcon, LPARAM data) {
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  TVITEMW& item = insert.item;
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  item.iImage = icon;
  item.iSelectedImage = selectedIcon;
  // Asked when the item is first drawn: only folders on screen are read.
  item.cChildren = I_CHILDRENCALLBACK;
  item.lParam = data;
  return TreeView_InsertItem(tree, &insert);
}

struct ItemData {
  std::wstring text;
  LPARAM data = 0;
};

ItemData ItemOf(HWND tree, HTREEITEM item) {
  wchar_t text[kNameChars] = {};
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT | TVIF_PARAM;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = kNameChars;
  if (!TreeView_GetItem(tree, &tv)) return {};
  return {text, tv.lParam};
}

std::wstring ItemPath(HWND tree, HTREEITEM item) {
  std::vector<std::wstring> names;
  for (HTREEITEM at = item; at != nullptr;) {
    const HTREEITEM parent = TreeView_GetParent(tree, at);
    const ItemData d = ItemOf(tree, at);
    if (parent == nullptr) {
      if (d.data == 0) return {};
      std::wstring path = DriveRoot(static_cast<wchar_t>(d.data));
      for (auto name = names.rbegin(); name != names.rend(); ++name) path = Join(path, *name);
      return path;
    }
    names.push_back(d.text);
    at = parent;
  }
  return {};
}

bool ListedDriveType(UINT type) { return type == DRIVE_FIXED || type == DRIVE_REMOVABLE; }

std::wstring Trimmed(const wchar_t* text) {
  std::wstring s = text;
  const size_t first = s.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return s.substr(first, s.find_last_not_of(L' ') - first + 1);
}

// A drive's name as the shell gives it ("Local Disk (C:)"), without the
// blank that a shell may leave before the letter of a drive without a label.
std::wstring DriveName(const std::wstring& root, const SHFILEINFOW& info) {
  const std::wstring name = Trimmed(info.szDisplayName);
  return name.empty() ? L"(" + root.substr(0, 2) + L")" : name;
}

// A drive's item, with the shell's name and icon, placed among the others
// by its letter.
HTREEITEM AddDrive(HWND tree, wchar_t letter) {
  const std::wstring root = DriveRoot(letter);
  SHFILEINFOW info = {};
  {
    QuietDriveErrors quiet;
    SHGetFileInfoW(root.c_str(), 0, &info, sizeof info,
                   SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  }
  const std::wstring name = DriveName(root, info);
  HTREEITEM after = TVI_FIRST;
  for (HTREEITEM at = TreeView_GetRoot(tree); at != nullptr;
       at = TreeView_GetNextSibling(tree, at)) {
    if (ItemOf(tree, at).data > letter) break;
    after = at;
  }
  return Insert(tree, TVI_ROOT, after, name, info.iIcon, info.iIcon, letter);
}

HTREEITEM FindDrive(HWND tree, wchar_t letter) {
  for (HTREEITEM at = TreeView_GetRoot(tree); at != nullptr;
       at = TreeView_GetNextSibling(tree, at))
    if (ItemOf(tree, at).data == letter) return at;
  return nullptr;
}

HTREEITEM FindChild(HWND tree, HTREEITEM parent, const std::wstring& name) {
  for (HTREEITEM at = TreeView_GetChild(tree, parent); at != nullptr;
       at = TreeView_GetNextSibling(tree, at))
    if (lstrcmpiW(ItemOf(tree, at).text.c_str(), name.c_str()) == 0) return at;
  return nullptr;
}

void SetHasChildren(HWND tree, HTREEITEM item, bool has) {
  TVITEMW tv = {};
  tv.mask = TVIF_CHILDREN;
  tv.hItem = item;
  tv.cChildren = has ? 1 : 0;
  TreeView_SetItem(tree, &tv);
}

// Reads the subfolders of an item that has none loaded yet, in the order
// Explorer uses (numbers by value).
void Populate(HWND tree, HTREEITEM item) {
  if (TreeView_GetChild(tree, item) != nullptr) return;
  const std::wstring path = ItemPath(tree, item);
  std::vector<std::wstring> names;
  if (!path.empty())
    ForEachSubfolder(path, [&](const std::wstring& name) {
      names.push_back(name);
      return true;
    });
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
  });
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  for (const std::wstring& name : names)
    Insert(tree, item, TVI_LAST, name, FolderIcon(false), FolderIcon(true), 0);
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  if (names.empty()) SetHasChildren(tree, item, false);
}

void CollapseAll(HWND tree, HTREEITEM first) {
  for (HTREEITEM at = first; at != nullptr; at = TreeView_GetNextSibling(tree, at)) {
    if (!(TreeView_GetItemState(tree, at, TVIS_EXPANDED) & TVIS_EXPANDED)) continue;
    CollapseAll(tree, TreeView_GetChild(tree, at));
    TreeView_Expand(tree, at, TVE_COLLAPSE);
  }
}

// Scrolls so that `item` shows in the middle of the tree, with the folders
// around it.
void ScrollToMiddle(HWND tree, HTREEITEM item) {
  TreeView_EnsureVisible(tree, item);
  HTREEITEM top = item;
  for (UINT up = TreeView_GetVisibleCount(tree) / 2; up > 0; --up) {
    const HTREEITEM above = TreeView_GetPrevVisible(tree, top);
    if (above == nullptr) break;
    top = above;
  }
  TreeView_Select(tree, top, TVGN_FIRSTVISIBLE);
}

void AddDrives(HWND tree) {
  const DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    const wchar_t letter = static_cast<wchar_t>(L'A' + i);
    if (ListedDriveType(GetDriveTypeW(DriveRoot(letter).c_str()))) AddDrive(tree, letter);
  }
}

// The explorer look of the tree where the system has visual styles.
void UseExplorerTheme(HWND tree) {
  using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  static const HMODULE uxtheme = LoadLibraryW(L"uxtheme.dll");
  if (uxtheme == nullptr) return;
  const auto setTheme = reinterpret_cast<SetWindowThemeFn>(
      reinterpret_cast<void*>(GetProcAddress(uxtheme, "SetWindowTheme")));
  if (setTheme) setTheme(tree, L"Explorer", nullptr);
}

}  // namespace

HWND CreateFolderTree(HWND parent, int id, const RECT& r, HFONT font) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"", kTreeStyle, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (tree == nullptr) return nullptr;
  SetWindowLongPtrW(tree, GWLP_USERDATA, kTreeMark);
  UseExplorerTheme(tree);
  if (font) SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The system's image list is shared; the tree does not destroy it.
  SHFILEINFOW info = {};
  const auto icons = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (icons) TreeView_SetImageList(tree, icons, TVSIL_NORMAL);
  AddDrives(tree);
  return tree;
}

void ShowFolderTreeAt(HWND tree, const std::wstring& path) {
  std::wstring p = path;
  std::replace(p.begin(), p.end(), L'/', L'\\');
  if (p.size() < 2 || p[1] != L':') return;
  const wchar_t letter = p[0] >= L'a' && p[0] <= L'z' ? static_cast<wchar_t>(p[0] - L'a' + L'A')
                                                       : p[0];
  if (letter < L'A' || letter > L'Z') return;
  HTREEITEM at = FindDrive(tree, letter);
  // A drive the tree does not list (a network or CD drive) that the
  // computer has is added for this path.
  if (at == nullptr && GetDriveTypeW(DriveRoot(letter).c_str()) > DRIVE_NO_ROOT_DIR)
    at = AddDrive(tree, letter);
  if (at == nullptr) return;

  // The tree shows only the way to the new folder.
  CollapseAll(tree, TreeView_GetRoot(tree));
  size_t start = 2;
  while (start < p.size()) {
    while (start < p.size() && p[start] == L'\\') ++start;
    if (start >= p.size()) break;
    const size_t end = std::min(p.find(L'\\', start), p.size());
    Populate(tree, at);
    HTREEITEM child = FindChild(tree, at, p.substr(start, end - start));
    if (child == nullptr) break;
    TreeView_Expand(tree, at, TVE_EXPAND);
    at = child;
    start = end;
  }
  TreeView_SelectItem(tree, at);
  ScrollToMiddle(tree, at);
}

std::wstring FolderTreeSelection(HWND tree) {
  const HTREEITEM selected = TreeView_GetSelection(tree);
  return selected ? ItemPath(tree, selected) : std::wstring();
}

std::optional<std::wstring> FolderTreeNotify(NMHDR* header) {
  if (header == nullptr || GetWindowLongPtrW(header->hwndFrom, GWLP_USERDATA) != kTreeMark)
    return std::nullopt;
  HWND tree = header->hwndFrom;
  switch (header->code) {
    case TVN_ITEMEXPANDINGW: {
      const auto* n = reinterpret_cast<NMTREEVIEWW*>(header);
      if (n->action & TVE_EXPAND) Populate(tree, n->itemNew.hItem);
      break;
    }
    case TVN_GETDISPINFOW: {
      auto* d = reinterpret_cast<NMTVDISPINFOW*>(header);
      if (d->item.mask & TVIF_CHILDREN) {
        d->item.cChildren = HasSubfolders(ItemPath(tree, d->item.hItem)) ? 1 : 0;
        d->item.mask |= TVIF_DI_SETITEM;
      }
      break;
    }
    case TVN_SELCHANGEDW: {
      const auto* n = reinterpret_cast<NMTREEVIEWW*>(header);
      if (n->action == TVC_BYMOUSE || n->action == TVC_BYKEYBOARD)
        return ItemPath(tree, n->itemNew.hItem);
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace nyx::win32
