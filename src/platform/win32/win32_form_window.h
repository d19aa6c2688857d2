// One form as the Win32 window host shows it: its window, the child window
// of each control and what each last showed. Shared by the host's files:
// win32_form_sync.cpp makes the windows show the model, win32_window_host.cpp
// runs the window procedure, the events and the loops.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32_window_host.h"
#include "platform/form_model.h"

namespace nyx::win32 {

constexpr int kFirstControlId = 100;
constexpr UINT_PTR kFirstTimerId = 1;
// The window property that holds the name of a form or control as a global
// atom, so that tools driving the windows (and support staff) can find them
// whatever the language.
constexpr wchar_t kNameProperty[] = L"NyxName";
void SetName(HWND window, const std::string& name);
void ForgetName(HWND window);

int ToPixels(int twips, int dpi);
int ToTwips(int pixels, int dpi);
// The font at `dpi`, made once and kept for the program's life.
HFONT FontFor(const ui::Font& font, int dpi);
COLORREF ColourOr(ui::Colour c, int systemColour);

// The window of one control and the control as the window last showed it.
struct ChildWindow {
  HWND hwnd = nullptr;
  // The window's class and styles as created; a control whose wanted class
  // or styles change gets a new window.
  const wchar_t* windowClass = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  bool synced = false;  // `last` is what the window shows
  ui::Control last;
  HICON picture = nullptr;           // a button's picture
  HIMAGELIST pictureList = nullptr;  // a standard button's picture, as the button takes it
  HBITMAP bitmap = nullptr;          // a picture control's image
  COLORREF pictureBackground = 0;
  std::vector<std::string> listed;  // a combo or list box's entries
  // A text the form paints (a transparent label, a frame's caption) is
  // carried by a static window of its own that shows exactly what the form
  // would show there, so that screen readers and tools that read window
  // texts find it.
  HWND textWindow = nullptr;
};

struct Win32WindowHost::FormWindow {
  FormWindow();
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  ui::Form* form = nullptr;
  ui::FormEvents* events = nullptr;
  int dpi = 96;
  HWND hwnd = nullptr;
  HBRUSH background = nullptr;
  bool ownBrush = false;
  ui::Colour backColour = ui::kDefaultColour;
  bool captionShown = false;
  std::string caption;
  // Every control by index; windowless ones have no window.
  std::map<int, ChildWindow> children;
  std::map<UINT_PTR, int> timers;  // running timer id -> interval
  std::vector<HICON> icons;        // the window's own icons
  std::map<COLORREF, HBRUSH> brushes;
  std::string appliedFocus;  // Form::focus as last applied
  HWND lastFocus = nullptr;  // the control to focus when the window is activated
  bool syncing = false;      // the host itself is changing the windows
  int pressed = -1;          // the windowless control the left button went down on
};

using FormWindow = Win32WindowHost::FormWindow;

// The live form that `window` (the form or any window inside it) belongs
// to; nullptr for other windows and for forms already gone.
FormWindow* FormOf(HWND window);
bool IsAlive(const FormWindow* w);

// Shapes, frames and transparent labels have no window of their own: the
// form paints them. Those with a text get a text window (ChildWindow::
// textWindow) that draws the form's own picture of its place, lies below
// every control window and lets the mouse through to the form.
bool IsWindowless(const ui::Control& c);
bool HasWindow(const ui::Control& c);

// Index of the control whose window is `child` (a direct child of the form);
// -1 when none.
int IndexOfWindow(const FormWindow& w, HWND child);
// The control as its window last showed it; nullptr when none.
const ui::Control* ShownControl(const FormWindow& w, HWND child);

HBRUSH BrushFor(FormWindow& w, COLORREF colour);
// The colour behind control `index`: a filled shape under it, or the form.
COLORREF BackgroundOf(const FormWindow& w, size_t index);

// The control without a window of its own (or a picture or animation, which
// let the mouse through) at `point` of the form's client area; -1 when none.
int MouseControlAt(const FormWindow& w, POINT point);

// Creates, changes and removes child windows until they show the model.
void SyncControls(FormWindow& w);
void SyncBackground(FormWindow& w);
void PaintWindowless(HDC dc, const FormWindow& w);
// The size and place of the form's window for the model, centred.
void PlaceForm(HWND hwnd, const ui::Form& f, int dpi);

}  // namespace nyx::win32
