// NYX Demo Notes: the sample application that the NYX Setup demo installs.
// A small notes viewer: it lists the .txt files of the "data" folder beside
// the program and shows the chosen one, read-only. Wide Win32 API only, no
// DLL beyond the system's own.
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nyxnotes_resources.h"

namespace {

constexpr wchar_t kAppName[] = L"NYX Demo Notes";
constexpr wchar_t kWindowClass[] = L"NyxDemoNotesWindow";
constexpr wchar_t kDataFolderName[] = L"data";
// Matched without regard to case at the end of each file name, then cut off again by Title, so the
// list shows "Shopping" for "Shopping.TXT".
constexpr wchar_t kNoteExtension[] = L".txt";
// Notes are short texts; a bigger file is named, not loaded.
constexpr LONGLONG kMaxNoteBytes = 4 * 1024 * 1024;

// kListId comes back in WM_COMMAND's low word beside the menu ids 200 to 202 of the resource
// header, so these ids must stay distinct from them.
enum ControlId { kListId = 10, kTextId = 11, kStatusId = 12 };

// Sizes in pixels at 96 DPI; scaled to the window's DPI when used.
constexpr int kWindowWidth = 680, kWindowHeight = 460;
// The smallest window the user can drag to, scaled by Px in WM_GETMINMAXINFO.
constexpr int kMinWidth = 380, kMinHeight = 260;
constexpr int kMargin = 8, kGap = 6, kTextMargin = 6;
// Layout gives the list 30% of the client width, held between these bounds.
constexpr int kListMinWidth = 150, kListMaxWidth = 240;
// Sizes in points, which MakeFont turns into pixel heights at app.dpi.
constexpr int kUiPoints = 9, kTextPoints = 10;

// The one state that the window procedure and every helper share; CreateControls fills the handles
// during WM_CREATE, and the two fonts are owned here, replaced by ApplyFonts and deleted at
// WM_DESTROY.
struct App {
  HWND window = nullptr;
  HWND list = nullptr;
  HWND text = nullptr;
  HWND status = nullptr;
  // Restored in WM_SETFOCUS, so that a window made active again returns the focus to the list or
  // the note as it was left.
  HWND focus = nullptr;  // the control that had the focus when the window was left
  HFONT uiFont = nullptr;
  HFONT textFont = nullptr;
  // The screen's DPI until the window exists, then the window's own; Px and MakeFont both read it,
  // so it is set before either is used.
  UINT dpi = 96;
  std::wstring folder;              // the "data" folder beside the program
  // Index i here is item i of the list box, since LoadNotes adds them in this order to a list
  // without LBS_SORT; ShowNote relies on that.
  std::vector<std::wstring> notes;  // file names, in list order
};

App app;

// ---- DPI ---------------------------------------------------------------------

// GetDpiForWindow exists from Windows 10 1607; earlier systems give every
// window the screen's DPI.
UINT DpiOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up once, at the first call; a null pointer means the system lacks the function.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32"), "GetDpiForWindow")));
  // With no window yet (the call in wWinMain), or when the function gives 0, the screen's DPI is
  // used instead.
  if (getDpiForWindow && hwnd) {
    if (UINT dpi = getDpiForWindow(hwnd)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // 96 when the device reports no usable value.
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Rounds as MulDiv does: at 144 DPI, kMargin 8 becomes 12 and kGap 6 becomes 9.
int Px(int at96) { return MulDiv(at96, static_cast<int>(app.dpi), 96); }

// The system's message font face at `points` for the window's DPI.
HFONT MakeFont(int points) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW face{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    face = metrics.lfMessageFont;
  else
    lstrcpynW(face.lfFaceName, L"MS Shell Dlg 2", LF_FACESIZE);
  // A negative height asks for the character height rather than the cell height; 9 points at 96
  // DPI give -MulDiv(9, 96, 72) = -12 pixels, at 144 DPI -18.
  face.lfHeight = -MulDiv(points, static_cast<int>(app.dpi), 72);
  face.lfWidth = 0;
  face.lfWeight = FW_NORMAL;
  face.lfQuality = CLEARTYPE_QUALITY;
  return CreateFontIndirectW(&face);
}

// Both fonts are made before the old ones are deleted, so the controls never hold a deleted font;
// runs at creation and again at each DPI change.
void ApplyFonts() {
  HFONT oldUi = app.uiFont, oldText = app.textFont;
  app.uiFont = MakeFont(kUiPoints);
  app.textFont = MakeFont(kTextPoints);
  SendMessageW(app.list, WM_SETFONT, reinterpret_cast<WPARAM>(app.uiFont), TRUE);
  SendMessageW(app.status, WM_SETFONT, reinterpret_cast<WPARAM>(app.uiFont), TRUE);
  SendMessageW(app.text, WM_SETFONT, reinterpret_cast<WPARAM>(app.textFont), TRUE);
  SendMessageW(app.text, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
               MAKELPARAM(Px(kTextMargin), Px(kTextMargin)));

  // List items with a little air around the text.
  HDC dc = GetDC(app.list);
  // The item height is measured with the new font, so it follows a DPI change.
  HGDIOBJ previous = SelectObject(dc, app.uiFont);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, previous);
  ReleaseDC(app.list, dc);
  // For example a font 16 pixels high at 96 DPI gives items of 22 pixels.
  SendMessageW(app.list, LB_SETITEMHEIGHT, 0, tm.tmHeight + Px(6));

  if (oldUi) DeleteObject(oldUi);
  if (oldText) DeleteObject(oldText);
}

// ---- notes on disk -------------------------------------------------------------

std::wstring ProgramFolder() {
  // Starts at MAX_PATH characters and doubles while the name does not fit, since a truncated
  // result returns the full buffer size.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    // On failure the data folder is taken relative to the current folder.
    if (n == 0) return L".";
    // A count below the buffer size means the whole name was written.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// The name must be longer than the extension, so a file named just ".txt" is not a note; the
// comparison ignores case.
bool HasNoteExtension(const std::wstring& name) {
  const size_t n = lstrlenW(kNoteExtension);
  return name.size() > n &&
         CompareStringOrdinal(name.c_str() + name.size() - n, static_cast<int>(n), kNoteExtension,
                              static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

// The .txt files of the folder in the order Explorer shows them ("note2"
// before "note10"). The pattern "*.txt" also matches longer extensions
// through short names, so the extension is checked again.
std::vector<std::wstring> FindNotes(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + L"\\*" + kNoteExtension).c_str(), FindExInfoBasic,
                                   &found, FindExSearchNameMatch, nullptr, 0);
  // No folder or no match gives an empty list, which LoadNotes shows as "no notes yet".
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && HasNoteExtension(found.cFileName))
      names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    // Runs of digits compare as numbers, which gives the order the comment above describes.
    return StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

// The system's text for an error code without its trailing line breaks and blanks, or "Error N."
// when the system has none.
std::wstring SystemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // n counts the characters written, without the terminating NUL.
  std::wstring text = n ? std::wstring(buffer, n) : L"Error " + std::to_wstring(error) + L".";
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text;
}

// Empty when there is nothing to convert or the conversion fails; with MB_ERR_INVALID_CHARS, bytes
// that are not valid UTF-8 make the size query return 0.
std::wstring Decode(UINT codePage, DWORD flags, const char* bytes, int size) {
  if (size == 0) return std::wstring();
  const int n = MultiByteToWideChar(codePage, flags, bytes, size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, bytes, size, &text[0], n);
  return text;
}

// A note is UTF-16 with its byte order mark, UTF-8 (with or without a mark)
// or, failing that, text in the system code page.
std::wstring DecodeNote(const std::string& bytes) {
  const char* data = bytes.data();
  int size = static_cast<int>(bytes.size());
  // Little-endian UTF-16: the two mark bytes are skipped and an odd last byte is dropped by (size
  // - 2) / 2.
  if (size >= 2 && static_cast<unsigned char>(data[0]) == 0xFF &&
      static_cast<unsigned char>(data[1]) == 0xFE)
    return std::wstring(reinterpret_cast<const wchar_t*>(data + 2), (size - 2) / 2);
  // The UTF-8 mark is removed before decoding so it does not show as a character.
  if (size >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) data += 3, size -= 3;
  std::wstring text = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, data, size);
  // An empty result with bytes left means the UTF-8 decoding refused them, so they are read in the
  // system code page; a lone byte 0xE9, for example, is not valid UTF-8.
  if (text.empty() && size > 0) text = Decode(CP_ACP, 0, data, size);
  return text;
}

// The edit control breaks lines only at CR LF, and ends its text at a NUL.
std::wstring ForDisplay(const std::wstring& text) {
  std::wstring out;
  // A little room for the CRs that lone line feeds gain.
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // A lone CR, a CR LF pair and a lone LF each become one CR LF: "a\rb\nc\r\nd" gives
    // "a\r\nb\r\nc\r\nd".
    if (c == L'\r') {
      out += L"\r\n";
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else if (c == L'\n') {
      out += L"\r\n";
    } else {
      // A NUL would end the control's text early, so it becomes a blank.
      out += c == L'\0' ? L' ' : c;
    }
  }
  return out;
}

// The text to show for a note file: its content, or why it cannot be shown.
std::wstring ReadNote(const std::wstring& path) {
  // Sharing reading and writing lets a note be shown while another program has it open for
  // writing.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return L"This note cannot be opened.\r\n\r\n" + SystemMessage(error);
  }
  LARGE_INTEGER size{};
  // When the size cannot be read the note is treated as empty and the read loop is skipped.
  if (!GetFileSizeEx(file, &size)) size.QuadPart = 0;
  if (size.QuadPart > kMaxNoteBytes) {
    CloseHandle(file);
    return L"This note is larger than 4 MB and is not shown.";
  }
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD total = 0;
  bool ok = true;
  // ReadFile can return fewer bytes than asked, so it is repeated until the buffer is full or the
  // file ends.
  while (total < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file, &bytes[total], static_cast<DWORD>(bytes.size() - total), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;  // the file became shorter while it was read
    total += got;
  }
  // Taken before CloseHandle can overwrite it; used only when a read failed.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) return L"This note cannot be read.\r\n\r\n" + SystemMessage(error);
  // Keeps only the bytes actually read when the file shrank.
  bytes.resize(total);
  return ForDisplay(DecodeNote(bytes));
}

// ---- window ----------------------------------------------------------------------

std::wstring Title(const std::wstring& fileName) {
  // Every name in app.notes passed HasNoteExtension, so it is always longer than the four
  // characters removed here.
  return fileName.substr(0, fileName.size() - lstrlenW(kNoteExtension));
}

void SetStatus(const std::wstring& text) {
  // Part 0 of the status bar, which has no other parts.
  SendMessageW(app.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// An index outside the list (LB_GETCURSEL gives -1 with nothing chosen) resets only the caption;
// the text shown stays.
void ShowNote(int index) {
  if (index < 0 || index >= static_cast<int>(app.notes.size())) {
    SetWindowTextW(app.window, kAppName);
    return;
  }
  const std::wstring& name = app.notes[static_cast<size_t>(index)];
  // The file is read again at each choice, so the note shows its current content.
  const std::wstring text = ReadNote(app.folder + L"\\" + name);
  SetWindowTextW(app.text, text.c_str());
  SetWindowTextW(app.window, (Title(name) + L" - " + kAppName).c_str());
}

// Fills the list again from the folder; the note shown stays chosen when it
// still exists.
void LoadNotes() {
  std::wstring chosen;
  // The choice is kept by name, not index, since indices move when files are added or removed.
  const int current = static_cast<int>(SendMessageW(app.list, LB_GETCURSEL, 0, 0));
  if (current >= 0 && current < static_cast<int>(app.notes.size()))
    chosen = app.notes[static_cast<size_t>(current)];

  app.notes = FindNotes(app.folder);
  // Redrawing is off while the list is emptied and refilled, so it is painted once instead of per
  // item.
  SendMessageW(app.list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(app.list, LB_RESETCONTENT, 0, 0);
  // Falls back to the first note when the chosen one no longer exists.
  int select = 0;
  for (size_t i = 0; i < app.notes.size(); ++i) {
    SendMessageW(app.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Title(app.notes[i]).c_str()));
    if (app.notes[i] == chosen) select = static_cast<int>(i);
  }
  SendMessageW(app.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(app.list, nullptr, TRUE);

  // The list is already empty here; the text explains where notes go.
  if (app.notes.empty()) {
    SetWindowTextW(app.text, (L"There are no notes yet.\r\n\r\nPut .txt files into the folder " +
                              app.folder + L" and press F5.")
                                 .c_str());
    SetWindowTextW(app.window, kAppName);
    SetStatus(L"No notes in " + app.folder);
    return;
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the note is shown directly.
  SendMessageW(app.list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
  ShowNote(select);
  const size_t n = app.notes.size();
  SetStatus(std::to_wstring(n) + (n == 1 ? L" note in " : L" notes in ") + app.folder);
}

// Fits the list and the note into the client area above the status bar; runs at each WM_SIZE and
// after a DPI change.
void Layout() {
  RECT client;
  GetClientRect(app.window, &client);
  // The status bar places itself along the bottom of its parent when it receives WM_SIZE, so its
  // height is read only afterwards.
  SendMessageW(app.status, WM_SIZE, 0, 0);
  RECT statusRect;
  GetWindowRect(app.status, &statusRect);
  const int statusHeight = statusRect.bottom - statusRect.top;

  const int margin = Px(kMargin), gap = Px(kGap);
  const int width = client.right, height = client.bottom - statusHeight;
  // At 96 DPI a client 680 wide gives 204, within 150 to 240; a client 1000 wide gives 300, held
  // to 240.
  const int listWidth = std::clamp(width * 3 / 10, Px(kListMinWidth), Px(kListMaxWidth));
  // Never negative when the window is very small.
  const int inner = std::max(height - 2 * margin, 0);
  const int textLeft = margin + listWidth + gap;

  // Both moves are applied in one step, so the two controls are repainted together.
  HDWP moves = BeginDeferWindowPos(2);
  moves = DeferWindowPos(moves, app.list, nullptr, margin, margin, listWidth, inner,
                         SWP_NOZORDER | SWP_NOACTIVATE);
  moves = DeferWindowPos(moves, app.text, nullptr, textLeft, margin,
                         std::max(width - textLeft - margin, 0), inner,
                         SWP_NOZORDER | SWP_NOACTIVATE);
  EndDeferWindowPos(moves);
}

void ShowAbout() {
  MSGBOXPARAMSW box{};
  box.cbSize = sizeof box;
  box.hwndOwner = app.window;
  box.hInstance = GetModuleHandleW(nullptr);
  const std::wstring text = std::wstring(kAppName) + L" " + NYXNOTES_VERSION_SHORT +
                            L"\n\nA small notes viewer, the sample application installed by "
                            L"the NYX Setup demo.\n\nNotes folder:\n" +
                            app.folder;
  box.lpszText = text.c_str();
  box.lpszCaption = L"About NYX Demo Notes";
  // MB_USERICON draws the icon lpszIcon names from hInstance.
  box.dwStyle = MB_OK | MB_USERICON;
  box.lpszIcon = MAKEINTRESOURCEW(IDI_NYXNOTES);
  MessageBoxIndirectW(&box);
}

// Runs inside WM_CREATE; false makes WM_CREATE return -1, so CreateWindowExW in wWinMain fails and
// the program exits with 1.
bool CreateControls(HWND window) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  app.window = window;
  // The window's own DPI replaces the screen's value set in wWinMain, before any font or size is
  // made.
  app.dpi = DpiOf(window);
  app.list = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTBOXW, nullptr,
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0,
      0, 0, window, reinterpret_cast<HMENU>(kListId), instance, nullptr);
  app.text = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, nullptr,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                                 ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL,
                             0, 0, 0, 0, window, reinterpret_cast<HMENU>(kTextId), instance,
                             nullptr);
  app.status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
                               0, 0, 0, 0, window, reinterpret_cast<HMENU>(kStatusId), instance,
                               nullptr);
  if (!app.list || !app.text || !app.status) return false;
  SendMessageW(app.text, EM_SETLIMITTEXT, 0, 0);  // the largest text the control holds
  // Fonts and item height are set before LoadNotes fills the list.
  ApplyFonts();
  // Must be set before LoadNotes, which reads it.
  app.folder = ProgramFolder() + L"\\" + kDataFolderName;
  LoadNotes();
  return true;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return CreateControls(window) ? 0 : -1;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus == app.list || focus == app.text) app.focus = focus;
      }
      break;
    case WM_SETFOCUS:
      // The list takes the focus until a control has been remembered.
      SetFocus(app.focus ? app.focus : app.list);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      // The smallest size follows the current DPI.
      limits->ptMinTrackSize = {Px(kMinWidth), Px(kMinHeight)};
      return 0;
    }
    case WM_DPICHANGED: {
      // The high word is the vertical DPI, equal to the horizontal one.
      app.dpi = HIWORD(wParam);
      // The fonts are rebuilt before the resize, so the layout that follows measures with them.
      ApplyFonts();
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      // Also needed when the suggested size equals the current one and no WM_SIZE arrives, since
      // margins and list width change with the DPI.
      Layout();
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // A read-only edit control asks here; the note reads best on the
      // ordinary window background.
      if (reinterpret_cast<HWND>(lParam) == app.text) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kListId:
          // Only a changed selection shows a note; other list notifications are ignored.
          if (HIWORD(wParam) == LBN_SELCHANGE)
            ShowNote(static_cast<int>(SendMessageW(app.list, LB_GETCURSEL, 0, 0)));
          return 0;
        case IDM_REFRESH:
          LoadNotes();
          return 0;
        // Leads to WM_DESTROY, which ends the message loop.
        case IDM_EXIT:
          DestroyWindow(window);
          return 0;
        case IDM_ABOUT:
          ShowAbout();
          return 0;
      }
      break;
    case WM_DESTROY:
      if (app.uiFont) DeleteObject(app.uiFont);
      if (app.textFont) DeleteObject(app.textFont);
      // Cleared so that no later call deletes them again.
      app.uiFont = app.textFont = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // The status bar's class comes from ICC_BAR_CLASSES and must be registered before CreateControls
  // creates it.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  // The large and small icons are each loaded at the sizes the system uses, so neither is a scaled
  // copy.
  windowClass.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDI_NYXNOTES), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                 GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(
      instance, MAKEINTRESOURCEW(IDI_NYXNOTES), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system brush, which is not deleted.
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_NYXNOTES_MENU);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass)) return 1;

  // The first size follows the screen's DPI; WM_DPICHANGED corrects it when
  // the window opens on a monitor with another one.
  app.dpi = DpiOf(nullptr);
  // WS_CLIPCHILDREN keeps the parent's background painting off the list, note and status bar.
  HWND window = CreateWindowExW(0, kWindowClass, kAppName, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, Px(kWindowWidth), Px(kWindowHeight),
                                nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, show);
  UpdateWindow(window);

  HACCEL keys = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_NYXNOTES_KEYS));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Accelerators are checked first, so their keys act before dialog navigation can take them.
    if (TranslateAcceleratorW(window, keys, &message)) continue;
    if (IsDialogMessageW(window, &message)) continue;  // Tab between list and note
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The exit code from WM_QUIT, 0 as posted by PostQuitMessage.
  return static_cast<int>(message.wParam);
}
