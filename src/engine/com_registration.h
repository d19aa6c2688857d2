// Registration of self-registering COM servers copied as system files.
#pragma once

#include <string>

#include "platform/platform.h"

namespace nyx {

struct RunContext;

constexpr unsigned kRegistrationTimeoutMs = 10000;

// DllRegisterServer / DllUnregisterServer in this process, on a worker
// thread waited for at most ten seconds.
bool RegisterServer(RunContext& ctx, const std::string& path);
bool UnregisterServer(RunContext& ctx, const std::string& path);

// The system folder's regsvr32.exe with "/s" (and "/u"), for 64-bit files.
bool RegisterServer64(RunContext& ctx, const std::string& systemFolder, const std::string& path);
bool UnregisterServer64(RunContext& ctx, const std::string& systemFolder,
                        const std::string& path);

// The calls themselves, over the platform alone (server_calls.cpp), for the
// forms above and for the uninstaller, which has no run context.
enum class ServerCall { Register, Unregister };
std::string RegistrationProgram(const std::string& systemFolder);  // its regsvr32.exe
bool CallServerEntryPoint(Platform& platform, const std::string& path, ServerCall call);
bool RunRegistrationProgram(Platform& platform, const std::string& systemFolder,
                            const std::string& path, ServerCall call);
// As RegisterServer(64) and UnregisterServer(64), existence tested with the
// platform's own test.
bool CallServer(Platform& platform, const std::string& path, ServerCall call);
bool CallServer64(Platform& platform, const std::string& systemFolder, const std::string& path,
                  ServerCall call);

}  // namespace nyx
