/*
 * Builds JSON text as plain strings: quoted UTF-8 literals, flat objects and indented arrays.
 * JsonObject keeps its members comma-joined in body_. Each adder calls Name for the separator and
 * the quoted name, then appends its value, and str wraps the whole in braces. JsonQuoted copies
 * valid multi-byte UTF-8 through unchanged, replaces each bad byte with kReplacement, and escapes
 * ASCII control characters.
 */
#include "core/json_text.h"

namespace nyx {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the UTF-8 sequence that starts at `at`, 0 when it is not valid.
size_t SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  size_t length = 0;
  // The lead byte decides the length. Continuation bytes, 0xC0, 0xC1 and 0xF5 and above fall
  // through and return 0.
  if (c >= 0xC2 && c <= 0xDF) length = 2;
  else if (c >= 0xE0 && c <= 0xEF) length = 3;
  else if (c >= 0xF0 && c <= 0xF4) length = 4;
  else return 0;
  // A sequence cut off by the end of the text is invalid.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // Overlong three-byte forms, surrogates and code points beyond U+10FFFF.
  if (c == 0xE0 && byte(at + 1) < 0xA0) return 0;
  if (c == 0xED && byte(at + 1) >= 0xA0) return 0;
  if (c == 0xF0 && byte(at + 1) < 0x90) return 0;
  if (c == 0xF4 && byte(at + 1) >= 0x90) return 0;
  return length;
}

}  // namespace

std::string JsonQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = SequenceLength(text, i);
      // Only one byte is consumed, so each following stray continuation byte also becomes its own
      // replacement. For example, a lone 0x80 yields one kReplacement.
      if (length == 0) {
        out += kReplacement;
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

void JsonObject::Name(std::string_view name) {
  // A comma goes only before the second and later members.
  if (!body_.empty()) body_ += ',';
  body_ += JsonQuoted(name);
  body_ += ':';
}

JsonObject& JsonObject::Text(std::string_view name, std::string_view value) {
  Name(name);
  body_ += JsonQuoted(value);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view name, uint64_t value) {
  Name(name);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Truth(std::string_view name, bool value) {
  Name(name);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Raw(std::string_view name, std::string_view json) {
  Name(name);
  // The value is appended unchecked, so the caller must pass valid JSON.
  body_ += json;
  return *this;
}

// Each item goes on its own line, indented by indent plus two spaces, and the closing bracket sits
// at indent. For example, items "1","2" with an empty indent give "[\n  1,\n  2\n]".
std::string JsonArray(const std::vector<std::string>& items, std::string_view indent) {
  if (items.empty()) return "[]";
  std::string out = "[\n";
  for (size_t i = 0; i < items.size(); ++i) {
    out.append(indent);
    out += "  ";
    out += items[i];
    out += i + 1 < items.size() ? ",\n" : "\n";
  }
  out.append(indent);
  out += ']';
  return out;
}

}  // namespace nyx
