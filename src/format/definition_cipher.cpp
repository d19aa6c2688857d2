/*
 * Enciphers and deciphers setup definition lines and converts them between raw bytes, hexadecimal
 * and Base64. RCL2 reads the input in its form and builds a key schedule accumulator from powers
 * of the key bytes, drawing on a generator seeded by the data and key lengths. It then reseeds
 * that generator with the accumulator and runs the data passes. In each pass every byte is XORed
 * with the accumulator's low byte and a generated key byte. The clsRCL constructor fills the
 * lookup tables that every encoder and decoder reads, so they need a constructed instance.
 */
#include "format/definition_cipher.h"

#include <cstdint>

#include "format/cipher_params.h"
#include "format/deterministic_math.h"

namespace nyx {
namespace {

// Marks a byte that is no digit in values_ and hexValues_; Base64 values stay below 64 and hex
// values below 16, so 255 never collides.
constexpr unsigned char kInvalid = 255;
constexpr char kFill = '=';

// The keystream generator. It is reset at the start of every transform, so a
// local instance per call behaves as one generator for the whole process.
class Generator {
 public:
  void Reset() { state_ = cipher::kGeneratorStart; }
  // XORs the scaled seed into the state and mixes it, so Reset followed by Seed gives a state that
  // depends only on the seed.
  void Seed(uint32_t seed) { state_ = Mix(state_ ^ (seed * cipher::kGeneratorSeedFactor)); }
  // The next value in [0, 1), as k / 2^24.
  uint32_t Next() {
    state_ += cipher::kGeneratorStep;
    // Keeps only the top detmath::kUnitFracBits bits of the mixed state as the value's numerator.
    return static_cast<uint32_t>(Mix(state_) >> (64 - detmath::kUnitFracBits));
  }

 private:
  static uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * cipher::kGeneratorMix1;
    z = (z ^ (z >> 27)) * cipher::kGeneratorMix2;
    return z ^ (z >> 31);
  }

  // Starts at the same value Reset sets, so a new instance behaves as one just reset.
  uint64_t state_ = cipher::kGeneratorStart;
};

// Powers of the key bytes; each byte's logarithm is taken once per transform.
class KeyPowers {
 public:
  explicit KeyPowers(const Bytes& key) {
    for (char c : key) {
      const auto byte = static_cast<unsigned char>(c);
      // A zero byte has no logarithm, so it gets the kZero marker and Power returns 0 for it.
      logs_.push_back(byte == 0 ? kZero : detmath::Log2(byte, 0));
    }
  }
  size_t size() const { return logs_.size(); }
  int32_t Power(size_t index, uint32_t unit) const {
    if (logs_[index] == kZero) return 0;
    return static_cast<int32_t>(
        detmath::RoundedPowerOfLog(logs_[index], unit, cipher::kExponentNum, cipher::kExponentDen));
  }

 private:
  static constexpr int64_t kZero = INT64_MIN;  // a zero byte: every power is 0
  std::vector<int64_t> logs_;
};

// The key schedule: an accumulator built from powers of the key bytes, with
// the generator seeded by the data length and the key length.
int32_t ScheduleKey(const Bytes& key, int seedPasses, size_t dataLength, Generator& generator) {
  const KeyPowers powers(key);
  // Rounds over the data length plus the key length times the seed passes; 10 data bytes with a
  // 14-byte key and 3 passes give 52 rounds.
  const uint32_t count = static_cast<uint32_t>(dataLength + key.size() * seedPasses);
  generator.Reset();
  generator.Seed(count);
  int32_t a = 0;
  for (uint32_t i = 1; i <= count; ++i) {
    // The index starts at i = 1, so with a 14-byte key bytes 1 to 13 come first and byte 0 comes
    // at i = 14.
    const int32_t p = powers.Power(i % powers.size(), generator.Next());
    const auto scatter = detmath::RoundedScale(cipher::kScatterFactor, 1, generator.Next());
    // Masking A to 30 bits before adding keeps the sum below 2^31, as pinned in cipher_params.h;
    // ORing in the scatter value (0 to 397) then sets low bits.
    a = ((a & cipher::kMask) + p) | static_cast<int32_t>(scatter);
  }
  return a;
}

// One keystream pass over the data, continuing the generator and A. The
// generator's values do not depend on the data or on A, so they are drawn
// for a few bytes at a time and the logarithms of those bytes' power bases
// taken together (Log2Lanes); the bytes then take their keystream in order.
void RunDataPass(Bytes& data, int32_t& a, Generator& generator) {
  constexpr size_t kLanes = detmath::kLanes;
  for (size_t at = 0; at < data.size(); at += kLanes) {
    // The last chunk holds only the bytes that remain, fewer than kLanes when the length is not a
    // multiple of it.
    const size_t count = data.size() - at < kLanes ? data.size() - at : kLanes;
    uint64_t keyBytes[kLanes] = {};
    uint64_t bases[kLanes] = {};
    uint32_t units[kLanes] = {};
    uint64_t logArguments[kLanes];
    // Unused lanes and zero bases get argument 1, so Log2Lanes always gets valid input; their
    // results are never read.
    for (uint64_t& x : logArguments) x = 1;  // a base of 0 has no logarithm
    // Each byte draws exactly three generator values in a fixed order (key byte, base, unit);
    // changing the order or count changes every keystream and makes stored definitions unreadable.
    for (size_t k = 0; k < count; ++k) {
      keyBytes[k] =
          detmath::RoundedScale(cipher::kByteScaleNum, cipher::kByteScaleDen, generator.Next());
      bases[k] = uint64_t{cipher::kRangeFactor} * generator.Next();
      units[k] = generator.Next();
      if (bases[k] != 0) logArguments[k] = bases[k];
    }
    int64_t logs[kLanes];
    detmath::Log2Lanes(logArguments, detmath::kUnitFracBits, logs);
    for (size_t k = 0; k < count; ++k) {
      char& c = data[at + k];
      // A comes from the previous byte's step and never from the data, so the same pass turns
      // plain bytes into enciphered ones and back.
      c = static_cast<char>((a & 0xFF) ^ keyBytes[k] ^ static_cast<unsigned char>(c));
      // The power terms stay below 2^30 (pinned in cipher_params.h), so they fit.
      const int32_t power =
          bases[k] == 0 ? 0
                        : static_cast<int32_t>(detmath::RoundedPowerOfLog(
                              logs[k], units[k], cipher::kExponentNum, cipher::kExponentDen));
      a = a / 2 + power;
    }
  }
}

std::string TrimSpaces(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // Trims spaces only, as in "  ab " to "ab"; text of nothing but spaces gives an empty string.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Pass counts must fit a byte.
bool IsByteCount(int count) { return count >= 0 && count <= 255; }

}  // namespace

clsRCL::clsRCL() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    values_[i] = kInvalid;
    hexValues_[i] = kInvalid;
    // Upper-case digits only: 0xAF becomes "AF". hexValues_ maps only these digits, so lower-case
    // hexadecimal counts as invalid.
    hexTexts_[i][0] = kHexDigits[i >> 4];
    hexTexts_[i][1] = kHexDigits[i & 15];
  }
  for (int i = 0; i < 64; ++i) {
    alphabet_[i] = kAlphabet[i];
    values_[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  }
  for (int i = 0; i < 16; ++i) hexValues_[static_cast<unsigned char>(kHexDigits[i])] = i;
}

std::optional<Bytes> clsRCL::RCL2(const Bytes& strValue, const Bytes& strPassword, int bSeedPasses,
                                  int bDataPasses, int InputType, int OutputType,
                                  bool RemoveInvalidChars) const {
  // Empty input succeeds at once, before the pass counts and forms are checked.
  if (strValue.empty()) return Bytes{};
  if (!IsByteCount(bSeedPasses) || !IsByteCount(bDataPasses)) return std::nullopt;
  if (OutputType < kText || OutputType > kBase64) return std::nullopt;
  std::optional<Bytes> data = ReadInput(strValue, InputType, RemoveInvalidChars);
  if (!data) return std::nullopt;

  // An empty password becomes one zero byte, so KeyPowers is never empty (i % size needs a nonzero
  // size) and every key power is 0.
  const Bytes key = strPassword.empty() ? Bytes(1, '\0') : strPassword;
  Generator generator;
  // A seed pass count of 0 acts as 1.
  int32_t a = ScheduleKey(key, bSeedPasses == 0 ? 1 : bSeedPasses, data->size(), generator);
  generator.Reset();
  // The data passes start from a generator state set by the key schedule's final accumulator, and
  // A carries over into them.
  generator.Seed(static_cast<uint32_t>(a));
  // The first pass always runs, so a data pass count of 0 or 1 both give one pass.
  RunDataPass(*data, a, generator);
  for (int pass = 1; pass < bDataPasses; ++pass) RunDataPass(*data, a, generator);

  if (OutputType == kHex) return EncodeHex(*data);
  if (OutputType == kBase64) return EnodeB(*data);
  return data;
}

std::optional<Bytes> clsRCL::ReadInput(const std::string& text, int type,
                                       bool removeInvalid) const {
  switch (type) {
    case kText:
      return text;
    case kHex:
      return DecodeHex(text, removeInvalid);
    case kBase64:
      return DeodeB(text, removeInvalid);
    default:
      return std::nullopt;
  }
}

std::optional<Bytes> clsRCL::DecodeHex(const std::string& text, bool removeInvalid) const {
  std::string digits;
  for (char c : text) {
    // With removeInvalid, any non-digit, spaces and lower-case letters included, is dropped;
    // without it, the first such character fails the read.
    const bool valid = hexValues_[static_cast<unsigned char>(c)] != kInvalid;
    if (valid)
      digits += c;
    else if (!removeInvalid)
      return std::nullopt;
  }
  // An odd digit count fails even after removal.
  if (digits.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    bytes += static_cast<char>(hexValues_[static_cast<unsigned char>(digits[i])] << 4 |
                               hexValues_[static_cast<unsigned char>(digits[i + 1])]);
  }
  return bytes;
}

std::string clsRCL::EncodeHex(const Bytes& bytes) const {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) text.append(hexTexts_[static_cast<unsigned char>(c)], 2);
  return text;
}

bool clsRCL::IsBase64Char(unsigned char c) const { return values_[c] != kInvalid || c == kFill; }

std::optional<Bytes> clsRCL::DeodeB(const std::string& StrToDecode, bool RemoveInvalidChars) const {
  // Inner spaces stay and fail the read unless RemoveInvalidChars drops them.
  std::string text = TrimSpaces(StrToDecode);
  if (RemoveInvalidChars) {
    std::string kept;
    for (char c : text)
      if (IsBase64Char(static_cast<unsigned char>(c))) kept += c;
    text.swap(kept);
  }
  if (text.size() % 4 != 0) return std::nullopt;

  // Fill characters may stand only in the last one or two places.
  size_t fill = 0;
  while (fill < text.size() && text[text.size() - 1 - fill] == kFill) ++fill;
  if (fill > 2) return std::nullopt;
  const size_t digitCount = text.size() - fill;

  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int bitCount = 0;
  for (size_t i = 0; i < digitCount; ++i) {
    const unsigned char value = values_[static_cast<unsigned char>(text[i])];
    if (value == kInvalid) return std::nullopt;
    bits = (bits << 6) | value;
    bitCount += 6;
    // Bits left under 8 at the end are dropped: "QQ==" gives 12 bits, whose first 8 are 0x41
    // ('A').
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return bytes;
}

std::string clsRCL::EnodeB(const Bytes& StrIn) const {
  std::string text;
  text.reserve((StrIn.size() + 2) / 3 * 4);
  for (size_t i = 0; i < StrIn.size(); i += 3) {
    // A last group of one or two bytes is padded with zero bits.
    const size_t count = StrIn.size() - i < 3 ? StrIn.size() - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t byte = k < count ? static_cast<unsigned char>(StrIn[i + k]) : 0;
      group = (group << 8) | byte;
    }
    for (size_t k = 0; k < 4; ++k)
      text += k <= count ? alphabet_[(group >> (18 - 6 * k)) & 63] : kFill;
  }
  return text;
}

std::string clsRCL::EncipherDefinitionLine(const Bytes& line) const {
  // Text input cannot fail and the parameters are in range, so RCL2 always returns a value here.
  return *RCL2(line, cipher::kPassPhrase, cipher::kSeedPasses, cipher::kDataPasses, kText, kBase64,
               false);
}

std::optional<Bytes> clsRCL::DecipherDefinitionLine(const std::string& stored) const {
  // Removing invalid characters lets stray line breaks or other characters inside a stored line be
  // ignored.
  return RCL2(stored, cipher::kPassPhrase, cipher::kSeedPasses, cipher::kDataPasses, kBase64, kText,
              true);
}

void clsRCL::DecFullArrToArr(int DMode, std::vector<std::string>& lines,
                             const std::function<std::string(const Bytes&)>& toText) const {
  // lines[0] is never deciphered; it is cleared after the loop, and empty lines stay empty.
  if (DMode != 1 || lines.empty()) return;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::optional<Bytes> plain = DecipherDefinitionLine(lines[i]);
    if (plain) lines[i] = toText(*plain);
  }
  lines[0].clear();
}

}  // namespace nyx
