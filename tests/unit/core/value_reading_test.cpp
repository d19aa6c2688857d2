/*
 * Tests the readers that turn setting text into flags, 16-bit whole numbers, doubles and truth
 * values. ReadFlag and ReadWholeNumber take only the leading number of the text. LeadingNumber is
 * compared against strtod. WholeTextNumber rejects any text beyond the number.
 */
#include "core/value_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace nyx {
namespace {

// Leading blanks and tabs are skipped, and text after the number is ignored. A flag is true for
// any nonzero leading number, so "0.4" is true although its whole number is 0. Halves round to
// even: "2.5" gives 2, "3.5" gives 4 and "-2.5" gives -2. Text with no number gives false and 0,
// not an error.
TEST(ValueReading, FlagsAndWholeNumbersReadTheLeadingNumber) {
  struct Case {
    const char* value;
    bool flag;
    int whole;
  };
  const Case cases[] = {
      {"1", true, 1},     {" 1", true, 1},     {"1abc", true, 1},  {"abc", false, 0},
      {"", false, 0},     {"0", false, 0},     {"2.5", true, 2},   {"3.5", true, 4},
      {"-1", true, -1},   {"0.4", true, 0},    {"  -2.5x", true, -2}, {"1e2", true, 100},
      {"\t7", true, 7},   {".5", true, 0},     {"1.5.5", true, 2}, {"+3", true, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadFlag(c.value), c.flag) << '"' << c.value << '"';
    EXPECT_EQ(ReadWholeNumber(c.value), std::optional<int16_t>(c.whole)) << '"' << c.value << '"';
  }
}

// The numbers are converted without the C library; the result is the C
// library's (correctly rounded) one, exactly where the digits and the power
// of ten are exact in a double, else within a unit of the last place.
TEST(ValueReading, NumbersConvertAsTheCLibraryConvertsThem) {
  // These include 2^53 (9007199254740992) and a long run of leading zeros, and they must match
  // strtod exactly.
  const char* exact[] = {"0", "-0", "7", "2.4", "0.1", "-0.3", "1000.5", "1e3", "1E-3", "2.5e+2",
                         ".5", "5.", "0.0000123", "123456789012345", "9007199254740992",
                         "1e22", "1e-22", "3.14159265358979", "00000000000000000000000042.5"};
  for (const char* text : exact)
    EXPECT_EQ(LeadingNumber(text), std::strtod(text, nullptr)) << text;
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the result may differ from strtod
  // by one unit of the last place.
  const char* close[] = {"9007199254740993", "12345678901234567890123", "1e23", "1.5e-30",
                         "3.14159265358979323846264338", "1.7976931348623157e308", "2.2250738585072014e-308",
                         "0.000000000000000000000000000001", "123456789e-40"};
  for (const char* text : close) {
    const double want = std::strtod(text, nullptr);
    const double got = LeadingNumber(text);
    // Stepping toward 2 * want moves away from zero for either sign, so both neighbours of want
    // are accepted.
    EXPECT_TRUE(got == want || got == std::nextafter(want, 0.0) || got == std::nextafter(want, 2 * want))
        << text << ": " << got << " for " << want;
  }
  // An exponent too large for a double gives infinity, even one beyond the range of a 32-bit int.
  // Too small an exponent gives zero.
  EXPECT_TRUE(std::isinf(LeadingNumber("1e400")));
  EXPECT_TRUE(std::isinf(LeadingNumber("1e99999999999")));
  EXPECT_EQ(LeadingNumber("1e-99999999999"), 0.0);
  EXPECT_EQ(LeadingNumber("-2.5e1x"), -25.0);
}

// The accepted range is exactly that of int16_t. A number that overflows to infinity is also an
// error.
TEST(ValueReading, WholeNumbersOutside16BitsAreErrors) {
  EXPECT_EQ(ReadWholeNumber("32767"), std::optional<int16_t>(32767));
  EXPECT_EQ(ReadWholeNumber("-32768"), std::optional<int16_t>(-32768));
  EXPECT_EQ(ReadWholeNumber("32767.5"), std::nullopt);  // rounds to 32768
  EXPECT_EQ(ReadWholeNumber("99999"), std::nullopt);
  EXPECT_EQ(ReadWholeNumber("1e999"), std::nullopt);
}

// Surrounding blanks are allowed, but any other extra text fails. Empty text is an error here,
// unlike ReadWholeNumber, which gives 0.
TEST(ValueReading, WholeTextNumbersMustBeNothingElse) {
  EXPECT_EQ(WholeTextNumber(" 12 "), std::optional<double>(12));
  EXPECT_EQ(WholeTextNumber("1.5"), std::optional<double>(1.5));
  EXPECT_EQ(WholeTextNumber("1abc"), std::nullopt);
  EXPECT_EQ(WholeTextNumber(""), std::nullopt);
  EXPECT_EQ(WholeTextNumber("abc"), std::nullopt);
}

// Both words and numbers are accepted: 0 is false and -1 is true. Other words such as "yes", and
// empty text, give no value.
TEST(ValueReading, TruthValues) {
  EXPECT_EQ(ReadTruthValue("True"), std::optional<bool>(true));
  EXPECT_EQ(ReadTruthValue(" false "), std::optional<bool>(false));
  EXPECT_EQ(ReadTruthValue("0"), std::optional<bool>(false));
  EXPECT_EQ(ReadTruthValue("-1"), std::optional<bool>(true));
  EXPECT_EQ(ReadTruthValue("yes"), std::nullopt);
  EXPECT_EQ(ReadTruthValue(""), std::nullopt);
}

}  // namespace
}  // namespace nyx
