// Where the programs take the DLLs they load: never from their own folder.
#pragma once

namespace nyx::win32 {

// The first thing a program does: Windows then looks for a DLL it loads on
// demand in the system folder only, not in the program's own folder (a
// downloads folder, the temporary folder) nor in the current folder. The
// DLLs the program imports that are no known DLLs come through delay-load
// (cmake/delayload/) and are loaded by their full path in the system folder
// at their first use, also on Windows that cannot limit the search.
void LimitDllLoadingToSystemFolder();

}  // namespace nyx::win32
