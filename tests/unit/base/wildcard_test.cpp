#include "base/wildcard.h"

#include <gtest/gtest.h>

namespace nyx {
namespace {

// The folder search's rules, which the installer's wildcard entries, the
// uninstaller's pattern lines, the builder's check and the fake all follow.
TEST(MatchesWildcard, FollowsTheSystemsFolderSearch) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "anything.at.all", true},  {"*.*", "readme", true},
      {"*.log", "A.LOG", true},        {"*.log", "a.logx", false},
      {"*.log", "a.log.txt", false},   {"a?.txt", "ab.txt", true},
      {"a?.txt", "a.txt", false},      {"a?.txt", "abc.txt", false},
      {"readme.*", "readme", true},    {"readme.*", "readme.txt", true},
      {"*.", "readme", true},          {"*.", "readme.txt", false},
      {"data*", "data.bin", true},     {"*x*", "abc", false},
      {"*a*b", "xaxxb", true},         {"*a*b", "xaxxbc", false},
      {"", "", true},                  {"", "a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace nyx
