// nyxcipher: turns a plain setup definition into the enciphered form that a
// setup stores, and back, for publishers who build or check definitions.
// <cstdio> only: iostreams would add about 700 KB to the Windows program.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "format/definition_cipher.h"
#include "format/setup_definition.h"

#ifdef _WIN32
#include "embed.h"
#endif

namespace {

#ifdef _WIN32
using ArgChar = wchar_t;  // wmain: paths keep every character
#define PATH_FORMAT "%ls"
FILE* OpenFile(const ArgChar* path, bool forWriting) {
  return _wfopen(path, forWriting ? L"wb" : L"rb");
}
#else
using ArgChar = char;
#define PATH_FORMAT "%s"
FILE* OpenFile(const ArgChar* path, bool forWriting) {
  return std::fopen(path, forWriting ? "wb" : "rb");
}
#endif

using Path = const ArgChar*;

// The three exit codes match the exit status text that Usage prints: 0 done, 1 failed, 2 bad
// usage.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
// Used both as the written line end and, in SplitLines, to spot a CR LF pair so it counts as one
// line end.
constexpr char kLineEnd[] = "\r\n";

// Appends to bytes rather than replacing them, reading in 64 KB chunks until fread returns 0;
// ferror then tells a read error apart from end of file, and the file is closed in both cases.
bool ReadFile(Path path, std::string& bytes) {
  FILE* file = OpenFile(path, false);
  if (file == nullptr) {
    std::fprintf(stderr, "nyxcipher: cannot open " PATH_FORMAT " for reading\n", path);
    return false;
  }
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) std::fprintf(stderr, "nyxcipher: cannot read " PATH_FORMAT "\n", path);
  return !failed;
}

// Both the short-write check and the fclose result matter, because buffered data can fail to reach
// the disk only when the file is closed.
bool WriteFile(Path path, const std::string& bytes) {
  FILE* file = OpenFile(path, true);
  if (file == nullptr) {
    std::fprintf(stderr, "nyxcipher: cannot create " PATH_FORMAT "\n", path);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "nyxcipher: cannot write " PATH_FORMAT "\n", path);
    return false;
  }
  return true;
}

// Lines end in CR LF, LF or CR; a line end after the last line adds no line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty text gives no lines at all. For "a\r\nb\n", "a" ends at 1 and the CR LF pair moves start
  // to 3, then "b" ends at 4 and start becomes 5, so the result is two lines.
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // Only CR followed by LF is one line end. For "a\n\r", LF then CR are two line ends, which
    // gives "a" and an empty line.
    start = end + (text.compare(end, 2, kLineEnd) == 0 ? 2 : 1);
  }
  return lines;
}

// A plain definition must not be enciphered already and must fit a setup.
bool CheckPlainLines(Path inPath, const std::vector<std::string>& lines) {
  if (!lines.empty() && lines[0] == nyx::kCipherMarker) {
    std::fprintf(stderr, "nyxcipher: " PATH_FORMAT " is already enciphered\n", inPath);
    return false;
  }
  // One line is kept for the marker that EncipherDefinition adds, so the stored form stays within
  // kMaxDefinitionLines.
  const unsigned long limit = nyx::kMaxDefinitionLines - 1;  // the marker takes one line
  if (lines.size() > limit) {
    std::fprintf(stderr, "nyxcipher: " PATH_FORMAT " has %lu lines; a setup reads %lu at most\n",
                 inPath, static_cast<unsigned long>(lines.size()), limit);
    return false;
  }
  return true;
}

// The enciphered form: the cipher marker, then each line enciphered by itself.
bool EncipherDefinition(Path inPath, std::string& stored) {
  std::string plain;
  if (!ReadFile(inPath, plain)) return false;
  const std::vector<std::string> lines = SplitLines(plain);
  if (!CheckPlainLines(inPath, lines)) return false;
  const nyx::clsRCL cipher;
  // Assigns rather than appends, so any earlier content of stored is replaced.
  stored = std::string(nyx::kCipherMarker) + kLineEnd;
  for (const auto& line : lines) stored += cipher.EncipherDefinitionLine(line) + kLineEnd;
  return true;
}

int Encipher(Path inPath, Path outPath) {
  std::string stored;
  // Short-circuit order: if enciphering fails, the output file is never created.
  if (!EncipherDefinition(inPath, stored) || !WriteFile(outPath, stored)) return kFailed;
  return kOk;
}

// Writes the plain lines (without the marker line). A line that cannot be
// deciphered is reported and written as it is.
int Decipher(Path inPath, Path outPath) {
  std::string stored;
  if (!ReadFile(inPath, stored)) return kFailed;
  const std::vector<std::string> lines = SplitLines(stored);
  if (lines.empty() || lines[0] != nyx::kCipherMarker) {
    std::fprintf(stderr,
                 "nyxcipher: " PATH_FORMAT " is not enciphered (line 1 is not the marker)\n",
                 inPath);
    return kFailed;
  }
  const nyx::clsRCL cipher;
  std::string plain;
  int result = kOk;
  // Starts at 1 to skip the marker; i + 1 turns the index into the 1-based line number shown in
  // messages.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::optional<nyx::Bytes> line = cipher.DecipherDefinitionLine(lines[i]);
    if (!line) {
      std::fprintf(stderr, "nyxcipher: " PATH_FORMAT ":%lu: cannot be deciphered, kept as it is\n",
                   inPath, static_cast<unsigned long>(i + 1));
      result = kFailed;
    }
    // A line that fails is copied unchanged, so the output keeps one line per input line even
    // though the exit status becomes kFailed.
    plain += (line ? *line : lines[i]) + kLineEnd;
  }
  // The plain text is written even when some lines failed; a write failure overrides result.
  return WriteFile(outPath, plain) ? result : kFailed;
}

#ifdef _WIN32
// Takes the executable path first and the plain definition second, the reverse of the encipher and
// decipher order.
int Embed(Path exePath, Path inPath) {
  std::string stored;
  if (!EncipherDefinition(inPath, stored)) return kFailed;
  // An empty returned string means the definition was stored; otherwise it holds the message to
  // print.
  const std::string error = nyxcipher::EmbedDefinition(exePath, stored);
  if (!error.empty()) {
    std::fprintf(stderr, "nyxcipher: cannot store the definition in " PATH_FORMAT ": %s\n", exePath,
                 error.c_str());
    return kFailed;
  }
  return kOk;
}
#endif

// Needs an exact match: each char of command is widened to ArgChar and compared, and both strings
// must end together, so "encipherx" or "enc" is rejected.
bool IsCommand(Path arg, const char* command) {
  for (; *arg != 0 && *command != 0; ++arg, ++command)
    if (*arg != static_cast<ArgChar>(*command)) return false;
  return *arg == 0 && *command == 0;
}

int Usage() {
  std::fputs(
      "usage: nyxcipher encipher PLAIN_DEFINITION ENCIPHERED_OUT\n"
      "       nyxcipher decipher ENCIPHERED_DEFINITION PLAIN_OUT\n"
#ifdef _WIN32
      "       nyxcipher embed SETUP.EXE PLAIN_DEFINITION\n"
#endif
      "Lines of the input may end in CR LF, LF or CR; output lines end in CR LF.\n"
      "Exit status: 0 done, 1 failed, 2 bad usage.\n",
      stderr);
  return kBadUsage;
}

int Run(int argc, ArgChar** argv) {
  // Every command takes exactly two paths, so any other argument count is bad usage.
  if (argc != 4) return Usage();
  if (IsCommand(argv[1], "encipher")) return Encipher(argv[2], argv[3]);
  if (IsCommand(argv[1], "decipher")) return Decipher(argv[2], argv[3]);
#ifdef _WIN32
  if (IsCommand(argv[1], "embed")) return Embed(argv[2], argv[3]);
#endif
  return Usage();
}

}  // namespace

#ifdef _WIN32
// wmain receives the arguments as wide strings, so paths keep characters outside the narrow code
// page.
int wmain(int argc, wchar_t** argv) { return Run(argc, argv); }
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
