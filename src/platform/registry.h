// The registry in the setup's own terms: roots, the two views, values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nyx {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// Which registry a 32-bit setup sees. The x64 build maps Bits32 onto the
// WOW64 view so that it sees what the x86 build sees on 64-bit Windows.
enum class RegistryView { Bits32, Bits64 };

class Registry {
 public:
  virtual ~Registry() = default;

  virtual bool RegistryKeyExists(RegistryRoot root, const std::string& subKey,
                                 RegistryView view) = 0;
  // A text value (REG_SZ or REG_EXPAND_SZ as stored); nullopt when missing.
  virtual std::optional<std::string> RegistryString(RegistryRoot root, const std::string& subKey,
                                                    const std::string& valueName,
                                                    RegistryView view) = 0;
  // A number value (REG_DWORD); nullopt when missing or of another type.
  virtual std::optional<uint32_t> RegistryNumber(RegistryRoot root, const std::string& subKey,
                                                 const std::string& valueName,
                                                 RegistryView view) = 0;
  // Sets a text value (REG_EXPAND_SZ when `expandable`), creating the key.
  virtual bool SetRegistryString(RegistryRoot root, const std::string& subKey,
                                 const std::string& valueName, const std::string& value,
                                 bool expandable, RegistryView view) = 0;
};

}  // namespace nyx
