// The checks of the computer before anything is asked: the Windows version
// and the versions a definition excludes, the 64-bit file system, the
// administrator test and who the install is for, memory, processor, display,
// and the free disk space once a folder is confirmed. A computer that fails
// one is refused with one message and the run ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/run_context.h"

namespace nyx {

// Why the setup will not install on this computer.
struct Refusal {
  Refusal(std::string noticeText, std::string returnErrorText, std::string errorBoxText = {},
          bool inEveryRun = false)
      : notice(std::move(noticeText)),
        returnError(std::move(returnErrorText)),
        errorBox(std::move(errorBoxText)),
        noticeInEveryRun(inEveryRun) {}

  std::string notice;       // what the notice window says
  std::string returnError;  // what a very silent run writes for its calling program
  // A plain message box titled "Error" shown after the notice (not in a
  // very silent run); empty for none.
  std::string errorBox;
  // The notice is shown in every run, a very silent one included, and no
  // return error is written.
  bool noticeInEveryRun = false;
};

// The one way a computer is refused: the notice (or the return error), then
// the end of the run.
[[noreturn]] void RefuseComputer(RunContext& ctx, const Refusal& refusal);

// The checks of the main window's load, in their order: the Windows
// version, the 64-bit file system of a 64-bit install, the excluded Windows
// versions, the registry view, the administrator test, the updater's
// working copy, and the hardware. Ends the run at the first failure.
void RunStartupChecks(RunContext& ctx);

// Appends to the comma-separated `list` each token of `tokens` it does not
// hold yet (a prerequisite's own Windows exclusions join NOINSTALLOS: so).
void AddWindowsExclusions(std::string& list, std::string_view tokens);

// True when the process token holds the built-in Administrators group;
// always true on the 9x family; false when the token cannot be read.
bool IsAdministrator(RunContext& ctx);

// A requirement against what was measured: 1 met, 0 not met, -1 unknown
// (counts as met). `detected` and `freeText` are size texts ("1.5G");
// `requirement` is as the definition gives it ("256M").
int MemoryCheck(const std::string& requirement, const std::string& detected);
int DiskCheck(const std::string& requirement, const std::string& freeText);
// `speedMhz` is the summed speed (0: unknown); `shown` receives the
// requirement as the messages show it ("2 Ghz").
int ProcessorCheck(const std::string& requirement, uint64_t speedMhz, std::string* shown = nullptr);

// The first hardware requirement the computer does not meet (memory,
// processor, display size, colour depth), as its refusal; nullopt when it
// meets them all.
std::optional<Refusal> HardwareRefusal(RunContext& ctx);

// May this non-administrator install the program for himself? `baseFolder`
// receives the folder his install goes under. A yes moves the links to his
// own locations.
bool CanInstallPerUser(RunContext& ctx, std::string& baseFolder);

// After the prerequisites: who the install is for (State.InstallRights) and
// the base folder the default folder is made under (empty: none). Refuses a
// non-administrator who may not install for himself.
std::string DecideBaseFolder(RunContext& ctx);

// The HD: requirement against the free space of ProgramPath's drive. True
// when the space is too little, after the message; a silent run is refused.
bool CheckDiskSpace(RunContext& ctx);

}  // namespace nyx
