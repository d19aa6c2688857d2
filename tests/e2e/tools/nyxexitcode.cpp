// nyxexitcode.exe: a program that the end-to-end tests have a setup run.
// Started as "nyxexitcode.exe MARKER CODE [WORDS...]", it writes the file
// MARKER (UTF-8) with its current folder on the first line and each further
// word of its command line on a line of its own, and ends with exit code
// CODE. Without a marker path it ends with exit code 1.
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

// A program without a window or console.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 1;
  wchar_t folder[MAX_PATH + 1] = L"";
  GetCurrentDirectoryW(MAX_PATH + 1, folder);
  std::string text = Utf8(folder) + "\r\n";
  for (int i = 3; i < argc; ++i) text += Utf8(argv[i]) + "\r\n";
  HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return argc > 2 ? static_cast<int>(wcstoul(argv[2], nullptr, 10)) : 0;
}
