// Fuzzes the builder's reading of a program file and its resources, which a
// publisher may hand it damaged. Properties (a violation aborts):
//  - a file is either refused with FormatError or read; nothing else happens;
//  - an accepted program takes new resources, and the result reads back with
//    them and is accepted again;
//  - a version resource that reads is written back to one that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pe_image.h"
#include "resource_tree.h"
#include "version_info.h"

namespace {

void Require(bool property) {
  if (!property) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  using namespace nyxbuild;
  try {
    const VersionNode v = ReadVersionInfo(input);
    Require(WriteVersionInfo(ReadVersionInfo(WriteVersionInfo(v))) == WriteVersionInfo(v));
  } catch (const FormatError&) {
  }
  try {
    const PeImage image(input);
    ResourceTable resources = image.Resources();
    resources.Put(kRcDataType, 17, "definition");
    const Bytes out = image.WithResources(resources);
    const ResourceTable again = PeImage(out).Resources();
    const Resource* definition = again.Find(kRcDataType, 17);
    Require(definition && definition->data == "definition");
  } catch (const FormatError&) {
  }
  return 0;
}
