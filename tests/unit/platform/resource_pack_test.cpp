/*
 * Builds resource packs byte by byte in the record layout the parser expects and checks
 * ResourcePack::Parse, lookup by type and number or name, reading strings from string-table
 * blocks, turning names into keys, and gzip unpacking with check sums compared against zlib. The
 * helpers nest: U16 and U32 write little-endian numbers, Key writes a type or name field, Record
 * wraps two keys and the data into one padded record, and SamplePack chains records behind an
 * empty opening one. Malformed packs come from cutting or overwriting the sample at offsets that
 * follow from that layout.
 */
#include "platform/resource_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "fake/gzip_bytes.h"
#include "platform/gzip_frame.h"

namespace nyx {
namespace {

// Low byte first.
std::string U16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Low half first, so U32(1) is 01 00 00 00.
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(static_cast<uint16_t>(v >> 16)); }

// A type or name field: a number, or a name in UTF-16 with its end.
std::string Key(const ResourceKey& k) {
  // A number is the marker 0xFFFF then the id, four bytes; a name is its UTF-16 units then a zero
  // unit, so "BTNOK" takes 12 bytes.
  if (k.name.empty()) return U16(0xFFFF) + U16(k.id);
  std::string out;
  for (const char16_t c : k.name) out += U16(static_cast<uint16_t>(c));
  return out + U16(0);
}

// One record as the resource compiler writes it.
std::string Record(const ResourceKey& type, const ResourceKey& name, const std::string& data) {
  std::string fields = Key(type) + Key(name);
  // Pads the fields so the 8 bytes of sizes plus fields end on a multiple of 4: "MODERN05" gives 4
  // + 18 = 22 bytes of fields, (8 + 22 + 3) / 4 * 4 = 32, so 24 with 2 bytes of padding; "BTNOK"
  // gives 4 + 12 = 16 and needs none.
  fields.resize((8 + fields.size() + 3) / 4 * 4 - 8, '\0');
  // The header size counts both size words, the padded fields and the 16 bytes after them; for two
  // numbered keys that is 8 + 8 + 16 = 32.
  std::string out = U32(static_cast<uint32_t>(data.size())) +
                    U32(static_cast<uint32_t>(8 + fields.size() + 16)) + fields;
  // The 16 bytes after the fields, zero but for the flag word 0x30, then the data.
  out += U32(0) + U16(0x30) + U16(0) + U32(0) + U32(0) + data;
  // Each record ends on a 4-byte boundary so the next header starts aligned.
  out.resize((out.size() + 3) / 4 * 4, '\0');
  return out;
}

// A string table block: 16 entries, each a length and its characters.
std::string Block(const std::vector<std::u16string>& texts) {
  // A block always holds 16 entries; those not given are empty, a zero length and no characters.
  std::string out;
  for (size_t i = 0; i < 16; ++i) {
    const std::u16string t = i < texts.size() ? texts[i] : u"";
    out += U16(static_cast<uint16_t>(t.size()));
    for (const char16_t c : t) out += U16(static_cast<uint16_t>(c));
  }
  return out;
}

const ResourceKey kEmpty{0, {}};

// A pack as the build writes it: the opening record, then the resources
// (names of odd and even length, so both paddings occur).
std::string SamplePack() {
  // The opening record has no data and is 32 bytes long; only the four after it count as
  // resources.
  return Record(kEmpty, kEmpty, "") +
         Record({kResourceString, {}}, {7, {}}, Block({u"", u"Welcome to", u"\u00c9t\u00e9"})) +
         Record({kResourceBitmap, {}}, {0, u"MODERN05"}, "bitmap bytes") +
         Record({kResourceGroupIcon, {}}, {0, u"BTNOK"}, "group") +
         Record({kResourceIcon, {}}, {3, {}}, "icon image");
}

// Names match whole and regardless of case, "#3" looks up by number, and a name under one type is
// not found under another; "#0" gives a key yet no match, since the bitmap is named.
TEST(ResourcePack, FindsResourcesByTypeAndNumberOrNameInAnyCase) {
  const auto pack = ResourcePack::Parse(SamplePack());
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->Count(), 4u);
  const struct {
    uint16_t type;
    const char* name;
    std::optional<std::string> data;
  } cases[] = {
      {kResourceBitmap, "MODERN05", "bitmap bytes"},
      {kResourceBitmap, "modern05", "bitmap bytes"},
      {kResourceGroupIcon, "BtnOk", "group"},
      {kResourceIcon, "#3", "icon image"},
      {kResourceIcon, "#4", std::nullopt},
      {kResourceIcon, "BTNOK", std::nullopt},    // a name of another type
      {kResourceBitmap, "MODERN0", std::nullopt},  // a prefix is not the name
      {kResourceBitmap, "#0", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto key = ResourceKeyOf(c.name);
    ASSERT_TRUE(key) << c.name;
    const auto found = pack->Find(c.type, *key);
    EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, c.data) << c.name;
  }
}

// An empty name, a non-digit in a number, a number above 65535 and a name with a non-ASCII byte
// give no key; 65535 is the largest number that does.
TEST(ResourcePack, NamesThatNoResourceCanHaveGiveNoKey) {
  for (const char* name : {"", "#12a", "#65536", "caf\xc3\xa9"})
    EXPECT_FALSE(ResourceKeyOf(name)) << name;
  EXPECT_EQ(ResourceKeyOf("#65535")->id, 65535);
}

// Entry 0 is empty and gives nothing instead of an empty string, as does the last of the 16; index
// 16 lies outside the block.
TEST(ResourcePack, StringsOfABlockAreReadWithinIt) {
  const auto pack = ResourcePack::Parse(SamplePack());
  ASSERT_TRUE(pack);
  const auto block = pack->Find(kResourceString, {7, {}});
  ASSERT_TRUE(block);
  EXPECT_EQ(StringOfBlock(*block, 1), u"Welcome to");
  EXPECT_EQ(StringOfBlock(*block, 2), u"\u00c9t\u00e9");
  EXPECT_EQ(StringOfBlock(*block, 0), std::nullopt) << "an empty entry";
  EXPECT_EQ(StringOfBlock(*block, 15), std::nullopt);
  EXPECT_EQ(StringOfBlock(*block, 16), std::nullopt);
  // A block cut inside an entry, or before it, gives nothing past the cut.
  const std::string cut = std::string(*block).substr(0, 2 + 2 + 8);
  EXPECT_EQ(StringOfBlock(cut, 1), std::nullopt);
  EXPECT_EQ(StringOfBlock(cut, 5), std::nullopt);
}

std::string WithU32(std::string data, size_t at, uint32_t value) {
  return data.replace(at, 4, U32(value));
}

TEST(ResourcePack, MalformedFilesAreRefusedWhole) {
  const std::string good = SamplePack();
  // The opening record takes 32 bytes, so the first resource's data size sits at 32 and its header
  // size at 36.
  const size_t second = 32;  // the first resource's record
  // The last record is 42 bytes padded to 44, so losing 3 bytes takes one byte of its data; the
  // last case follows the opening record with a 32-byte header whose fields are 24 bytes of 'A',
  // never reaching the zero unit that ends a name.
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"cut inside a record", good.substr(0, good.size() - 3)},
      {"cut inside a header", good.substr(0, second + 6)},
      {"data longer than the file", WithU32(good, second, 0x7FFFFFFF)},
      {"a header longer than the file", WithU32(good, second + 4, 0x7FFFFFFF)},
      {"a header shorter than its fields", WithU32(good, second + 4, 24)},
      {"a type name without its end", Record(kEmpty, kEmpty, "") + U32(0) + U32(32) + std::string(24, 'A')},
  };
  for (const auto& c : cases) EXPECT_FALSE(ResourcePack::Parse(c.file)) << c.name;
  // An empty input is a pack with no resources, not a failure.
  EXPECT_TRUE(ResourcePack::Parse(""));
}

TEST(UnpackGzip, GivesTheWholeFrameOnlyWithinTheLimit) {
  const std::string pack = SamplePack();
  const std::string packed = test::Gzip(pack);
  // The frame must unpack to no more than the limit, here exactly the pack's size, and reach the
  // input's end; bytes that are not gzip are refused.
  EXPECT_EQ(UnpackGzip(packed, pack.size()), pack);
  EXPECT_EQ(UnpackGzip(packed, pack.size() - 1), std::nullopt) << "longer than the limit";
  EXPECT_EQ(UnpackGzip(packed + "x", pack.size()), std::nullopt) << "bytes after the frame";
  EXPECT_EQ(UnpackGzip(pack, pack.size()), std::nullopt) << "not compressed";
}

// The check sums that stand in for zlib's in the Windows programs give what
// zlib's give, whole and continued in pieces.
TEST(UnpackGzip, CheckSumsAreZlibs) {
  std::string long_text;
  for (int i = 0; i < 70000; ++i) long_text += static_cast<char>((i * 7919) % 256);
  const std::string cases[] = {"", "a", "123456789", std::string(5553, '\xFF'), long_text};
  for (const std::string& text : cases) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const auto size = static_cast<uInt>(text.size());
    // Crc32 starts from 0 and Adler32 from 1, the start values zlib uses.
    EXPECT_EQ(Crc32(0, data, text.size()), crc32(0, data, size)) << text.size();
    EXPECT_EQ(Adler32(1, data, text.size()), adler32(1, data, size)) << text.size();
    // Feeding the first half's sum back in as the start for the second half must give the sum of
    // the whole, also for the empty and one-byte texts where a half is empty.
    const size_t half = text.size() / 2;
    EXPECT_EQ(Crc32(Crc32(0, data, half), data + half, text.size() - half), crc32(0, data, size));
    EXPECT_EQ(Adler32(Adler32(1, data, half), data + half, text.size() - half), adler32(1, data, size));
  }
  // 0xCBF43926 is the standard CRC-32 check value of "123456789".
  EXPECT_EQ(Crc32(0, reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926u);
  // As in zlib, a null data pointer returns a fresh sum's start value, 0 for CRC-32 and 1 for
  // Adler-32, whatever sum and length are passed.
  EXPECT_EQ(Crc32(1234, nullptr, 5), 0u);
  EXPECT_EQ(Adler32(1234, nullptr, 5), 1u);
}

}  // namespace
}  // namespace nyx
