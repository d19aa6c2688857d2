/*
 * Registers or unregisters a server file. The plain forms call the file's own entry point through
 * the platform, while the 64-bit forms run the registration program found in `systemFolder`. Each
 * form returns false without trying when the file, or the registration program, does not exist;
 * otherwise it returns the result of the call.
 */
#include "engine/com_registration.h"

#include "engine/file_routines.h"
#include "core/run_context.h"

namespace nyx {

bool RegisterServer(RunContext& ctx, const std::string& path) {
  return FileExists(ctx, path) && CallServerEntryPoint(ctx.platform, path, ServerCall::Register);
}

bool UnregisterServer(RunContext& ctx, const std::string& path) {
  return FileExists(ctx, path) && CallServerEntryPoint(ctx.platform, path, ServerCall::Unregister);
}

bool RegisterServer64(RunContext& ctx, const std::string& systemFolder, const std::string& path) {
  return FileExists(ctx, RegistrationProgram(systemFolder)) &&
         RunRegistrationProgram(ctx.platform, systemFolder, path, ServerCall::Register);
}

bool UnregisterServer64(RunContext& ctx, const std::string& systemFolder,
                        const std::string& path) {
  return FileExists(ctx, RegistrationProgram(systemFolder)) &&
         RunRegistrationProgram(ctx.platform, systemFolder, path, ServerCall::Unregister);
}

}  // namespace nyx
