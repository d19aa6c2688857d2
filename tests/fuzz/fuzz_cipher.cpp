// Fuzzes the definition cipher with arbitrary stored lines and plain lines.
// Properties (a violation aborts):
//  - Base64 text that decodes without cleaning decodes the same with cleaning;
//    decoded bytes encode to Base64 that decodes back to them.
//  - RCL2 never fails on text input; enciphering to any form and back gives
//    the input again; other forms of input may be rejected but never crash.
//    The first two bytes pick the forms, so each input costs a few
//    transforms rather than every pair of forms.
//  - A stored definition line deciphers to the line it was made from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/definition_cipher.h"

namespace {

void Require(bool property) {
  if (!property) std::abort();
}

const int kForms[] = {nyx::clsRCL::kText, nyx::clsRCL::kHex, nyx::clsRCL::kBase64};

void CheckBase64(const nyx::clsRCL& cipher, const std::string& text) {
  const auto strict = cipher.DeodeB(text, false);
  const auto cleaned = cipher.DeodeB(text, true);
  if (strict) Require(cleaned == strict);
  if (cleaned) Require(cipher.DeodeB(cipher.EnodeB(*cleaned), false) == cleaned);
}

// One transform between the forms the input picks, and a round trip of the
// value through the output form.
void CheckTransform(const nyx::clsRCL& cipher, const std::string& value,
                    const std::string& passPhrase, int seedPasses, int dataPasses, int input,
                    int output, bool removeInvalid) {
  const auto out =
      cipher.RCL2(value, passPhrase, seedPasses, dataPasses, input, output, removeInvalid);
  if (input == nyx::clsRCL::kText) Require(out.has_value());
  const auto stored =
      cipher.RCL2(value, passPhrase, seedPasses, dataPasses, nyx::clsRCL::kText, output, false);
  const auto back =
      cipher.RCL2(*stored, passPhrase, seedPasses, dataPasses, output, nyx::clsRCL::kText, false);
  Require(back == value);
}

void CheckDefinition(const nyx::clsRCL& cipher, const std::string& data) {
  Require(cipher.DecipherDefinitionLine(cipher.EncipherDefinitionLine(data)) == data);
  std::vector<std::string> lines{"marker"};
  size_t start = 0;
  for (size_t end; (end = data.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(data.substr(start, end - start));
  lines.push_back(data.substr(start));
  const size_t count = lines.size();
  cipher.DecFullArrToArr(1, lines, [](const nyx::Bytes& b) { return b; });
  Require(lines.size() == count && lines[0].empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const nyx::clsRCL cipher;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckBase64(cipher, text);
  CheckDefinition(cipher, text);

  // Parameters from the first bytes: pass phrase length, pass counts, the
  // forms of input and output and whether invalid characters are dropped.
  if (size < 2) return 0;
  const size_t passLength = data[0] % 16;
  const int input = kForms[(data[0] >> 4) % 3];
  const int output = kForms[(data[0] >> 6) % 3];
  const int seedPasses = data[1] % 4;
  const int dataPasses = (data[1] >> 2) % 4;
  const bool removeInvalid = data[1] & 16;
  const size_t rest = 2 + passLength < size ? 2 + passLength : size;
  CheckTransform(cipher, text.substr(rest), text.substr(2, rest - 2), seedPasses, dataPasses,
                 input, output, removeInvalid);
  return 0;
}
