// Resources that setup.exe carries compressed: the string tables, the
// bitmaps and the icons of its windows (all but the program's own icon, which
// Explorer reads). The build moves them out of the resource section into one
// RCDATA resource, `kResourcePackId`: a resource file as the resource
// compiler writes it (".res"), gzip-compressed. The program unpacks it at
// first use and looks resources up in it by type and name as the loader
// would, falling back to its plain resources for what the pack lacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace nyx {

constexpr int kResourcePackId = 20;
// The largest unpacked pack accepted; a larger stated length is damage.
constexpr size_t kMaxResourcePackBytes = 16u << 20;

// Resource types the pack holds.
constexpr uint16_t kResourceBitmap = 2;
constexpr uint16_t kResourceIcon = 3;
constexpr uint16_t kResourceString = 6;
constexpr uint16_t kResourceGroupIcon = 14;

// A resource's type or name: a number, or a name in UTF-16 (upper case, as
// the resource compiler stores it).
struct ResourceKey {
  uint16_t id = 0;
  std::u16string name;
};

// The key a program passes for `name`: "#123" is number 123, other ASCII
// names are compared without regard to case; nullopt for a name no resource
// of the pack can have (empty, or not ASCII).
std::optional<ResourceKey> ResourceKeyOf(const std::string& name);

class ResourcePack {
 public:
  // The resources of a resource file; nullopt when it is malformed (a
  // record that runs past the end, a name without its end, a header that
  // does not add up).
  static std::optional<ResourcePack> Parse(Bytes file);

  // The data of the first resource of that type and name (any language).
  std::optional<std::string_view> Find(uint16_t type, const ResourceKey& name) const;
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    ResourceKey type;
    ResourceKey name;
    size_t offset = 0;
    size_t size = 0;
  };
  Bytes file_;
  std::vector<Entry> entries_;
};

// String `index` (0-15) of a string table block (each entry a UTF-16
// length followed by that many characters): nullopt when it is empty or the
// block ends before it.
std::optional<std::u16string> StringOfBlock(std::string_view block, int index);

}  // namespace nyx
