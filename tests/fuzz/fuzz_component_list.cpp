// Fuzzes the component list reader with arbitrary text. Properties (a
// violation aborts):
//  - a refused list gives no component and says why;
//  - an accepted list has unique names, http(s) addresses, sizes above 0 and
//    64-digit lower-case hashes, and reads the same when read again from the
//    lines that make each of its components.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/component_list.h"
#include "update/web_address.h"

namespace {

void Require(bool property) {
  if (!property) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nyx::update;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ComponentList list = ReadComponentList(text);
  if (!list.ok()) {
    Require(list.components.empty() && !list.error.empty());
    return 0;
  }
  std::string again = std::string(kListHeader) + "\n";
  for (size_t i = 0; i < list.components.size(); ++i) {
    const Component& c = list.components[i];
    Require(IsComponentName(c.name));
    Require(ParseWebAddress(c.url).has_value());
    Require(c.size > 0 && c.size <= kMaxInstallerBytes);
    Require(c.sha256.size() == 64 && c.sha256.find_first_not_of("0123456789abcdef") == std::string::npos);
    again += "[" + c.name + "]\nurl=" + c.url + "\nsize=" + std::to_string(c.size) +
             "\nsha256=" + c.sha256 + "\n";
    if (!c.arguments.empty()) again += "arguments=" + c.arguments + "\n";
  }
  again += std::string(kListEnd) + "\n";
  const ComponentList reread = ReadComponentList(again);
  Require(reread.ok() && reread.components.size() == list.components.size());
  for (size_t i = 0; i < list.components.size(); ++i) {
    Require(reread.components[i].name == list.components[i].name);
    Require(reread.components[i].url == list.components[i].url);
    Require(reread.components[i].arguments == list.components[i].arguments);
    Require(FindComponent(list, list.components[i].name) == &list.components[i]);
  }
  return 0;
}
