// The shell: special folders (and, as the actions grow, links, opening
// documents and change notifications).
#pragma once

#include <optional>
#include <string>

namespace nyx {

class Shell {
 public:
  virtual ~Shell() = default;

  // A shell special folder by its id (0x1A application data, ...); nullopt
  // when the shell cannot name it.
  virtual std::optional<std::string> SpecialFolder(int id) = 0;

  // --- documents ---
  // Opens a file with the shell's default verb for its type, no parameters,
  // `workingFolder` current for the program that opens it, in a normal
  // window; false when the shell could not open it.
  virtual bool OpenDocument(const std::string& path, const std::string& workingFolder) = 0;
  // The program that the shell opens `document` with; nullopt when none.
  virtual std::optional<std::string> FindExecutableFor(const std::string& document) = 0;
};

}  // namespace nyx
