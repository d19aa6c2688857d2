// How the uninstaller is started: the uninstall definition file and the
// switches, as Windows' list of programs, a setup during an upgrade, a
// RunOnce value or the uninstaller's own first phase hand them over.
#pragma once

#include <cstdint>
#include <string>

namespace nyx::uninstall {

// The private switch that starts the second phase: the copy in the
// temporary folder that does the removal.
constexpr char kSecondPhaseSwitch[] = "/NYXSECONDPHASE";
// The private switch of a first phase started again with the rights of an
// administrator; it never asks for them again.
constexpr char kElevatedSwitch[] = "/NYXELEVATED";

struct Invocation {
  std::string DefinitionFile;  // as given; empty when none was
  bool Auto = false;           // "/AUTO": remove without asking
  bool Silent = false;         // "/NS": show nothing at all
  bool KeepRegistry = false;   // "/NR": leave the REGISTRY section alone
  bool Elevated = false;       // started again for an administrator's rights
  // "/PROCREG:<folder>": register the files that NYXregisf.dat of the
  // folder lists, and nothing else.
  bool RegisterLater = false;
  std::string RegisterLaterFolder;
  // The second phase: the handles the first phase gave it (its process, to
  // wait for its end, and the pipe that takes the result) and its file.
  bool SecondPhase = false;
  uint64_t LauncherProcess = 0;
  uint64_t ResultPipe = 0;
  std::string LauncherFile;
};

// The arguments of `commandLine` after the program. A program path without
// quotes may hold blanks (Windows' list of programs starts an unquoted
// UninstallString as it stands): it ends where the text names the running
// program's file `modulePath`, else at the first blank.
std::string ArgumentsAfterProgram(const std::string& commandLine, const std::string& modulePath);

// Reads the arguments. Switches count as whole words in any case and
// anywhere outside quotes; "/PROCREG:" takes the rest of the line as its
// folder. What remains is the definition file, quoted or not.
Invocation ReadInvocation(const std::string& arguments);

// `path` made absolute against `currentFolder` (a path from the root of the
// current drive, "\\x", takes that drive); empty stays empty.
std::string AbsolutePath(const std::string& path, const std::string& currentFolder);

// The arguments that start a removal as `invocation` describes it: the
// definition file quoted, then the switches set.
std::string RemovalArguments(const Invocation& invocation);

// The arguments of the second phase: the handles, the first phase's file,
// the definition file (made absolute by the caller) and the switches.
std::string SecondPhaseArguments(const Invocation& invocation, uint64_t launcherProcess,
                                 uint64_t resultPipe, const std::string& launcherFile);

}  // namespace nyx::uninstall
