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

uint32_t Crc32(uint32_t sum, const unsigned char* data, size_t size) {
  if (!data) return 0;
  // The table of the reflected polynomial, made at first use.
  static const struct Table {
    uint32_t entry[256];
    Table() {
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        entry[i] = c;
      }
    }
  } table;
  uint32_t c = ~sum;
  for (size_t i = 0; i < size; ++i) c = table.entry[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t Adler32(uint32_t sum, const unsigned char* data, size_t size) {
  if (!data) return 1;
  constexpr uint32_t kBase = 65521;
  uint32_t a = sum & 0xFFFF, b = sum >> 16;
  for (size_t i = 0; i < size; ++i) {
    a = (a + data[i]) % kBase;
    b = (b + a) % kBase;
  }
  return b << 16 | a;
}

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

#ifdef _WIN32
// zlib's inflate calls crc32 (gzip frames) and adler32 (zlib streams). The
// static zlib defines them in files with large tables; defined here, the
// linker takes neither file. A zlib whose inflate needed anything else of
// them would fail the link with two definitions, not misbehave.
extern "C" {
uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
  return nyx::Crc32(static_cast<uint32_t>(crc), buf, len);
}
uLong ZEXPORT adler32(uLong adler, const Bytef* buf, uInt len) {
  return nyx::Adler32(static_cast<uint32_t>(adler), buf, len);
}
}
#endif
