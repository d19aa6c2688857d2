// A Windows program file (PE32 or PE32+) read far enough to replace its
// resource section: the headers, the sections, the data directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"
#include "resource_tree.h"

namespace nyxbuild {

enum class Machine { X86, X64 };

struct Section {
  std::string name;
  uint32_t virtualSize = 0;
  uint32_t virtualAddress = 0;
  uint32_t rawSize = 0;
  uint32_t rawPointer = 0;
  uint32_t headerOffset = 0;  // where its header lies in the file
};

class PeImage {
 public:
  // Reads the headers; throws FormatError with a reason for a file that is
  // not a Windows program or whose layout does not hold together.
  explicit PeImage(Bytes file);

  Machine machine() const { return machine_; }
  // The resources; throws FormatError when the program has none.
  ResourceTable Resources() const;

  // The program with `resources` in place of its resource section. The
  // sections after it (only the relocations may follow) move up, the sizes,
  // data directories and the check sum are made right; a signature of the
  // original is dropped, since it no longer matches.
  Bytes WithResources(const ResourceTable& resources) const;

  bool Signed() const;

 private:
  uint32_t Directory(int index, uint32_t* size) const;
  const Section& ResourceSection() const;

  Bytes file_;
  Machine machine_ = Machine::X64;
  uint32_t optionalHeader_ = 0;
  uint32_t directories_ = 0;  // offset of the data directory table
  uint32_t directoryCount_ = 0;
  uint32_t sectionAlignment_ = 0;
  uint32_t fileAlignment_ = 0;
  uint32_t headersEnd_ = 0;
  std::vector<Section> sections_;
};

// The check sum of the optional header over `file`, as the loader and the
// signing tools compute it.
uint32_t PeCheckSum(const Bytes& file, uint32_t checkSumOffset);

}  // namespace nyxbuild
