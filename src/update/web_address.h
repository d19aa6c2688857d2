// Web addresses as the updater accepts them: http or https, a host, an
// optional port and a path. Only what the updater decides on is read out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nyx::update {

struct WebAddress {
  bool secure = false;  // https
  std::string host;     // as written, without brackets for an IPv6 address
  unsigned port = 0;    // 0: the scheme's own
  std::string path;     // from the first '/' on, with the query; "/" when none
};

// The address read, or nothing when it is no http or https address with a
// host (spaces, control characters and user names are refused).
std::optional<WebAddress> ParseWebAddress(std::string_view text);

// A host name of this computer itself: "localhost", 127.x.x.x or ::1.
bool IsLoopbackHost(std::string_view host);

// The file name an installer is saved under: the last part of the address's
// path when it is a plain name ending in ".exe" or ".msi", else
// "installer.exe". The name never leaves the private folder.
std::string InstallerFileName(const WebAddress& address);

// True for a Windows Installer package (run through msiexec).
bool IsInstallerPackage(std::string_view fileName);

}  // namespace nyx::update
