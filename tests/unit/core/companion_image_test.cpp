#include "core/companion_image.h"

#include <gtest/gtest.h>

#include "fake/gzip_bytes.h"

namespace nyx {
namespace {

// A program image of some size, with repeats (as in a real one) and bytes of
// every value.
std::string ProgramImage() {
  std::string image = "MZ";
  for (int i = 0; i < 20000; ++i) image += static_cast<char>((i * 7919) % 251);
  image += std::string(5000, '\0');
  return image;
}

std::string Flipped(std::string data, size_t at) {
  data[at] = static_cast<char>(data[at] ^ 0x40);
  return data;
}

// The unpacked length in the frame's last four bytes, set to `length`.
std::string WithLength(std::string data, uint32_t length) {
  for (int i = 0; i < 4; ++i) data[data.size() - 4 + i] = static_cast<char>(length >> (8 * i));
  return data;
}

TEST(UnpackCompanion, PlainAndCompressedImagesAreTakenAsTheyWereBuilt) {
  const std::string image = ProgramImage();
  EXPECT_EQ(UnpackCompanion(image), image) << "a plain image";
  const std::string packed = test::Gzip(image);
  ASSERT_LT(packed.size(), image.size());
  EXPECT_EQ(UnpackCompanion(packed), image) << "a compressed image";
}

// Whatever is wrong with the stored bytes, nothing is returned: a setup never
// writes part of a companion, or a wrong one, as if it were the program.
TEST(UnpackCompanion, DamagedOrForeignBytesGiveNothing) {
  const std::string image = ProgramImage();
  const std::string packed = test::Gzip(image);
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {
      {"empty", ""},
      {"neither a program nor a gzip frame", "PK\x03\x04 some archive"},
      {"cut short by one byte", packed.substr(0, packed.size() - 1)},
      {"cut in half", packed.substr(0, packed.size() / 2)},
      {"the header only", packed.substr(0, 10)},
      {"a changed byte in the compressed data", Flipped(packed, packed.size() / 2)},
      {"a changed check sum", Flipped(packed, packed.size() - 6)},
      {"a larger length", WithLength(packed, static_cast<uint32_t>(image.size() + 1))},
      {"a smaller length", WithLength(packed, static_cast<uint32_t>(image.size() - 1))},
      {"a length beyond the limit", WithLength(packed, 0xFFFFFFFFu)},
      {"bytes after the frame", packed + "trailing"},
      {"two frames", packed + packed},
      {"a compressed file that is no program", test::Gzip("just some text, not a program")},
  };
  for (const auto& c : cases) EXPECT_EQ(UnpackCompanion(c.stored), std::nullopt) << c.name;
}

}  // namespace
}  // namespace nyx
