// The files of a distribution folder, looked up as Windows looks them up:
// backslashes, any case.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nyxbuild {

class DistributionIndex {
 public:
  // Lists `folder` and everything below it once.
  explicit DistributionIndex(const std::string& folder);

  bool HasFile(const std::string& relative) const;
  bool HasFolder(const std::string& relative) const;
  // The files of `folder` (relative, "" the top) whose names match the
  // Windows wildcard `pattern`, and with `recursive` those of its subfolders
  // too; each relative to `folder`, in the case the folder has them.
  std::vector<std::string> Match(const std::string& folder, const std::string& pattern,
                                 bool recursive) const;
  size_t FileCount() const { return files_.size(); }

 private:
  std::map<std::string, std::string> files_;  // upper-cased relative path -> as found
  std::set<std::string> folders_;             // upper-cased relative paths
};

// Windows wildcard match ('*', '?'; "*.*" matches every name), any case.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// "a/b\\c" -> "A\\B\\C" without leading or trailing backslashes.
std::string NormalPath(const std::string& path);

}  // namespace nyxbuild
