// How definition values are read as numbers: a flag is the number at the
// start of the value (blanks skipped first, no number reads as 0) being non
// zero; a whole number is that number rounded half to even to 16 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nyx {

// The number at the start of `text` after leading blanks; 0 when none.
double LeadingNumber(const std::string& text);

// The number at the start of `text` after leading blanks; nullopt when none.
std::optional<double> LeadingNumberIfAny(const std::string& text);

// Length of the number at the very start of `text` (sign, digits, fraction,
// exponent; no blanks skipped); 0 when none.
size_t NumberLengthAt(const std::string& text);

// `text` as a number when all of it (blanks around it aside) is one.
std::optional<double> WholeTextNumber(const std::string& text);

// Nearest 16-bit integer, a half going to the even neighbour; nullopt when
// out of range.
std::optional<int16_t> RoundToInt16(double value);

bool ReadFlag(const std::string& value);

// The leading number as a 16-bit whole number; nullopt when it overflows.
std::optional<int16_t> ReadWholeNumber(const std::string& value);

// "True", "False" (any case) or a number; nullopt for anything else.
std::optional<bool> ReadTruthValue(const std::string& value);

}  // namespace nyx
