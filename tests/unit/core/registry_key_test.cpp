// Keys as the definition writes them: the root table.
#include "core/registry_key.h"

#include <gtest/gtest.h>

namespace nyx {
namespace {

TEST(ParseRegistryKey, RootTable) {
  struct Case {
    const char* key;
    RegistryRoot root;
    const char* rootName;
    const char* subKey;
  };
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\A", RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE",
       "Software\\A"},
      {"hkey_current_user\\Software\\A", RegistryRoot::CurrentUser, "HKEY_CURRENT_USER",
       "Software\\A"},
      {"HKEY_CLASSES_ROOT\\.abc", RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT", ".abc"},
      {"HKEY_USERS\\.DEFAULT\\X", RegistryRoot::Users, "HKEY_USERS", ".DEFAULT\\X"},
      {"Software\\NoRoot", RegistryRoot::LocalMachine, "", "Software\\NoRoot"},
      {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser, "HKEY_CURRENT_USER", ""},
      // The search order decides when a later name also occurs in the text.
      {"HKEY_CURRENT_USER\\HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE",
       ""},
  };
  for (const Case& c : cases) {
    const RegistryKeyPath p = ParseRegistryKey(c.key);
    EXPECT_EQ(p.root, c.root) << c.key;
    EXPECT_EQ(p.rootName, c.rootName) << c.key;
    EXPECT_EQ(p.subKey, c.subKey) << c.key;
  }
}

}  // namespace
}  // namespace nyx
