// nyxupdaterstandin.exe: stands in for the internet updater in the
// end-to-end tests of the missing-requirement window. Started as the setup
// starts the updater ("/URL:<list> [/RMODE] /DL:<name> [/DL:<name>...]"), it
// writes each word of its command line on a line of its own into
// C:\out\updater.txt, sets the value "Version" to "2.0" under
// HKEY_LOCAL_MACHINE\SOFTWARE\NyxPrereq\<name> (64-bit view) for every name,
// as an installed component would, and ends with exit code 0.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes,
                      nullptr, nullptr);
  return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 1;
  std::string text;
  for (int i = 1; i < argc; ++i) {
    const std::wstring word = argv[i];
    text += Utf8(word) + "\r\n";
    if (word.rfind(L"/DL:", 0) != 0) continue;
    const std::wstring key = L"SOFTWARE\\NyxPrereq\\" + word.substr(4);
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &handle, nullptr) != ERROR_SUCCESS)
      return 2;
    const wchar_t version[] = L"2.0";
    RegSetValueExW(handle, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   sizeof(version));
    RegCloseKey(handle);
  }
  HANDLE file = CreateFileW(L"C:\\out\\updater.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
