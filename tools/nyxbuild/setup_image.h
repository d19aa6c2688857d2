// A finished setup.exe: the stub with the enciphered definition as RCDATA 17,
// the uninstaller as 5 and the internet updater as 16 (gzip-compressed, as
// the setup unpacks them: core/companion_image.h), and a version
// resource that names the product. Built in memory, byte for byte the same
// for the same inputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/setup_settings.h"
#include "pe_image.h"

namespace nyxbuild {

struct SetupParts {
  Bytes stub;
  std::vector<Bytes> plainLines;          // the definition, as the file holds it
  std::optional<Bytes> uninstaller;       // replaces the stub's when given
  std::optional<Bytes> updater;           // replaces the stub's when given
  std::optional<Bytes> updaterIfMissing;  // carried only when the stub has none
  std::optional<Machine> machine;         // the stub must be for this processor
};

struct BuiltSetup {
  Bytes image;
  std::vector<std::string> notes;  // what the build decided that a publisher should know
};

// Throws FormatError with the reason when the parts do not make a setup.
BuiltSetup BuildSetupImage(const SetupParts& parts, const nyx::SetupSettings& settings);

// The plain definition lines carried by a built setup; throws FormatError.
std::vector<Bytes> ReadCarriedDefinition(const Bytes& setupImage, Machine* machine);

const char* MachineName(Machine m);

}  // namespace nyxbuild
