#include "requirements/windows_versions.h"

#include <string>
#include <vector>

#include "base/text.h"

namespace nyx {
namespace {

constexpr uint8_t kWorkstation = 1;  // product type of a client edition

bool Is(const OsInfo& os, uint32_t major, uint32_t minor) {
  return os.MajorVersion == major && os.MinorVersion == minor;
}

// The wanted service pack of an item: the text after its "SP", or nothing
// when the item names none.
bool WantedServicePack(const std::string& item, std::string& wanted) {
  const size_t sp = item.find("SP");
  if (sp == std::string::npos) return false;
  wanted = Trim(std::string_view(item).substr(sp + 2));
  return true;
}

// Windows 2000 and later: the service-pack major number, as text, must be
// the wanted one ("0" means none); an item without "SP" takes any.
bool ServicePackNumberMatches(const OsInfo& os, const std::string& item) {
  std::string wanted;
  if (!WantedServicePack(item, wanted)) return true;
  return std::to_string(os.ServicePackMajor) == wanted;
}

// Windows NT 4 tells its service pack only as text ("Service Pack 6").
bool Nt4ServicePackMatches(const OsInfo& os, const std::string& item) {
  std::string wanted;
  if (!WantedServicePack(item, wanted)) return true;
  const std::string text = Upper(os.CsdVersion);
  if (wanted == "0") return !Contains(text, "SERVICE PACK");
  return Contains(text, "SERVICE PACK " + wanted);
}

bool ItemMatches(const OsInfo& os, const std::string& item) {
  const bool nt = os.IsNt;
  const bool workstation = os.ProductType == kWorkstation;
  const std::string& sp = os.CsdVersion;
  const bool win95 = Is(os, 4, 0) && !nt;
  const bool win98 = Is(os, 4, 10);
  auto has = [&](std::string_view token) { return Contains(item, token); };

  if (item == "9XME" && (win95 || win98 || Is(os, 4, 90))) return true;
  if (item == "95" && win95) return true;
  if (has("95A") && win95 && !Contains(sp, " B") && !Contains(sp, " C")) return true;
  if (has("95BC") &&
      ((win95 && (Contains(sp, " B") || Contains(sp, " C"))) || (Is(os, 4, 3) && !nt)))
    return true;
  if (item == "98" && win98) return true;
  if (has("98ORIG") && win98 && !Contains(sp, " A")) return true;
  if (has("98SE") && win98 && Contains(sp, " A")) return true;
  if (has("ME") && Is(os, 4, 90)) return true;
  if (has("NT4") && Is(os, 4, 0) && nt && Nt4ServicePackMatches(os, item)) return true;
  if (has("2000") && Is(os, 5, 0) && ServicePackNumberMatches(os, item)) return true;
  if (has("XP") && Is(os, 5, 1)) {
    // "XPORIG" without a service pack named means the first release.
    if (!has("SP") && has("XPORIG")) {
      if (os.ServicePackMajor == 0) return true;
    } else if (ServicePackNumberMatches(os, item)) {
      return true;
    }
  }
  if (has("2003") && Is(os, 5, 2) && ServicePackNumberMatches(os, item)) return true;
  if (has("VISTA") && Is(os, 6, 0) && workstation && ServicePackNumberMatches(os, item))
    return true;
  if (has("2008") && !has("2008R2") && Is(os, 6, 0) && !workstation &&
      ServicePackNumberMatches(os, item))
    return true;
  if (has("2008R2") && Is(os, 6, 1) && !workstation && ServicePackNumberMatches(os, item))
    return true;
  if (has("7") && Is(os, 6, 1) && workstation && ServicePackNumberMatches(os, item)) return true;
  return false;
}

}  // namespace

bool WindowsMatches(const OsInfo& os, std::string_view tokens) {
  const std::string list = Upper(tokens);
  if (Trim(list).empty() || os.MajorVersion == 0) return false;
  // The bitness tokens count anywhere in the list, not as items.
  if (Contains(list, "ALL64BIT") && os.Is64Bit) return true;
  if (Contains(list, "ALL32BIT") && !os.Is64Bit) return true;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = Trim(std::string_view(list).substr(start, comma - start));
    if (!item.empty() && ItemMatches(os, item)) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace nyx
