/*
 * Reads web addresses into scheme, host, port and path, refusing anything with control characters,
 * spaces, backslashes, user names or a bad port, and judges hosts and the name an installer is
 * saved under. ParseWebAddress yields the WebAddress that InstallerFileName then reads its path
 * from; IsInstallerPackage decides from that file name alone.
 */
#include "update/web_address.h"

#include <cctype>

#include "base/text.h"

namespace nyx::update {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool PlainNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

}  // namespace

std::optional<WebAddress> ParseWebAddress(std::string_view text) {
  WebAddress a;
  // The scheme matches in any case; its length, 8 or 7, is then cut off.
  if (StartsWithNoCase(text, "https://")) {
    a.secure = true;
    text.remove_prefix(8);
  } else if (StartsWithNoCase(text, "http://")) {
    text.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  // One such byte anywhere, path included, refuses the whole address.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '\\') return std::nullopt;
  const size_t end = text.find_first_of("/?#");
  std::string_view authority = text.substr(0, end);
  a.path = end == std::string_view::npos ? "/" : std::string(text.substr(end));
  if (!a.path.empty() && a.path[0] != '/') a.path = "/" + a.path;
  // Any '@' in the authority refuses it, so no user name gets through.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view port;
  // A bracketed IPv6 host keeps what is inside the brackets; after ']' only nothing, or ':' with a
  // port, may follow.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    a.host = std::string(authority.substr(1, close - 1));
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else {
    // Otherwise the first ':' ends the host and all after it must be a port.
    const size_t colon = authority.find(':');
    a.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
  }
  if (a.host.empty()) return std::nullopt;
  if (!port.empty()) {
    // Five digits at most keep stoul in range; "08080" passes as 8080, while 0 and anything over
    // 65535 are refused.
    if (!AllDigits(port) || port.size() > 5) return std::nullopt;
    const unsigned long n = std::stoul(std::string(port));
    if (n == 0 || n > 65535) return std::nullopt;
    a.port = static_cast<unsigned>(n);
  }
  return a;
}

bool IsLoopbackHost(std::string_view host) {
  if (Upper(host) == "LOCALHOST" || host == "::1") return true;
  // 127.0.0.0/8 written as four decimal parts.
  if (host.substr(0, 4) != "127.") return false;
  int parts = 0;
  size_t start = 0;
  // A trailing dot leaves an empty last part, which AllDigits refuses.
  while (start <= host.size()) {
    const size_t dot = host.find('.', start);
    const std::string_view part =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!AllDigits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

std::string InstallerFileName(const WebAddress& address) {
  std::string_view path = address.path;
  // Query and fragment are cut first; with no '/' find_last_of gives npos, and npos + 1 wraps to
  // 0, so the whole rest is the name.
  path = path.substr(0, path.find_first_of("?#"));
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  // A plain name is 1 to 64 letters, digits, '.', '_' or '-' and does not start with a dot, so it
  // holds no path separator.
  bool plain = !name.empty() && name.size() <= 64 && name[0] != '.';
  for (char c : name) plain = plain && PlainNameCharacter(c);
  const std::string upper = Upper(name);
  // The extension is compared in upper case, so "Setup.MSI" and "setup.msi" are both kept.
  const bool known = upper.size() > 4 && (upper.compare(upper.size() - 4, 4, ".EXE") == 0 ||
                                          upper.compare(upper.size() - 4, 4, ".MSI") == 0);
  return plain && known ? std::string(name) : "installer.exe";
}

bool IsInstallerPackage(std::string_view fileName) {
  const std::string upper = Upper(fileName);
  return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".MSI") == 0;
}

}  // namespace nyx::update
