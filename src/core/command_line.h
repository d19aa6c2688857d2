// The command line: where the distribution lies and which switches are set.
#pragma once

#include <optional>
#include <string>

namespace nyx {

enum class Switch {
  Silent, VerySilent, Diag, DatDiag, PatchStub, InternetUpdate, Bootstrapper,
  TestXp64, BypassChecks, CurrentUser, AllUsers, Clear, RestorePointYes,
  RestorePointNo, NoRemoveLogFile, NoInstSuccessMsg, NoAutorun,
  RestoreUpgrade,  // put back the earlier versions of unfinished upgrades, then end
  Quiet,           // an unattended run of any setup type, with no window at all
  AcceptLicense,   // the definition's disclaimer is accepted for an unattended run
  Dir,             // "/DIR=<folder>": the program folder (FolderSwitchValue)
  Plan,            // "/PLAN=<file>": write what the install would do, change nothing
};

struct SwitchEntry {
  Switch id;
  const char* text;    // as written on the command line, upper case
  bool wholeLine;      // must be the whole command line, not just a part of it
};

// The switch table. Every switch but "/DIAG" is found anywhere in the
// upper-cased command line.
const SwitchEntry* SwitchTable(size_t* count);

bool HasSwitch(const std::string& commandLine, Switch s);

// The folder of "/DIR=", as written (case kept): up to the next blank, or
// within quotation marks when it has blanks ("/DIR="C:\My App"" or the
// whole switch quoted, as argument lists quote it). nullopt without the
// switch; an empty text when it names no folder.
std::optional<std::string> FolderSwitchValue(const std::string& commandLine);
// The text after a switch that takes one ("/PLAN=<file>"): up to the next
// blank, or between quotes when it starts with one. Empty when the switch
// is missing.
std::string SwitchArgument(const std::string& commandLine, Switch s);

// Where the definition and the distribution files lie, and the command line
// of the run. A leading path that ends in NYXSET.DAT names the folder; the
// rest of the line is then the command line.
struct SetupLocation {
  std::string SetupFolder;  // without trailing backslash
  std::string ExeFolder;    // set only when the path came from the command line
  std::string CommandLine;
};

SetupLocation LocateSetup(const std::string& ownModulePath, const std::string& rawCommandLine);

}  // namespace nyx
