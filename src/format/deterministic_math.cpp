#include "format/deterministic_math.h"

#include <array>
#include <cstdint>

namespace nyx::detmath {
namespace {

// Mantissas in [1, 2) and the constants of Exp2 use 62 fractional bits.
constexpr int kMantissaBits = 62;
constexpr uint64_t kOne = uint64_t{1} << kMantissaBits;
constexpr uint64_t kTwo = uint64_t{1} << (kMantissaBits + 1);

struct U128 {
  uint64_t hi;
  uint64_t lo;
};

// Full 64 x 64 -> 128-bit product from 32-bit halves.
constexpr U128 MultiplyByHalves(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

// a * a, with one multiplication fewer than MultiplyByHalves.
constexpr U128 SquareByHalves(uint64_t a) {
  const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const uint64_t p00 = a0 * a0, p01 = a0 * a1, p11 = a1 * a1;
  const uint64_t mid = (p00 >> 32) + 2 * (p01 & 0xFFFFFFFFu);
  return {p11 + 2 * (p01 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

#if defined(__SIZEOF_INT128__)
// Where the compiler has 128-bit integers (x64), the product is one machine
// multiplication: the same bits as from the halves, several times faster.
// The cipher takes a logarithm of 48 squarings for every byte of every pass.
__extension__ typedef unsigned __int128 Wide;

constexpr U128 Multiply(uint64_t a, uint64_t b) {
  const Wide p = static_cast<Wide>(a) * b;
  return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
}
constexpr U128 Square(uint64_t a) { return Multiply(a, a); }

constexpr bool SameProduct(uint64_t a, uint64_t b) {
  const U128 wide = Multiply(a, b), halves = MultiplyByHalves(a, b), square = SquareByHalves(a);
  const U128 wideSquare = Square(a);
  return wide.hi == halves.hi && wide.lo == halves.lo && square.hi == wideSquare.hi &&
         square.lo == wideSquare.lo;
}
static_assert(SameProduct(0, 0) && SameProduct(UINT64_MAX, UINT64_MAX) &&
                  SameProduct(0xFFFFFFFFu, 0x100000001u) &&
                  SameProduct(0x5A827999FCEF3242u, 0x7FFFFFFFFFFFFFFFu) &&
                  SameProduct(0x8000000000000000u, 3) &&
                  SameProduct(0x123456789ABCDEF0u, 0x0FEDCBA987654321u),
              "the machine product is the product from halves");
#else
constexpr U128 Multiply(uint64_t a, uint64_t b) { return MultiplyByHalves(a, b); }
constexpr U128 Square(uint64_t a) { return SquareByHalves(a); }
#endif

constexpr bool NotAbove(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo <= b.lo); }

// p / 2^shift, rounded to nearest; 0 < shift < 64, the result must fit.
constexpr uint64_t ShiftRound(U128 p, int shift) {
  const uint64_t half = uint64_t{1} << (shift - 1);
  p.lo += half;
  if (p.lo < half) ++p.hi;
  return (p.hi << (64 - shift)) | (p.lo >> shift);
}

constexpr uint64_t MulShift(uint64_t a, uint64_t b, int shift) {
  return ShiftRound(Multiply(a, b), shift);
}

// Square root of a mantissa (floor), both with kMantissaBits fractional bits:
// the integer square root of m * 2^62, bit by bit.
constexpr uint64_t SqrtMantissa(uint64_t m) {
  const U128 target{m >> (64 - kMantissaBits), m << kMantissaBits};
  uint64_t root = 0;
  for (int bit = kMantissaBits; bit >= 0; --bit) {
    const uint64_t candidate = root | (uint64_t{1} << bit);
    if (NotAbove(Multiply(candidate, candidate), target)) root = candidate;
  }
  return root;
}

// kRootsOfTwo[i] = 2^(2^-(i+1)), each the square root of the one before.
using RootTable = std::array<uint64_t, kLogFracBits>;
constexpr RootTable MakeRootsOfTwo() {
  RootTable roots{};
  uint64_t value = kTwo;
  for (auto& root : roots) {
    value = SqrtMantissa(value);
    root = value;
  }
  return roots;
}
constexpr RootTable kRootsOfTwo = MakeRootsOfTwo();
static_assert(kRootsOfTwo[0] == 0x5A827999FCEF3242u, "sqrt(2) with 62 fractional bits");

// Exp2 takes the fraction four bits at a time: kNibblePowers[g][v] is the
// product of the roots selected by the bits of v in group g (bits 4g+1..4g+4
// after the binary point), so 12 multiplications replace up to 48.
constexpr int kNibbleGroups = kLogFracBits / 4;
// A plain array: Exp2 reads it for every power, and a plain subscript costs
// no call in the checked builds, where std::array's operator[] is not inlined.
struct NibbleTable {
  uint64_t power[kNibbleGroups][16];
};
constexpr NibbleTable MakeNibblePowers() {
  NibbleTable table{};
  for (int g = 0; g < kNibbleGroups; ++g) {
    table.power[g][0] = kOne;
    for (int v = 1; v < 16; ++v) {
      int top = 3;
      while (((v >> top) & 1) == 0) --top;
      const uint64_t root = kRootsOfTwo[4 * g + 3 - top];
      table.power[g][v] = MulShift(table.power[g][v & ~(1 << top)], root, kMantissaBits);
    }
  }
  return table;
}
constexpr NibbleTable kNibblePowers = MakeNibblePowers();
static_assert(kNibblePowers.power[0][8] == kRootsOfTwo[0],
              "the first bit after the point is sqrt(2)");

int HighestBit(uint64_t x) { return x == 0 ? 0 : 63 - __builtin_clzll(x); }

// floor(t / 2^kLogFracBits), for negative t too.
int64_t FloorWhole(int64_t t) {
  const int64_t unit = int64_t{1} << kLogFracBits;
  int64_t whole = t / unit;
  if (t % unit < 0) --whole;
  return whole;
}

// x as a mantissa in [1, 2) with kMantissaBits fractional bits (exact for
// x < 2^63), and the position of its highest bit. x > 0.
struct Normalized {
  uint64_t mantissa;
  int top;
};
Normalized Normalize(uint64_t x) {
  const int top = HighestBit(x);
  return {top <= kMantissaBits ? x << (kMantissaBits - top) : x >> (top - kMantissaBits), top};
}

// One squaring of a mantissa: it doubles the logarithm, and a mantissa that
// reaches 2 gives the next bit of the logarithm's fraction (a 1).
inline void LogStep(uint64_t& m, uint64_t& fraction) {
  m = ShiftRound(Square(m), kMantissaBits);
  const uint64_t bit = m >> (kMantissaBits + 1);  // branch-free: the bit is random
  m = (m >> bit) + (m & bit);
  fraction = (fraction << 1) | bit;
}

int64_t Whole(int top, int fracBits) { return int64_t{top - fracBits} * (int64_t{1} << kLogFracBits); }

}  // namespace

int64_t Log2(uint64_t x, int fracBits) {
  const Normalized n = Normalize(x);
  uint64_t m = n.mantissa, fraction = 0;
  for (int i = 0; i < kLogFracBits; ++i) LogStep(m, fraction);
  return Whole(n.top, fracBits) + int64_t(fraction);
}

// Each squaring waits for the one before; four chains side by side keep the
// processor busy meanwhile. Plain variables, so that they stay in registers.
void Log2Lanes(const uint64_t (&x)[kLanes], int fracBits, int64_t (&out)[kLanes]) {
  static_assert(kLanes == 4, "four chains side by side");
  const Normalized n0 = Normalize(x[0]), n1 = Normalize(x[1]), n2 = Normalize(x[2]),
                   n3 = Normalize(x[3]);
  uint64_t m0 = n0.mantissa, m1 = n1.mantissa, m2 = n2.mantissa, m3 = n3.mantissa;
  uint64_t f0 = 0, f1 = 0, f2 = 0, f3 = 0;
  for (int i = 0; i < kLogFracBits; ++i) {
    LogStep(m0, f0);
    LogStep(m1, f1);
    LogStep(m2, f2);
    LogStep(m3, f3);
  }
  out[0] = Whole(n0.top, fracBits) + int64_t(f0);
  out[1] = Whole(n1.top, fracBits) + int64_t(f1);
  out[2] = Whole(n2.top, fracBits) + int64_t(f2);
  out[3] = Whole(n3.top, fracBits) + int64_t(f3);
}

uint64_t Exp2(int64_t t) {
  const int64_t whole = FloorWhole(t);
  const int64_t fraction = t - whole * (int64_t{1} << kLogFracBits);
  uint64_t m = kOne;
  for (int g = 0; g < kNibbleGroups; ++g) {
    const int nibble = static_cast<int>(fraction >> (kLogFracBits - 4 * (g + 1))) & 15;
    if (nibble != 0) m = MulShift(m, kNibblePowers.power[g][nibble], kMantissaBits);
  }
  // m < 2^63 holds 2^fraction; shift it to kExpFracBits and scale by 2^whole.
  const int64_t shift = kMantissaBits - kExpFracBits - whole;
  if (shift < 0) return UINT64_MAX;
  if (shift >= 64) return 0;
  if (shift == 0) return m;
  return (m >> shift) + ((m >> (shift - 1)) & 1);
}

uint64_t RoundedPowerOfLog(int64_t log2Base, uint32_t unit, uint32_t expNum, uint32_t expDen) {
  // log2Base * (1 + expNum / expDen * r), the rational part applied to |log2Base|.
  const uint64_t magnitude = log2Base < 0 ? uint64_t(-log2Base) : uint64_t(log2Base);
  const uint64_t extra = RoundedQuotient(MulShift(magnitude, unit, kUnitFracBits) * expNum, expDen);
  const int64_t t = log2Base < 0 ? log2Base - int64_t(extra) : log2Base + int64_t(extra);
  const uint64_t power = Exp2(t);
  return power == UINT64_MAX ? power : RoundHalfEven(power, kExpFracBits);
}

uint64_t RoundedPower(uint64_t base, uint32_t unit, uint32_t expNum, uint32_t expDen) {
  if (base == 0) return 0;
  return RoundedPowerOfLog(Log2(base, kUnitFracBits), unit, expNum, expDen);
}

}  // namespace nyx::detmath
