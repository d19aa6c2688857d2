// The registry in the setup's own terms: roots, the two views, values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nyx {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// Which registry a 32-bit setup sees. The x64 build maps Bits32 onto the
// WOW64 view so that it sees what the x86 build sees on 64-bit Windows.
enum class RegistryView { Bits32, Bits64 };

// The kinds of value the setup reads and writes; every other kind (binary,
// multi-string, 64-bit number, a number of another size) is Other.
enum class RegistryValueType { Text, ExpandableText, Number, Other };

struct RegistryValue {
  RegistryValueType type = RegistryValueType::Text;
  std::string text;     // Text and ExpandableText, without the closing NUL
  uint32_t number = 0;  // Number
};

// A value as the registry keeps it: its name, its kind as Windows numbers
// it (REG_SZ 1, REG_EXPAND_SZ 2, REG_BINARY 3, REG_DWORD 4, ...) and its bytes
// (text in UTF-16, as stored), so that it can be written back unchanged.
struct RawRegistryValue {
  std::string name;
  uint32_t kind = 0;
  std::string data;
};

// Result codes of the registry calls: 0 or the system's error number.
constexpr uint32_t kRegistryOk = 0;
constexpr uint32_t kRegistryNotFound = 2;      // no such key or value
constexpr uint32_t kRegistryAccessDenied = 5;  // also: a key that still has subkeys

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

  // --- the registry statements' calls; each returns a result code ---
  // Reads a value of any kind into `value`; an empty name is the default value.
  virtual uint32_t ReadRegistryValue(RegistryRoot root, const std::string& subKey,
                                     const std::string& valueName, RegistryView view,
                                     RegistryValue& value) = 0;
  // Creates the key and any missing parents (kept across restarts).
  virtual uint32_t CreateRegistryKey(RegistryRoot root, const std::string& subKey,
                                     RegistryView view) = 0;
  // Sets a value of an existing key; a missing key is not created.
  virtual uint32_t WriteRegistryValue(RegistryRoot root, const std::string& subKey,
                                      const std::string& valueName, const RegistryValue& value,
                                      RegistryView view) = 0;
  virtual uint32_t DeleteRegistryValue(RegistryRoot root, const std::string& subKey,
                                       const std::string& valueName, RegistryView view) = 0;
  // --- whole keys, for keeping and putting back ---
  // The names of the subkeys; nullopt when the key cannot be opened.
  virtual std::optional<std::vector<std::string>> ListRegistrySubKeys(RegistryRoot root,
                                                                      const std::string& subKey,
                                                                      RegistryView view) = 0;
  // Every value with its kind and bytes; nullopt when the key cannot be opened.
  virtual std::optional<std::vector<RawRegistryValue>> ListRegistryValues(
      RegistryRoot root, const std::string& subKey, RegistryView view) = 0;
  // Writes a value as listed into an existing key.
  virtual uint32_t WriteRawRegistryValue(RegistryRoot root, const std::string& subKey,
                                         const RawRegistryValue& value, RegistryView view) = 0;
  // Deletes `child` under `parent` when it has no subkeys (not recursive).
  // An empty child names the parent key itself, as the system's call does.
  virtual uint32_t DeleteRegistryKey(RegistryRoot root, const std::string& parent,
                                     const std::string& child, RegistryView view) = 0;
};

}  // namespace nyx
