/*
 * Parses the hand-written component list line by line into a ComponentList and refuses the whole
 * text at its first problem. ReadComponentList splits the lines, skips blanks and comments, and
 * checks the header and the end line. It hands '[name]' lines to Reader::Begin and 'key = value'
 * lines to Reader::Value; Reader records which keys the newest component has had. Every failure
 * goes through Reader::Fail, which records the fault and message and empties the components, so a
 * list that is not ok never carries some of its entries.
 */
#include "update/component_list.h"

#include "base/text.h"
#include "update/web_address.h"

namespace nyx::update {

namespace {

// A trailing '\r' is dropped too, so lines ending in CR LF read the same as lines ending in LF.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

enum Key { kUrl, kSize, kSha256, kArguments, kKeyCount };
constexpr const char* kKeyNames[kKeyCount] = {"url", "size", "sha256", "arguments"};

// `seen` tracks the keys of the last component only, and `componentLine` holds its '[name]' line
// for the message when a required key is missing.
struct Reader {
  ComponentList list;
  bool seen[kKeyCount] = {};
  size_t componentLine = 0;

  bool Fail(ListFault fault, size_t line, const std::string& text) {
    list.fault = fault;
    list.error = line ? "line " + std::to_string(line) + ": " + text : text;
    list.components.clear();
    return false;
  }

  // The component begun last has every value it needs.
  bool Complete(size_t line) {
    if (list.components.empty()) return true;
    // arguments is optional; url, size and sha256 must each appear in every component.
    for (int k : {kUrl, kSize, kSha256})
      if (!seen[k])
        return Fail(ListFault::Malformed, componentLine,
                    "component \"" + list.components.back().name + "\" has no " + kKeyNames[k]);
    (void)line;
    return true;
  }

  bool Begin(std::string_view name, size_t line) {
    if (!Complete(line)) return false;
    if (!IsComponentName(name))
      return Fail(ListFault::Malformed, line, "\"" + std::string(name) + "\" is no component name");
    // FindComponent compares without case, so [msi31] after [MSI31] is a Duplicate.
    if (FindComponent(list, name))
      return Fail(ListFault::Duplicate, line,
                  "a second component is named \"" + std::string(name) + "\"");
    // Checked before the push, so the 1000th component is accepted and the 1001st is refused.
    if (list.components.size() == kMaxComponents)
      return Fail(ListFault::Malformed, line, "more than " + std::to_string(kMaxComponents) +
                                                  " components");
    list.components.push_back(Component{std::string(name), {}, 0, {}, {}});
    for (bool& s : seen) s = false;
    componentLine = line;
    return true;
  }

  bool Value(std::string_view keyText, std::string_view value, size_t line) {
    if (list.components.empty())
      return Fail(ListFault::Malformed, line, "a value before the first [component]");
    int key = kKeyCount;
    for (int k = 0; k < kKeyCount; ++k)
      if (Upper(keyText) == Upper(kKeyNames[k])) key = k;
    if (key == kKeyCount)
      return Fail(ListFault::Malformed, line, "unknown key \"" + std::string(keyText) + "\"");
    if (seen[key])
      return Fail(ListFault::Malformed, line, std::string(kKeyNames[key]) + " is given twice");
    seen[key] = true;
    Component& c = list.components.back();
    switch (key) {
      case kUrl:
        if (!ParseWebAddress(value))
          return Fail(ListFault::Malformed, line, "url is no http or https address");
        c.url = std::string(value);
        break;
      case kSize: {
        // At most 12 digits keeps std::stoull from overflowing. kMaxInstallerBytes (17179869184)
        // has 11 digits, so no size within the limit is refused by this length check.
        bool digits = !value.empty() && value.size() <= 12;
        for (char ch : value) digits = digits && ch >= '0' && ch <= '9';
        if (digits) c.size = std::stoull(std::string(value));
        if (!digits || c.size == 0 || c.size > kMaxInstallerBytes)
          return Fail(ListFault::Malformed, line, "size is no whole number of bytes above 0");
        break;
      }
      case kSha256: {
        bool hex = value.size() == 64;
        for (char ch : value) hex = hex && IsHexDigit(ch);
        if (!hex) return Fail(ListFault::Malformed, line, "sha256 is not 64 hexadecimal digits");
        c.sha256.clear();
        // Stored in lower case, the form that Component documents for sha256.
        for (char ch : value) c.sha256 += (ch >= 'A' && ch <= 'F') ? char(ch - 'A' + 'a') : ch;
        break;
      }
      case kArguments:
        c.arguments = std::string(value);
        break;
    }
    return true;
  }
};

}  // namespace

bool IsComponentName(std::string_view name) {
  // Bytes from 0x80 upward pass because of the unsigned cast; control characters below ' ' and DEL
  // are refused.
  if (name.empty() || name.size() > 64 || name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7F || c == '[' || c == ']' || c == '/' ||
        c == '"')
      return false;
  return true;
}

const Component* FindComponent(const ComponentList& list, std::string_view name) {
  for (const Component& c : list.components)
    if (Upper(c.name) == Upper(name)) return &c;
  return nullptr;
}

ComponentList ReadComponentList(std::string_view text) {
  Reader r;
  // A UTF-8 byte order mark is skipped before the size check and before the lines are counted.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // A NUL byte marks binary data rather than list text.
  if (text.size() > kMaxListBytes || text.find('\0') != std::string_view::npos) {
    r.Fail(ListFault::NotAList, 0, "it is no text of a component list");
    return r.list;
  }
  bool headerSeen = false;
  bool ended = false;
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    // The last line may lack '\n'; end then equals the text size, and the loop stops after that
    // line.
    start = end + 1;
    ++lineNumber;
    // Comments and blank lines are skipped everywhere, including before the header and after the
    // end line.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (!headerSeen) {
      // kListHeader is in upper case, so the header matches without case.
      if (Upper(line) != kListHeader) {
        r.Fail(ListFault::NotAList, 0, "it does not begin with \"" + std::string(kListHeader) + "\"");
        return r.list;
      }
      headerSeen = true;
      continue;
    }
    if (ended) {
      r.Fail(ListFault::Malformed, lineNumber, "text after \"" + std::string(kListEnd) + "\"");
      return r.list;
    }
    if (Upper(line) == kListEnd) {
      // The end line also closes the last component, which must be complete at that point.
      if (!r.Complete(lineNumber)) return r.list;
      ended = true;
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') {
        r.Fail(ListFault::Malformed, lineNumber, "a component's name must end with ']'");
        return r.list;
      }
      // Blanks inside the brackets are trimmed: '[ MSI31 ]' begins MSI31, while '[]' gives an
      // empty name that IsComponentName refuses.
      if (!r.Begin(TrimBlanks(line.substr(1, line.size() - 2)), lineNumber)) return r.list;
      continue;
    }
    // Only the first '=' splits the line, so a value such as arguments may itself contain '='.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      r.Fail(ListFault::Malformed, lineNumber, "expected \"key = value\"");
      return r.list;
    }
    if (!r.Value(TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1)),
                 lineNumber))
      return r.list;
  }
  // A text made only of blanks and comments ends here as NotAList.
  if (!headerSeen) {
    r.Fail(ListFault::NotAList, 0, "it is empty");
  } else if (!ended) {
    r.Fail(ListFault::Truncated, 0,
           "it ends before \"" + std::string(kListEnd) + "\"; it may have been cut off");
  }
  return r.list;
}

}  // namespace nyx::update
