/*
 * Checks WindowsMatches, which decides whether a comma-separated token list names the running
 * Windows, against every fake Windows profile. OsOf turns a profile into the OsInfo that
 * ReadOsInfo reads from a FakeWindows, so the matcher sees what the reader yields. Each case lists
 * only the profiles that must match, and the loop tries it on all of kAll, so any profile left out
 * of a list must not match.
 */
#include "requirements/windows_versions.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake/windows_profiles.h"

namespace nyx {
namespace {

using test::Windows;

// Each call builds a fresh FakeWindows, so one profile's settings never carry into the next.
OsInfo OsOf(Windows w) {
  test::FakeWindows fake;
  test::PlayWindows(fake, w);
  return ReadOsInfo(fake, "");
}

struct Case {
  const char* tokens;
  std::vector<Windows> matching;  // every other profile must not match
};

// Only profiles listed here are checked, so a profile missing from this array is never tested
// against any token.
constexpr Windows kAll[] = {
    Windows::Win95,      Windows::Win95Osr2,     Windows::Win98,         Windows::Win98Se,
    Windows::WinMe,      Windows::Nt4,           Windows::Nt4Sp6,        Windows::Win2000Sp4,
    Windows::XpRtm,      Windows::XpSp2,         Windows::XpSp3,         Windows::XpX64Sp2,
    Windows::Server2003Sp1, Windows::VistaSp1,   Windows::Server2008Sp2, Windows::Win7Sp1,
    Windows::Server2008R2Sp1, Windows::Win10x64};

TEST(WindowsMatches, EachTokenAgainstEveryWindows) {
  // "2000SP3" and "VISTASP2" match nothing: Win2000Sp4 and VistaSp1 have the version but a
  // different service pack.
  const Case cases[] = {
      {"9XME", {Windows::Win95, Windows::Win95Osr2, Windows::Win98, Windows::Win98Se, Windows::WinMe}},
      {"95", {Windows::Win95, Windows::Win95Osr2}},
      {"95A", {Windows::Win95}},
      {"95BC", {Windows::Win95Osr2}},
      {"98", {Windows::Win98, Windows::Win98Se}},
      {"98ORIG", {Windows::Win98}},
      {"98SE", {Windows::Win98Se}},
      {"ME", {Windows::WinMe}},
      {"NT4", {Windows::Nt4, Windows::Nt4Sp6}},
      {"NT4SP6", {Windows::Nt4Sp6}},
      {"NT4SP0", {Windows::Nt4}},
      {"2000", {Windows::Win2000Sp4}},
      {"2000SP3", {}},
      {"XP", {Windows::XpRtm, Windows::XpSp2, Windows::XpSp3}},
      {"XPORIG", {Windows::XpRtm}},
      {"XPSP0", {Windows::XpRtm}},
      // XP x64 is version 5.2: it counts as 2003.
      {"2003", {Windows::XpX64Sp2, Windows::Server2003Sp1}},
      {"VISTA", {Windows::VistaSp1}},
      {"VISTASP2", {}},
      {"2008", {Windows::Server2008Sp2}},
      {"2008R2", {Windows::Server2008R2Sp1}},
      {"7", {Windows::Win7Sp1}},
      {"7 SP1", {Windows::Win7Sp1}},
      {"ALL64BIT",
       {Windows::XpX64Sp2, Windows::Server2008Sp2, Windows::Win7Sp1, Windows::Server2008R2Sp1,
        Windows::Win10x64}},
      {"all32bit, ",
       {Windows::Win95, Windows::Win95Osr2, Windows::Win98, Windows::Win98Se, Windows::WinMe,
        Windows::Nt4, Windows::Nt4Sp6, Windows::Win2000Sp4, Windows::XpRtm, Windows::XpSp2,
        Windows::XpSp3, Windows::Server2003Sp1, Windows::VistaSp1}},
      // Items are trimmed and upper-cased; any item may match.
      {" xpsp2 , vista", {Windows::XpSp2, Windows::VistaSp1}},
      {"", {}},
      {" , ,", {}},
  };
  for (const Case& c : cases) {
    for (Windows w : kAll) {
      bool expected = false;
      // expected is true only when w appears in c.matching; for "95" on Win98 it stays false, so a
      // match there fails.
      for (Windows m : c.matching) expected = expected || m == w;
      EXPECT_EQ(WindowsMatches(OsOf(w), c.tokens), expected)
          << "tokens \"" << c.tokens << "\" on " << test::ProfileOf(w).name;
    }
  }
}

TEST(WindowsMatches, AnUnreadableVersionMatchesNothing) {
  // A default OsInfo has no readable version, and even with Is64Bit set neither bitness token may
  // match it.
  OsInfo unknown;
  unknown.Is64Bit = true;
  EXPECT_FALSE(WindowsMatches(unknown, "ALL64BIT"));
  EXPECT_FALSE(WindowsMatches(unknown, "ALL32BIT"));
}

}  // namespace
}  // namespace nyx
