/*
 * Converts a definition between its file bytes and its lines. It splits on any line end, finds the
 * first line holding control bytes, recognises the cipher marker, enciphers or deciphers each
 * line, and maps Windows-1252 to UTF-8 and back through one table for the bytes 0x80 to 0x9F.
 */
#include "definition_text.h"

#include "base/text.h"
#include "format/definition_cipher.h"
#include "format/setup_definition.h"

namespace nyxbuild {

namespace {

// The characters 0x80 to 0x9F of Windows-1252; 0 where it has none.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

}  // namespace

std::vector<Bytes> SplitDefinitionLines(const Bytes& text) {
  std::vector<Bytes> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one line end. For example, "a\r\n\r\nb" gives "a", "" and "b", and a line
    // end at the very end adds no line because the loop stops there.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

int MaxPlainLines() { return nyx::kMaxDefinitionLines - 1; }

int FirstBinaryLine(const Bytes& text) {
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Counts lines the way SplitDefinitionLines does: a CR followed by LF is counted at the LF.
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) return line;
  }
  return 0;
}

bool IsEnciphered(const std::vector<Bytes>& lines) {
  return !lines.empty() && lines[0] == nyx::kCipherMarker;
}

Bytes EncipherLines(const std::vector<Bytes>& lines) {
  const nyx::clsRCL cipher;
  Bytes stored = std::string(nyx::kCipherMarker) + "\r\n";
  for (const Bytes& line : lines) stored += cipher.EncipherDefinitionLine(line) + "\r\n";
  return stored;
}

std::vector<Bytes> DecipherLines(const std::vector<Bytes>& stored, std::vector<int>* badLines) {
  const nyx::clsRCL cipher;
  std::vector<Bytes> plain;
  for (size_t i = 1; i < stored.size(); ++i) {
    const std::optional<nyx::Bytes> line = cipher.DecipherDefinitionLine(stored[i]);
    if (!line && badLines) badLines->push_back(static_cast<int>(i + 1));
    plain.push_back(line ? *line : stored[i]);
  }
  return plain;
}

std::string Windows1252ToUtf8(const Bytes& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else if (c < 0xA0) {
      // A byte with an empty slot in the table keeps its own value as the code point.
      nyx::AppendUtf8(out, kHighControls[c - 0x80] ? kHighControls[c - 0x80] : c);
    } else {
      nyx::AppendUtf8(out, c);
    }
  }
  return out;
}

Bytes Utf8ToWindows1252(const std::string& text) {
  Bytes out;
  for (char32_t cp : nyx::CodePoints(text)) {
    // These code points are the same byte in both encodings; all others are looked up in the table
    // or become '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i)
      if (kHighControls[i] && kHighControls[i] == cp) mapped = static_cast<char>(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

}  // namespace nyxbuild
