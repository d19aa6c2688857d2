// Real-valued terms of the definition cipher, computed in integer fixed point.
//
// A definition may be enciphered on Linux and deciphered on Windows by an x86
// (x87) or x64 build. Floating-point pow differs between C libraries and with
// excess precision, and rounding a power near 1e9 to a whole number would then
// now and then give a different keystream byte and a corrupt line. Integer
// arithmetic gives the same bits everywhere, so every real-valued term here is
// fixed point with 64-bit integers only (no __int128: the i686 target lacks it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace nyx::detmath {

// Fixed-point formats: a value v stands for v / 2^bits.
inline constexpr int kUnitFracBits = 24;  // generator values and power bases
inline constexpr int kLogFracBits = 48;   // results of Log2, arguments of Exp2
inline constexpr int kExpFracBits = 32;   // results of Exp2

// n / d rounded to the nearest whole number, a half going to the even one.
// d > 0.
constexpr uint64_t RoundedQuotient(uint64_t n, uint64_t d) {
  const uint64_t q = n / d;
  const uint64_t r = n % d;
  const uint64_t rest = d - r;
  if (r > rest || (r == rest && (q & 1) != 0)) return q + 1;
  return q;
}

// value / 2^fracBits rounded to the nearest whole number, a half going to the
// even one. 0 <= fracBits < 64.
constexpr uint64_t RoundHalfEven(uint64_t value, int fracBits) {
  if (fracBits == 0) return value;
  const uint64_t q = value >> fracBits;
  const uint64_t r = value & ((uint64_t{1} << fracBits) - 1);
  const uint64_t half = uint64_t{1} << (fracBits - 1);
  if (r > half || (r == half && (q & 1) != 0)) return q + 1;
  return q;
}

// The nearest whole number to (num / den) * (unit / 2^24), exactly, a half
// going to the even one. num < 2^40, 0 < den < 2^40, unit < 2^24.
constexpr uint64_t RoundedScale(uint64_t num, uint64_t den, uint32_t unit) {
  return RoundedQuotient(num * unit, den << kUnitFracBits);
}

// log2(x / 2^fracBits) in kLogFracBits fixed point (truncated). x > 0,
// 0 <= fracBits < 64.
int64_t Log2(uint64_t x, int fracBits);

// Log2 of four values at once, with the same results: the four chains of
// squarings are interleaved, so the processor overlaps them (a caller that
// has several logarithms to take, such as the cipher's data pass, gains
// several times the speed). Each x > 0.
inline constexpr size_t kLanes = 4;
void Log2Lanes(const uint64_t (&x)[kLanes], int fracBits, int64_t (&out)[kLanes]);

// 2^(t / 2^kLogFracBits) in kExpFracBits fixed point. Defined for results
// below 2^31 (t < 31 * 2^kLogFracBits); larger arguments give UINT64_MAX.
uint64_t Exp2(int64_t t);

// The nearest whole number to b^(1 + (expNum / expDen) * r), a half going to
// the even one, with b = base / 2^24 and r = unit / 2^24. base < 2^40,
// unit < 2^24, expNum < 2^10, 0 < expDen. The result must stay below 2^31
// (larger ones give UINT64_MAX).
uint64_t RoundedPower(uint64_t base, uint32_t unit, uint32_t expNum, uint32_t expDen);

// The same for a base given by its logarithm (a result of Log2), for callers
// that raise one base to many powers.
uint64_t RoundedPowerOfLog(int64_t log2Base, uint32_t unit, uint32_t expNum, uint32_t expDen);

}  // namespace nyx::detmath
