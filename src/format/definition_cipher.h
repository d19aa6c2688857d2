// The definition cipher: each stored line of an enciphered setup definition is
// a keystream-enciphered byte string written in Base64. The same transform
// enciphers and deciphers (the keystream does not depend on the data).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nyx {

using Bytes = std::string;

class clsRCL {
 public:
  // Input and output forms of RCL2.
  static constexpr int kText = 1;    // bytes in the system code page, as given
  static constexpr int kHex = 2;     // two upper-case hexadecimal digits per byte
  static constexpr int kBase64 = 3;  // standard Base64 with "=" fill

  clsRCL();

  // The transform. Returns the transformed text (bytes for kText output), an
  // empty text for an empty strValue, and nullopt when the input cannot be
  // read in its form (malformed hexadecimal or Base64).
  std::optional<Bytes> RCL2(const Bytes& strValue, const Bytes& strPassword, int bSeedPasses,
                            int bDataPasses, int InputType, int OutputType,
                            bool RemoveInvalidChars) const;

  // Base64 text to bytes; nullopt when malformed.
  std::optional<Bytes> DeodeB(const std::string& StrToDecode, bool RemoveInvalidChars) const;
  // Bytes to Base64 text.
  std::string EnodeB(const Bytes& StrIn) const;

  // Deciphers lines[1..] in place with the definition's fixed parameters and
  // empties lines[0] (the marker); does nothing unless DMode is 1. `toText`
  // turns deciphered code-page bytes into the program's text. A line that
  // cannot be deciphered keeps its text.
  void DecFullArrToArr(int DMode, std::vector<std::string>& lines,
                       const std::function<std::string(const Bytes&)>& toText) const;

  // Enciphers one line (code-page bytes) with the definition's fixed
  // parameters into its stored Base64 form. Used by the tools that write
  // definitions.
  std::string EncipherDefinitionLine(const Bytes& line) const;
  // The reverse: one stored line back to code-page bytes; nullopt when the
  // line is not readable Base64. Used by DecFullArrToArr and the tools.
  std::optional<Bytes> DecipherDefinitionLine(const std::string& stored) const;

 private:
  std::optional<Bytes> ReadInput(const std::string& text, int type, bool removeInvalid) const;
  std::optional<Bytes> DecodeHex(const std::string& text, bool removeInvalid) const;
  std::string EncodeHex(const Bytes& bytes) const;
  bool IsBase64Char(unsigned char c) const;

  char alphabet_[64];
  unsigned char values_[256];
  unsigned char hexValues_[256];
  char hexTexts_[256][2];
};

}  // namespace nyx
