/*
 * Parses the updater's command line in two passes over an upper-cased copy. The first pass finds
 * every switch that begins a word, or that follows a quote opening a word, and notes where each
 * quoted switch closes. The second pass cuts each value from the original text, up to the next
 * switch or the closing quote, and checks it. The names are then reversed for /RMODE, and each is
 * kept once, compared without case.
 */
#include "update/update_command.h"

#include "base/text.h"
#include "update/component_list.h"

namespace nyx::update {

namespace {

enum Switch { kUrl, kDl, kRmode, kSwitchCount };
constexpr std::string_view kSwitches[kSwitchCount] = {"/URL:", "/DL:", "/RMODE"};

// Quotes around the whole value are removed and the inside is trimmed again, so /DL:" A " gives A.
std::string Value(std::string_view raw) {
  std::string v = Trim(raw);
  while (!v.empty() && v.back() == '\t') v.pop_back();
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = Trim(v.substr(1, v.size() - 2));
  return v;
}

bool WordStart(const std::string& text, size_t pos) {
  return pos == 0 || text[pos - 1] == ' ' || text[pos - 1] == '\t';
}

// The switch at `pos` of the upper-cased arguments, when one begins there at
// the start of a word, or right after the quote that opens a word.
int SwitchAt(const std::string& upper, size_t pos) {
  // In "/URL:x", the switch at pos follows a quote that itself begins a word.
  const bool opened = pos > 0 && upper[pos - 1] == '"' && WordStart(upper, pos - 1);
  if (!WordStart(upper, pos) && !opened) return kSwitchCount;
  for (int s = 0; s < kSwitchCount; ++s) {
    if (upper.compare(pos, kSwitches[s].size(), kSwitches[s]) != 0) continue;
    // "/RMODE" is a word of its own.
    const size_t after = pos + kSwitches[s].size();
    // So /RMODEX is not a switch and stays part of the value before it.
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
  // A quoted switch ("/URL:address with blanks") ends at its closing quote;
  // nothing inside it counts as a further switch.
  struct Found { int which; size_t at; size_t end; };
  std::vector<Found> found;
  for (size_t i = 0; i < upper.size(); ++i) {
    const int s = SwitchAt(upper, i);
    if (s == kSwitchCount) continue;
    size_t end = std::string::npos;
    // A switch opened by a quote runs to the next quote. The scan resumes after that quote, so a
    // switch-like word inside the quotes stays part of the value.
    if (i > 0 && upper[i - 1] == '"') {
      end = upper.find('"', i);
      if (end == std::string::npos) {
        r.error = "A quoted argument is not closed.";
        return r;
      }
    }
    found.push_back({s, i, end});
    if (end != std::string::npos) i = end;
  }
  bool requiredFirst = false;
  bool urlSeen = false;
  std::vector<std::string> named;
  for (size_t i = 0; i < found.size(); ++i) {
    const size_t from = found[i].at + kSwitches[found[i].which].size();
    // Where the next switch's word begins (its opening quote included).
    const size_t next = i + 1 < found.size()
                            ? found[i + 1].at - (found[i + 1].end != std::string::npos ? 1 : 0)
                            : args.size();
    const bool quoted = found[i].end != std::string::npos;
    const std::string value = Value(args.substr(from, (quoted ? found[i].end : next) - from));
    if (quoted) {
      // Between a closing quote and the next switch only blanks may stand.
      const std::string after = Trim(args.substr(found[i].end + 1, next - found[i].end - 1));
      if (!after.empty()) {
        r.error = "Unknown argument \"" + after + "\".";
        return r;
      }
    }
    switch (found[i].which) {
      case kUrl:
        if (urlSeen) {
          r.error = "The component list is given twice (/URL:).";
          return r;
        }
        urlSeen = true;
        // An empty /URL: still sets urlSeen; the check after the loop then reports that no list
        // was given.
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
  // With /DL:A /DL:B /RMODE the names install B first, then A.
  if (requiredFirst) named = std::vector<std::string>(named.rbegin(), named.rend());
  for (const std::string& n : named) {
    bool twice = false;
    // Duplicates are found without case, keeping the first in install order: A, B, A with /RMODE
    // reverses to A, B, A and keeps A, B.
    for (const std::string& kept : r.names) twice = twice || Upper(kept) == Upper(n);
    if (!twice) r.names.push_back(n);
  }
  return r;
}

}  // namespace nyx::update
