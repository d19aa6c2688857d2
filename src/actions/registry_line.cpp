// The statements of one REGISTRY line, apart from the section reader so
// that a program that reads statement lines (the uninstaller) links only
// this.
#include "actions/registry_section.h"
#include "base/text.h"
#include "core/value_reading.h"

namespace nyx {

namespace {

constexpr size_t kNone = std::string::npos;

// Where `marker` stands in `upper` at or after `from`; kNone when not.
size_t Find(const std::string& upper, const char* marker, size_t from) {
  return from == kNone ? kNone : upper.find(marker, from);
}

size_t Length(const char* marker) { return std::char_traits<char>::length(marker); }

// The trimmed text from `begin` up to `end` (kNone: the end of the line).
std::string Part(const std::string& line, size_t begin, size_t end) {
  if (begin >= line.size()) return "";
  return Trim(line.substr(begin, end == kNone ? kNone : end - begin));
}

RegistryLineResult ReadSetKeyValue(const std::string& line, const std::string& upper,
                                   size_t afterKey, RegistryStatements& statements) {
  const size_t value = Find(upper, "<VALUE>", afterKey);
  const size_t to = Find(upper, "<TO>", value == kNone ? kNone : value + Length("<VALUE>"));
  if (value == kNone || to == kNone) return RegistryLineResult::MissingValueOrTo;
  const size_t afterTo = to + Length("<TO>");
  const size_t type = Find(upper, "<TYPE>", afterTo);
  const size_t condition = Find(upper, "<IF>", afterTo);
  const size_t usingFile = Find(upper, "<USING>", afterTo);
  // A part that would run to the end of the line stops at a <USING> that
  // follows it, so the file name never becomes data or type.
  auto endOf = [&](size_t begin, size_t end) {
    if (end != kNone) return end;
    return usingFile != kNone && usingFile >= begin ? usingFile : kNone;
  };

  SetKeyValueStatement s;
  s.Key = Part(line, afterKey, value);
  s.ValueName = Part(line, value + Length("<VALUE>"), to);
  s.Data = Part(line, afterTo, endOf(afterTo, type != kNone ? type : condition));
  if (type != kNone && (condition == kNone || condition > type)) {
    const size_t afterType = type + Length("<TYPE>");
    s.Type = Upper(Part(line, afterType, endOf(afterType, condition)));
  }
  if (condition != kNone) {
    const size_t afterIf = condition + Length("<IF>");
    s.Condition =
        Part(line, afterIf, usingFile != kNone && usingFile > condition ? usingFile : kNone);
  }
  if (usingFile != kNone) {
    const size_t afterUsing = usingFile + Length("<USING>");
    const size_t lineNumber = Find(upper, "<LINENUM>", afterUsing);
    s.UsingFile = Part(line, afterUsing, lineNumber);
    if (lineNumber != kNone) {
      const auto n = ReadWholeNumber(Part(line, lineNumber + Length("<LINENUM>"), kNone));
      if (!n) return RegistryLineResult::BadLineNumber;
      s.LineNumber = *n;
    }
  }
  s.Line = line;
  statements.SetKeyValues.push_back(std::move(s));
  return RegistryLineResult::Read;
}

}  // namespace

RegistryLineResult ReadRegistryLine(const std::string& written, RegistryStatements& statements) {
  const std::string line = Trim(written);
  const std::string upper = Upper(line);
  size_t at;
  if ((at = upper.find("CREATEKEY:")) != kNone)
    statements.CreateKeys.push_back(Part(line, at + Length("CREATEKEY:"), kNone));
  if ((at = upper.find("DELETEKEY:")) != kNone)
    statements.DeleteKeys.push_back(Part(line, at + Length("DELETEKEY:"), kNone));
  if ((at = upper.find("DELETEVALUE:")) != kNone) {
    const size_t afterKey = at + Length("DELETEVALUE:");
    const size_t value = Find(upper, "<VALUE>", afterKey);
    if (value != kNone)  // without <VALUE> the line is ignored
      statements.DeleteValues.push_back(
          {Part(line, afterKey, value), Part(line, value + Length("<VALUE>"), kNone)});
  }
  if ((at = upper.find("SETKEYVALUE:")) != kNone)
    return ReadSetKeyValue(line, upper, at + Length("SETKEYVALUE:"), statements);
  return RegistryLineResult::Read;
}

}  // namespace nyx
