// The uninstall definition file that the setup writes into the program
// folder (NYXun.dat): its sections read into plain data, and the checks that
// a damaged or cut file fails before anything is removed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/language.h"

namespace nyx::uninstall {

constexpr char kCreatedFoldersFlag[] = "--SETUPCREATEDFOLDERSFLAG--";
constexpr char kEndLineStart[] = "*****END OF UNINSTALL DEFINITION FILE FOR ";
constexpr char kEndLineEnd[] = "*****";

// Which system folder a file line means: the one of the install's mode, or
// the one its "<64BIT>" or "<32BIT>" marker names.
enum class FileView { OfInstall, Bits64, Bits32 };

struct FileLine {
  std::string Path;  // without its marker
  FileView View = FileView::OfInstall;
};

// 64BITMODE: the files' and the registry statements' side of 64-bit Windows.
enum class BitMode {
  Bits32,             // 0: 32-bit files and registry
  Bits64,             // 1: 64-bit files and registry statements
  Files64Registry32,  // 2: 64-bit files, 32-bit registry statements
};

struct UninstallDefinition {
  // <PROGRAMINFO>
  std::string Name;
  std::string Version;
  std::string Type;
  bool RemoveProgramFolder = false;  // REMPROGFOLDER:1, the setup made the program folder
  bool AdminInstall = false;         // ADMINREQ:1, an install for all users
  BitMode Mode = BitMode::Bits32;
  // <MISCELLANEOUS>
  nyx::Language Language = nyx::Language::English;
  int OverwriteBackupFolder = 0;  // OVFOLDERNUM:, 0 when none
  int SystemBackupFolder = 0;     // SFBFOLDERNUM:, 0 when none
  std::string PatchedDefinition;  // ADDEDAUTORUNUNINSTALLTO:
  bool KeepExtraFiles = false;    // AUTOKEEPEXTRAFILES:1
  std::string MainProgram;        // MAINPROG:
  bool RequiresElevatedAdmin = false;
  bool ShellRefresh = false;    // UNINSTALLSHELLREFRESH: not 0
  bool NoVirtualStore = false;  // NOVIRTUALSTOREPROCESS:1
  std::string OpenUrl;          // OPENURLUNINSTALL:
  // NAME & VERSION as the setup joined them (the end line holds it): the
  // title of the windows and the name of the Add/Remove Programs key.
  std::string Title;
  // <UNINSTALLFILES>: installed files newest first, the uninstaller, the
  // publisher's lines and the links; then the folders the install made.
  std::vector<FileLine> Files;
  std::vector<std::string> CreatedFolders;
  std::vector<std::string> Registry;              // <REGISTRY>, one statement a line
  std::vector<std::string> RunPrograms;           // <RUNPROGRAMS>
  std::vector<std::string> ProgramFolderParents;  // <REMOVEPROGRAMFOLDERS>
};

// Reads the text of an uninstall definition file (UTF-8; lines end at CR LF,
// CR or LF). nullopt when the file is cut or damaged: no end line, a section
// that is not closed, a required section missing or given twice, no program
// name, a number or mode that cannot be read; `problem` then says which, in
// English, naming the line.
std::optional<UninstallDefinition> ReadUninstallDefinition(const std::string& text,
                                                           std::string& problem);

}  // namespace nyx::uninstall
