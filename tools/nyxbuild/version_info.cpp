/*
 * Parses a version resource into a VersionNode tree, writes it back, and offers the edits the
 * builder makes. Each node holds a length, a value length, a type, a NUL-ended UTF-16 key, then
 * its value and children, each on a 4-byte boundary. ReadNode and WriteNode walk this layout
 * recursively. String edits go through StringTable, which reaches the first table under
 * StringFileInfo and creates both levels when they are missing. SetFixedProductVersion writes into
 * the 52-byte fixed part, which ReadVersionInfo checks and EmptyVersionInfo creates.
 */
#include "version_info.h"

#include <cctype>

#include "base/text.h"

namespace nyxbuild {

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr size_t kFixedSize = 52;
// The root is depth 0, so nine levels are accepted.
constexpr int kMaxDepth = 8;

// Widens each byte to one UTF-16 unit, which matches only ASCII, such as the fixed key names used
// here.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Encodes UTF-8 as UTF-16LE with a closing NUL unit and splits code points above U+FFFF into
// surrogates: U+1F600 leaves 0xF600, giving 0xD83D then 0xDE00.
Bytes Utf16Value(const std::string& utf8) {
  Bytes out;
  for (char32_t c : nyx::CodePoints(utf8)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      Append16(out, static_cast<uint16_t>(0xD800 + (c >> 10)));
      Append16(out, static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      Append16(out, static_cast<uint16_t>(c));
    }
  }
  Append16(out, 0);
  return out;
}

// The node must fit before `end`, the end of its parent. On the root, VS_VERSION_INFO is 15 units
// plus NUL, so the key ends at byte 38 and aligns to 40. The 52-byte fixed value then runs to 92,
// where the children start.
VersionNode ReadNode(const Bytes& data, size_t at, size_t end, int depth) {
  if (depth > kMaxDepth) throw FormatError("the version resource nests too deep");
  const uint16_t length = Read16(data, at);
  const uint16_t valueLength = Read16(data, at + 2);
  const uint16_t type = Read16(data, at + 4);
  if (length < 6 || at + length > end) throw FormatError("a version resource entry has a bad length");
  const size_t nodeEnd = at + length;
  VersionNode node;
  node.textValue = type == 1;
  size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > nodeEnd) throw FormatError("a version resource key has no end");
    const uint16_t c = Read16(data, p);
    if (c == 0) break;
    node.key.push_back(static_cast<char16_t>(c));
  }
  p = AlignUp(static_cast<uint32_t>(p + 2), 4);
  // A text value length counts UTF-16 units, a binary one counts bytes.
  const size_t valueBytes = node.textValue ? 2u * valueLength : valueLength;
  if (valueBytes) {
    if (p + valueBytes > nodeEnd) throw FormatError("a version resource value has a bad length");
    node.value = data.substr(p, valueBytes);
    p = AlignUp(static_cast<uint32_t>(p + valueBytes), 4);
  }
  // Fewer than 6 bytes cannot hold a node header, so they are taken as padding.
  while (p + 6 <= nodeEnd) {
    VersionNode child = ReadNode(data, p, nodeEnd, depth + 1);
    // Steps over the child by its own length, then to a 4-byte boundary. Offsets count from the
    // start of the resource, so alignment assumes the data begins there.
    p = AlignUp(static_cast<uint32_t>(p + Read16(data, p)), 4);
    node.children.push_back(std::move(child));
  }
  return node;
}

// Aligns to 4 bytes, then patches the length last. The length spans from the node's first byte to
// the end of its last child, padding after it excluded.
void WriteNode(const VersionNode& node, Bytes& out) {
  PadTo(out, 4);
  const size_t start = out.size();
  Append16(out, 0);  // length, filled in below
  // For text the count is in units and includes the closing NUL held in value.
  Append16(out, static_cast<uint16_t>(node.textValue ? node.value.size() / 2 : node.value.size()));
  Append16(out, node.textValue ? 1 : 0);
  for (char16_t c : node.key) Append16(out, static_cast<uint16_t>(c));
  Append16(out, 0);
  PadTo(out, 4);
  out += node.value;
  for (const VersionNode& child : node.children) WriteNode(child, out);
  Write16(out, start, static_cast<uint16_t>(out.size() - start));
}

// The first child with this key, or null.
VersionNode* Child(VersionNode& node, const std::u16string& key) {
  for (VersionNode& c : node.children)
    if (c.key == key) return &c;
  return nullptr;
}

const VersionNode* Child(const VersionNode& node, const std::u16string& key) {
  for (const VersionNode& c : node.children)
    if (c.key == key) return &c;
  return nullptr;
}

VersionNode& StringTable(VersionNode& root) {
  VersionNode* info = Child(root, u"StringFileInfo");
  if (!info) {
    // Put at the front, so it comes before a VarFileInfo node.
    root.children.insert(root.children.begin(), VersionNode{u"StringFileInfo", true, {}, {}});
    info = &root.children.front();
  }
  // US English with code page 1200 (0x04b0), matching the Translation pair that EmptyVersionInfo
  // writes.
  if (info->children.empty()) info->children.push_back(VersionNode{u"040904b0", true, {}, {}});
  return info->children.front();
}

}  // namespace

// Besides the key, the value must be exactly the 52-byte fixed part with its signature;
// SetFixedProductVersion writes into it by offset.
VersionNode ReadVersionInfo(const Bytes& data) {
  VersionNode root = ReadNode(data, 0, data.size(), 0);
  if (root.key != u"VS_VERSION_INFO") throw FormatError("the version resource has another key");
  if (root.value.size() != kFixedSize || Read32(root.value, 0) != kFixedSignature)
    throw FormatError("the version resource has no fixed part");
  return root;
}

Bytes WriteVersionInfo(const VersionNode& root) {
  Bytes out;
  WriteNode(root, out);
  return out;
}

VersionNode EmptyVersionInfo() {
  // The other fixed fields stay zero, the file and product versions included.
  VersionNode root{u"VS_VERSION_INFO", false, Bytes(kFixedSize, '\0'), {}};
  Write32(root.value, 0, kFixedSignature);
  Write32(root.value, 4, 0x10000);  // structure version 1.0
  Write32(root.value, 40, 0x40004);  // file OS: Windows NT, 32-bit Windows
  Write32(root.value, 44, 1);        // file type: application
  Bytes translation;
  Append16(translation, 0x0409);
  Append16(translation, 1200);
  root.children.push_back(VersionNode{u"StringFileInfo", true, {}, {{u"040904b0", true, {}, {}}}});
  root.children.push_back(
      VersionNode{u"VarFileInfo", true, {}, {{u"Translation", false, translation, {}}}});
  return root;
}

void SetVersionString(VersionNode& root, const std::string& name, const std::string& utf8Value) {
  VersionNode& table = StringTable(root);
  const Bytes value = Utf16Value(utf8Value);
  // An existing string keeps its place and becomes text; a new one is appended.
  if (VersionNode* existing = Child(table, U16(name))) {
    existing->value = value;
    existing->textValue = true;
    return;
  }
  table.children.push_back(VersionNode{U16(name), true, value, {}});
}

std::optional<std::string> VersionString(const VersionNode& root, const std::string& name) {
  const VersionNode* info = Child(root, u"StringFileInfo");
  if (!info || info->children.empty()) return std::nullopt;
  const VersionNode* entry = Child(info->children.front(), U16(name));
  if (!entry) return std::nullopt;
  Bytes text = entry->value;
  while (text.size() >= 2 && text[text.size() - 1] == 0 && text[text.size() - 2] == 0) text.resize(text.size() - 2);
  return nyx::Utf16LeToUtf8(text);
}

// Each number stops taking digits once it passes 0xFFFF and is clamped to it. 70000.1 gives
// 65535.1.0.0. In 700000.1 the sixth digit stays unread, so reading stops and gives 65535.0.0.0.
void SetFixedProductVersion(VersionNode& root, const std::string& text) {
  uint16_t parts[4] = {0, 0, 0, 0};
  size_t i = 0;
  const std::string t = nyx::Trim(text);
  size_t p = 0;
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return;
  while (i < 4 && p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
    uint32_t n = 0;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p])) && n <= 0xFFFF)
      n = n * 10 + static_cast<uint32_t>(t[p++] - '0');
    parts[i++] = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
    if (p < t.size() && t[p] == '.') ++p; else break;
  }
  Write32(root.value, 16, static_cast<uint32_t>(parts[0]) << 16 | parts[1]);
  Write32(root.value, 20, static_cast<uint32_t>(parts[2]) << 16 | parts[3]);
}

}  // namespace nyxbuild
