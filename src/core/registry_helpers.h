// The registry helpers of the whole setup: they work in the registry view in
// force, which SelectRegistryView chooses. Each opens its key and closes it
// again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace nyx {

struct RunContext;

enum class RegistryViewRule {
  General,     // 64-bit view for a 64-bit install on 64-bit Windows
  Statements,  // the REGISTRY section: also needs PROCESSREGISTRYAS64BIT:
};

// Sets ctx.RegistryViewInForce by the rule and returns it.
RegistryView SelectRegistryView(RunContext& ctx, RegistryViewRule rule);

bool RegistryKeyExists(RunContext& ctx, RegistryRoot root, const std::string& subKey);

// A value as the registry statements read it. Status 0: read, and the value
// is meaningful; -1: a value of another kind; anything else: the system's
// error number (2 for a missing key or value).
struct RegistryRead {
  int64_t status = 0;
  RegistryValue value;
};
constexpr int64_t kOtherKind = -1;
RegistryRead ReadRegistryValue(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                               const std::string& valueName);
bool RegistryValueExists(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                         const std::string& valueName);

// The functions below return the system's result code (0 = success).
uint32_t CreateRegistryKey(RunContext& ctx, RegistryRoot root, const std::string& subKey);
// Text goes in as REG_SZ, or as REG_EXPAND_SZ when it holds a "%" followed
// later by another "%". The key must exist.
uint32_t WriteRegistryText(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                           const std::string& valueName, const std::string& text);
uint32_t WriteRegistryNumber(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                             const std::string& valueName, int32_t number);
uint32_t DeleteRegistryValue(RunContext& ctx, RegistryRoot root, const std::string& subKey,
                             const std::string& valueName);
// Deletes `child` under `parent`, only when it has no subkeys.
uint32_t DeleteRegistryKey(RunContext& ctx, RegistryRoot root, const std::string& parent,
                           const std::string& child);

// True for text that names environment variables ("%" ... "%").
bool IsExpandableText(const std::string& text);

}  // namespace nyx
