/*
 * Tests ReadOsInfo, which copies the fake Windows version record and 64-bit query into an OsInfo.
 * The tests cover how old platforms limit what is read, and how a command-line switch makes the
 * result report 64-bit XP.
 */
#include "core/os_info.h"

#include <gtest/gtest.h>

#include "fake/fake_windows.h"

namespace nyx {
namespace {

using test::FakeWindows;

TEST(ReadOsInfo, CopiesTheVersionQueries) {
  FakeWindows w;
  w.version.major = 6;
  w.version.minor = 1;
  w.version.build = 7601;
  // The 22-byte value holds an embedded NUL, and CsdVersion must stop at it.
  w.version.csdVersion = std::string("Service Pack 1\0garbage", 22);
  w.version.servicePackMajor = 1;
  w.version.suiteMask = 0x100;
  w.version.productType = 1;
  w.runsOn64Bit = true;
  const OsInfo os = ReadOsInfo(w, "");
  EXPECT_EQ(os.MajorVersion, 6u);
  EXPECT_EQ(os.MinorVersion, 1u);
  EXPECT_EQ(os.BuildNumber, 7601u);
  EXPECT_EQ(os.CsdVersion, "Service Pack 1");
  EXPECT_TRUE(os.IsNt);
  EXPECT_TRUE(os.Is64Bit);
  EXPECT_EQ(os.ServicePackMajor, 1);
  EXPECT_EQ(os.SuiteMask, 0x100);
  EXPECT_EQ(os.ProductType, 1);
}

// Platform id 2 marks NT. The service pack number is taken only for major versions above 4. A
// nullopt WOW64 answer stands for a missing query and leaves Is64Bit false.
TEST(ReadOsInfo, OlderWindowsHaveNoExtendedRecordAndNoWow64Query) {
  struct Case {
    const char* name;
    uint32_t major, minor, platformId;
    std::optional<bool> wow64;
    bool isNt, is64;
  };
  const Case cases[] = {
      {"Windows 98", 4, 10, 1, std::nullopt, false, false},
      {"NT 4", 4, 0, 2, std::nullopt, true, false},
      {"XP x64", 5, 2, 2, true, true, true},
      {"Windows 7 32-bit", 6, 1, 2, false, true, false},
  };
  for (const auto& c : cases) {
    FakeWindows w;
    w.version.major = c.major;
    w.version.minor = c.minor;
    w.version.platformId = c.platformId;
    w.version.servicePackMajor = 6;
    // std::optional<bool> lets one field express "no query", "32-bit" and "64-bit".
    w.runsOn64Bit = c.wow64;
    const OsInfo os = ReadOsInfo(w, "");
    EXPECT_EQ(os.IsNt, c.isNt) << c.name;
    EXPECT_EQ(os.Is64Bit, c.is64) << c.name;
    EXPECT_EQ(os.ServicePackMajor, c.major > 4 ? 6 : 0) << c.name;
  }
}

TEST(ReadOsInfo, TestXp64PlaysSixtyFourBitXp) {
  // The switch is found in either case and anywhere in the line. It reports version 5.1 and
  // 64-bit, even though the fake says 6.1 and gives no WOW64 answer.
  for (const char* line : {"/TESTXP64", "/silent /testxp64"}) {
    FakeWindows w;
    w.version.major = 6;
    w.version.minor = 1;
    w.runsOn64Bit = std::nullopt;
    const OsInfo os = ReadOsInfo(w, line);
    EXPECT_EQ(os.MajorVersion, 5u) << line;
    EXPECT_EQ(os.MinorVersion, 1u) << line;
    EXPECT_TRUE(os.Is64Bit) << line;
  }
}

}  // namespace
}  // namespace nyx
