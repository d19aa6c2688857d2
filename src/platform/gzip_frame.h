// gzip frames: the companions and the resource pack that setup.exe carries
// are stored gzip-compressed (zlib unpacks them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace nyx {

// The unpacked bytes of a complete gzip frame (its CRC-32 and length agree,
// nothing follows it) of at most `maxBytes`; nullopt otherwise.
std::optional<Bytes> UnpackGzip(const Bytes& stored, size_t maxBytes);

// The check sums zlib's inflate uses, continued from `sum` over `size`
// bytes (as zlib's crc32 and adler32; a null `data` gives the start value).
// In the Windows programs they stand in for zlib's own, whose tables take
// some 12 KB.
uint32_t Crc32(uint32_t sum, const unsigned char* data, size_t size);
uint32_t Adler32(uint32_t sum, const unsigned char* data, size_t size);

}  // namespace nyx
