#include "core/value_reading.h"

#include <gtest/gtest.h>

namespace nyx {
namespace {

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

TEST(ValueReading, WholeNumbersOutside16BitsAreErrors) {
  EXPECT_EQ(ReadWholeNumber("32767"), std::optional<int16_t>(32767));
  EXPECT_EQ(ReadWholeNumber("-32768"), std::optional<int16_t>(-32768));
  EXPECT_EQ(ReadWholeNumber("32767.5"), std::nullopt);  // rounds to 32768
  EXPECT_EQ(ReadWholeNumber("99999"), std::nullopt);
  EXPECT_EQ(ReadWholeNumber("1e999"), std::nullopt);
}

TEST(ValueReading, WholeTextNumbersMustBeNothingElse) {
  EXPECT_EQ(WholeTextNumber(" 12 "), std::optional<double>(12));
  EXPECT_EQ(WholeTextNumber("1.5"), std::optional<double>(1.5));
  EXPECT_EQ(WholeTextNumber("1abc"), std::nullopt);
  EXPECT_EQ(WholeTextNumber(""), std::nullopt);
  EXPECT_EQ(WholeTextNumber("abc"), std::nullopt);
}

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
