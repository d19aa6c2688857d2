// Feeds arbitrary stored bytes to the unpacking of the companion programs
// that setup.exe carries, and packs each input as a program to unpack it
// again. Properties (a violation aborts):
//  - what is unpacked is a program image; a plain image is taken as it is;
//  - a program packed as the build packs it unpacks to exactly itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/companion_image.h"
#include "fake/gzip_bytes.h"

namespace {

void Require(bool property) {
  if (!property) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string stored(reinterpret_cast<const char*>(data), size);
  const auto unpacked = nyx::UnpackCompanion(stored);
  if (unpacked) Require(unpacked->size() >= 2 && unpacked->compare(0, 2, "MZ") == 0);
  if (stored.size() >= 2 && stored.compare(0, 2, "MZ") == 0) Require(unpacked == stored);

  const std::string program = "MZ" + stored;
  Require(nyx::UnpackCompanion(nyx::test::Gzip(program)) == program);
  return 0;
}
