#include "platform/win32/dll_loading.h"

#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include <string>

#include "platform/win32/win32_helpers.h"

namespace nyx::win32 {

namespace {

constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// The folder of the system DLLs of this build. A 32-bit program on 64-bit
// Windows names the 32-bit system folder itself: while the setup has file
// redirection switched off, the usual name would reach the 64-bit DLLs.
std::wstring SystemDllFolder() {
#ifndef _WIN64
  using GetSystemWow64DirectoryFn = UINT(WINAPI*)(LPWSTR, UINT);
  if (const auto wow64 = Kernel32Function<GetSystemWow64DirectoryFn>("GetSystemWow64DirectoryW")) {
    const std::wstring folder = FillString([wow64](wchar_t* b, DWORD n) { return wow64(b, n); });
    if (!folder.empty()) return folder;  // fails on 32-bit Windows
  }
#endif
  return FillString([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); });
}

// Called by the delay-load helper before it loads a DLL: the DLL comes from
// the system folder by its full path, and what it needs is looked for
// beside it. Null lets the helper load it the usual (limited) way.
FARPROC WINAPI LoadFromSystemFolder(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  std::wstring path = SystemDllFolder();
  if (path.empty()) return nullptr;
  path += L'\\';
  for (const char* c = info->szDll; *c; ++c) path += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  return reinterpret_cast<FARPROC>(
      LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace

void LimitDllLoadingToSystemFolder() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  if (const auto limit = Kernel32Function<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories"))
    limit(kSearchSystem32);
  // Takes the current folder out of the search where the limit is missing.
  SetDllDirectoryW(L"");
}

}  // namespace nyx::win32

// The delay-load helper's notification hook, declared by delayimp.h.
PfnDliHook __pfnDliNotifyHook2 = nyx::win32::LoadFromSystemFolder;
