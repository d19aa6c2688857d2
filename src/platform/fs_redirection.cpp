/*
 * Rewrites a path inside the 64-bit system folder to the same place under the WOW64 folder. It
 * compares upper-cased copies, skips a long-path prefix and leaves the shared subfolders alone;
 * any other path comes back unchanged.
 */
#include "platform/fs_redirection.h"

#include "base/text.h"

namespace nyx {

namespace {

// Subfolders of the system folder that WOW64 does not redirect.
const char* const kShared[] = {"CATROOT", "CATROOT2", "DRIVERSTORE", "DRIVERS\\ETC", "LOGFILES",
                               "SPOOL"};

// Matches the folder itself or anything under it: the next character must be a backslash, so
// SYSTEM32X does not match SYSTEM32.
bool StartsWithFolder(const std::string& upperPath, const std::string& upperFolder) {
  return upperPath.compare(0, upperFolder.size(), upperFolder) == 0 &&
         (upperPath.size() == upperFolder.size() || upperPath[upperFolder.size()] == '\\');
}

}  // namespace

std::string RedirectSystemPath(const std::string& path, const std::string& systemFolder,
                               const std::string& sysWow64Folder) {
  if (systemFolder.empty() || sysWow64Folder.empty()) return path;
  const std::string system = Upper(WithoutTrailingBackslash(systemFolder));
  std::string upper = Upper(path);
  // Paths as the file calls take them may carry the long-path prefix.
  size_t offset = 0;
  if (upper.rfind("\\\\?\\", 0) == 0 && upper.rfind("\\\\?\\UNC\\", 0) != 0) offset = 4;
  if (!StartsWithFolder(upper.substr(offset), system)) return path;
  const std::string rest = upper.substr(offset + system.size());
  // rest starts at the backslash after the folder; dropping it lets \DRIVERS\ETC\HOSTS match
  // DRIVERS\ETC.
  for (const char* shared : kShared)
    if (StartsWithFolder(rest.empty() ? rest : rest.substr(1), shared)) return path;
  return path.substr(0, offset) + WithoutTrailingBackslash(sysWow64Folder) +
         path.substr(offset + system.size());
}

}  // namespace nyx
