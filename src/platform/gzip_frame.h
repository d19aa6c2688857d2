// gzip frames: the companions and the resource pack that setup.exe carries
// are stored gzip-compressed (zlib unpacks them).
#pragma once

#include <cstddef>
#include <optional>

#include "platform/files.h"

namespace nyx {

// The unpacked bytes of a complete gzip frame (its CRC-32 and length agree,
// nothing follows it) of at most `maxBytes`; nullopt otherwise.
std::optional<Bytes> UnpackGzip(const Bytes& stored, size_t maxBytes);

}  // namespace nyx
