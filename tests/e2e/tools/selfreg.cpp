// nyxselfreg.dll: a self-registering DLL for the end-to-end tests.
//
//   DllRegisterServer    writes HKCU\Software\NYX Test\Self-Registering DLL,
//                        value "Registered" = the full path of this DLL
//   DllUnregisterServer  removes that key, and its parent when nothing else
//                        is in it, as a well-behaved server undoes its own work
//   WaitForever          never returns (for time-outs of the caller)
//
// Its version resource says 2.0.0.0.
#include <windows.h>

namespace {

const wchar_t kParent[] = L"Software\\NYX Test";
const wchar_t kKey[] = L"Software\\NYX Test\\Self-Registering DLL";
HMODULE g_module = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  const LONG result =
      RegSetValueExW(key, L"Registered", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                     (length + 1) * sizeof(wchar_t));
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? S_OK : E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  const LONG result = RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return E_FAIL;
  // Not recursive: a parent that holds other keys stays.
  HKEY parent = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kParent, 0, KEY_READ, &parent) == ERROR_SUCCESS) {
    DWORD subKeys = 1;
    DWORD values = 1;
    RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                     nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(parent);
    if (subKeys == 0 && values == 0) RegDeleteKeyW(HKEY_CURRENT_USER, kParent);
  }
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE WaitForever() {
  Sleep(INFINITE);
  return S_OK;
}
