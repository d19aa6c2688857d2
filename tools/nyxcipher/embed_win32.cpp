/*
 * Writes an enciphered definition into a program file through the Windows resource update calls:
 * begin, replace one resource, then commit.
 */
#include <windows.h>

#include <cstdio>

#include "embed.h"
#include "format/definition_format.h"

namespace nyxcipher {
namespace {

std::string Failure(const char* step, DWORD error) {
  // Error 0 gives a message without a code; longer text is cut at the 96-byte buffer.
  if (error == 0) return std::string(step) + " failed";
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (Windows error %lu)", step,
                static_cast<unsigned long>(error));
  return text;
}

}  // namespace

std::string EmbedDefinition(const wchar_t* exePath, const std::string& storedDefinition) {
  // FALSE keeps the program's other resources.
  HANDLE update = BeginUpdateResourceW(exePath, FALSE);
  if (update == nullptr) return Failure("BeginUpdateResource", GetLastError());

  const BOOL stored = UpdateResourceW(
      update, RT_RCDATA, MAKEINTRESOURCEW(nyx::kDefinitionResourceId),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<char*>(storedDefinition.data()),
      static_cast<DWORD>(storedDefinition.size()));
  if (!stored) {
    // Taken before EndUpdateResourceW can change the last error; TRUE there throws the pending
    // change away.
    const DWORD error = GetLastError();
    EndUpdateResourceW(update, TRUE);  // discard
    return Failure("UpdateResource", error);
  }
  if (!EndUpdateResourceW(update, FALSE)) return Failure("EndUpdateResource", GetLastError());
  return {};
}

}  // namespace nyxcipher
