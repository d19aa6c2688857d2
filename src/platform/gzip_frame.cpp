#include "platform/gzip_frame.h"

#include <zlib.h>

#include <cstdint>

namespace nyx {

namespace {

uint32_t StoredLength(const Bytes& d) {
  const auto* p = reinterpret_cast<const unsigned char*>(d.data() + d.size() - 4);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::optional<Bytes> UnpackGzip(const Bytes& stored, size_t maxBytes) {
  // Magic, deflate method; the smallest stream is an 18-byte frame.
  if (stored.size() < 18 || static_cast<unsigned char>(stored[0]) != 0x1F ||
      static_cast<unsigned char>(stored[1]) != 0x8B || stored[2] != 8)
    return std::nullopt;
  // The frame ends with the unpacked length (modulo 4 GB, little-endian);
  // the output is exactly that long or the stream is refused.
  const uint32_t length = StoredLength(stored);
  if (length > maxBytes) return std::nullopt;
  // Deflate gives at most 1,032 bytes from one stored byte: a larger stated
  // length is damage, refused before memory is set aside for it.
  constexpr uint64_t kMaxDeflateRatio = 1032;
  if (length > uint64_t{stored.size()} * kMaxDeflateRatio) return std::nullopt;

  Bytes out(length, '\0');
  z_stream z{};
  // 16 + window bits: a gzip frame, whose CRC-32 and length inflate checks.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
  z.avail_in = static_cast<uInt>(stored.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  const bool whole = result == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace nyx
