// The uninstaller (Uninstall-<program>.exe): removes an installation as its
// uninstall definition file describes it. Wires the real Windows to the run.
#include <windows.h>

#include <cstdlib>

#include "platform/win32/text_convert.h"
#include "platform/win32/dll_loading.h"
#include "platform/win32/win32_platform.h"
#include "uninstaller/uninstaller_run.h"

// The runtime's default handler for an escaped exception prints a demangled
// type name, which links the whole demangler into the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  nyx::win32::LimitDllLoadingToSystemFolder();
  nyx::win32::Win32Platform platform;
  try {
    return nyx::uninstaller::RunUninstaller(platform, nyx::win32::Utf8(GetCommandLineW()),
                                            platform.OwnModulePath());
  } catch (...) {
    return 2;  // nothing more can be told; a caller reads the failure
  }
}
