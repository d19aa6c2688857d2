// DWORD numbers of registry statements, apart from the runners so that a
// program that only reads statements (the uninstaller) links only this.
#include <cmath>

#include "actions/registry_statements.h"
#include "base/text.h"
#include "core/value_reading.h"

namespace nyx {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::optional<int32_t> ReadRegistryNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return 0;
  if (t.size() >= 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
    size_t i = 2;
    while (i < t.size() && t[i] == '0') ++i;
    uint64_t value = 0;
    size_t digits = 0;
    bool any = i > 2;
    for (; i < t.size() && IsHexDigit(t[i]); ++i, ++digits) {
      any = true;
      if (digits == 8) return std::nullopt;
      const char c = t[i];
      value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (!any) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  const auto n = LeadingNumberIfAny(t);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  const double rounded = std::nearbyint(*n);  // the default mode rounds half to even
  if (rounded < -2147483648.0 || rounded > 4294967295.0) return std::nullopt;
  if (rounded > 2147483647.0) return static_cast<int32_t>(static_cast<uint32_t>(rounded));
  return static_cast<int32_t>(rounded);
}

}  // namespace nyx
