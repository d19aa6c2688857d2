// The uninstaller's texts: its own string table in the twelve languages of
// the setup, message m of a language being string MessageBase(language) + m.
// "%1", "%2" stand for the program's name and the other parts of a text;
// "%n" is a line break (the table's texts hold no escapes).
#pragma once

#include <string>
#include <vector>

#include "core/language.h"
#include "platform/system.h"

namespace nyx::uninstall {

namespace text {
constexpr int Caption = 1;           // %1 program
constexpr int Confirm = 2;           // %1 program
constexpr int Removing = 3;          // %1 program
constexpr int Removed = 4;           // %1 program
constexpr int RemovedAtRestart = 5;  // %1 program
constexpr int KeptFolders = 6;       // %1 program; the folders follow on their own lines
constexpr int AskForeignFiles = 7;   // %1 program, %2 the folders
constexpr int Incomplete = 8;        // %1 program, %2 the log file
constexpr int Unreadable = 9;        // %1 file
constexpr int Damaged = 10;          // %1 file, %2 the problem
constexpr int Outside = 11;          // %1 file, %2 the place
constexpr int NoFileNamed = 12;
constexpr int ProgramRunning = 13;  // %1 program, %2 its file
constexpr int UninstallerTitle = 14;
constexpr int Count = 14;
}  // namespace text

// Text `id` in `language` (English when the table lacks it), with %1, %2 ...
// replaced by `parts`.
std::string Text(SystemServices& system, Language language, int id,
                 const std::vector<std::string>& parts = {});

// `text` with each %1 to %9 replaced by its part and each %n by a line
// break.
std::string FillIn(const std::string& text, const std::vector<std::string>& parts);

}  // namespace nyx::uninstall
