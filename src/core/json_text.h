// The small JSON writer the install record and the plan share: quoted
// strings with JSON's escapes, and objects of named members in the order
// given. A general JSON library would bring the stream library into
// setup.exe for a handful of flat objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nyx {

// `text` (UTF-8) as a JSON string literal, quotes included; control
// characters, quotes and backslashes escaped. Bytes that are no valid UTF-8
// become U+FFFD, so the output is always valid JSON.
std::string JsonQuoted(std::string_view text);

// Builds one JSON object member by member: {"a":"x","b":1}.
class JsonObject {
 public:
  JsonObject& Text(std::string_view name, std::string_view value);
  JsonObject& Number(std::string_view name, uint64_t value);
  JsonObject& Truth(std::string_view name, bool value);
  // `json` is already JSON (an object, an array, a number).
  JsonObject& Raw(std::string_view name, std::string_view json);
  std::string str() const { return body_.empty() ? "{}" : "{" + body_ + "}"; }

 private:
  void Name(std::string_view name);
  std::string body_;
};

// The items (each already JSON) as an array, one item a line, indented.
std::string JsonArray(const std::vector<std::string>& items, std::string_view indent);

}  // namespace nyx
