// What a deployment tool needs to know of a built setup, from its carried
// definition: as JSON, and as an installer manifest fragment in the YAML
// form of the Windows package manager.
#pragma once

#include <string>

#include "core/setup_settings.h"
#include "pe_image.h"

namespace nyxbuild {

struct SetupFacts {
  std::string productName;
  std::string version;
  std::string publisher;
  std::string setupType;       // Application, ApplicationWithUpgradeSupport, UpgradeOnly, Patch
  std::string addRemoveKey;    // the key name under ...\CurrentVersion\Uninstall
  bool perUserWithoutAdmin = false;
  bool installs64Bit = false;
  bool hasUninstaller = false;
  std::string uninstallerFileName;
  std::string defaultFolder;
  Machine machine = Machine::X64;
};

SetupFacts FactsOf(const nyx::SetupSettings& settings, Machine machine);

std::string FactsJson(const SetupFacts& facts);
std::string WingetYaml(const SetupFacts& facts);

}  // namespace nyxbuild
