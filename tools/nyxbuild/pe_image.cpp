/*
 * Reads an x86 or x64 program's headers into section and data-directory facts, then rebuilds the
 * file with a new resource section. The constructor checks the layout once and records the offsets
 * of the optional header, the data directory table and the end of the section table; Directory,
 * ResourceSection and WithResources reuse them. WithResources copies the file up to the resource
 * data and appends the serialized tree, padded to the file alignment. It then moves a trailing
 * relocation section behind the tree and patches the section headers, directory entries, image
 * size, initialized-data size, security entry and check sum in that copy.
 */
#include "pe_image.h"

#include <algorithm>

namespace nyxbuild {

namespace {

constexpr uint16_t kMachineX86 = 0x14C;
constexpr uint16_t kMachineX64 = 0x8664;
constexpr uint16_t kMagic32 = 0x10B;
constexpr uint16_t kMagic64 = 0x20B;
constexpr int kResourceDirectory = 2;
constexpr int kSecurityDirectory = 4;
constexpr int kRelocationDirectory = 5;
constexpr int kDebugDirectory = 6;
constexpr uint32_t kSectionHeaderSize = 40;

// Optional-header offsets shared by both forms.
constexpr uint32_t kInitializedDataSize = 8;
constexpr uint32_t kSectionAlignment = 32;
constexpr uint32_t kFileAlignment = 36;
constexpr uint32_t kImageSize = 56;
constexpr uint32_t kCheckSum = 64;

}  // namespace

// Adds the file as little-endian 16-bit words, folds each carry back into the low 16 bits, adds a
// trailing odd byte on its own, and finally adds the file length. For example, the words 0xFFFF
// and 0x0002 give 0x10001, which folds to 0x0002; with a 4-byte file the result is 6.
uint32_t PeCheckSum(const Bytes& file, uint32_t checkSumOffset) {
  uint64_t sum = 0;
  const size_t words = file.size() / 2;
  const auto* p = reinterpret_cast<const unsigned char*>(file.data());
  for (size_t i = 0; i < words; ++i) {
    const size_t at = i * 2;
    // The two words of the check sum field itself are left out, so the old value does not affect
    // the new one.
    if (at == checkSumOffset || at == checkSumOffset + 2) continue;
    sum += static_cast<uint32_t>(p[at] | p[at + 1] << 8);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  if (file.size() % 2) {
    sum += p[file.size() - 1];
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + file.size());
}

PeImage::PeImage(Bytes file) : file_(std::move(file)) {
  if (file_.size() < 64 || file_.compare(0, 2, "MZ") != 0)
    throw FormatError("not a Windows program (no MZ header)");
  // The offset of the PE header is at 0x3C. The 24 bytes checked hold the signature and the file
  // header.
  const uint32_t pe = Read32(file_, 0x3C);
  Need(file_, pe, 24, "the PE header");
  if (file_.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
    throw FormatError("not a Windows program (no PE signature)");
  const uint16_t machine = Read16(file_, pe + 4);
  if (machine == kMachineX86)
    machine_ = Machine::X86;
  else if (machine == kMachineX64)
    machine_ = Machine::X64;
  else
    throw FormatError("a program for another processor than x86 or x64");
  const uint16_t sectionCount = Read16(file_, pe + 6);
  const uint16_t optionalSize = Read16(file_, pe + 20);
  optionalHeader_ = pe + 24;
  Need(file_, optionalHeader_, optionalSize, "the optional header");
  const uint16_t magic = Read16(file_, optionalHeader_);
  // The PE32 magic is required for x86 and the PE32+ magic for x64; any other magic is refused.
  if ((magic == kMagic32) != (machine_ == Machine::X86) || (magic != kMagic32 && magic != kMagic64))
    throw FormatError("the optional header does not match the processor");
  // The directory count is at 92 in PE32 and at 108 in PE32+, with the table right after it. The
  // count is capped by the room left in the optional header; a 224-byte PE32 header gives (224 -
  // 96) / 8 = 16 entries.
  const uint32_t countAt = magic == kMagic32 ? 92 : 108;
  directories_ = optionalHeader_ + countAt + 4;
  if (countAt + 4 > optionalSize) throw FormatError("the optional header is cut short");
  directoryCount_ = std::min<uint32_t>(Read32(file_, optionalHeader_ + countAt),
                                       (optionalSize - countAt - 4) / 8);
  sectionAlignment_ = Read32(file_, optionalHeader_ + kSectionAlignment);
  fileAlignment_ = Read32(file_, optionalHeader_ + kFileAlignment);
  // File alignment must be a power of two from 512 to 64 KB, and section alignment a power of two
  // no smaller; WithResources aligns with both.
  if (fileAlignment_ < 0x200 || fileAlignment_ > 0x10000 || (fileAlignment_ & (fileAlignment_ - 1)) ||
      sectionAlignment_ < fileAlignment_ || (sectionAlignment_ & (sectionAlignment_ - 1)))
    throw FormatError("the section alignments are not valid");

  const uint32_t table = optionalHeader_ + optionalSize;
  Need(file_, table, static_cast<uint64_t>(sectionCount) * kSectionHeaderSize, "the section table");
  headersEnd_ = table + sectionCount * kSectionHeaderSize;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint32_t h = table + i * kSectionHeaderSize;
    Section s;
    // c_str() cuts the 8-byte name at its first null; a name that fills all 8 bytes keeps all of
    // them.
    s.name = file_.substr(h, 8).c_str();
    s.virtualSize = Read32(file_, h + 8);
    s.virtualAddress = Read32(file_, h + 12);
    s.rawSize = Read32(file_, h + 16);
    s.rawPointer = Read32(file_, h + 20);
    s.headerOffset = h;
    if (s.rawSize) Need(file_, s.rawPointer, s.rawSize, "a section's data");
    // A section's data inside the headers would be rewritten with them.
    if (s.rawSize && s.rawPointer < headersEnd_)
      throw FormatError("a section's data overlaps the program's headers");
    sections_.push_back(s);
  }
}

uint32_t PeImage::Directory(int index, uint32_t* size) const {
  // An index past the table's count reads as address 0 and size 0, like an empty entry.
  if (static_cast<uint32_t>(index) >= directoryCount_) {
    if (size) *size = 0;
    return 0;
  }
  if (size) *size = Read32(file_, directories_ + index * 8 + 4);
  return Read32(file_, directories_ + index * 8);
}

bool PeImage::Signed() const {
  uint32_t size = 0;
  // For the security entry the address is a file offset; the program counts as signed only when
  // both address and size are nonzero.
  return Directory(kSecurityDirectory, &size) != 0 && size != 0;
}

const Section& PeImage::ResourceSection() const {
  uint32_t size = 0;
  const uint32_t rva = Directory(kResourceDirectory, &size);
  if (rva == 0 || size == 0) throw FormatError("the program has no resource section");
  // The section must start exactly at the resource directory's address; resources that begin
  // inside another section are refused.
  for (const Section& s : sections_)
    if (s.virtualAddress == rva) {
      if (s.rawSize == 0) throw FormatError("the resource section holds no data");
      return s;
    }
  throw FormatError("the resources share a section with other data");
}

ResourceTable PeImage::Resources() const {
  const Section& s = ResourceSection();
  const Bytes data = file_.substr(s.rawPointer, std::min(s.rawSize, std::max(s.virtualSize, s.rawSize)));
  // The tree is parsed relative to the section's virtual address, because data entries hold RVAs
  // rather than file offsets.
  return ResourceTable::Read(data, s.virtualAddress);
}

Bytes PeImage::WithResources(const ResourceTable& resources) const {
  const Section& rsrc = ResourceSection();
  uint32_t relocationSize = 0;
  const uint32_t relocationRva = Directory(kRelocationDirectory, &relocationSize);

  // What lies after the resources must be movable: only the relocations,
  // which nothing but their directory entry points at.
  std::vector<const Section*> after;
  // Any section at a higher address than the resources must be the relocation section. A section
  // lower in memory whose file data reaches past the start of the resources is refused, because
  // the file is cut at that point.
  for (const Section& s : sections_) {
    if (s.virtualAddress > rsrc.virtualAddress) {
      if (s.virtualAddress != relocationRva)
        throw FormatError("section " + s.name + " follows the resources and cannot be moved");
      after.push_back(&s);
    } else if (&s != &rsrc && s.rawSize && s.rawPointer + s.rawSize > rsrc.rawPointer) {
      throw FormatError("section " + s.name + " lies in the file after the resources");
    }
  }
  uint32_t debugSize = 0;
  const uint32_t debugRva = Directory(kDebugDirectory, &debugSize);
  // A program with a debug directory entry is refused outright.
  if (debugRva && debugSize) throw FormatError("the program carries debug data; use a stripped program");

  // The end of the sections' data; past it only a signature may follow.
  uint32_t dataEnd = headersEnd_;
  for (const Section& s : sections_) dataEnd = std::max(dataEnd, s.rawPointer + s.rawSize);
  uint32_t signatureSize = 0;
  const uint32_t signatureAt = Directory(kSecurityDirectory, &signatureSize);
  const uint32_t extraEnd = signatureAt && signatureSize ? signatureAt : static_cast<uint32_t>(file_.size());
  // Only zero bytes may lie between the end of the sections' data and the signature, or the end of
  // the file; they are dropped with the rest.
  if (extraEnd > dataEnd && file_.find_first_not_of('\0', dataEnd) < extraEnd)
    throw FormatError("data is appended to the program after its sections");

  const Bytes tree = resources.Write(rsrc.virtualAddress);
  const uint32_t rawSize = AlignUp(static_cast<uint32_t>(tree.size()), fileAlignment_);
  // Everything from the resource data onward, including any signature, is discarded and rebuilt.
  Bytes out = file_.substr(0, rsrc.rawPointer);
  out += tree;
  // For example, a 0x1234-byte tree with a file alignment of 0x200 is zero-padded to a raw size of
  // 0x1400.
  out.resize(rsrc.rawPointer + rawSize, '\0');

  // The virtual size and the directory size get the exact tree size; the raw size gets the aligned
  // size.
  Write32(out, rsrc.headerOffset + 8, static_cast<uint32_t>(tree.size()));
  Write32(out, rsrc.headerOffset + 16, rawSize);
  Write32(out, directories_ + kResourceDirectory * 8 + 4, static_cast<uint32_t>(tree.size()));

  // For example, resources at 0x5000 with a 0x1234-byte tree and a section alignment of 0x1000 put
  // the relocations at 0x7000.
  uint32_t nextRva = AlignUp(rsrc.virtualAddress + static_cast<uint32_t>(tree.size()), sectionAlignment_);
  uint32_t imageEnd = nextRva;
  for (const Section* s : after) {
    const uint32_t rawAt = static_cast<uint32_t>(out.size());
    if (s->rawSize) out += file_.substr(s->rawPointer, s->rawSize);  // no data: any pointer
    Write32(out, s->headerOffset + 12, nextRva);
    Write32(out, s->headerOffset + 20, s->rawSize ? rawAt : 0);
    // The relocation directory keeps its offset within its section while the section moves.
    Write32(out, directories_ + kRelocationDirectory * 8, nextRva + (relocationRva - s->virtualAddress));
    imageEnd = AlignUp(nextRva + std::max(s->virtualSize, s->rawSize), sectionAlignment_);
    nextRva = imageEnd;
  }
  // The image size becomes the aligned end of the highest section, counting both the moved
  // sections and those before the resources.
  for (const Section& s : sections_)
    if (s.virtualAddress < rsrc.virtualAddress)
      imageEnd = std::max(imageEnd, AlignUp(s.virtualAddress + std::max(s.virtualSize, s.rawSize), sectionAlignment_));
  Write32(out, optionalHeader_ + kImageSize, imageEnd);
  const uint32_t initialized = Read32(out, optionalHeader_ + kInitializedDataSize);
  // The initialized-data total changes by the difference between the old and new raw sizes.
  Write32(out, optionalHeader_ + kInitializedDataSize, initialized - rsrc.rawSize + rawSize);
  // The signature entry is cleared only when the table is long enough to hold it.
  if (static_cast<uint32_t>(kSecurityDirectory) < directoryCount_) {
    Write32(out, directories_ + kSecurityDirectory * 8, 0);
    Write32(out, directories_ + kSecurityDirectory * 8 + 4, 0);
  }
  // The check sum is computed last, over the final bytes.
  Write32(out, optionalHeader_ + kCheckSum, PeCheckSum(out, optionalHeader_ + kCheckSum));
  return out;
}

}  // namespace nyxbuild
