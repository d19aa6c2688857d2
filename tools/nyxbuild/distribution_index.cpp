/*
 * Indexes the files and folders below a distribution folder once, keyed by upper-cased backslash
 * paths, so lookups ignore case and slash style. NormalPath brings each queried path to the same
 * form, and Match walks the sorted files under one folder to apply a wildcard.
 */
#include "distribution_index.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "base/wildcard.h"

namespace fs = std::filesystem;

namespace nyxbuild {

std::string NormalPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    const char ch = c == '/' ? '\\' : c;
    // Collapses repeated separators and drops leading ones. For example, "/a//b/" becomes "A\B".
    if (ch == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(ch);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return nyx::Upper(out);
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  return nyx::MatchesWildcard(pattern, name);
}

DistributionIndex::DistributionIndex(const std::string& folder) {
  std::error_code ec;
  const fs::path root = fs::u8path(folder);
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  // Any error from the iterator ends the walk; a missing folder leaves an empty index, so every
  // file then looks missing.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
    std::string text = relative.u8string();
    for (char& c : text)
      if (c == '/') c = '\\';
    std::error_code typeError;
    if (it->is_directory(typeError))
      folders_.insert(nyx::Upper(text));
    else
      files_[nyx::Upper(text)] = text;
  }
}

bool DistributionIndex::HasFile(const std::string& relative) const {
  return files_.count(NormalPath(relative)) != 0;
}

bool DistributionIndex::HasFolder(const std::string& relative) const {
  const std::string key = NormalPath(relative);
  // An empty path is the distribution folder itself and always exists.
  return key.empty() || folders_.count(key) != 0;
}

std::vector<std::string> DistributionIndex::Match(const std::string& folder, const std::string& pattern,
                                                  bool recursive) const {
  const std::string prefix = NormalPath(folder).empty() ? "" : NormalPath(folder) + "\\";
  std::vector<std::string> out;
  for (auto it = files_.lower_bound(prefix); it != files_.end(); ++it) {
    // Keys are ordered, so once one lacks the prefix, no later key has it.
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    const std::string rest = it->second.substr(prefix.size());
    const size_t slash = rest.find_last_of('\\');
    // A backslash in the rest means a subfolder, which only a recursive match enters.
    if (slash != std::string::npos && !recursive) continue;
    const std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    if (WildcardMatch(pattern, name)) out.push_back(rest);
  }
  return out;
}

}  // namespace nyxbuild
