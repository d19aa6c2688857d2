/*
 * Checks the form of paths from an uninstall definition file and tests them against the protected
 * folders. AfterRoot finds where a drive or share root ends. PathFormProblem, IsRoot and
 * IsPlainFileName build on it, and the part checks run on what follows the root.
 */
#include "uninstall/path_rules.h"

#include "base/text.h"
#include "base/wildcard.h"

namespace nyx::uninstall {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where the parts after the root begin: after "C:\" or "\\server\share\";
// npos when the path starts with neither.
size_t AfterRoot(const std::string& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 3;
  if (path.rfind("\\\\", 0) != 0) return std::string::npos;
  const size_t share = path.find('\\', 2);
  if (share == std::string::npos || share == 2) return std::string::npos;
  const size_t end = path.find('\\', share + 1);
  if (end == share + 1) return std::string::npos;
  return end == std::string::npos ? path.size() : end + 1;
}

// Keeps empty parts, so "a\\b" or a trailing backslash yields an empty part that PathFormProblem
// refuses.
std::vector<std::string> Parts(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = text.find('\\', start);
    parts.push_back(
        text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

}  // namespace

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::optional<std::string> PathFormProblem(const std::string& path, bool wildcards) {
  // Device prefixes are tested first, because AfterRoot would read "\\?\C:\x" as the server "?"
  // and the share "C:".
  if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) return "a device path";
  const size_t rootEnd = AfterRoot(path);
  if (rootEnd == std::string::npos) return "not a full path";
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // A colon is allowed only at index 1, after a drive letter.
    if (c < 0x20 || c == '/' || c == '"' || c == '<' || c == '>' || c == '|' ||
        (c == ':' && i != 1))
      return "a character no path holds";
  }
  if (HasWildcard(path.substr(0, rootEnd))) return "a wildcard in a folder part";
  if (rootEnd == path.size()) return std::nullopt;  // a root; the callers refuse roots
  const std::vector<std::string> parts = Parts(path.substr(rootEnd));
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty()) return "an empty part";
    if (part == "." || part == "..") return "a relative part";
    if (part.back() == '.' || part.back() == ' ') return "a part ending in a dot or blank";
    // Wildcards pass only in the last part, and only when wildcards is true.
    if (HasWildcard(part) && (!wildcards || i + 1 < parts.size()))
      return "a wildcard in a folder part";
  }
  return std::nullopt;
}

bool IsRoot(const std::string& path) {
  const std::string p = WithoutTrailingBackslash(path);
  // The trailing backslash is dropped first, and a share is tested with one added back. So
  // "\\srv\share" gives rootEnd 11 against a length of 10 and is a root, while "\\srv\share\x"
  // gives 11 against 12 and is not.
  if (p.size() == 2 && IsDriveLetter(p[0]) && p[1] == ':') return true;
  const size_t rootEnd = AfterRoot(p + "\\");
  return rootEnd != std::string::npos && rootEnd >= p.size();
}

bool IsProtected(const std::vector<std::string>& forms, const ProtectedPlaces& places) {
  for (const std::string& form : forms) {
    if (IsRoot(form)) return true;
    for (const std::string& folder : places.Folders)
      if (IsInFolder(folder, form)) return true;  // the folder itself, or one above it
  }
  return false;
}

bool InNoGroupPlace(const std::vector<std::string>& forms, const ProtectedPlaces& places) {
  // True on the first form and listed folder IsInFolder pairs; with no forms or no NoGroups
  // entries it is false.
  for (const std::string& form : forms)
    for (const std::string& folder : places.NoGroups)
      if (IsInFolder(form, folder)) return true;
  return false;
}

std::string ParentOf(const std::string& path) { return FolderOf(path); }

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  return MatchesWildcard(pattern, name);
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Prefixing "C:\" runs the part rules on the name alone, with wildcards off. The empty check
  // above matters because "C:\" is a root, which PathFormProblem accepts. The backslash check
  // matters because a name holding one would pass as two parts.
  return !PathFormProblem("C:\\" + name, false) && name.find('\\') == std::string::npos;
}

}  // namespace nyx::uninstall
