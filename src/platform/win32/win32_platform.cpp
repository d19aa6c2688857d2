/*
 * Answers the platform interface's questions about Windows itself: its version and bitness, the
 * program's own path, command line and resources, the standard folders, the registry, the clock,
 * the user's rights, the display, memory and sound, message boxes and the exit. Most methods make
 * one Win32 call, turn its wide text into UTF-8 with Utf8, and give nullopt when the call fails.
 * The registry methods open their key with a view flag built from whether the program runs on
 * 64-bit Windows, and they ask that afresh on each call. SetApplicationTitle sets the title held
 * in g_title, and ApplicationTitle reads it. ExitProcess waits for a pending shell notice before
 * it ends the process.
 */
#include "platform/win32/win32_platform.h"

#include <cstdio>

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <shlobj.h>

#include <vector>

#include "platform/win32/packed_resources.h"
#include "platform/win32/text_convert.h"
#include "platform/win32/win32_helpers.h"
#include "platform/win32/win32_registry.h"

namespace nyx::win32 {

namespace {

// Stays "Setup" until SetApplicationTitle replaces it.
std::wstring g_title = L"Setup";

}  // namespace

const std::wstring& ApplicationTitle() { return g_title; }

WindowsVersion Win32Platform::QueryVersion() {
  WindowsVersion v;
  OSVERSIONINFOEXW info{};
  // The plain structure's size is passed first, so that systems which reject the extended size
  // still answer; the extended fields are asked for only afterwards.
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return v;
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  v.platformId = info.dwPlatformId;
  // szCSDVersion holds 128 characters, so wcsnlen stops at its end even when no NUL is found.
  v.csdVersion = Utf8(info.szCSDVersion, wcsnlen(info.szCSDVersion, 128));
  // Only a major version above 4 is asked a second time, now with the extended size. That call
  // refills info, including the service pack, suite and product type.
  if (info.dwMajorVersion > 4) {
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
      v.extendedAvailable = true;
      v.servicePackMajor = info.wServicePackMajor;
      v.servicePackMinor = info.wServicePackMinor;
      v.suiteMask = info.wSuiteMask;
      v.productType = info.wProductType;
    }
  }
#pragma GCC diagnostic pop
  return v;
}

std::optional<bool> Win32Platform::QueryRunsOn64BitWindows() {
#ifdef _WIN64
  return true;  // a 64-bit program runs on 64-bit Windows only
#else
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // IsWow64Process is looked up at run time. Where kernel32 lacks it, the answer is unknown
  // (nullopt), not false.
  const auto fn = Kernel32Function<IsWow64ProcessFn>("IsWow64Process");
  if (!fn) return std::nullopt;
  BOOL wow64 = FALSE;
  if (!fn(GetCurrentProcess(), &wow64)) return std::nullopt;
  return wow64 != FALSE;
#endif
}

std::string Win32Platform::OwnModulePath() {
  return Utf8(FillString([](wchar_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); }));
}

std::string Win32Platform::OwnCommandLine() {
  // Example: for "C:\My Setup\setup.exe"  /S the quoted name and both blanks are skipped and "/S"
  // is returned. For setup.exe /S the name ends at the first blank or tab.
  const wchar_t* p = GetCommandLineW();
  // Skip the program name, quoted or not, and the blanks after it.
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    // Steps over the closing quote only when there is one, so an unclosed quote yields an empty
    // string and nothing past the end is read.
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return Utf8(std::wstring(p));
}

std::optional<std::string> Win32Platform::VersionResourceString(const std::string& file,
                                                                const std::string& name) {
  const std::wstring path = FilePath(file);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return std::nullopt;
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* tr = nullptr;
  UINT trLen = 0;
  // Only the first language and code page pair of the translation table is used; a table shorter
  // than one pair gives nullopt.
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&tr),
                      &trLen) ||
      trLen < sizeof(Translation))
    return std::nullopt;
  // "\StringFileInfo\" & language & code page (four hex digits each) & "\" &
  // name; written out by hand, as a printf would link its whole formatter.
  std::wstring key = L"\\StringFileInfo\\";
  // Each WORD becomes four lower-case hex digits, high nibble first: language 0x0409 with code
  // page 0x04B0 gives "040904b0".
  for (const WORD part : {tr->language, tr->codePage})
    for (int shift = 12; shift >= 0; shift -= 4) key += L"0123456789abcdef"[(part >> shift) & 0xF];
  key += L"\\" + Wide(name);
  wchar_t* value = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &len) || !value)
    return std::nullopt;
  // len counts characters and may include the closing NUL; wcsnlen trims it without reading beyond
  // len.
  return Utf8(value, wcsnlen(value, len));
}

std::optional<Bytes> Win32Platform::OwnRcData(int id) {
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RCDATA */);
  if (!res) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, res);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return Bytes(static_cast<const char*>(data), SizeofResource(nullptr, res));
}

std::optional<std::string> Win32Platform::OwnString(int id) {
  // setup.exe carries its string tables in its resource pack.
  bool packed = false;
  // When the pack holds the string table, its answer stands even if it is nullopt. Only while
  // packed stays false are the program's own string resources searched.
  if (auto text = PackedString(id, packed); text || packed) return text;
  // String tables come in blocks of 16; the language-neutral block holds the
  // whole message table (its ids carry the language).
  const auto block = MAKEINTRESOURCEW(id / 16 + 1);
  HRSRC res = FindResourceExW(nullptr, MAKEINTRESOURCEW(6) /* RT_STRING */, block,
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  // Without a language-neutral block, the block in any language is taken.
  if (!res) res = FindResourceW(nullptr, block, MAKEINTRESOURCEW(6));
  HGLOBAL loaded = res ? LoadResource(nullptr, res) : nullptr;
  const wchar_t* p = loaded ? static_cast<const wchar_t*>(LockResource(loaded)) : nullptr;
  if (!p) return std::nullopt;
  // Each entry is a length followed by that many characters.
  for (int i = 0; i < id % 16; ++i) p += 1 + *p;
  // A zero length means there is no string with this id, so an empty string is never returned.
  if (*p == 0) return std::nullopt;
  return Utf8(p + 1, *p);
}

std::string Win32Platform::AnsiToUtf8(const Bytes& text) { return Utf8(AnsiToWide(text)); }
Bytes Win32Platform::Utf8ToAnsi(const std::string& text) { return WideToAnsi(Wide(text)); }

std::string Win32Platform::CurrentFolder() {
  return Utf8(FillString([](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); }));
}

bool Win32Platform::SetCurrentFolder(const std::string& path) {
  // A bare drive ("C:") would mean that drive's current folder; the setup
  // means its root.
  std::string p = path;
  // Example: "D:" becomes "D:\", while "D:\Data" and "D" pass unchanged.
  if (p.size() == 2 && p[1] == ':') p += '\\';
  return SetCurrentDirectoryW(Wide(p).c_str()) != FALSE;
}

std::string Win32Platform::TempFolder() {
  return NoTrailingBackslash(
      Utf8(FillString([](wchar_t* b, DWORD n) { return GetTempPathW(n, b); })));
}

std::string Win32Platform::WindowsFolder() {
  return NoTrailingBackslash(
      Utf8(FillString([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); })));
}

std::string Win32Platform::SystemFolder() {
  return NoTrailingBackslash(
      Utf8(FillString([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); })));
}

namespace {

#ifdef _WIN64
// The shell names the program-files folders of a 32-bit program's own kind
// when it asks from 64-bit Windows; the x64 build asks for those by name.
struct FolderOf32BitPrograms {
  int asked;
  int meant;
};
constexpr FolderOf32BitPrograms kFoldersOf32BitPrograms[] = {
    {0x26 /* program files */, 0x2A /* program files (x86) */},
    {0x2B /* common files */, 0x2C /* common files (x86) */},
};
#endif

// Example on x64: 0x8026 keeps its high bits 0x8000 and gets the low byte 0x2A, giving 0x802A. Ids
// not in the table, and every id in the 32-bit build, pass unchanged.
int ShellFolderId(int id) {
#ifdef _WIN64
  // The high bits are flags ("create it"); they stay.
  for (const auto& f : kFoldersOf32BitPrograms)
    if ((id & 0xFF) == f.asked) return (id & ~0xFF) | f.meant;
#endif
  return id;
}

}  // namespace

std::optional<std::string> Win32Platform::SpecialFolder(int asked) {
  const int id = ShellFolderId(asked);
  wchar_t path[MAX_PATH] = L"";
  // A call that succeeds but returns an empty path counts as a failure too.
  if (SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK || !path[0]) {
    // The older call knows some folders that the newer one refuses.
    path[0] = L'\0';
    // FALSE asks the call not to create the folder when it is missing.
    if (!SHGetSpecialFolderPathW(nullptr, path, id, FALSE) || !path[0]) return std::nullopt;
  }
  return NoTrailingBackslash(Utf8(path, wcsnlen(path, MAX_PATH)));
}

bool Win32Platform::RegistryKeyExists(RegistryRoot root, const std::string& subKey,
                                      RegistryView view) {
  HKEY key = nullptr;
  // When the bitness is unknown, ViewFlag is told that the system is 32-bit.
  const REGSAM access = KEY_READ | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), 0, access, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::optional<std::string> Win32Platform::RegistryString(RegistryRoot root,
                                                         const std::string& subKey,
                                                         const std::string& valueName,
                                                         RegistryView view) {
  HKEY key = nullptr;
  const REGSAM access = KEY_QUERY_VALUE | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), 0, access, &key) != ERROR_SUCCESS)
    return std::nullopt;
  const std::wstring name = Wide(valueName);
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::string> result;
  // The first query asks only for the size in bytes. A value of a type other than REG_SZ or
  // REG_EXPAND_SZ gives nullopt, and REG_EXPAND_SZ text is returned unexpanded.
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One extra zeroed character guarantees a closing NUL even for stored text that lacks one: a
    // size of 6 bytes gives 4 characters, the last always NUL.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                         &size) == ERROR_SUCCESS)
      result = Utf8(buf.data(), wcsnlen(buf.data(), buf.size()));
  }
  RegCloseKey(key);
  return result;
}

std::optional<uint32_t> Win32Platform::RegistryNumber(RegistryRoot root,
                                                      const std::string& subKey,
                                                      const std::string& valueName,
                                                      RegistryView view) {
  HKEY key = nullptr;
  const REGSAM access = KEY_QUERY_VALUE | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), 0, access, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG result = RegQueryValueExW(key, Wide(valueName).c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // Only a REG_DWORD of exactly four bytes counts as a number. The key can be closed before this
  // check because the result is already held in locals.
  if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return std::nullopt;
  return value;
}

bool Win32Platform::SetRegistryString(RegistryRoot root, const std::string& subKey,
                                      const std::string& valueName, const std::string& value,
                                      bool expandable, RegistryView view) {
  HKEY key = nullptr;
  const REGSAM access = KEY_SET_VALUE | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  // Opens the key, or creates it together with any missing parents; non-volatile keys survive a
  // restart.
  if (RegCreateKeyExW(RootKey(root), Wide(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      access, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const std::wstring data = Wide(value);
  // The byte count includes the closing NUL: "abc" is written as (3 + 1) * 2 = 8 bytes.
  const LONG result =
      RegSetValueExW(key, Wide(valueName).c_str(), 0, expandable ? REG_EXPAND_SZ : REG_SZ,
                     reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

std::optional<uint16_t> Win32Platform::SystemDefaultLanguageId() {
  const LANGID id = GetSystemDefaultLangID();
  if (id == 0) return std::nullopt;
  return id;
}

uint32_t Win32Platform::TickCount() { return GetTickCount(); }

namespace {

// A date or time formatted by the user's locale settings.
template <typename Format>
std::wstring LocaleText(Format format) {
  // format(nullptr, 0) returns the count needed including the NUL; a count of 0 or less means
  // failure and yields an empty text.
  const int needed = format(nullptr, 0);  // with the closing NUL
  if (needed <= 0) return {};
  std::wstring text(static_cast<size_t>(needed), L'\0');
  const int written = format(text.data(), needed);
  // The written count also includes the NUL, which is cut off: for "12:34:56" both calls give 9
  // and the text keeps 8 characters.
  text.resize(written > 0 ? static_cast<size_t>(written - 1) : 0);
  return text;
}

}  // namespace

std::string Win32Platform::NowText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Date and time come from the one SYSTEMTIME read once, so the two parts always describe the
  // same moment.
  const std::wstring date = LocaleText([&now](wchar_t* b, int n) {
    return GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, b, n);
  });
  const std::wstring time = LocaleText([&now](wchar_t* b, int n) {
    return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, b, n);
  });
  return Utf8(date + L" " + time);
}

std::string Win32Platform::NowIsoText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // "YYYY-MM-DDThh:mm:ss", written by hand (a printf would link the C
  // library's whole formatter).
  std::string text;
  // Stores the digits of value in reverse, pads with zeros up to width, then appends them in order
  // followed by the separator; an after of 0 appends no separator. Example: hour 9 with width 2
  // gives "09".
  const auto put = [&text](unsigned value, int width, char after) {
    char digits[8];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || n < width);
    while (n > 0) text += digits[--n];
    if (after) text += after;
  };
  put(now.wYear, 4, '-');
  put(now.wMonth, 2, '-');
  put(now.wDay, 2, 'T');
  put(now.wHour, 2, ':');
  put(now.wMinute, 2, ':');
  put(now.wSecond, 2, 0);
  return text;
}

std::optional<bool> Win32Platform::IsAdministrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
  DWORD size = 0;
  // This call only asks for the size needed, so its failure is expected. size stays 0 when the
  // token cannot be read, and read is then false.
  GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  const bool read = size > 0 && GetTokenInformation(token, TokenGroups, buffer.data(), size, &size);
  CloseHandle(token);
  if (!read) return std::nullopt;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // Builds the SID of the built-in Administrators group to compare each token group against.
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                0, 0, 0, 0, 0, &administrators))
    return std::nullopt;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  bool member = false;
  // The loop stops at the first group whose SID matches.
  for (DWORD i = 0; i < groups->GroupCount && !member; ++i)
    member = EqualSid(groups->Groups[i].Sid, administrators) != FALSE;
  FreeSid(administrators);
  return member;
}

std::optional<std::string> Win32Platform::EnvironmentVariable(const std::string& name) {
  const std::wstring wide = Wide(name);
  // Called without a buffer, GetEnvironmentVariableW returns the size including the NUL; 0 means
  // the variable is not set.
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> value(size);
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  // A length not below size means the value grew between the two calls; that case is reported as
  // absent instead of being read truncated.
  if (length == 0 || length >= size) return std::nullopt;
  return Utf8(value.data(), length);
}

std::optional<DisplaySize> Win32Platform::PrimaryDisplaySize() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) return std::nullopt;
  return DisplaySize{width, height};
}

std::optional<int> Win32Platform::DisplayBitsPerPixel() {
  const HWND desktop = GetDesktopWindow();
  const HDC dc = GetDC(desktop);
  if (!dc) return std::nullopt;
  const int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(desktop, dc);
  if (bits < 2) return std::nullopt;
  return bits;
}

std::optional<MemoryStatus> Win32Platform::PhysicalMemory() {
  // Windows before 2000 knows only the status with 32-bit counts.
  using GlobalMemoryStatusExFn = BOOL(WINAPI*)(LPMEMORYSTATUSEX);
  // GlobalMemoryStatusEx is looked up at run time and used when present; otherwise the older call
  // with 32-bit counts is used.
  if (const auto extended = Kernel32Function<GlobalMemoryStatusExFn>("GlobalMemoryStatusEx")) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!extended(&status)) return std::nullopt;
    return MemoryStatus{status.ullTotalPhys, status.ullAvailPhys};
  }
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  // GlobalMemoryStatus returns nothing, so a total of zero stands for failure.
  GlobalMemoryStatus(&status);
  if (status.dwTotalPhys == 0) return std::nullopt;
  return MemoryStatus{status.dwTotalPhys, status.dwAvailPhys};
}

std::string Win32Platform::ErrorText(uint32_t number) {
  wchar_t text[1024] = L"";
  // Language 0 lets the system choose the message language, and ignoring inserts keeps %1-style
  // placeholders as plain text.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           number, 0, text, 1024, nullptr);
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
  // Trailing line breaks and blanks are trimmed first. An unknown number, or a message made only
  // of those characters, yields the fallback text.
  if (n == 0) return "Windows error " + std::to_string(number);
  return Utf8(text, n);
}

std::optional<std::string> Win32Platform::ShortPathName(const std::string& path) {
  wchar_t buf[260];
  const DWORD n = GetShortPathNameW(Wide(path).c_str(), buf, 260);
  // A result of 260 or more is the size the buffer would need, so a short name that does not fit
  // is reported as absent.
  if (n == 0 || n >= 260) return std::nullopt;
  return Utf8(buf, n);
}

bool Win32Platform::PlayWaveFile(const std::string& path, bool loop) {
  // The sound plays in the background. SND_NODEFAULT keeps the system's default sound from playing
  // when the file is missing, and SND_NOWAIT gives up at once when the driver is busy. The result
  // tells only whether playback started.
  const DWORD flags = SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT | (loop ? SND_LOOP : 0);
  return PlaySoundW(Wide(path).c_str(), nullptr, flags) != FALSE;
}

// A null sound name stops any sound this process started, a looping one included.
void Win32Platform::StopWave() { PlaySoundW(nullptr, nullptr, SND_MEMORY | SND_NODEFAULT); }

bool Win32Platform::SendMciCommand(const std::string& command) {
  // No reply text is asked for; a return of 0 is success, and anything else is an MCI error
  // number.
  return mciSendStringW(Wide(command).c_str(), nullptr, 0, nullptr) == 0;
}

void Win32Platform::InitCommonControls() {
  // Registers the standard control classes and the extended combo box class before any window uses
  // them.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
}

void Win32Platform::SetApplicationTitle(const std::string& title) { g_title = Wide(title); }

void Win32Platform::ShowMessageBox(const std::string& text, const std::string& title,
                                   MessageBoxIcon icon) {
  // MB_SETFOREGROUND brings the box to the front, since it has no owner window.
  UINT style = MB_OK | MB_SETFOREGROUND;
  switch (icon) {
    case MessageBoxIcon::None: break;
    case MessageBoxIcon::Information: style |= MB_ICONINFORMATION; break;
    case MessageBoxIcon::Warning: style |= MB_ICONWARNING; break;
    case MessageBoxIcon::Error: style |= MB_ICONERROR; break;
  }
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(), style);
}

void Win32Platform::ExitProcess(int exitCode) {
  // A shell notice still on its way is let finish (within reason), so that
  // the exit never cuts it off.
  if (shellNotice_) {
    // Waits at most 10000 ms. After that, or as soon as the thread ends, the handle is closed and
    // the process ends.
    WaitForSingleObject(shellNotice_, 10000);
    CloseHandle(shellNotice_);
    shellNotice_ = nullptr;
  }
  ::ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace nyx::win32
