// The registry's roots and views as Win32 names them, shared by the files of
// the Win32 platform.
#pragma once

#include <windows.h>

#include "platform/registry.h"

namespace nyx::win32 {

HKEY RootKey(RegistryRoot root);

// The access flag that selects a registry view. Only 64-bit Windows knows the
// views (older Windows refuses the flags).
REGSAM ViewFlag(RegistryView view, bool on64BitWindows);

}  // namespace nyx::win32
