// The finishing actions that the finish screen and the completion window
// offer: start the installed program, open its README, open a web page,
// restart the computer. The program is started with the setup's own rights
// when the run is elevated; otherwise it is handed to the launcher that
// started the setup, or to the non-elevated launcher library, so that it runs
// with the user's ordinary rights.
#pragma once

#include <string>

namespace nyx {

struct RunContext;

// A program command split into the program (up to and including the last of
// ".EXE", ".COM", ".BAT", ".PIF" found, tested in that order), its arguments
// (trimmed, with one leading blank when not empty) and its folder.
struct ProgramCommand {
  std::string program;
  std::string arguments;
  std::string folder;
  bool runnable = false;  // one of the four extensions was found
};
ProgramCommand SplitProgramCommand(const std::string& command);

// The execution level a manifest asks for: "asInvoker", "highestAvailable",
// "requireAdministrator", or empty when it names none.
std::string RequestedExecutionLevel(const std::string& manifest);

// What the elevation check found for OPENPROGRAM:: the level (empty when
// none), and whether it turned RunElevated on.
struct ElevationCheck {
  std::string level;
  bool elevated = false;
};
// Reads the level of the program to open from its ".manifest" file beside
// it, else from the manifest it carries; a program that asks for
// administrator rights (or the highest available) is then started with the
// setup's own rights.
ElevationCheck CheckOpenProgramElevation(RunContext& ctx);

// OPENPROGRAM: with this install's program folder.
void OpenProgram(RunContext& ctx);
// OPENREADME: (a .txt file opens in the Windows folder's Notepad).
void OpenReadme(RunContext& ctx);
// Opens `url` in the default browser; with `checkOnline`, only when the
// computer is connected.
void OpenWebPage(RunContext& ctx, const std::string& url, bool checkOnline);
// Asks Windows to restart; without the shutdown privilege nothing happens.
void RestartComputer(RunContext& ctx);

// Tells the shell that file associations changed, when this run asked for
// it (FORCESHELLUPDATE:, a classes-root statement, a file type, an internet
// shortcut).
void RefreshShell(RunContext& ctx);

// Wires the four into RunContext::finishingActions.
void WireFinishingActions(RunContext& ctx);

}  // namespace nyx
