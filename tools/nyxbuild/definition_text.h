// The definition as the builder reads and stores it: plain text in the
// Windows code page (Windows-1252 for the check), lines ending in CR LF, LF
// or CR; stored as the cipher marker followed by each line enciphered.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nyxbuild {

using Bytes = std::string;

// Lines end in CR LF, LF or CR; a line end after the last line adds no line.
std::vector<Bytes> SplitDefinitionLines(const Bytes& text);

// The longest plain definition: a setup reads 8000 lines, one of them the
// cipher marker.
int MaxPlainLines();

// Where the text stops being text: the line (from 1) of the first NUL or
// other control character that no text file holds, or 0 when it is text.
int FirstBinaryLine(const Bytes& text);

bool IsEnciphered(const std::vector<Bytes>& lines);

// The stored form: the marker, then each line enciphered, CR LF after each.
Bytes EncipherLines(const std::vector<Bytes>& lines);

// The plain lines of a stored definition (without the marker); the numbers
// (from 1, in the stored text) of lines that cannot be deciphered go to
// `badLines`, and those lines are kept as they are.
std::vector<Bytes> DecipherLines(const std::vector<Bytes>& stored, std::vector<int>* badLines);

// Windows-1252 to UTF-8 and back (characters outside it become '?').
std::string Windows1252ToUtf8(const Bytes& text);
Bytes Utf8ToWindows1252(const std::string& text);

}  // namespace nyxbuild
