// Stores an enciphered definition inside a setup program (Windows only).
#pragma once

#include <string>

namespace nyxcipher {

// Writes `storedDefinition` (the enciphered text, lines ending in CR LF) as
// resource 17 of type RCDATA, language neutral, into the program `exePath`,
// replacing a definition stored there before. Returns an empty text on
// success, otherwise what went wrong.
std::string EmbedDefinition(const wchar_t* exePath, const std::string& storedDefinition);

}  // namespace nyxcipher
