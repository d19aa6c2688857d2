// The shell: special folders (and, as the actions grow, links, opening
// documents and change notifications).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nyx {

// What a shell link (.lnk) holds. Empty texts are not set.
struct ShellLinkSpec {
  std::string LinkPath;  // the .lnk file to write
  std::string Target;
  std::string WorkingFolder;
  std::string Arguments;
  std::string IconFile;
  int32_t IconIndex = 0;
  int32_t ShowCommand = 5;  // 3 maximised, 7 minimised, 5 normal
  std::string Description;
};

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
  // Links: writes a shell link through the shell's own link object (set,
  // resolved without a window, saved); true when it was saved.
  virtual bool CreateShellLink(const ShellLinkSpec& link) = 0;
  // Tells the shell that file associations changed, so that icons and
  // "open with" choices are read again.
  virtual void NotifyAssociationsChanged() = 0;
};

}  // namespace nyx
