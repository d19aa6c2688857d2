/*
 * Reaches the visual style functions of uxtheme.dll at run time, so the program still loads and
 * draws where they are missing. Library resolves the six needed functions once, and only when
 * common controls version 6 are in use. ThemeData holds one theme handle opened for a window and
 * class. Each of its methods returns a neutral result (false, the given rectangle, or the
 * fallback) when no theme is open or the call fails.
 */
#include "platform/win32/win32_theme.h"

#include <shlwapi.h>

#include "platform/win32/win32_helpers.h"

namespace nyx::win32 {

namespace {

struct ThemeLibrary {
  using OpenFn = HTHEME(WINAPI*)(HWND, LPCWSTR);
  using CloseFn = HRESULT(WINAPI*)(HTHEME);
  using DrawFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
  using ContentFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, RECT*);
  using DefinedFn = BOOL(WINAPI*)(HTHEME, int, int);
  using IntFn = HRESULT(WINAPI*)(HTHEME, int, int, int, int*);
  using ActiveFn = BOOL(WINAPI*)();

  OpenFn open = nullptr;
  CloseFn close = nullptr;
  DrawFn draw = nullptr;
  ContentFn content = nullptr;
  DefinedFn defined = nullptr;
  IntFn getInt = nullptr;
  // True only when all six functions were found; otherwise ThemeData opens nothing.
  bool usable = false;
};

template <typename Fn>
Fn Function(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const ThemeLibrary& Library() {
  // Built once on first use; a failure at any step leaves usable false for the rest of the
  // process.
  static const ThemeLibrary library = [] {
    ThemeLibrary l;
    // Below common controls 6, uxtheme.dll is not even loaded.
    if (!CommonControlsSixOrLater()) return l;
    // The DLL search is locked to the system folder at start-up.
    HMODULE module = LoadLibraryW(L"uxtheme.dll");
    if (!module) return l;
    l.open = Function<ThemeLibrary::OpenFn>(module, "OpenThemeData");
    l.close = Function<ThemeLibrary::CloseFn>(module, "CloseThemeData");
    l.draw = Function<ThemeLibrary::DrawFn>(module, "DrawThemeBackground");
    l.content = Function<ThemeLibrary::ContentFn>(module, "GetThemeBackgroundContentRect");
    l.defined = Function<ThemeLibrary::DefinedFn>(module, "IsThemePartDefined");
    l.getInt = Function<ThemeLibrary::IntFn>(module, "GetThemeInt");
    l.usable = l.open && l.close && l.draw && l.content && l.defined && l.getInt;
    return l;
  }();
  return library;
}

}  // namespace

bool CommonControlsSixOrLater() {
  static const bool six = [] {
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    if (!comctl) comctl = LoadLibraryW(L"comctl32.dll");
    auto getVersion = Function<DLLGETVERSIONPROC>(comctl, "DllGetVersion");
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    // A reported version of 6 or higher settles it; otherwise, an activation context that
    // redirects comctl32.dll also counts.
    if (getVersion && SUCCEEDED(getVersion(&info)) && info.dwMajorVersion >= 6) return true;
    using FindFn = BOOL(WINAPI*)(DWORD, const GUID*, ULONG, LPCWSTR, PACTCTX_SECTION_KEYED_DATA);
    auto find = Kernel32Function<FindFn>("FindActCtxSectionStringW");
    if (!find) return false;
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    return find(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &data) !=
           FALSE;
  }();
  return six;
}

ThemeData::ThemeData(HWND window, const wchar_t* themeClass) {
  const ThemeLibrary& l = Library();
  // A null class or an unusable library leaves the handle unopened.
  if (l.usable && themeClass) theme_ = l.open(window, themeClass);
}

ThemeData::~ThemeData() {
  if (theme_) Library().close(theme_);
}

bool ThemeData::DrawBackground(HDC dc, int part, int state, const RECT& r, const RECT* clip) const {
  return theme_ && SUCCEEDED(Library().draw(theme_, dc, part, state, &r, clip));
}

RECT ThemeData::ContentRect(HDC dc, int part, int state, const RECT& bounds) const {
  RECT content = bounds;
  // On failure the bounds come back unchanged, so callers always get a usable rectangle.
  if (theme_ && FAILED(Library().content(theme_, dc, part, state, &bounds, &content)))
    content = bounds;
  return content;
}

bool ThemeData::PartDefined(int part, int state) const {
  return theme_ && Library().defined(theme_, part, state);
}

int ThemeData::Int(int part, int state, int property, int fallback) const {
  int value = fallback;
  // Without a theme, or when the style lacks the property, the fallback is returned.
  if (!theme_ || FAILED(Library().getInt(theme_, part, state, property, &value))) return fallback;
  return value;
}

}  // namespace nyx::win32
