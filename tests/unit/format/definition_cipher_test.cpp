/*
 * Tests the line cipher class clsRCL and the fixed-point math under its keystream. The round-trip
 * tests encipher lines and check they come back, through the definition-line calls and through
 * RCL2 in text, hexadecimal and Base64 forms. Known outputs and a digest pin the exact bits, so
 * any change to the keystream fails. Further tests cover Base64 on its own with optional cleaning,
 * DecFullArrToArr over a stored definition, and the detmath routines compared with
 * double-precision references. StoredDefinition builds a definition that starts with the marker
 * line, which is the shape DecFullArrToArr reads back.
 */
#include "format/definition_cipher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/deterministic_math.h"
#include "format/setup_definition.h"

namespace nyx {
namespace {

using detmath::kExpFracBits;
using detmath::kLogFracBits;
using detmath::kUnitFracBits;

// Every byte value from 0 to 255 once, in order, NUL included, so a transform or codec that
// mishandles any single byte fails a round trip.
std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// The 128 bytes from 0x80 to 0xFF, the ones that are negative when char is signed.
std::string HighBytes() {
  std::string bytes;
  for (int i = 0x80; i <= 0xFF; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// Repeats a path-like fragment until the text reaches at least 2000 characters, then cuts it to
// exactly 2000, so the last fragment is partial.
std::string LongLine() {
  std::string line;
  while (line.size() < 2000) line += "FILE:C:\\Program Files\\App\\bin\\tool.dll,";
  line.resize(2000);
  return line;
}

// A label for SCOPED_TRACE paired with the bytes under test.
struct NamedLine {
  const char* name;
  std::string bytes;
};

// The shared sample set for the round-trip tests: ASCII, a key line, high bytes, a long line, one
// character, every byte value and blanks only.
std::vector<NamedLine> SampleLines() {
  return {
      {"plain ASCII", "<INSTALL>"}, {"key line", "NAME:My Application 2.0"},
      {"high bytes", HighBytes()},  {"long line", LongLine()},
      {"single char", "x"},         {"all byte values", AllByteValues()},
      {"blanks only", "   "},
  };
}

// Converter for DecFullArrToArr that returns the deciphered bytes unchanged, so the results can be
// compared with the plain lines directly.
std::string Identity(const Bytes& bytes) { return bytes; }

// An enciphered definition: the marker, then the stored form of each line.
std::vector<std::string> StoredDefinition(const clsRCL& cipher,
                                          const std::vector<std::string>& plainLines) {
  // The marker goes at index 0 because DecFullArrToArr empties that line and deciphers from index
  // 1 on.
  std::vector<std::string> stored{kCipherMarker};
  for (const auto& line : plainLines) stored.push_back(cipher.EncipherDefinitionLine(line));
  return stored;
}

// --- The transform -----------------------------------------------------------

TEST(DefinitionCipherTest, StoredFormDeciphersToTheLine) {
  const clsRCL cipher;
  for (const auto& line : SampleLines()) {
    SCOPED_TRACE(line.name);
    const std::string stored = cipher.EncipherDefinitionLine(line.bytes);
    // The stored text, decoded as plain Base64 without the cipher, must not equal the line, so the
    // cipher has really changed the bytes; a failed decode also counts as different.
    EXPECT_NE(cipher.DeodeB(stored, false), line.bytes) << "the stored form is enciphered";
    EXPECT_EQ(cipher.DecipherDefinitionLine(stored), line.bytes);
  }
}

TEST(DefinitionCipherTest, EveryOutputFormTransformsBack) {
  const clsRCL cipher;
  for (int form : {clsRCL::kText, clsRCL::kHex, clsRCL::kBase64}) {
    for (const auto& line : SampleLines()) {
      SCOPED_TRACE(std::string(line.name) + ", form " + std::to_string(form));
      // Enciphers from text into each output form; the next call swaps the input and output types
      // with the same pass phrase and counts and must give back the line.
      const auto out = cipher.RCL2(line.bytes, "abcdefghijklmn", 2, 4, clsRCL::kText, form, false);
      ASSERT_TRUE(out.has_value());
      EXPECT_EQ(cipher.RCL2(*out, "abcdefghijklmn", 2, 4, form, clsRCL::kText, false), line.bytes);
    }
  }
}

// These outputs bind every definition ever built: a change here means that
// setups can no longer read the definitions already shipped. They must never
// change; a failure means the keystream (generator, fixed-point math or a
// fixed parameter) changed by accident. The pass phrases are given here, so
// the outputs do not depend on the build's pass phrase setting.
TEST(DefinitionCipherTest, KnownOutputsNeverChange) {
  // One pinned case: input, pass phrase, seed and data pass counts, output form, and the exact
  // expected output.
  struct Case {
    std::string value;
    std::string passPhrase;
    int seedPasses;
    int dataPasses;
    int outputType;
    std::string expected;
  };
  // The cases include a second pass phrase, an empty pass phrase, a seed pass count of 0, and
  // hexadecimal as well as Base64 output.
  const Case cases[] = {
      {"Hello, World!", "abcdefghijklmn", 3, 3, clsRCL::kBase64, "GZ0rrXKb63zyvFdRFQ=="},
      {"<INSTALL>", "abcdefghijklmn", 1, 2, clsRCL::kBase64, "iXUBkL8zWfKM"},
      {"\xE9t\xE9 \xFF\x01", "qwertyuiopasdf", 3, 3, clsRCL::kBase64, "/DH7YKlY"},
      {"A", "abcdefghijklmn", 0, 1, clsRCL::kHex, "97"},
      {"x", "", 3, 3, clsRCL::kHex, "5C"},
      {LongLine().substr(0, 60), "abcdefghijklmn", 3, 3, clsRCL::kBase64,
       "CHCEfn9qBAuN+wGunUSWEFbtznLygt09yV3xZEYT9yk9kabItfTAsu468+onuyjX8Wp2P1ewMrJFaqVB"},
  };
  const clsRCL cipher;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(cipher.RCL2(c.value, c.passPhrase, c.seedPasses, c.dataPasses, clsRCL::kText,
                          c.outputType, false),
              c.expected);
  }
}

// The same promise over many lines of every length up to 300, which runs the
// power terms tens of thousands of times: one misrounded term changes the hash.
TEST(DefinitionCipherTest, KnownDigestOfManyLinesNeverChanges) {
  const clsRCL cipher;
  // Hashes every output byte of all 300 lines in order, so one changed byte anywhere changes the
  // final value.
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  std::string line;
  for (int length = 1; length <= 300; ++length) {
    // The line grows by one character each round, so lengths 1 to 300 are each enciphered once;
    // the character keeps only the low 8 bits of length * 37, for example length 7 gives 259,
    // which is byte 3.
    line += static_cast<char>(length * 37);
    const auto out = cipher.RCL2(line, "abcdefghijklmn", 3, 3, clsRCL::kText, clsRCL::kText, false);
    ASSERT_TRUE(out.has_value());
    for (char c : *out) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  EXPECT_EQ(hash, 13327339102787575614u);
}

TEST(DefinitionCipherTest, EachLineIsTransformedIndependently) {
  const clsRCL cipher;
  const std::string first = cipher.EncipherDefinitionLine("NAME:Tool");
  // The result is thrown away; the next call must still match the first, so no state carries over
  // from one call to the next on the const cipher.
  cipher.EncipherDefinitionLine("something else in between");
  EXPECT_EQ(cipher.EncipherDefinitionLine("NAME:Tool"), first);
}

TEST(DefinitionCipherTest, ParameterEdgeCases) {
  const clsRCL cipher;
  // Enciphers a fixed line to Base64 and varies only the pass phrase and the two pass counts.
  const auto run = [&](const Bytes& pass, int seed, int data) {
    return cipher.RCL2("some line", pass, seed, data, clsRCL::kText, clsRCL::kBase64, false);
  };
  EXPECT_EQ(run("", 3, 3), run(std::string(1, '\0'), 3, 3)) << "empty pass phrase is one NUL";
  EXPECT_EQ(run("abc", 0, 3), run("abc", 1, 3)) << "seed pass count 0 is taken as 1";
  EXPECT_EQ(run("abc", 3, 0), run("abc", 3, 1)) << "the first data pass always runs";
  // Two data passes must differ from one, so the equality just above is not because extra passes
  // are ignored.
  EXPECT_NE(run("abc", 3, 2), run("abc", 3, 1));
  // Counts of -1 and 256 fall outside 0 to 255 and are refused with nullopt.
  EXPECT_EQ(run("abc", -1, 3), std::nullopt) << "counts are bytes";
  EXPECT_EQ(run("abc", 3, 256), std::nullopt);
  for (int type : {clsRCL::kText, clsRCL::kHex, clsRCL::kBase64}) {
    // An empty input gives an empty output whatever the input form.
    EXPECT_EQ(cipher.RCL2("", "abc", 3, 3, type, clsRCL::kText, false), "") << type;
  }
  // An input type of 0 and an output type of 4 are both refused.
  EXPECT_EQ(cipher.RCL2("x", "abc", 3, 3, 0, clsRCL::kText, false), std::nullopt);
  EXPECT_EQ(cipher.RCL2("x", "abc", 3, 3, clsRCL::kText, 4, false), std::nullopt);
}

TEST(DefinitionCipherTest, NoiseAroundAndInsideTheStoredLineIsIgnored) {
  const clsRCL cipher;
  const std::string plain = "DEFAULTFOLDER:<PROGRAMFILES>\\App";
  const std::string stored = cipher.EncipherDefinitionLine(plain);
  // Noise cases: a trailing CR, blanks on both sides, blanks, a tab and an asterisk inside the
  // text, and a CR LF inside with a trailing asterisk.
  const std::string noisy[] = {
      stored + "\r",
      "  " + stored + "   ",
      stored.substr(0, 5) + " \t*" + stored.substr(5),
      "\t" + stored.substr(0, 8) + "\r\n" + stored.substr(8) + "*",
  };
  for (const auto& line : noisy) {
    SCOPED_TRACE(line);
    EXPECT_EQ(cipher.DecipherDefinitionLine(line), plain);
  }
}

TEST(DefinitionCipherTest, HexadecimalForms) {
  const clsRCL cipher;
  // Two bytes must give four hexadecimal digits, upper case only.
  const auto hex = cipher.RCL2("\x01\xAB", "k", 1, 2, clsRCL::kText, clsRCL::kHex, false);
  ASSERT_TRUE(hex.has_value());
  ASSERT_EQ(hex->size(), 4u);
  EXPECT_EQ(hex->find_first_not_of("0123456789ABCDEF"), std::string::npos) << *hex;

  // Turns hexadecimal back into text; remove decides whether characters that are not hex digits
  // are dropped before decoding.
  const auto back = [&](const std::string& text, bool remove) {
    return cipher.RCL2(text, "k", 1, 2, clsRCL::kHex, clsRCL::kText, remove);
  };
  EXPECT_EQ(back(*hex, false), "\x01\xAB");
  // With removal, the blanks, dashes, x and CR are dropped, which leaves the four digits.
  EXPECT_EQ(back(" " + hex->substr(0, 2) + "-x-" + hex->substr(2) + "\r", true), "\x01\xAB");
  EXPECT_EQ(back(*hex + " ", false), std::nullopt) << "invalid character kept";
  EXPECT_EQ(back(hex->substr(1), false), std::nullopt) << "odd length";
  EXPECT_EQ(back(hex->substr(1), true), std::nullopt) << "odd length after cleaning";
  EXPECT_EQ(back("0a", false), std::nullopt) << "lower-case digits are not hexadecimal";
  // Lower-case a is not a digit here, so removal drops it and leaves the single 0, an odd count.
  EXPECT_EQ(back("0a", true), std::nullopt) << "dropping the a leaves one digit";
}

// --- Base64 ------------------------------------------------------------------

TEST(Base64Test, Rfc4648Vectors) {
  // Inputs of 0 to 6 bytes, so the encoded text ends with two, one or no fill characters; each
  // pair is checked by encoding and by decoding with and without removal.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  const clsRCL cipher;
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(cipher.EnodeB(bytes), text);
    EXPECT_EQ(cipher.DeodeB(text, false), bytes) << text;
    EXPECT_EQ(cipher.DeodeB(text, true), bytes) << text;
  }
  // Round trip of all 256 byte values.
  EXPECT_EQ(cipher.DeodeB(cipher.EnodeB(AllByteValues()), false), AllByteValues());
  EXPECT_EQ(cipher.EnodeB("\xFB\xFF"), "+/8=") << "the last two digits";
}

TEST(Base64Test, CleaningAndMalformedText) {
  struct Case {
    const char* text;
    bool removeInvalid;
    std::optional<std::string> expected;
  };
  // The cases below show these rules: only spaces are trimmed; removal drops every character that
  // is not Base64; the length must be a multiple of 4; fill characters may only come at the end,
  // at most two.
  const Case cases[] = {
      {"  Zm9v  ", false, "foo"},  // trimmed
      {"Zm 9v", false, std::nullopt},
      {"Zm 9v", true, "foo"},
      {"\tZm9v*\r\n", true, "foo"},
      {"\tZm9v", false, std::nullopt},  // tabs are not trimmed
      {"   ", false, ""},
      {"*", true, ""},
      {"Zm9", false, std::nullopt},  // not a multiple of 4
      {"Zm9vY", true, std::nullopt},
      {"Zg=", false, std::nullopt},
      {"Z===", false, std::nullopt},  // three fill characters
      {"====", false, std::nullopt},
      {"Zg=a", false, std::nullopt},  // fill before a digit
      {"=Zm9", false, std::nullopt},
      {"Zm9=Zm9v", false, std::nullopt},  // fill inside the text
      {"Zm=9", true, std::nullopt},
  };
  const clsRCL cipher;
  for (const auto& c : cases) {
    EXPECT_EQ(cipher.DeodeB(c.text, c.removeInvalid), c.expected)
        << '"' << c.text << "\" remove=" << c.removeInvalid;
  }
}

// --- Deciphering a whole definition --------------------------------------------

TEST(DecFullArrToArrTest, DeciphersEveryLineAfterTheMarker) {
  const clsRCL cipher;
  // The plain lines include an empty line, high bytes and blanks only.
  const std::vector<std::string> plain = {"<PROGRAMINFO>", "", "NAME:App", HighBytes(), "   "};
  std::vector<std::string> lines = StoredDefinition(cipher, plain);
  // Index 0 is the marker and index 1 is the first plain line, so index 2 holds the stored form of
  // the empty line.
  ASSERT_EQ(lines[2], "") << "an empty line is stored empty";
  // Mode 1 deciphers every line after index 0 in place and empties index 0.
  cipher.DecFullArrToArr(1, lines, Identity);
  // The emptied marker line, then the plain lines in order.
  std::vector<std::string> expected{""};
  expected.insert(expected.end(), plain.begin(), plain.end());
  EXPECT_EQ(lines, expected);
}

TEST(DecFullArrToArrTest, MalformedLineKeepsItsTextAndOthersStillDecipher) {
  const clsRCL cipher;
  std::vector<std::string> lines = StoredDefinition(cipher, {"<INSTALL>", "x", "</INSTALL>"});
  // Replaces the stored form of x with text that cannot be Base64; that line keeps its text while
  // the lines around it still decipher.
  lines[2] = "not Base64!";
  cipher.DecFullArrToArr(1, lines, Identity);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "<INSTALL>", "not Base64!", "</INSTALL>"}));
}

TEST(DecFullArrToArrTest, ConvertsDecipheredLinesWithToText) {
  const clsRCL cipher;
  std::vector<std::string> lines = StoredDefinition(cipher, {"ab", ""});
  // Zm9 is not a multiple of 4 long, so it fails to decode and is neither deciphered nor
  // converted.
  lines.push_back("Zm9");  // malformed: kept, not converted
  cipher.DecFullArrToArr(1, lines, [](const Bytes& b) { return "[" + b + "]"; });
  // The empty plain line comes back as an empty string, not as [], so the converter is never given
  // empty lines.
  EXPECT_EQ(lines, (std::vector<std::string>{"", "[ab]", "", "Zm9"}));
}

TEST(DecFullArrToArrTest, FirstLineIsEmptiedWhateverItHeld) {
  const clsRCL cipher;
  // Index 0 is emptied even when it would decode as Base64, and an empty vector stays empty.
  for (const std::string& first :
       {std::string(kCipherMarker), std::string("Zm9v"), std::string("anything"), std::string()}) {
    std::vector<std::string> lines{first};
    cipher.DecFullArrToArr(1, lines, Identity);
    EXPECT_EQ(lines, std::vector<std::string>{""}) << first;
  }
  std::vector<std::string> none;
  cipher.DecFullArrToArr(1, none, Identity);
  EXPECT_TRUE(none.empty());
}

TEST(DecFullArrToArrTest, DoesNothingUnlessModeIsOne) {
  const clsRCL cipher;
  const std::vector<std::string> stored = StoredDefinition(cipher, {"NAME:App"});
  // Every mode other than 1 leaves all lines untouched, the marker included.
  for (int mode : {0, 2, -1}) {
    std::vector<std::string> lines = stored;
    cipher.DecFullArrToArr(mode, lines, Identity);
    EXPECT_EQ(lines, stored) << mode;
  }
}

// --- Fixed-point math ------------------------------------------------------------

TEST(DeterministicMathTest, RoundingGoesHalfToEven) {
  struct Case {
    uint64_t num, den, expected;
  };
  // Quotients rounded to nearest with ties to even: 5/2 = 2.5 gives 2, 7/2 = 3.5 gives 4, 9/4 =
  // 2.25 gives 2, 11/4 = 2.75 gives 3, 1/2 gives 0.
  const Case cases[] = {{5, 2, 2}, {7, 2, 4}, {9, 4, 2}, {11, 4, 3},
                        {0, 3, 0}, {1, 3, 0}, {2, 3, 1}, {1, 2, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(detmath::RoundedQuotient(c.num, c.den), c.expected) << c.num << "/" << c.den;
    // Denominators 2 and 4 are also checked as right shifts by 1 and 2 bits through RoundHalfEven,
    // which must agree.
    if (c.den == 2 || c.den == 4) {
      const int bits = c.den == 2 ? 1 : 2;
      EXPECT_EQ(detmath::RoundHalfEven(c.num, bits), c.expected) << c.num << ">>" << bits;
    }
  }
  // Fractions with 24 fractional bits: 1 << 23 is one half and 1 << 22 is one quarter.
  const uint32_t half = 1u << 23, quarter = 1u << 22;
  EXPECT_EQ(detmath::RoundedScale(397, 1, half), 198u);         // 198.5
  EXPECT_EQ(detmath::RoundedScale(397, 1, 3 * quarter), 298u);  // 297.75
  EXPECT_EQ(detmath::RoundedScale(3, 1, half), 2u);             // 1.5
  // (1u << 24) - 1 is the largest 24-bit fraction, one step below one.
  EXPECT_EQ(detmath::RoundedScale(511, 2, (1u << 24) - 1), 255u);
}

TEST(DeterministicMathTest, ExactCasesAreExact) {
  // The second argument gives the input's fractional bits: 1 << 24 with 24 bits is 1.0, so the log
  // is 0; 8 with no fraction gives 3; 1 with 3 bits is 1/8, so the log is -3; results carry
  // kLogFracBits fractional bits.
  EXPECT_EQ(detmath::Log2(uint64_t{1} << 24, 24), 0);
  EXPECT_EQ(detmath::Log2(8, 0), int64_t{3} << kLogFracBits);
  EXPECT_EQ(detmath::Log2(1, 3), -(int64_t{3} << kLogFracBits));
  // Exp2 takes a kLogFracBits exponent and returns kExpFracBits: 0 gives 1.0 and -2 gives a
  // quarter; -80 is too small and gives 0, and 31 is too large and saturates to UINT64_MAX.
  EXPECT_EQ(detmath::Exp2(0), uint64_t{1} << kExpFracBits);
  EXPECT_EQ(detmath::Exp2(-(int64_t{2} << kLogFracBits)), uint64_t{1} << (kExpFracBits - 2));
  EXPECT_EQ(detmath::Exp2(-(int64_t{80} << kLogFracBits)), 0u);
  EXPECT_EQ(detmath::Exp2(int64_t{31} << kLogFracBits), UINT64_MAX);
  // With r 0 the test's reference exponent is 1, so the power must be exactly the base, 0 and 1
  // included.
  for (uint64_t base : {0, 1, 2, 97, 122, 255}) {
    EXPECT_EQ(detmath::RoundedPower(base << kUnitFracBits, 0, 13, 5), base) << base;
  }
}

// A small fixed generator for the comparisons below.
uint64_t NextTestValue(uint64_t& state) {
  // Advances the 64-bit state and returns its top 31 bits; fixed seeds make every run use the same
  // values.
  state = state * 6364136223846793005u + 1442695040888963407u;
  return state >> 33;
}

// Checks that the fixed-point results are right (close to a double-precision
// reference), not that they are bit-exact: the keystream tests pin the bits.
TEST(DeterministicMathTest, AgreesWithDoublePrecisionReference) {
  // Scale for turning kUnitFracBits fixed-point values into doubles.
  const double unit = std::ldexp(1.0, kUnitFracBits);
  uint64_t state = 12345;
  int nearHalf = 0;
  for (int i = 0; i < 200000; ++i) {
    // A random fraction in [0, 1) with kUnitFracBits fractional bits.
    const uint32_t r = NextTestValue(state) & ((1u << kUnitFracBits) - 1);
    // Even rounds use whole bases 1 to 255 in fixed point; odd rounds use multiples of 251 up to
    // 251 * (2^24 - 1), which have fractional parts.
    const uint64_t base = i % 2 == 0 ? (1 + NextTestValue(state) % 255) << kUnitFracBits
                                     : 251 * (1 + NextTestValue(state) % ((1u << 24) - 1));
    const double b = static_cast<double>(base) / unit;
    // The reference exponent 1 + 2.6 r / unit goes with RoundedPower's arguments 13 and 5 below,
    // since 13 / 5 = 2.6.
    const double exponent = 1 + 2.6 * r / unit;

    const int64_t log = detmath::Log2(base, kUnitFracBits);
    ASSERT_NEAR(std::ldexp(static_cast<double>(log), -kLogFracBits), std::log2(b), 1e-13) << b;

    const double t = std::log2(b) * exponent;
    // Exp2 gets the double-precision product, so its error is checked apart from Log2's.
    const auto fixedT = static_cast<int64_t>(std::ldexp(t, kLogFracBits));
    const double power = std::ldexp(static_cast<double>(detmath::Exp2(fixedT)), -kExpFracBits);
    const double reference = std::pow(b, exponent);
    ASSERT_NEAR(power, reference, 1e-12 * reference + 1e-9) << b << "^" << exponent;

    const uint64_t rounded = detmath::RoundedPower(base, r, 13, 5);
    const double distanceToHalf = std::fabs(reference - std::floor(reference) - 0.5);
    // When the reference lies within 1e-6 of a half, the double result cannot decide the rounding,
    // so either neighbour is accepted; otherwise the result must equal the rounded reference.
    if (distanceToHalf < 1e-6) {
      ++nearHalf;  // either neighbour is right within the reference's own error
      ASSERT_LE(std::fabs(static_cast<double>(rounded) - reference), 0.5 + 1e-6);
    } else {
      ASSERT_EQ(static_cast<double>(rounded), std::nearbyint(reference)) << b << "^" << exponent;
    }
  }
  // Near-half cases must stay rare, so the looser branch cannot hide real errors.
  EXPECT_LT(nearHalf, 100);
}

TEST(DeterministicMathTest, LogarithmsTakenTogetherAreTheSameBits) {
  uint64_t state = 777;
  for (int i = 0; i < 20000; ++i) {
    // kLanes values computed together by Log2Lanes must match Log2 on each value, bit for bit.
    uint64_t x[detmath::kLanes];
    for (uint64_t& v : x) {
      // Cipher bases, key bytes, and the ends of the range.
      switch (NextTestValue(state) % 4) {
        case 0: v = 251 * (1 + NextTestValue(state) % ((1u << 24) - 1)); break;
        case 1: v = 1 + NextTestValue(state) % 255; break;
        // Powers of two up to 2^39, and below, values just under 2^40.
        case 2: v = uint64_t{1} << (NextTestValue(state) % 40); break;
        default: v = (uint64_t{1} << 40) - 1 - NextTestValue(state) % 1000; break;
      }
    }
    // Checked both as whole numbers and with kUnitFracBits fractional bits.
    for (int fracBits : {0, kUnitFracBits}) {
      int64_t together[detmath::kLanes];
      detmath::Log2Lanes(x, fracBits, together);
      for (size_t k = 0; k < detmath::kLanes; ++k)
        ASSERT_EQ(together[k], detmath::Log2(x[k], fracBits)) << x[k];
    }
  }
}

}  // namespace
}  // namespace nyx
