/*
 * Tests that byte counts become short size texts, that memory sizes snap to nominal module sizes,
 * and that the processor speed is summed from per-processor "~MHz" registry values. The size cases
 * check pure values; the speed cases fill a fresh FakeWindows registry per case and read it back
 * through ProcessorSpeedMhz.
 */
#include "core/system_facts.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

// Binary units, so G is 1073741824 bytes.
constexpr uint64_t K = 1024, M = K * K, G = M * K;

// Values are cut, not rounded: M - 1 bytes shows as "1023K", not "1M", and 3G + G/200 (3.005G)
// shows as "3G" with no trailing zeros.
TEST(SizeText, UnitsAndCutDecimals) {
  const std::pair<uint64_t, const char*> texts[] = {
      {0, "0B"},          {1023, "1023B"}, {K, "1K"},           {M - 1, "1023K"},
      {700 * M, "700M"},  {G, "1G"},       {G + G / 2, "1.5G"}, {2 * G + G / 100 * 99 + 9000, "2.99G"},
      {3 * G + G / 200, "3G"}, {255 * M, "255M"}, {1023 * M, "1023M"}, {G * 205 / 100 + 1, "2.05G"}};
  for (const auto& [bytes, text] : texts) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

// The bytes of `hundredths` hundredths of a gigabyte.
constexpr uint64_t Gh(uint64_t hundredths) { return G * hundredths / 100 + 1; }

// A size just below or above a nominal size shows as that size: 30M to just under 35M gives "32M"
// while 35M stays, and 255M to 258M gives "256M" while 259M stays. From 1022M up the text is "1G",
// and 2.99G and 3.01G give "3G", but 3.02G stays.
TEST(MemorySizeText, SnapsToNominalModuleSizes) {
  const std::pair<uint64_t, const char*> texts[] = {
      {100, "100B"},    {100 * K, "100K"},  {29 * M, "29M"},    {30 * M, "32M"},
      {35 * M - 1, "32M"}, {35 * M, "35M"}, {255 * M, "256M"},  {258 * M, "256M"},
      {259 * M, "259M"}, {511 * M, "512M"}, {767 * M, "768M"},  {1021 * M, "1021M"},
      {1022 * M, "1G"}, {G - 1, "1G"},      {Gh(149), "1.5G"},  {Gh(152), "1.52G"},
      {Gh(299), "3G"},  {Gh(301), "3G"},    {Gh(302), "3.02G"}, {Gh(399), "4G"},
      {Gh(401), "4.01G"},  // 4 G takes nothing above it
      {Gh(1650), "16.5G"},  // no half sizes above 16
      {Gh(3300), "33G"},   {Gh(3399), "34G"}, {Gh(11201), "112G"}, {Gh(12000), "120G"},
  };
  for (const auto& [bytes, text] : texts) EXPECT_EQ(MemorySizeText(bytes), text) << bytes;
}

TEST(ProcessorSpeedMhz, SumsProcessorsPairwise) {
  // One processor's "~MHz" value, held either as a registry number or, when number is empty, as a
  // string.
  struct Value {
    int processor;
    std::optional<uint32_t> number;
    const char* text;  // used when there is no number
  };
  struct Case {
    const char* what;
    std::vector<Value> values;
    uint64_t expected;
  };
  // With processors 0, 1 and 3, the sum is 2000 because the missing processor 2 ends it. Text
  // values may be decimal or hexadecimal: 0x5DC is 1500, so the text case gives 3000.
  const Case cases[] = {
      {"none", {}, 0},
      {"one", {{0, 733, nullptr}}, 733},
      {"two", {{0, 1200, nullptr}, {1, 1200, nullptr}}, 2400},
      {"four", {{0, 2000, nullptr}, {1, 2000, nullptr}, {2, 2000, nullptr}, {3, 2000, nullptr}},
       8000},
      {"a gap stops the sum", {{0, 1000, nullptr}, {1, 1000, nullptr}, {3, 1000, nullptr}}, 2000},
      {"only processor 1", {{1, 1000, nullptr}}, 0},
      {"processors 1 and 2 without 0", {{1, 1000, nullptr}, {2, 900, nullptr}}, 900},
      {"text values, decimal and hexadecimal", {{0, std::nullopt, " 1500 "}, {1, std::nullopt, "0x5DC"}},
       3000},
      {"zero", {{0, 0u, nullptr}}, 0},
  };
  for (const auto& c : cases) {
    // A new fake per case, so registry values never carry over between cases.
    test::FakeWindows w;
    for (const Value& v : c.values) {
      const std::string key =
          "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + std::to_string(v.processor);
      if (v.number)
        w.AddRegistryNumber(RegistryRoot::LocalMachine, key, "~MHz", *v.number);
      else
        w.AddRegistryString(RegistryRoot::LocalMachine, key, "~MHz", v.text);
    }
    EXPECT_EQ(ProcessorSpeedMhz(w), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace nyx
