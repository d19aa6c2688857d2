// Registration of self-registering COM servers copied as system files.
#pragma once

#include <string>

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

}  // namespace nyx
