/*
 * Looks the program's icons, bitmaps and strings up in its resource pack and turns their raw data
 * into Windows objects or UTF-8 text. Every look-up goes through OwnResourcePack, which calls the
 * function that g_resourcePackSource holds and gives null while it is unset, so each loader then
 * returns null or nullopt. FindPacked turns a name into a key with ResourceKeyOf. Icons take two
 * look-ups, the group entry and then the image it chooses, while strings are found by block number
 * and index within the block.
 */
#include "platform/win32/packed_resources.h"

#include <cstring>

#include "platform/resource_pack.h"
#include "platform/win32/text_convert.h"

namespace nyx::win32 {

namespace {

std::optional<std::string_view> FindPacked(uint16_t type, const std::string& name) {
  const ResourcePack* pack = OwnResourcePack();
  // ResourceKeyOf is only tried when there is a pack; a name that no entry can have ends the
  // search.
  const auto key = pack ? ResourceKeyOf(name) : std::nullopt;
  if (!key) return std::nullopt;
  return pack->Find(type, *key);
}

}  // namespace

const ResourcePack* (*g_resourcePackSource)() = nullptr;

const ResourcePack* OwnResourcePack() { return g_resourcePackSource ? g_resourcePackSource() : nullptr; }

HICON LoadPackedIcon(const std::string& name, int size) {
  const auto group = FindPacked(kResourceGroupIcon, name);
  const ResourcePack* pack = OwnResourcePack();
  // A found group means the pack exists, since FindPacked fails without one. Six bytes is the
  // group directory's header, which comes before its first image entry.
  if (!group || group->size() < 6) return nullptr;
  // The group lists the images by size and depth; the system picks the one
  // it would pick from a plain resource.
  const int id = LookupIconIdFromDirectoryEx(
      reinterpret_cast<BYTE*>(const_cast<char*>(group->data())), TRUE, size, size, LR_DEFAULTCOLOR);
  // The chosen id must fit the 16-bit numbered key of an icon image entry.
  if (id <= 0 || id > 0xFFFF) return nullptr;
  const auto image = pack->Find(kResourceIcon, ResourceKey{static_cast<uint16_t>(id), {}});
  if (!image || image->empty()) return nullptr;
  return CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image->data())),
                                  static_cast<DWORD>(image->size()), TRUE, 0x00030000, size, size,
                                  LR_DEFAULTCOLOR);
}

HBITMAP LoadPackedBitmap(const std::string& name) {
  const auto data = FindPacked(kResourceBitmap, name);
  if (!data || data->size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER header;
  std::memcpy(&header, data->data(), sizeof header);
  // A negative height marks top-down rows and is accepted. The bounds on width and height keep the
  // sizes computed below small.
  if (header.biSize < sizeof header || header.biSize > data->size() || header.biWidth <= 0 ||
      header.biHeight == 0 || header.biPlanes != 1 || header.biWidth > 0x8000 ||
      header.biHeight > 0x8000 || header.biHeight < -0x8000)
    return nullptr;
  if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) return nullptr;
  const int bits = header.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // Colour table (or the three masks of a bit-field bitmap with the short
  // header), then the rows, each on a four-byte boundary.
  size_t colours = header.biClrUsed ? header.biClrUsed : bits <= 8 ? size_t{1} << bits : 0;
  // Only the 40-byte header leaves the three masks outside biSize; longer headers hold them
  // inside.
  if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof header) colours += 3;
  // Width 10 at 24 bits is 240 bits, rounded up to 256 bits, which gives a stride of 32 bytes.
  const size_t stride = (static_cast<size_t>(header.biWidth) * bits + 31) / 32 * 4;
  const size_t rows = static_cast<size_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
  const size_t offset = header.biSize + colours * 4;
  // The pixel bytes must fit after the headers; `data->size() - offset` is taken only once offset
  // is known not to exceed the size.
  if (colours > 256 + 3 || offset > data->size() || stride * rows > data->size() - offset)
    return nullptr;
  // The headers are copied to aligned memory for the call.
  std::string info(data->substr(0, offset));
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                    DIB_RGB_COLORS, &pixels, nullptr, 0);
  // A bitmap that got no pixel memory is deleted so that its handle does not leak.
  if (!bitmap || !pixels) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  std::memcpy(pixels, data->data() + offset, stride * rows);
  return bitmap;
}

std::optional<std::string> PackedString(int id, bool& blockFound) {
  blockFound = false;
  const ResourcePack* pack = OwnResourcePack();
  if (!pack || id < 0) return std::nullopt;
  // Strings sit in blocks of 16, numbered from 1: id 35 is in block 3 at index 3.
  const auto block = pack->Find(kResourceString, ResourceKey{static_cast<uint16_t>(id / 16 + 1), {}});
  if (!block) return std::nullopt;
  // Set before the string itself is checked, so the caller can tell a missing block from a missing
  // string.
  blockFound = true;
  const auto text = StringOfBlock(*block, id % 16);
  if (!text) return std::nullopt;
  // char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the characters pass as wide
  // text.
  return Utf8(reinterpret_cast<const wchar_t*>(text->data()), text->size());
}

}  // namespace nyx::win32
