// The calls that register and unregister a COM server, over the platform
// alone: shared by the setup's run-context forms (com_registration.cpp) and
// the uninstaller, which links only this file.
#include "engine/com_registration.h"

namespace nyx {

namespace {

constexpr char kRegisterSwitches[] = " /s ";
constexpr char kUnregisterSwitches[] = " /u /s ";

}  // namespace

std::string RegistrationProgram(const std::string& systemFolder) {
  return systemFolder + "\\regsvr32.exe";
}

bool CallServerEntryPoint(Platform& platform, const std::string& path, ServerCall call) {
  // A server that does not return in time only fails; its thread and
  // library stay as they are.
  const char* entryPoint =
      call == ServerCall::Register ? "DllRegisterServer" : "DllUnregisterServer";
  return platform.CallDllEntryPoint(path, entryPoint, kRegistrationTimeoutMs) ==
         DllCallResult::Completed;
}

bool RunRegistrationProgram(Platform& platform, const std::string& systemFolder,
                            const std::string& path, ServerCall call) {
  // True when regsvr32 was started and has ended; its exit code is not
  // looked at, as a server that cannot register itself is accepted. It
  // takes every blank-separated word as a file, so paths are quoted.
  return platform
      .RunAndWait(CommandLineWord(RegistrationProgram(systemFolder)) +
                  (call == ServerCall::Register ? kRegisterSwitches : kUnregisterSwitches) +
                  CommandLineWord(path))
      .has_value();
}

bool CallServer(Platform& platform, const std::string& path, ServerCall call) {
  return platform.FileExists(path) && CallServerEntryPoint(platform, path, call);
}

bool CallServer64(Platform& platform, const std::string& systemFolder, const std::string& path,
                  ServerCall call) {
  return platform.FileExists(RegistrationProgram(systemFolder)) &&
         RunRegistrationProgram(platform, systemFolder, path, call);
}

}  // namespace nyx
