/*
 * Reads a resource file held in memory into a list of entries, each a type key, a name key and the
 * span of its data, and answers look-ups against that list. Parse walks the records with U32 and
 * ReadKey and rejects any header whose sizes or fields do not fit. Find compares keys with
 * SameKey, which matches numbers exactly and names without regard to ASCII case. ResourceKeyOf
 * turns a program's name text into a key of the same form, and StringOfBlock picks one string out
 * of a string-table block's data.
 */
#include "platform/resource_pack.h"

namespace nyx {

namespace {

// Little-endian 32-bit value at `at`; the caller makes sure four bytes remain. The top byte is
// widened to uint32_t before its shift, so its high bit does not land in the sign of an int.
uint32_t U32(const Bytes& d, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(d.data() + at);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Little-endian 16-bit value: the bytes 0x34 0x12 give 0x1234.
uint16_t U16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | u[1] << 8);
}

// A type or name field of a record header at `at` (before `end`): 0xFFFF
// and a number, or UTF-16 characters up to a zero. Moves `at` past it.
bool ReadKey(const Bytes& d, size_t& at, size_t end, ResourceKey& key) {
  // Four bytes are the least either form needs: a numbered key, or one character plus its
  // terminating zero.
  if (at + 4 > end) return false;
  if (U16(&d[at]) == 0xFFFF) {
    key.id = U16(&d[at + 2]);
    at += 4;
    return true;
  }
  // A name that reaches `end` without its zero fails, so a key never runs into the fields after
  // it.
  for (; at + 2 <= end; at += 2) {
    const uint16_t c = U16(&d[at]);
    if (c == 0) {
      at += 2;
      return true;
    }
    key.name += static_cast<char16_t>(c);
  }
  return false;
}

bool SameKey(const ResourceKey& a, const ResourceKey& b) {
  // A numbered key never matches a named one, and two numbered keys match on their id.
  if (a.name.empty() || b.name.empty()) return a.name.empty() && b.name.empty() && a.id == b.id;
  if (a.name.size() != b.name.size()) return false;
  for (size_t i = 0; i < a.name.size(); ++i) {
    char16_t x = a.name[i], y = b.name[i];
    // Only ASCII a-z are folded, which matches the upper-case names that ResourceKeyOf builds.
    if (x >= u'a' && x <= u'z') x -= 32;
    if (y >= u'a' && y <= u'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<ResourceKey> ResourceKeyOf(const std::string& name) {
  if (name.empty()) return std::nullopt;
  ResourceKey key;
  // A lone "#" is not taken as a number; it falls through and becomes a one-character name.
  if (name[0] == '#' && name.size() > 1) {
    uint32_t id = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return std::nullopt;
      id = id * 10 + static_cast<uint32_t>(name[i] - '0');
      // The limit is checked after each digit, so id never grows past 0xFFFF * 10 + 9: "#65535"
      // gives 65535, and "#65536" fails at its last digit.
      if (id > 0xFFFF) return std::nullopt;
    }
    key.id = static_cast<uint16_t>(id);
    return key;
  }
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    key.name += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return key;
}

std::optional<ResourcePack> ResourcePack::Parse(Bytes file) {
  ResourcePack pack;
  // Each record: data size, header size, type, name, (to four bytes) data
  // version, flags, language, version, characteristics; then the data, and
  // the next record on a four-byte boundary.
  size_t at = 0;
  while (at < file.size()) {
    if (at + 8 > file.size()) return std::nullopt;
    const uint32_t dataSize = U32(file, at);
    const uint32_t headerSize = U32(file, at + 4);
    const size_t rest = file.size() - at;
    // headerSize is checked against `rest` before `rest - headerSize` is taken, so that
    // subtraction cannot wrap.
    if (headerSize < 24 || headerSize > rest || dataSize > rest - headerSize) return std::nullopt;
    const size_t headerEnd = at + headerSize;
    Entry e;
    size_t field = at + 8;
    if (!ReadKey(file, field, headerEnd, e.type) || !ReadKey(file, field, headerEnd, e.name))
      return std::nullopt;
    // Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
    field = (field + 3) & ~size_t{3};
    // The fixed fields after the names take exactly 16 bytes, so the header must end right there.
    if (field + 16 != headerEnd) return std::nullopt;
    e.offset = headerEnd;
    e.size = dataSize;
    // The file begins with an empty record (type 0) that only marks it.
    if (!(e.type.name.empty() && e.type.id == 0)) pack.entries_.push_back(std::move(e));
    // With headerEnd 32 and dataSize 5 the record ends at 37, and the next one starts at 40.
    at = (headerEnd + dataSize + 3) & ~size_t{3};
  }
  // Entries hold offsets rather than pointers, so moving the file in after the loop leaves them
  // valid.
  pack.file_ = std::move(file);
  return pack;
}

std::optional<std::string_view> ResourcePack::Find(uint16_t type, const ResourceKey& name) const {
  const ResourceKey typeKey{type, {}};
  // A linear scan in file order; the first record whose type and name both match wins, whatever
  // its language.
  for (const Entry& e : entries_)
    if (SameKey(e.type, typeKey) && SameKey(e.name, name))
      return std::string_view(file_).substr(e.offset, e.size);
  return std::nullopt;
}

std::optional<std::u16string> StringOfBlock(std::string_view block, int index) {
  if (index < 0 || index > 15) return std::nullopt;
  size_t at = 0;
  for (int i = 0;; ++i) {
    if (at + 2 > block.size()) return std::nullopt;
    const size_t length = U16(block.data() + at);
    at += 2;
    // Compared against the remaining characters by division, so a large length cannot overflow `2
    // * length`.
    if (length > (block.size() - at) / 2) return std::nullopt;
    if (i == index) {
      // An empty entry counts as absent.
      if (length == 0) return std::nullopt;
      std::u16string text(length, u'\0');
      for (size_t k = 0; k < length; ++k) text[k] = static_cast<char16_t>(U16(block.data() + at + 2 * k));
      return text;
    }
    at += 2 * length;
  }
}

}  // namespace nyx
