// The unpacking of the program's resource pack, apart from the look-ups: a
// program that never asks for its pack (the companions) links neither this
// nor zlib.
#include <optional>

#include "platform/gzip_frame.h"
#include "platform/resource_pack.h"
#include "platform/win32/packed_resources.h"

namespace nyx::win32 {

namespace {

const ResourcePack* UnpackOwnPack() {
  static const std::optional<ResourcePack> pack = []() -> std::optional<ResourcePack> {
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(kResourcePackId), MAKEINTRESOURCEW(10));
    HGLOBAL loaded = res ? LoadResource(nullptr, res) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return std::nullopt;
    auto file = UnpackGzip(Bytes(static_cast<const char*>(data), SizeofResource(nullptr, res)),
                           kMaxResourcePackBytes);
    if (!file) return std::nullopt;
    return ResourcePack::Parse(std::move(*file));
  }();
  return pack ? &*pack : nullptr;
}

}  // namespace

void UseOwnResourcePack() { g_resourcePackSource = &UnpackOwnPack; }

}  // namespace nyx::win32
