/*
 * Turns a companion program carried as a resource into a program image. Bytes that already start
 * with "MZ" are taken as stored; anything else is unpacked as gzip under a size limit, and the
 * result must itself start with "MZ".
 */
#include "core/companion_image.h"

#include "core/install_log.h"
#include "core/run_context.h"
#include "platform/platform.h"
#include "platform/gzip_frame.h"

namespace nyx {

namespace {

bool IsProgramImage(const Bytes& data) { return data.size() >= 2 && data[0] == 'M' && data[1] == 'Z'; }

}  // namespace

std::optional<Bytes> UnpackCompanion(const Bytes& stored) {
  if (IsProgramImage(stored)) return stored;
  if (stored.size() > kMaxCompanionBytes) return std::nullopt;
  auto out = UnpackGzip(stored, kMaxCompanionBytes);
  if (!out || !IsProgramImage(*out)) return std::nullopt;
  return out;
}

std::optional<Bytes> CarriedCompanion(RunContext& ctx, int id, const char* what) {
  const auto stored = ctx.platform.OwnRcData(id);
  if (!stored) return std::nullopt;
  auto image = UnpackCompanion(*stored);
  // Only a resource that exists but fails to unpack is logged; an absent one returns nullopt
  // without a log line.
  if (!image)
    WriteLogLine(ctx, std::string(" - The ") + what + " that this setup carries is damaged and was not written");
  return image;
}

}  // namespace nyx
