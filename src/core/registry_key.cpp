/*
 * Maps the four root names to RegistryRoot values both ways: ParseRegistryKey finds a root by a
 * case-insensitive search of kRoots and splits off the subkey, and RegistryRootName turns a root
 * back into its name.
 */
#include "core/registry_key.h"

#include "base/text.h"

namespace nyx {

namespace {

struct RootName {
  const char* name;
  RegistryRoot root;
};

constexpr RootName kRoots[] = {
    {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
    {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
    {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
    {"HKEY_USERS", RegistryRoot::Users},
};

}  // namespace

const char* RegistryRootName(RegistryRoot root) {
  for (const RootName& r : kRoots)
    if (r.root == root) return r.name;
  return "HKEY_LOCAL_MACHINE";
}

RegistryKeyPath ParseRegistryKey(const std::string& key) {
  const std::string upper = Upper(key);
  for (const RootName& r : kRoots) {
    const size_t at = upper.find(r.name);
    if (at == std::string::npos) continue;
    RegistryKeyPath path;
    path.root = r.root;
    path.rootName = r.name;
    // The +1 skips one character of any kind: "HKEY_USERS\Foo" gives subkey "Foo", and
    // "HKEY_USERS" alone gives an empty subkey.
    const size_t after = at + std::char_traits<char>::length(r.name) + 1;  // and one separator
    path.subKey = after < key.size() ? key.substr(after) : std::string();
    return path;
  }
  RegistryKeyPath path;
  path.subKey = key;
  return path;
}

}  // namespace nyx
