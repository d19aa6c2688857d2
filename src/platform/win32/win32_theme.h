// The visual style as this program may use it: the theme functions, loaded
// at run time because Windows before XP has no theme library, and the
// question whether the program runs with the common controls 6 that carry
// the style.
#pragma once

#include <windows.h>
#include <uxtheme.h>

namespace nyx::win32 {

// True when the program has common controls version 6 or later: their
// DllGetVersion says so, or (Wine's library under-reports its version) the
// program's activation context redirects comctl32.dll to the side-by-side
// common controls that its manifest asks for.
bool CommonControlsSixOrLater();

// A theme class of the visual style opened for one drawing; empty (falsy)
// when the style is off, the program runs without common controls 6, the
// class is unknown or none (nullptr) is asked for.
class ThemeData {
 public:
  ThemeData(HWND window, const wchar_t* themeClass);
  ~ThemeData();
  ThemeData(const ThemeData&) = delete;
  ThemeData& operator=(const ThemeData&) = delete;
  explicit operator bool() const { return theme_ != nullptr; }

  bool DrawBackground(HDC dc, int part, int state, const RECT& r, const RECT* clip = nullptr) const;
  // The inside of a part drawn in `bounds`; `bounds` itself when unknown.
  RECT ContentRect(HDC dc, int part, int state, const RECT& bounds) const;
  bool PartDefined(int part, int state) const;
  int Int(int part, int state, int property, int fallback) const;

 private:
  HTHEME theme_ = nullptr;
};

}  // namespace nyx::win32
