// The registry statements' calls on the real registry. Every call opens its
// key with the flag of the asked view, so the x64 build reaches the same
// registry as the x86 build on 64-bit Windows.
#include "platform/win32/win32_registry.h"

#include <vector>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"

namespace nyx::win32 {

// A value outside the four known roots falls back to HKEY_LOCAL_MACHINE.
HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users: return HKEY_USERS;
  }
  return HKEY_LOCAL_MACHINE;
}

// On 64-bit Windows, Bits32 gives KEY_WOW64_32KEY and every other view gives KEY_WOW64_64KEY, so
// even the process's own view is named explicitly.
REGSAM ViewFlag(RegistryView view, bool on64BitWindows) {
  if (!on64BitWindows) return 0;
  return view == RegistryView::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

namespace {

// The rights a statement needs on a key it changes: query and set values,
// create and list subkeys, notify, create links.
constexpr REGSAM kWriteRights = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK;

// An open key, closed when it goes out of scope.
struct OpenKey {
  // Stays null when the open fails, so the destructor closes only a key that was really opened.
  HKEY handle = nullptr;
  ~OpenKey() {
    if (handle) RegCloseKey(handle);
  }
};

// The Win32 error code comes back unchanged, and callers return it as their own result.
LONG Open(RegistryRoot root, const std::string& subKey, REGSAM access, OpenKey& key) {
  return RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), 0, access, &key.handle);
}

}  // namespace

uint32_t Win32Platform::ReadRegistryValue(RegistryRoot root, const std::string& subKey,
                                          const std::string& valueName, RegistryView view,
                                          RegistryValue& value) {
  OpenKey key;
  // If the bitness query gives no answer, the view flag is left out, as on 32-bit Windows.
  const REGSAM access = KEY_READ | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (const LONG r = Open(root, subKey, access, key); r != ERROR_SUCCESS) return r;
  const std::wstring name = Wide(valueName);
  DWORD type = 0;
  DWORD size = 0;
  // This first query passes no buffer and only learns the type and the stored size in bytes.
  if (const LONG r = RegQueryValueExW(key.handle, name.c_str(), nullptr, &type, nullptr, &size);
      r != ERROR_SUCCESS)
    return r;
  // Room for a closing NUL that the stored text may lack.
  std::vector<BYTE> data(size + 2 * sizeof(wchar_t), 0);
  if (const LONG r = RegQueryValueExW(key.handle, name.c_str(), nullptr, &type, data.data(), &size);
      r != ERROR_SUCCESS)
    return r;
  // The output is reset first, so no field from an earlier read survives into this one.
  value = RegistryValue{};
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    const auto* text = reinterpret_cast<const wchar_t*>(data.data());
    value.type = type == REG_SZ ? RegistryValueType::Text : RegistryValueType::ExpandableText;
    // wcsnlen stops at the first NUL or at the stored length. Example: "ab" stored without its NUL
    // has size 4, the zeroed buffer holds 8 bytes, and the text is 2 characters.
    value.text = Utf8(text, wcsnlen(text, size / sizeof(wchar_t)));
  } else if (type == REG_DWORD && size == sizeof(DWORD)) {
    // REG_DWORD counts as a number only when exactly four bytes came back.
    value.type = RegistryValueType::Number;
    value.number = *reinterpret_cast<const DWORD*>(data.data());
  } else {
    // Every other type is reported as Other, with no contents kept.
    value.type = RegistryValueType::Other;
  }
  return ERROR_SUCCESS;
}

// Creates the key, or opens it if it already exists, then closes it at once; only the result code
// is kept.
uint32_t Win32Platform::CreateRegistryKey(RegistryRoot root, const std::string& subKey,
                                          RegistryView view) {
  HKEY key = nullptr;
  const REGSAM access = kWriteRights | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  const LONG r = RegCreateKeyExW(RootKey(root), Wide(subKey).c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
  if (r == ERROR_SUCCESS) RegCloseKey(key);
  return r;
}

uint32_t Win32Platform::WriteRegistryValue(RegistryRoot root, const std::string& subKey,
                                           const std::string& valueName,
                                           const RegistryValue& value, RegistryView view) {
  OpenKey key;
  const REGSAM access = kWriteRights | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (const LONG r = Open(root, subKey, access, key); r != ERROR_SUCCESS) return r;
  const std::wstring name = Wide(valueName);
  // A number is written as a four-byte REG_DWORD after conversion to DWORD.
  if (value.type == RegistryValueType::Number) {
    const DWORD number = value.number;
    return RegSetValueExW(key.handle, name.c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&number), sizeof number);
  }
  // Other carries no contents to write, so it is refused with the key left unchanged.
  if (value.type == RegistryValueType::Other) return ERROR_INVALID_PARAMETER;
  // Text is stored with its closing NUL counted.
  const std::wstring text = Wide(value.text);
  // Example: text "ab" is 2 characters plus the NUL, so 6 bytes are written.
  return RegSetValueExW(key.handle, name.c_str(), 0,
                        value.type == RegistryValueType::Text ? REG_SZ : REG_EXPAND_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// If the key cannot be opened, that error is returned before the value is looked at.
uint32_t Win32Platform::DeleteRegistryValue(RegistryRoot root, const std::string& subKey,
                                            const std::string& valueName, RegistryView view) {
  OpenKey key;
  const REGSAM access = kWriteRights | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (const LONG r = Open(root, subKey, access, key); r != ERROR_SUCCESS) return r;
  return RegDeleteValueW(key.handle, Wide(valueName).c_str());
}

// Returns nullopt only when the key cannot be opened; a key without subkeys gives an empty list.
std::optional<std::vector<std::string>> Win32Platform::ListRegistrySubKeys(
    RegistryRoot root, const std::string& subKey, RegistryView view) {
  OpenKey key;
  const REGSAM access = KEY_READ | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (Open(root, subKey, access, key) != ERROR_SUCCESS) return std::nullopt;
  std::vector<std::string> names;
  wchar_t name[256];  // a key name has at most 255 characters
  // Enumeration ends at the first call that does not succeed, normally with ERROR_NO_MORE_ITEMS.
  for (DWORD i = 0;; ++i) {
    // The length is reset each round because RegEnumKeyExW overwrites it with the name's length,
    // excluding the NUL.
    DWORD length = 256;
    if (RegEnumKeyExW(key.handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.push_back(Utf8(name, length));
  }
  return names;
}

std::optional<std::vector<RawRegistryValue>> Win32Platform::ListRegistryValues(
    RegistryRoot root, const std::string& subKey, RegistryView view) {
  OpenKey key;
  const REGSAM access = KEY_READ | ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (Open(root, subKey, access, key) != ERROR_SUCCESS) return std::nullopt;
  DWORD longestName = 0;
  DWORD longestData = 0;
  // The longest name and data sizes size both buffers once for the whole enumeration; the name
  // length excludes its NUL, hence the +1 below.
  if (RegQueryInfoKeyW(key.handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS)
    return std::nullopt;
  std::vector<RawRegistryValue> values;
  std::vector<wchar_t> name(longestName + 1);
  std::vector<BYTE> data(longestData + 1);
  for (DWORD i = 0;; ++i) {
    // Both lengths are buffer sizes going in and actual lengths coming out, so they are reset each
    // round.
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataLength = static_cast<DWORD>(data.size());
    DWORD kind = 0;
    if (RegEnumValueW(key.handle, i, name.data(), &nameLength, nullptr, &kind, data.data(),
                      &dataLength) != ERROR_SUCCESS)
      break;
    // The data is kept as raw bytes in a std::string together with its Win32 type, so
    // WriteRawRegistryValue can write it back unchanged.
    values.push_back({Utf8(name.data(), nameLength), kind,
                      std::string(reinterpret_cast<const char*>(data.data()), dataLength)});
  }
  return values;
}

// Writes the kind and the bytes exactly as given, with no conversion.
uint32_t Win32Platform::WriteRawRegistryValue(RegistryRoot root, const std::string& subKey,
                                              const RawRegistryValue& value, RegistryView view) {
  OpenKey key;
  const REGSAM flag = ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (const LONG r = Open(root, subKey, kWriteRights | flag, key); r != ERROR_SUCCESS) return r;
  return RegSetValueExW(key.handle, Wide(value.name).c_str(), 0, value.kind,
                        reinterpret_cast<const BYTE*>(value.data.data()),
                        static_cast<DWORD>(value.data.size()));
}

uint32_t Win32Platform::DeleteRegistryKey(RegistryRoot root, const std::string& parent,
                                          const std::string& child, RegistryView view) {
  OpenKey key;
  const REGSAM flag = ViewFlag(view, QueryRunsOn64BitWindows().value_or(false));
  if (const LONG r = Open(root, parent, kWriteRights | flag, key); r != ERROR_SUCCESS) return r;
  const std::wstring name = Wide(child);
  // The plain deletion reaches the view of the process: the x86 build's own
  // view is the 32-bit one. Any other view needs the view-aware deletion,
  // which Windows without WOW64 may lack.
#ifdef _WIN64
  const bool ownView = false;
#else
  // On x86, a flag of 0 or KEY_WOW64_32KEY names the process's own view; only KEY_WOW64_64KEY
  // needs the view-aware call.
  const bool ownView = flag != KEY_WOW64_64KEY;
#endif
  if (!ownView) {
    using RegDeleteKeyExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
    // RegDeleteKeyExW is looked up at run time, so the program still loads where advapi32 lacks
    // it.
    const auto fn = reinterpret_cast<RegDeleteKeyExWFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"advapi32"), "RegDeleteKeyExW")));
    if (fn) return fn(key.handle, name.c_str(), flag, 0);
    // Without that function, the plain deletion is used only when no view was asked for; a named
    // view is refused instead of being deleted from the wrong view.
    if (flag != 0) return ERROR_CALL_NOT_IMPLEMENTED;
  }
  return RegDeleteKeyW(key.handle, name.c_str());
}

}  // namespace nyx::win32
