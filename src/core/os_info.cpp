/*
 * Fills an OsInfo from the platform's version queries, then applies the command line's test
 * override.
 */
#include "core/os_info.h"

#include "core/command_line.h"

namespace nyx {

OsInfo ReadOsInfo(Platform& platform, const std::string& commandLine) {
  const WindowsVersion v = platform.QueryVersion();
  OsInfo os;
  os.MajorVersion = v.major;
  os.MinorVersion = v.minor;
  os.BuildNumber = v.build;
  os.PlatformId = v.platformId;
  // find returns npos when there is no NUL, and substr then keeps the whole text.
  os.CsdVersion = v.csdVersion.substr(0, v.csdVersion.find('\0'));
  os.IsNt = v.platformId == 2;
  // A failed 64-bit query counts as 32-bit.
  os.Is64Bit = platform.QueryRunsOn64BitWindows().value_or(false);
  // The extended record is only asked for after NT 4.
  if (os.MajorVersion > 4 && v.extendedAvailable) {
    os.ServicePackMajor = v.servicePackMajor;
    os.ServicePackMinor = v.servicePackMinor;
    os.SuiteMask = v.suiteMask;
    os.ProductType = v.productType;
  }
  // "/TESTXP64" overrides only the version and bitness; the build number and service-pack fields
  // stay as read.
  if (HasSwitch(commandLine, Switch::TestXp64)) {
    os.MajorVersion = 5;
    os.MinorVersion = 1;
    os.Is64Bit = true;
  }
  return os;
}

}  // namespace nyx
