// The wizard's pictures as resources/setup.rc carries them: each named
// resource has its file, of the size and depth the windows expect, and each
// file is well formed (a bitmap's headers, masks, palette and rows add up to
// its size; the photo is a JPEG of its size; the button icons have their
// 32-bit images for 96 and 144 dots per inch).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nyx {
namespace {

// Relies on NYX_SOURCE_DIR being a string literal from the build, joined to "/resources" by
// literal concatenation; every path below starts from it.
const std::string kResources = NYX_SOURCE_DIR "/resources";

// Reads the whole file as bytes; a missing or unreadable file gives an empty vector, which each
// test's size assertion then catches.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Little-endian reads, the byte order of bitmaps and icons: bytes 0x34 then 0x12 read as 0x1234.
// They do no bounds checks, so callers assert the size first.
uint32_t U16(const std::vector<uint8_t>& d, size_t at) { return d[at] | d[at + 1] << 8; }
uint32_t U32(const std::vector<uint8_t>& d, size_t at) { return U16(d, at) | U16(d, at + 2) << 16; }
// Big-endian read, the byte order of JPEG markers and segment lengths.
uint32_t U16Be(const std::vector<uint8_t>& d, size_t at) { return d[at] << 8 | d[at + 1]; }

// The file of each resource of setup.rc: "NAME TYPE "file"".
std::string ResourceFile(const std::string& name, const std::string& type) {
  // Each call rereads setup.rc from the start; an unopenable setup.rc or no matching line gives an
  // empty string.
  std::ifstream in(kResources + "/setup.rc");
  std::string line;
  // The name must start the line, followed by the type and a double-quoted file name; anything
  // after the closing quote is ignored, and an indented line or an unquoted file does not match.
  const std::regex entry("^(\\S+)\\s+(\\S+)\\s+\"([^\"]+)\"");
  while (std::getline(in, line)) {
    std::smatch m;
    // The first line whose name and type both match exactly, case included, wins.
    if (std::regex_search(line, m, entry) && m[1] == name && m[2] == type) return m[3];
  }
  return "";
}

// One expected bitmap: its resource name, pixel size and bits per pixel.
struct BitmapCase {
  const char* name;
  int width;
  int height;
  int bits;
};

// Lets gtest print a case by its name in failure messages instead of raw bytes.
void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

class BitmapTest : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapTest, IsAWellFormedBitmapOfItsSize) {
  const BitmapCase& c = GetParam();
  const std::string file = ResourceFile(c.name, "BITMAP");
  ASSERT_FALSE(file.empty()) << c.name << " is not a bitmap resource of setup.rc";
  const std::vector<uint8_t> d = ReadBytes(kResources + "/" + file);
  // The 14-byte file header plus the 40-byte info header must be present before any field below is
  // read.
  ASSERT_GE(d.size(), 54u) << file;
  ASSERT_EQ(d[0], 'B');
  ASSERT_EQ(d[1], 'M');
  // Offset 2 holds the size the file claims, which must equal its real length.
  EXPECT_EQ(U32(d, 2), d.size()) << "file size field";
  ASSERT_EQ(U32(d, 14), 40u) << "a plain info header, which every Windows reads";
  EXPECT_EQ(static_cast<int32_t>(U32(d, 18)), c.width);
  // A positive height means rows stored bottom-up; a negative, top-down height fails here.
  EXPECT_EQ(static_cast<int32_t>(U32(d, 22)), c.height) << "bottom-up rows";
  EXPECT_EQ(static_cast<int>(U16(d, 28)), c.bits);
  const uint32_t compression = U32(d, 30);
  // Running count of bytes before the first row: file header plus info header, grown below by
  // masks and palette.
  size_t header = 14 + 40;
  if (c.bits == 16) {
    // 5-6-5 needs its three masks right after the header.
    ASSERT_EQ(compression, 3u) << "bit fields";
    EXPECT_EQ(U32(d, 54), 0xF800u);
    EXPECT_EQ(U32(d, 58), 0x07E0u);
    EXPECT_EQ(U32(d, 62), 0x001Fu);
    // The three 4-byte masks move the rows 12 bytes on, so they start at 66.
    header += 12;
  } else {
    EXPECT_EQ(compression, 0u) << "uncompressed";
  }
  if (c.bits <= 8) {
    // Offset 46 is the count of palette colours used; 0 means the full 2^bits.
    const uint32_t used = U32(d, 46);
    // Four bytes per palette entry: for MODERN05 with the count left at 0 this adds 4 * 256, so
    // the rows begin at 54 + 1024 = 1078.
    header += 4 * (used ? used : 1u << c.bits);
  }
  EXPECT_EQ(U32(d, 10), header) << "the rows begin after the header, masks and palette";
  // Each row is rounded up to whole 4-byte words: 55 pixels at 24 bits is 165 bytes, and (1320 +
  // 31) / 32 * 4 = 168; at 16 bits, 110 bytes become 112.
  const size_t stride = (static_cast<size_t>(c.width) * c.bits + 31) / 32 * 4;
  EXPECT_EQ(d.size(), header + stride * c.height) << "rows padded to 32 bits";
}

// Each instance is named after its resource, e.g.
// Wizard/BitmapTest.IsAWellFormedBitmapOfItsSize/MODERN05, so names must stay valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Wizard, BitmapTest,
                         ::testing::Values(BitmapCase{"MODERN05", 160, 313, 8},
                                           BitmapCase{"MODERNSMALL25", 55, 55, 24},
                                           BitmapCase{"MODERNSMALL16", 55, 55, 16}),
                         [](const ::testing::TestParamInfo<BitmapCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PicturesTest, PhotoIsJpegResource14OfTypeWizard2Image) {
  const std::string file = ResourceFile("14", "WIZARD2IMAGE");
  ASSERT_FALSE(file.empty());
  const std::vector<uint8_t> d = ReadBytes(kResources + "/" + file);
  ASSERT_GE(d.size(), 4u);
  ASSERT_EQ(U16Be(d, 0), 0xFFD8u) << "JPEG start of image";
  // Walk the segments to the frame header for the picture's size.
  std::optional<std::pair<int, int>> size;
  // Segments start at byte 2, after the start marker; at + 9 < size keeps the frame header's
  // reads, up to at + 8, inside the file.
  for (size_t at = 2; at + 9 < d.size() && !size;) {
    ASSERT_EQ(d[at], 0xFF) << "segment marker at " << at;
    const uint8_t marker = d[at + 1];
    // The length counts its own two bytes but not the marker's two, hence the step of 2 + length.
    const uint32_t length = U16Be(d, at + 2);
    // 0xC0 and 0xC2 are the baseline and progressive frame headers; after the length and a
    // precision byte come the height at at + 5 and the width at at + 7, so the pair is width then
    // height.
    if (marker == 0xC0 || marker == 0xC2)
      size = std::make_pair(static_cast<int>(U16Be(d, at + 7)), static_cast<int>(U16Be(d, at + 5)));
    at += 2 + length;
  }
  ASSERT_TRUE(size.has_value()) << "no frame header";
  EXPECT_EQ(size->first, 200);
  EXPECT_EQ(size->second, 373);
  EXPECT_EQ(U16Be(d, d.size() - 2), 0xFFD9u) << "JPEG end of image";
}

class ButtonIconTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ButtonIconTest, HasThirtyTwoBitImagesFor96And144Dpi) {
  const std::string file = ResourceFile(GetParam(), "ICON");
  ASSERT_FALSE(file.empty()) << GetParam() << " is not an icon resource of setup.rc";
  const std::vector<uint8_t> d = ReadBytes(kResources + "/" + file);
  ASSERT_GE(d.size(), 6u);
  ASSERT_EQ(U16(d, 0), 0u);
  ASSERT_EQ(U16(d, 2), 1u) << "an icon, not a cursor";
  // Directory entries of 16 bytes each follow the 6-byte header.
  const uint32_t count = U16(d, 4);
  std::set<int> sizes;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    ASSERT_LE(e + 16, d.size());
    // The width byte stores 256 as 0.
    const int side = d[e] ? d[e] : 256;
    const uint32_t bytes = U32(d, e + 8);
    const uint32_t offset = U32(d, e + 12);
    // The sum is taken in size_t so a large offset plus size cannot wrap around in 32 bits and
    // pass.
    ASSERT_LE(static_cast<size_t>(offset) + bytes, d.size())
        << "image " << i << " lies in the file";
    // Offset 6 of an entry is its bit count; 32 bits carry an alpha channel.
    EXPECT_EQ(U16(d, e + 6), 32u) << "alpha for the " << side << "-pixel image";
    // Offset 0 of each image must be a 40-byte bitmap info header; an image stored in another
    // format fails here.
    EXPECT_EQ(U32(d, offset), 40u) << "a bitmap image, which every Windows reads";
    EXPECT_EQ(static_cast<int>(U32(d, offset + 4)), side);
    // An icon's bitmap height covers its colour rows and its mask rows, so it is twice the side.
    EXPECT_EQ(static_cast<int>(U32(d, offset + 8)), 2 * side) << "colour and mask rows";
    sizes.insert(side);
  }
  // The distinct sides must be exactly 16 and 24, the sizes for 96 and 144 dots per inch; a third
  // size or a missing one fails.
  EXPECT_EQ(sizes, (std::set<int>{16, 24}));
}

INSTANTIATE_TEST_SUITE_P(Wizard, ButtonIconTest,
                         ::testing::Values("BTNCANCEL", "BTNBACK", "BTNNEXT", "BTNOK"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace nyx
