// A key as the definition writes it: an optional root name, then the subkey.
#pragma once

#include <string>

#include "platform/registry.h"

namespace nyx {

struct RegistryKeyPath {
  RegistryRoot root = RegistryRoot::LocalMachine;
  std::string rootName;  // as the undo records write it; empty when none was named
  std::string subKey;
};

// Finds the root by searching the upper-cased key for HKEY_LOCAL_MACHINE,
// HKEY_CURRENT_USER, HKEY_CLASSES_ROOT and HKEY_USERS in this order; the text
// after the name and one separator is the subkey. A key naming no root is a
// subkey of HKEY_LOCAL_MACHINE, used as written.
RegistryKeyPath ParseRegistryKey(const std::string& key);

// The name of a root as the statements write it ("HKEY_LOCAL_MACHINE", ...).
const char* RegistryRootName(RegistryRoot root);

}  // namespace nyx
