// Little-endian reads and writes on byte strings, bounds-checked: the tools
// read files that may be damaged or hostile.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace nyxbuild {

using Bytes = std::string;

// A file whose layout does not hold together; the message says what and where.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Compares offset first and size only against the bytes left, so offset + size is never computed
// and cannot overflow. For example, with a size of 10, offset 8 and size 4 throws, since only 2
// bytes remain.
inline void Need(const Bytes& b, uint64_t offset, uint64_t size, const char* what) {
  if (offset > b.size() || size > b.size() - offset)
    throw FormatError(std::string(what) + " lies outside the file");
}

inline uint16_t Read16(const Bytes& b, uint64_t at) {
  Need(b, at, 2, "a field");
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  // Low byte first: the bytes 0x34, 0x12 read as 0x1234.
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t Read32(const Bytes& b, uint64_t at) {
  Need(b, at, 4, "a field");
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Unlike the reads, the writes index directly, so b must already hold at + 2 bytes (at + 4 for
// Write32).
inline void Write16(Bytes& b, uint64_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

inline void Write32(Bytes& b, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void Append16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}

inline void Append32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Rounds up to the next multiple: AlignUp(1000, 512) is 1024. An alignment of 0 leaves the value
// unchanged.
inline uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// Appends zero bytes until the size is a multiple of alignment. The modulo requires an alignment
// that is not zero.
inline void PadTo(Bytes& b, size_t alignment) {
  while (b.size() % alignment != 0) b.push_back('\0');
}

}  // namespace nyxbuild
