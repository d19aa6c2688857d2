// The resource directory of a Windows program as plain data: every resource
// with its type, name, language and bytes. Read from and written to the
// three-level tree that the resource section holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"

namespace nyxbuild {

constexpr uint16_t kVersionType = 16;
constexpr uint16_t kRcDataType = 10;

// A type or a name: a number, or a text (UTF-16 code units) when `text` is
// not empty.
struct ResourceKey {
  uint16_t id = 0;
  std::u16string text;

  bool IsText() const { return !text.empty(); }
  bool operator==(const ResourceKey& o) const { return id == o.id && text == o.text; }
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  Bytes data;
};

class ResourceTable {
 public:
  // Reads the tree of a resource section whose first byte lies at `sectionRva`.
  static ResourceTable Read(const Bytes& section, uint32_t sectionRva);

  // The tree for a section placed at `sectionRva`: text keys before numbers,
  // each group in order, as the loader's search expects; no time stamps.
  Bytes Write(uint32_t sectionRva) const;

  // The first resource of this type and number (any language).
  const Resource* Find(uint16_t type, uint16_t id) const;
  // Puts `data` in place of every language of this type and number, or adds
  // it in language 0 (neutral).
  void Put(uint16_t type, uint16_t id, const Bytes& data);

  const std::vector<Resource>& All() const { return items_; }

 private:
  std::vector<Resource> items_;
};

}  // namespace nyxbuild
