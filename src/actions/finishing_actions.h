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

// OPENPROGRAM: with this install's program folder.
void OpenProgram(RunContext& ctx);
// OPENREADME: (a .txt file opens in the Windows folder's Notepad).
void OpenReadme(RunContext& ctx);
// Opens `url` in the default browser; with `checkOnline`, only when the
// computer is connected.
void OpenWebPage(RunContext& ctx, const std::string& url, bool checkOnline);
// Asks Windows to restart; without the shutdown privilege nothing happens.
void RestartComputer(RunContext& ctx);

// Wires the four into RunContext::finishingActions.
void WireFinishingActions(RunContext& ctx);

}  // namespace nyx
