// Web addresses as the updater reads them: which ones it accepts, which
// hosts are this computer (the only ones a list may come from over plain
// http), and the name an installer is saved under, which never leaves its
// folder whatever the address holds.
#include "update/web_address.h"

#include <gtest/gtest.h>

namespace nyx::update {
namespace {

// The scheme is read without regard to case. The port is 0 when none is given, and the path is "/"
// when empty, with the query kept on it. An IPv6 host loses its brackets.
TEST(WebAddress, ReadsHttpAndHttpsAddresses) {
  struct Case {
    const char* text;
    bool secure;
    const char* host;
    unsigned port;
    const char* path;
  };
  const Case cases[] = {
      {"https://downloads.example.com/a/setup.exe", true, "downloads.example.com", 0, "/a/setup.exe"},
      {"HTTP://127.0.0.1:8080/list.txt?x=1", false, "127.0.0.1", 8080, "/list.txt?x=1"},
      {"http://h", false, "h", 0, "/"},
      {"http://h?q", false, "h", 0, "/?q"},
      {"https://[::1]:443/l", true, "::1", 443, "/l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto a = ParseWebAddress(c.text);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->secure, c.secure);
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->path, c.path);
  }
  // Refused addresses include other schemes, local and UNC paths, an empty host, a port of 0,
  // above 65535, empty or not numeric, user info, and blanks, tabs or backslashes in the address.
  // An IPv6 bracket that is never closed is refused too.
  for (const char* bad : {"", "ftp://h/a", "file:///C:/a.exe", "C:\\a.exe", "\\\\server\\a.exe",
                          "http://", "http:///a", "http://h:0/", "http://h:65536/", "http://h:/",
                          "http://h:80x/", "http://user@h/", "http://h/a b", "http://h\\a",
                          "https://[::1/l", "http://h/\ta"}) {
    EXPECT_FALSE(ParseWebAddress(bad).has_value()) << bad;
  }
}

// Accepted are localhost in any case, dotted 127.x.x.x with four parts each no greater than 255,
// and ::1. A name that merely begins with one of these is refused.
TEST(WebAddress, LoopbackHostsAreThisComputerOnly) {
  for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.255.3.4", "::1"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"localhost.example.com", "127.0.0", "127.0.0.1.example.com", "127.0.0.256",
                           "128.0.0.1", "10.0.0.1", "0.0.0.0", "::2", "127..0.1", ""})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

// The last path segment is kept, without its query, only when it is a plain .exe or .msi name.
// Other endings, an encoded backslash, a leading dot, a colon or an overlong name all give
// "installer.exe".
TEST(WebAddress, AnInstallerKeepsAPlainNameOrGetsOne) {
  struct Case {
    const char* address;
    const char* name;
  };
  const Case cases[] = {
      {"https://h/vc2010/vcredist_x86.exe", "vcredist_x86.exe"},
      {"https://h/msi/WindowsInstaller-KB893803-v2-x86.MSI?mirror=2", "WindowsInstaller-KB893803-v2-x86.MSI"},
      {"https://h/download.php?id=3", "installer.exe"},
      {"https://h/", "installer.exe"},
      {"https://h/files/setup", "installer.exe"},
      {"https://h/files/readme.txt", "installer.exe"},
      {"https://h/files/..%5C..%5Cevil.exe", "installer.exe"},
      {"https://h/files/.hidden.exe", "installer.exe"},
      {"https://h/files/a:b.exe", "installer.exe"},
      {"https://h/files/" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.exe", "installer.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto a = ParseWebAddress(c.address);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(InstallerFileName(*a), c.name);
  }
  // A package is a name ending in .msi, in any case, with something before the dot.
  EXPECT_TRUE(IsInstallerPackage("runtime.msi"));
  EXPECT_TRUE(IsInstallerPackage("RUNTIME.MSI"));
  EXPECT_FALSE(IsInstallerPackage("runtime.msi.exe"));
  EXPECT_FALSE(IsInstallerPackage(".msi"));
}

}  // namespace
}  // namespace nyx::update
