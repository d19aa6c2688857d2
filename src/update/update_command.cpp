#include "update/update_command.h"

#include "base/text.h"
#include "update/component_list.h"

namespace nyx::update {

namespace {

enum Switch { kUrl, kDl, kRmode, kSwitchCount };
constexpr std::string_view kSwitches[kSwitchCount] = {"/URL:", "/DL:", "/RMODE"};

std::string Value(std::string_view raw) {
  std::string v = Trim(raw);
  while (!v.empty() && v.back() == '\t') v.pop_back();
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = Trim(v.substr(1, v.size() - 2));
  return v;
}

// The switch at `pos` of the upper-cased arguments, when one begins there at
// the start of a word.
int SwitchAt(const std::string& upper, size_t pos) {
  if (pos > 0 && upper[pos - 1] != ' ' && upper[pos - 1] != '\t') return kSwitchCount;
  for (int s = 0; s < kSwitchCount; ++s) {
    if (upper.compare(pos, kSwitches[s].size(), kSwitches[s]) != 0) continue;
    // "/RMODE" is a word of its own.
    const size_t after = pos + kSwitches[s].size();
    if (s == kRmode && after < upper.size() && upper[after] != ' ' && upper[after] != '\t')
      continue;
    return s;
  }
  return kSwitchCount;
}

}  // namespace

UpdateRequest ParseUpdateCommand(std::string_view commandLine) {
  UpdateRequest r;
  const std::string args(commandLine);
  const std::string upper = Upper(args);
  struct Found { int which; size_t at; };
  std::vector<Found> found;
  for (size_t i = 0; i < upper.size(); ++i) {
    const int s = SwitchAt(upper, i);
    if (s != kSwitchCount) found.push_back({s, i});
  }
  bool requiredFirst = false;
  bool urlSeen = false;
  std::vector<std::string> named;
  for (size_t i = 0; i < found.size(); ++i) {
    const size_t from = found[i].at + kSwitches[found[i].which].size();
    const size_t to = i + 1 < found.size() ? found[i + 1].at : args.size();
    const std::string value = Value(args.substr(from, to - from));
    switch (found[i].which) {
      case kUrl:
        if (urlSeen) {
          r.error = "The component list is given twice (/URL:).";
          return r;
        }
        urlSeen = true;
        r.listAddress = value;
        break;
      case kDl:
        if (!IsComponentName(value)) {
          r.error = "\"" + value + "\" is no component name (/DL:).";
          return r;
        }
        named.push_back(value);
        break;
      case kRmode:
        if (!value.empty()) {
          r.error = "Unknown argument \"" + value + "\".";
          return r;
        }
        requiredFirst = true;
        break;
    }
  }
  if (r.listAddress.empty()) {
    r.error = "No component list was given (/URL:).";
    return r;
  }
  if (named.empty()) {
    r.error = "No component was named (/DL:).";
    return r;
  }
  if (requiredFirst) named = std::vector<std::string>(named.rbegin(), named.rend());
  for (const std::string& n : named) {
    bool twice = false;
    for (const std::string& kept : r.names) twice = twice || Upper(kept) == Upper(n);
    if (!twice) r.names.push_back(n);
  }
  return r;
}

}  // namespace nyx::update
