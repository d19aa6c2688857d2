#include "core/value_reading.h"

#include <cmath>
#include <cstdlib>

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

double ToDouble(const std::string& s, size_t start, size_t length) {
  return std::strtod(s.substr(start, length).c_str(), nullptr);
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
