#pragma once

#include <string>
#include <string_view>

#include "base/text.h"

namespace nyx {

namespace wildcard_detail {

inline bool MatchUpper(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi, ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace wildcard_detail

// A file name against a pattern as the system's folder search matches it:
// "*" any run, "?" one character, no case; a name without extension also
// counts as ending in "." (so "readme.*" and "*." match "readme").
inline bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  const std::string p = Upper(pattern), n = Upper(name);
  if (p == "*" || p == "*.*") return true;
  if (wildcard_detail::MatchUpper(p, n)) return true;
  return n.find('.') == std::string::npos && wildcard_detail::MatchUpper(p, n + ".");
}

}  // namespace nyx
