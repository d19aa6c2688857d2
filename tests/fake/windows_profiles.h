// The Windows versions the fake plays: each sets the version record the
// platform reports, as the real versions report it.
#pragma once

#include <string>

#include "fake/fake_windows.h"

namespace nyx::test {

// The versions PlayWindows can make the fake report.
enum class Windows {
  Win95, Win95Osr2, Win98, Win98Se, WinMe, Nt4, Nt4Sp6, Win2000Sp4, XpRtm, XpSp2, XpSp3,
  XpX64Sp2, Server2003Sp1, VistaSp1, Server2008Sp2, Win7Sp1, Server2008R2Sp1, Win10x64
};

struct WindowsProfile {
  const char* name;
  // platformId is 1 for the Windows 95, 98 and Me profiles and 2 for the NT line and later.
  uint32_t major, minor, platformId;
  // The service-pack string as reported, kept verbatim with any leading or trailing spaces.
  const char* csd;
  // Profiles of major version 4 leave servicePack and productType at 0, as PlayWindows marks the
  // extended fields unavailable for them.
  uint16_t servicePack;
  uint8_t productType;  // 1 workstation, 3 server
  bool is64;
};

inline WindowsProfile ProfileOf(Windows w) {
  switch (w) {
    case Windows::Win95: return {"Windows 95", 4, 0, 1, "", 0, 0, false};
    case Windows::Win95Osr2: return {"Windows 95 OSR2", 4, 0, 1, " B", 0, 0, false};
    case Windows::Win98: return {"Windows 98", 4, 10, 1, "", 0, 0, false};
    case Windows::Win98Se: return {"Windows 98 SE", 4, 10, 1, " A ", 0, 0, false};
    case Windows::WinMe: return {"Windows Me", 4, 90, 1, "", 0, 0, false};
    case Windows::Nt4: return {"Windows NT 4.0", 4, 0, 2, "", 0, 0, false};
    case Windows::Nt4Sp6: return {"Windows NT 4.0 SP6", 4, 0, 2, "Service Pack 6", 0, 0, false};
    case Windows::Win2000Sp4: return {"Windows 2000 SP4", 5, 0, 2, "Service Pack 4", 4, 1, false};
    case Windows::XpRtm: return {"Windows XP", 5, 1, 2, "", 0, 1, false};
    case Windows::XpSp2: return {"Windows XP SP2", 5, 1, 2, "Service Pack 2", 2, 1, false};
    case Windows::XpSp3: return {"Windows XP SP3", 5, 1, 2, "Service Pack 3", 3, 1, false};
    case Windows::XpX64Sp2: return {"Windows XP x64 SP2", 5, 2, 2, "Service Pack 2", 2, 1, true};
    case Windows::Server2003Sp1:
      return {"Windows Server 2003 SP1", 5, 2, 2, "Service Pack 1", 1, 3, false};
    case Windows::VistaSp1: return {"Windows Vista SP1", 6, 0, 2, "Service Pack 1", 1, 1, false};
    case Windows::Server2008Sp2:
      return {"Windows Server 2008 SP2", 6, 0, 2, "Service Pack 2", 2, 3, true};
    case Windows::Win7Sp1: return {"Windows 7 SP1", 6, 1, 2, "Service Pack 1", 1, 1, true};
    case Windows::Server2008R2Sp1:
      return {"Windows Server 2008 R2 SP1", 6, 1, 2, "Service Pack 1", 1, 3, true};
    case Windows::Win10x64: return {"Windows 10 x64", 10, 0, 2, "", 0, 1, true};
  }
  // Reached only for a value outside the enum; the profile then has a null name and all-zero
  // numbers.
  return {};
}

// Makes the fake report `w`.
inline void PlayWindows(FakeWindows& fake, Windows w) {
  const WindowsProfile p = ProfileOf(w);
  // Reset first so that fields set by an earlier profile or by the test do not carry over.
  fake.version = WindowsVersion{};
  fake.version.major = p.major;
  fake.version.minor = p.minor;
  fake.version.platformId = p.platformId;
  fake.version.csdVersion = p.csd;
  // The extended record is reported only from major version 5 on, so the service pack and product
  // type of NT 4.0 and the 95/98/Me profiles are not available.
  fake.version.extendedAvailable = p.major >= 5;
  fake.version.servicePackMajor = p.servicePack;
  fake.version.productType = p.productType;
  fake.runsOn64Bit = p.is64;
}

}  // namespace nyx::test
