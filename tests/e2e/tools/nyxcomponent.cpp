// A component installer for the updater's end-to-end tests. It records that
// it ran in HKEY_CURRENT_USER\Software\NYXTest\Component: "Installed" holds
// its arguments, "Program" the path it ran from. With "/exit:N" among its
// arguments it ends with exit code N; with "/wait:MS" it takes that long.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

void SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring joined;
  int exitCode = 0;
  DWORD waitMs = 0;
  for (int i = 1; args && i < count; ++i) {
    if (std::wcsncmp(args[i], L"/exit:", 6) == 0) exitCode = _wtoi(args[i] + 6);
    if (std::wcsncmp(args[i], L"/wait:", 6) == 0) waitMs = static_cast<DWORD>(_wtoi(args[i] + 6));
    joined += (joined.empty() ? L"" : L" ") + std::wstring(args[i]);
  }
  if (waitMs) Sleep(waitMs);
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\NYXTest\\Component", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 1;
  SetText(key, L"Installed", joined);
  SetText(key, L"Program", self);
  RegCloseKey(key);
  return exitCode;
}
