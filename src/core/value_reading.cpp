#include "core/value_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/text.h"

namespace nyx {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number that starts at `s` (sign, digits, fraction, exponent);
// 0 when there is none.
size_t NumberLength(const std::string& s, size_t start) {
  size_t i = start;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  return i - start;
}

// The value of the number NumberLength found, written out here: the C
// library's strtod links a large multi-precision converter. Correctly
// rounded for up to 19 significant digits with a power of ten within
// 10^+-22 once they are a whole number (exact double arithmetic); beyond
// that computed in extended precision, within a unit of the last place.
double ToDouble(const std::string& s, size_t start, size_t length) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  size_t i = start;
  const size_t end = start + length;
  const bool negative = i < end && s[i] == '-';
  if (i < end && (s[i] == '+' || s[i] == '-')) ++i;
  uint64_t digits = 0;
  int kept = 0;
  long exponent = 0;  // of ten, applied to `digits`
  bool fraction = false;
  for (; i < end && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      fraction = true;
      continue;
    }
    const int d = s[i] - '0';
    if (kept < 19) {
      if (digits != 0 || d != 0) ++kept;
      digits = digits * 10 + static_cast<uint64_t>(d);
      if (fraction) --exponent;
    } else if (!fraction) {
      ++exponent;  // a digit past the 19th of the whole part
    }
  }
  if (i < end) {  // the exponent
    ++i;
    const bool down = i < end && s[i] == '-';
    if (i < end && (s[i] == '+' || s[i] == '-')) ++i;
    long e = 0;
    for (; i < end; ++i) e = std::min(e * 10 + (s[i] - '0'), 100000L);
    exponent += down ? -e : e;
  }
  double value = 0.0;
  if (digits == 0) {
    value = 0.0;
  } else if (digits <= (uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
    value = exponent < 0 ? static_cast<double>(digits) / kExact[-exponent]
                         : static_cast<double>(digits) * kExact[exponent];
  } else {
    long double scale = 1.0L, base = 10.0L;
    for (unsigned long e = static_cast<unsigned long>(exponent < 0 ? -exponent : exponent); e != 0;
         e >>= 1, base *= base)
      if (e & 1) scale *= base;
    const long double v = static_cast<long double>(digits);
    value = static_cast<double>(exponent < 0 ? v / scale : v * scale);
  }
  return negative ? -value : value;
}

size_t SkipBlanks(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

}  // namespace

double LeadingNumber(const std::string& text) {
  const size_t start = SkipBlanks(text);
  const size_t length = NumberLength(text, start);
  return length ? ToDouble(text, start, length) : 0.0;
}

std::optional<double> LeadingNumberIfAny(const std::string& text) {
  const size_t start = SkipBlanks(text);
  const size_t length = NumberLength(text, start);
  if (length == 0) return std::nullopt;
  return ToDouble(text, start, length);
}

size_t NumberLengthAt(const std::string& text) { return NumberLength(text, 0); }

std::optional<double> WholeTextNumber(const std::string& text) {
  const std::string t = Trim(text);
  const size_t length = NumberLength(t, 0);
  if (length == 0 || length != t.size()) return std::nullopt;
  return ToDouble(t, 0, length);
}

std::optional<int16_t> RoundToInt16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::nearbyint(value);  // the default mode rounds half to even
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

bool ReadFlag(const std::string& value) { return LeadingNumber(value) != 0.0; }

std::optional<int16_t> ReadWholeNumber(const std::string& value) {
  return RoundToInt16(LeadingNumber(value));
}

std::optional<bool> ReadTruthValue(const std::string& value) {
  const std::string t = Upper(Trim(value));
  if (t == "TRUE") return true;
  if (t == "FALSE") return false;
  const auto number = WholeTextNumber(t);
  if (!number) return std::nullopt;
  return *number != 0.0;
}

}  // namespace nyx
