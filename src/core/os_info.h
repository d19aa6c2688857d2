// The Windows version record read once at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace nyx {

struct OsInfo {
  uint32_t MajorVersion = 0;
  uint32_t MinorVersion = 0;
  uint32_t BuildNumber = 0;
  std::string CsdVersion;  // service-pack text, cut at its first NUL
  uint32_t PlatformId = 0;
  bool IsNt = false;       // NT family (platform id 2)
  bool Is64Bit = false;    // runs on 64-bit Windows
  uint16_t ServicePackMajor = 0;
  uint16_t ServicePackMinor = 0;
  uint16_t SuiteMask = 0;
  uint8_t ProductType = 0;
};

// Reads the version queries; "/TESTXP64" in the command line makes the run
// behave as on 64-bit Windows XP (5.1).
OsInfo ReadOsInfo(Platform& platform, const std::string& commandLine);

}  // namespace nyx
