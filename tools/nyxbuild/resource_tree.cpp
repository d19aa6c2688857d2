/*
 * Converts between the three-level resource directory of a PE resource section and a flat list of
 * Resource entries. Reading walks the type, name and language directories recursively, copies each
 * data block out of the section, and refuses malformed or self-repeating trees. Writing sorts the
 * list into the order the format expects and groups it by type and name. It computes every size
 * first, so all offsets are known, then emits the directories, the name texts, the data entries
 * and the data in that order. Find and Put address only entries whose type and name are numbers.
 */
#include "resource_tree.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace nyxbuild {

namespace {

// In a name field the high bit marks an offset to a text; in a target field it marks a
// subdirectory.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirectorySize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
constexpr size_t kMaxResources = 65536;

// Parses against the section bytes and the section's RVA, and appends to out; copied totals the
// data bytes taken so far.
struct Reader {
  const Bytes& section;
  uint32_t rva;
  std::vector<Resource>& out;
  uint64_t copied = 0;

  // Without the high bit, the low 16 bits are the numeric id. With it, the rest is a section
  // offset to a 16-bit length followed by that many UTF-16 code units.
  ResourceKey Key(uint32_t nameField) const {
    ResourceKey key;
    if (!(nameField & kHighBit)) {
      key.id = static_cast<uint16_t>(nameField);
      return key;
    }
    const uint32_t at = nameField & ~kHighBit;
    const uint16_t length = Read16(section, at);
    if (length == 0) throw FormatError("a resource name is empty");
    Need(section, at + 2, 2u * length, "a resource name");
    for (uint16_t i = 0; i < length; ++i) key.text.push_back(static_cast<char16_t>(Read16(section, at + 2 + 2u * i)));
    return key;
  }

  // Visits the directory at `at`; depth 0 types, 1 names, 2 languages.
  void Directory(uint32_t at, int depth, Resource current) {
    // The entry count is the named entries (offset 12) plus the numbered ones (offset 14).
    const uint32_t count = static_cast<uint32_t>(Read16(section, at + 12)) + Read16(section, at + 14);
    Need(section, at + kDirectorySize, static_cast<uint64_t>(count) * kEntrySize, "a resource directory");
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t entry = at + static_cast<uint32_t>(kDirectorySize + i * kEntrySize);
      const uint32_t nameField = Read32(section, entry);
      const uint32_t target = Read32(section, entry + 4);
      const bool subdirectory = (target & kHighBit) != 0;
      // current is passed by value, so each branch carries down the type and name set above it.
      if (depth == 0) current.type = Key(nameField);
      if (depth == 1) current.name = Key(nameField);
      if (depth == 2) {
        if (nameField & kHighBit) throw FormatError("a resource language is a name");
        current.language = static_cast<uint16_t>(nameField);
      }
      // Levels 0 and 1 must point to subdirectories and level 2 must point to data entries; both
      // kinds of offset are section-relative.
      if (depth < 2) {
        if (!subdirectory) throw FormatError("the resource tree is not three levels deep");
        Directory(target & ~kHighBit, depth + 1, current);
        continue;
      }
      if (subdirectory) throw FormatError("the resource tree is more than three levels deep");
      // A data entry holds the data's RVA, its size and its code page; the RVA becomes a section
      // offset by subtracting the section's RVA.
      const uint32_t dataRva = Read32(section, target);
      const uint32_t size = Read32(section, target + 4);
      if (dataRva < rva) throw FormatError("resource data lies outside the resource section");
      Need(section, dataRva - rva, size, "resource data");
      current.codePage = Read32(section, target + 8);
      // Entries may share directories and data; a tree that repeats itself
      // into millions of resources is damaged, not a program's.
      copied += size;
      // For example, a 64 KB section allows up to 4 × 65536 + 1 MiB = 1,310,720 copied bytes in
      // total, and at most 65536 entries.
      if (out.size() >= kMaxResources || copied > 4 * static_cast<uint64_t>(section.size()) + (1u << 20))
        throw FormatError("the resource tree repeats itself");
      current.data = section.substr(dataRva - rva, size);
      out.push_back(current);
    }
  }
};

// Text keys first, in the order of their upper-cased code units; then numbers.
bool KeyLess(const ResourceKey& a, const ResourceKey& b) {
  // Text keys sort before numeric ones; only ASCII a to z are folded to upper case.
  if (a.IsText() != b.IsText()) return a.IsText();
  if (!a.IsText()) return a.id < b.id;
  auto upper = [](std::u16string s) {
    for (char16_t& c : s)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
  };
  return upper(a.text) < upper(b.text);
}

}  // namespace

ResourceTable ResourceTable::Read(const Bytes& section, uint32_t sectionRva) {
  ResourceTable table;
  // The reader appends straight into the table's list, in tree order.
  Reader reader{section, sectionRva, table.items_};
  reader.Directory(0, 0, Resource{});
  return table;
}

const Resource* ResourceTable::Find(uint16_t type, uint16_t id) const {
  for (const Resource& r : items_)
    if (!r.type.IsText() && r.type.id == type && !r.name.IsText() && r.name.id == id) return &r;
  return nullptr;
}

void ResourceTable::Put(uint16_t type, uint16_t id, const Bytes& data) {
  bool found = false;
  // Every entry with this numeric type and id is updated, which means one per language.
  for (Resource& r : items_)
    if (!r.type.IsText() && r.type.id == type && !r.name.IsText() && r.name.id == id) {
      r.data = data;
      found = true;
    }
  if (found) return;
  Resource r;
  r.type.id = type;
  r.name.id = id;
  r.data = data;
  items_.push_back(r);
}

Bytes ResourceTable::Write(uint32_t sectionRva) const {
  // The tree: type -> name -> language -> index into items_.
  std::vector<const Resource*> sorted;
  for (const Resource& r : items_) sorted.push_back(&r);
  // A stable sort keeps entries with equal type, name and language in the order they were added.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) {
    if (!(a->type == b->type)) return KeyLess(a->type, b->type);
    if (!(a->name == b->name)) return KeyLess(a->name, b->name);
    return a->language < b->language;
  });

  struct NameGroup {
    ResourceKey key;
    std::vector<const Resource*> languages;
  };
  struct TypeGroup {
    ResourceKey key;
    std::vector<NameGroup> names;
  };
  std::vector<TypeGroup> types;
  // After sorting, equal keys are adjacent, so a new group starts whenever the key changes.
  for (const Resource* r : sorted) {
    if (types.empty() || !(types.back().key == r->type)) types.push_back({r->type, {}});
    auto& names = types.back().names;
    if (names.empty() || !(names.back().key == r->name)) names.push_back({r->name, {}});
    names.back().languages.push_back(r);
  }

  // Sizes first: the directories, then the name texts, the data entries and
  // the data, each data block on an 8-byte boundary.
  size_t directories = kDirectorySize + types.size() * kEntrySize;
  size_t dataCount = 0;
  for (const TypeGroup& t : types) {
    directories += kDirectorySize + t.names.size() * kEntrySize;
    for (const NameGroup& n : t.names) {
      directories += kDirectorySize + n.languages.size() * kEntrySize;
      dataCount += n.languages.size();
    }
  }
  Bytes texts;
  std::map<std::u16string, uint32_t> textOffsets;
  // Each distinct text is stored once, after all the directories; later calls return the offset
  // stored the first time.
  auto textOffset = [&](const std::u16string& text) {
    auto it = textOffsets.find(text);
    if (it != textOffsets.end()) return it->second;
    const uint32_t at = static_cast<uint32_t>(directories + texts.size());
    Append16(texts, static_cast<uint16_t>(text.size()));
    for (char16_t c : text) Append16(texts, static_cast<uint16_t>(c));
    textOffsets[text] = at;
    return at;
  };
  // Every text is registered here, before any directory is written, so keyField only ever finds
  // existing offsets.
  for (const TypeGroup& t : types) {
    if (t.key.IsText()) textOffset(t.key.text);
    for (const NameGroup& n : t.names)
      if (n.key.IsText()) textOffset(n.key.text);
  }
  PadTo(texts, 8);
  const size_t dataEntriesAt = directories + texts.size();
  // For example, one type, one name and one language with numeric keys give 3 × (16 + 8) = 72
  // bytes of directories. The data entry then sits at 72 and the data at 88.
  size_t dataAt = dataEntriesAt + dataCount * kDataEntrySize;

  Bytes out;
  out.reserve(dataAt);
  auto directory = [&](uint16_t named, uint16_t numbered) {
    Append32(out, 0);  // characteristics
    Append32(out, 0);  // time stamp: none, so that equal inputs give equal bytes
    Append16(out, 0);
    Append16(out, 0);
    Append16(out, named);
    Append16(out, numbered);
  };
  auto keyField = [&](const ResourceKey& k) {
    return k.IsText() ? (textOffset(k.text) | kHighBit) : static_cast<uint32_t>(k.id);
  };
  // Returns the named and numbered counts. Sorting puts text keys first, so named entries come
  // before numbered ones as the format requires.
  auto counts = [](const auto& groups) {
    uint16_t named = 0;
    for (const auto& g : groups) named += g.key.IsText() ? 1 : 0;
    return std::make_pair(named, static_cast<uint16_t>(groups.size() - named));
  };

  // Level 1, then every level 2 directory, then every level 3 directory.
  size_t next = kDirectorySize + types.size() * kEntrySize;
  auto [tn, ti] = counts(types);
  directory(tn, ti);
  for (const TypeGroup& t : types) {
    Append32(out, keyField(t.key));
    // Subdirectory offsets come from the running total next, which walks the same layout as the
    // size loop above; the two must stay in step.
    Append32(out, static_cast<uint32_t>(next) | kHighBit);
    next += kDirectorySize + t.names.size() * kEntrySize;
  }
  for (const TypeGroup& t : types) {
    auto [nn, ni] = counts(t.names);
    directory(nn, ni);
    for (const NameGroup& n : t.names) {
      Append32(out, keyField(n.key));
      Append32(out, static_cast<uint32_t>(next) | kHighBit);
      next += kDirectorySize + n.languages.size() * kEntrySize;
    }
  }
  size_t dataEntry = dataEntriesAt;
  for (const TypeGroup& t : types)
    for (const NameGroup& n : t.names) {
      directory(0, static_cast<uint16_t>(n.languages.size()));
      for (const Resource* r : n.languages) {
        Append32(out, r->language);
        // Offsets to data entries have no high bit, which is how the reader tells them from
        // subdirectories.
        Append32(out, static_cast<uint32_t>(dataEntry));
        dataEntry += kDataEntrySize;
      }
    }
  out += texts;
  for (const TypeGroup& t : types)
    for (const NameGroup& n : t.names)
      for (const Resource* r : n.languages) {
        // Each data RVA is the section's RVA plus the offset, and dataAt advances to the next
        // 8-byte boundary. This matches the padding added before each block below.
        Append32(out, static_cast<uint32_t>(sectionRva + dataAt));
        Append32(out, static_cast<uint32_t>(r->data.size()));
        Append32(out, r->codePage);
        Append32(out, 0);
        dataAt = AlignUp(static_cast<uint32_t>(dataAt + r->data.size()), 8);
      }
  for (const TypeGroup& t : types)
    for (const NameGroup& n : t.names)
      for (const Resource* r : n.languages) {
        // Padding before each block puts it exactly at the offset its data entry recorded.
        PadTo(out, 8);
        out += r->data;
      }
  return out;
}

}  // namespace nyxbuild
