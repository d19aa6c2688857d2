// The resource pack that setup.exe carries (platform/resource_pack.h): its
// string tables, bitmaps and icons, looked up before the plain resources.
// Programs that carry no pack (the companions, the test tools) never ask for
// it, so they link no unpacking.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace nyx {
class ResourcePack;
}

namespace nyx::win32 {

// From now on the program's resources are looked up in its pack first; the
// pack is unpacked at the first look-up.
void UseOwnResourcePack();

// Where OwnResourcePack takes the pack from: set by UseOwnResourcePack.
extern const ResourcePack* (*g_resourcePackSource)();

// The pack, or null: none was asked for, the program carries none, or it is
// damaged (then every look-up falls back to the plain resources).
const ResourcePack* OwnResourcePack();

// Icon `name` of the pack at `size` pixels (the image of the nearest size,
// scaled as LoadImage would); null when the pack lacks it.
HICON LoadPackedIcon(const std::string& name, int size);

// Bitmap `name` of the pack as a DIB section of its own format (as LoadImage
// with LR_CREATEDIBSECTION gives it); null when the pack lacks it or its
// headers do not add up to its size.
HBITMAP LoadPackedBitmap(const std::string& name);

// String `id` of the pack's string table (UTF-8); nullopt when the pack
// lacks its block, or the block lacks it (`found` tells which).
std::optional<std::string> PackedString(int id, bool& blockFound);

}  // namespace nyx::win32
