#include "engine/com_registration.h"

#include "engine/file_routines.h"
#include "core/run_context.h"

namespace nyx {

namespace {

constexpr char kRegisterEntry[] = "DllRegisterServer";
constexpr char kUnregisterEntry[] = "DllUnregisterServer";
constexpr char kRegistrationProgram[] = "\\regsvr32.exe";
constexpr char kRegisterSwitches[] = " /s ";
constexpr char kUnregisterSwitches[] = " /u /s ";

// A server that does not return in time only fails; its thread and library
// stay as they are, and the installation goes on.
bool CallEntryPoint(RunContext& ctx, const std::string& path, const char* entryPoint) {
  if (!FileExists(ctx, path)) return false;
  return ctx.platform.CallDllEntryPoint(path, entryPoint, kRegistrationTimeoutMs) ==
         DllCallResult::Completed;
}


// True when regsvr32 was started and has ended; its exit code is not looked
// at, as a server that cannot register itself is accepted by the callers.
bool RunRegistrationProgram(RunContext& ctx, const std::string& systemFolder,
                            const char* switches, const std::string& path) {
  const std::string program = systemFolder + kRegistrationProgram;
  if (!FileExists(ctx, program)) return false;
  // regsvr32 takes every blank-separated word as a file to register.
  return ctx.platform.RunAndWait(CommandLineWord(program) + switches + CommandLineWord(path))
      .has_value();
}

}  // namespace

bool RegisterServer(RunContext& ctx, const std::string& path) {
  return CallEntryPoint(ctx, path, kRegisterEntry);
}

bool UnregisterServer(RunContext& ctx, const std::string& path) {
  return CallEntryPoint(ctx, path, kUnregisterEntry);
}

bool RegisterServer64(RunContext& ctx, const std::string& systemFolder, const std::string& path) {
  return RunRegistrationProgram(ctx, systemFolder, kRegisterSwitches, path);
}

bool UnregisterServer64(RunContext& ctx, const std::string& systemFolder,
                        const std::string& path) {
  return RunRegistrationProgram(ctx, systemFolder, kUnregisterSwitches, path);
}

}  // namespace nyx
