#include "core/companion_image.h"

#include <zlib.h>

#include <cstdint>

#include "core/install_log.h"
#include "core/run_context.h"
#include "platform/platform.h"

namespace nyx {

namespace {

bool IsProgramImage(const Bytes& data) { return data.size() >= 2 && data[0] == 'M' && data[1] == 'Z'; }

bool IsGzip(const Bytes& data) {
  // Magic, deflate method; the smallest stream is an 18-byte frame.
  return data.size() >= 18 && static_cast<unsigned char>(data[0]) == 0x1F &&
         static_cast<unsigned char>(data[1]) == 0x8B && data[2] == 8;
}

}  // namespace

std::optional<Bytes> UnpackCompanion(const Bytes& stored) {
  if (IsProgramImage(stored)) return stored;
  if (!IsGzip(stored) || stored.size() > kMaxCompanionBytes) return std::nullopt;
  // The frame ends with the unpacked length (modulo 4 GB, little-endian);
  // the output is exactly that long or the stream is refused.
  const auto* tail = reinterpret_cast<const unsigned char*>(stored.data() + stored.size() - 4);
  const uint32_t length = tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24;
  if (length < 2 || length > kMaxCompanionBytes) return std::nullopt;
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
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  const bool whole = result == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0;
  inflateEnd(&z);
  if (!whole || !IsProgramImage(out)) return std::nullopt;
  return out;
}

std::optional<Bytes> CarriedCompanion(RunContext& ctx, int id, const char* what) {
  const auto stored = ctx.platform.OwnRcData(id);
  if (!stored) return std::nullopt;
  auto image = UnpackCompanion(*stored);
  if (!image)
    WriteLogLine(ctx, std::string(" - The ") + what + " that this setup carries is damaged and was not written");
  return image;
}

}  // namespace nyx
