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

// The kLogFracBits fractional bits of log2 of each mantissa. Each squaring
// doubles the logarithm; a mantissa that reaches 2 gives a 1 bit. The chains
// of several mantissas are interleaved: each squaring waits for the one
// before, and the processor works on the others meanwhile.
template <size_t N>
void LogFractions(uint64_t (&m)[N], int64_t (&fraction)[N]) {
  for (size_t k = 0; k < N; ++k) fraction[k] = 0;
  for (int i = 0; i < kLogFracBits; ++i) {
    for (size_t k = 0; k < N; ++k) {
      m[k] = ShiftRound(Square(m[k]), kMantissaBits);
      const uint64_t bit = m[k] >> (kMantissaBits + 1);  // branch-free: the bit is random
      m[k] = (m[k] >> bit) + (m[k] & bit);
      fraction[k] = (fraction[k] << 1) | int64_t(bit);
    }
  }
}

int64_t Whole(int top, int fracBits) { return int64_t{top - fracBits} * (int64_t{1} << kLogFracBits); }

}  // namespace

int64_t Log2(uint64_t x, int fracBits) {
  const Normalized n = Normalize(x);
  uint64_t m[1] = {n.mantissa};
  int64_t fraction[1];
  LogFractions(m, fraction);
  return Whole(n.top, fracBits) + fraction[0];
}

void Log2Lanes(const uint64_t (&x)[kLanes], int fracBits, int64_t (&out)[kLanes]) {
  uint64_t m[kLanes];
  int top[kLanes];
  for (size_t k = 0; k < kLanes; ++k) {
    const Normalized n = Normalize(x[k]);
    m[k] = n.mantissa;
    top[k] = n.top;
  }
  int64_t fraction[kLanes];
  LogFractions(m, fraction);
  for (size_t k = 0; k < kLanes; ++k) out[k] = Whole(top[k], fracBits) + fraction[k];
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
