// The fixed values of the definition cipher. The setup and every tool that
// writes definitions must agree on all of them: changing any value makes every
// definition built before unreadable. They are never stored in a definition.
#pragma once

#include <cstdint>

#include "cipher_passphrase.h"  // generated from the build setting
#include "format/deterministic_math.h"

namespace nyx::cipher {

inline constexpr char kPassPhrase[] = NYX_CIPHER_PASSPHRASE;
inline constexpr int kSeedPasses = 3;  // key schedule runs over the pass phrase
inline constexpr int kDataPasses = 3;  // keystream passes over the data

// Exponent constant 2.6 = 13 / 5, kept as a fraction so that it is exact.
inline constexpr uint32_t kExponentNum = 13;
inline constexpr uint32_t kExponentDen = 5;
// Scales a generator value into the key schedule's accumulator.
inline constexpr uint32_t kScatterFactor = 397;
// Byte scale 255.5 = 511 / 2: the largest scale whose rounded product with a
// value below 1 is still a byte (255.9 would round up to 256 now and then).
inline constexpr uint32_t kByteScaleNum = 511;
inline constexpr uint32_t kByteScaleDen = 2;
// Scales a generator value into the base of the data passes' power term.
inline constexpr uint32_t kRangeFactor = 251;
inline constexpr int32_t kMask = 0x3FFFFFFF;

// The generator: a 64-bit state with a fixed start, a seed multiplied in and
// mixed, and a Weyl step finished by the SplitMix64 mixing function; a value
// in [0, 1) is the top 24 bits of the mixed state, k / 2^24.
inline constexpr uint64_t kGeneratorStart = 0x243F6A8885A308D3u;
inline constexpr uint64_t kGeneratorStep = 0x9E3779B97F4A7C15u;
inline constexpr uint64_t kGeneratorSeedFactor = 0xD1B54A32D192ED03u;
inline constexpr uint64_t kGeneratorMix1 = 0xBF58476D1CE4E5B9u;
inline constexpr uint64_t kGeneratorMix2 = 0x94D049BB133111EBu;

namespace checks {

constexpr bool IsLowerCaseWord(const char* text, int length) {
  for (int i = 0; i < length; ++i)
    if (text[i] < 'a' || text[i] > 'z') return false;
  return text[length] == '\0';
}

// Whether x^(num / den) < 2^bits, in integers: x^num < 2^(bits * den). The
// power is kept as a 32-bit mantissa times a power of two, rounded up at each
// step, so the answer errs on the safe side.
constexpr bool PowerBelow(uint64_t x, uint32_t num, uint32_t den, uint32_t bits) {
  uint64_t mantissa = 1;
  uint32_t exponent = 0;
  for (uint32_t i = 0; i < num; ++i) {
    mantissa *= x;
    while (mantissa >= (uint64_t{1} << 32)) {
      mantissa = (mantissa >> 1) + 1;
      ++exponent;
    }
  }
  while (mantissa > 1) {
    mantissa = (mantissa >> 1) + (mantissa & 1);
    ++exponent;
  }
  return exponent < bits * den;
}

// The largest exponent of the power terms is 1 + kExponent (the value r < 1).
inline constexpr uint32_t kTopPowerNum = kExponentDen + kExponentNum;

}  // namespace checks

static_assert(sizeof(kPassPhrase) == 15 && checks::IsLowerCaseWord(kPassPhrase, 14),
              "the pass phrase is 14 lower-case ASCII letters");
static_assert(kSeedPasses >= 1 && kSeedPasses <= 9, "a small seed pass count");
static_assert(kDataPasses > 1 && kDataPasses <= 9, "a small data pass count above 1");
static_assert(kExponentNum > 2 * kExponentDen && kExponentNum < 3 * kExponentDen,
              "the exponent constant lies between 2 and 3");
static_assert(kExponentNum < (1u << 10), "RoundedPower takes exponent numerators below 2^10");
static_assert(kScatterFactor >= 100 && kScatterFactor <= 999, "a three-digit scatter factor");
static_assert(kByteScaleNum > 255 * kByteScaleDen && kByteScaleNum < 256 * kByteScaleDen,
              "the byte scale lies just below 256");
static_assert(detmath::RoundedScale(kByteScaleNum, kByteScaleDen, (1u << 24) - 1) <= 255,
              "a scaled generator value is always a byte");
static_assert(kRangeFactor < 256, "the range factor is below 256");
static_assert(kMask == (1 << 30) - 1, "a 30-bit mask");

// Every power term stays below 2^30: a key byte (any byte, up to 255) or the
// range factor raised to 1 + the exponent constant. Then the key schedule's
// (A AND mask) + power and the data passes' A / 2 + power both stay below 2^31
// and fit the signed 32-bit accumulator.
static_assert(checks::PowerBelow(255, checks::kTopPowerNum, kExponentDen, 30),
              "key byte powers below 2^30");
static_assert(checks::PowerBelow(kRangeFactor, checks::kTopPowerNum, kExponentDen, 30),
              "range factor powers below 2^30");
static_assert(int64_t{kMask} + (int64_t{1} << 30) - 1 <= INT32_MAX, "key schedule sum fits");
static_assert(int64_t{INT32_MAX} / 2 + (int64_t{1} << 30) - 1 <= INT32_MAX, "data pass sum fits");
static_assert(kScatterFactor <= INT32_MAX, "OR with the scattered term keeps A non-negative");

}  // namespace nyx::cipher
