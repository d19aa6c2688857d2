// The companion programs that setup.exe carries as resources (the
// uninstaller, the internet updater): stored gzip-compressed to keep the
// setup small, and unpacked here before they are written out. A plain
// program image ("MZ") is taken as it is, as an older stub carries it.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/files.h"

namespace nyx {

struct RunContext;

// The largest companion accepted; the stored length of a larger one is
// taken as damage.
constexpr size_t kMaxCompanionBytes = 64u << 20;

// The program image in `stored`: the stored bytes themselves when they are a
// plain image, the unpacked bytes of a complete gzip stream whose check sum
// and length agree and whose content is a program image. nullopt otherwise
// (damaged, truncated, or no program at all).
std::optional<Bytes> UnpackCompanion(const Bytes& stored);

// The companion carried as RCDATA `id`: nullopt when the setup does not
// carry it or when it is damaged; a damaged one is logged with `what` (the
// companion's name), so that a missing file later is explained.
std::optional<Bytes> CarriedCompanion(RunContext& ctx, int id, const char* what);

}  // namespace nyx
