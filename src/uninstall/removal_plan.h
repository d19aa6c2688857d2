// The removal as data: the ordered steps that undo an installation, planned
// from the uninstall definition file and what the survey of the computer
// found, before anything is changed. Tests check the plan step by step.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "uninstall/registry_undo.h"
#include "uninstall/uninstall_definition.h"

namespace nyx::uninstall {

constexpr char kAddRemoveKey[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";

// Which side of 64-bit Windows a file step works on: the system folder a
// 32-bit program sees (redirection on) or the 64-bit one (redirection off).
enum class FileSide { Bits32, Bits64 };

enum class StepKind {
  RunProgram,            // Path: the command line; Target: an uninstall definition file it needs
  UnregisterServer,      // Path: a system file, before it is deleted
  DeleteInstalledFile,   // Path
  DeleteMatchingFiles,   // Path: folder and pattern ("C:\App\logs\*.log")
  DeleteFolderFiles,     // Path: a folder a file line names; its files (not its subfolders)
  PutBackOverwritten,    // Path: the numbered backup folder; Items: backup -> original
  PutBackSystemFiles,    // Path: the numbered backup folder; Items: backup -> system file
  Registry,              // Statements in RegistryView
  RemoveAddRemoveEntry,  // Root, Path: the key, in RegistryView
  RemoveEntryParent,     // Root, Path: a parent key of the entry that the install made, when empty
  DeleteRunOnceValue,    // the setup's RunOnce value that would start the deleted uninstaller
  ResolveForeignFiles,   // Folders that hold files the install did not put there
  RemoveFolder,          // Path, when empty
  RefreshShell,          // tell the shell that file types changed
};

// A backup and the file it is put back over.
struct BackupItem {
  std::string Backup;
  std::string Target;
  FileSide Side = FileSide::Bits32;  // system files: the folder the backup's name tells
};

// What happens with files that the install did not put into a folder that
// the removal would remove.
enum class ForeignFilePolicy { Keep, Ask };

struct Step {
  StepKind Kind = StepKind::DeleteInstalledFile;
  std::string Path;
  std::string Target;
  FileSide Side = FileSide::Bits32;
  bool Wait = true;  // RunProgram: wait for its end
  std::vector<BackupItem> Items;
  std::vector<RegistryStatement> Statements;
  RegistryRoot Root = RegistryRoot::CurrentUser;
  RegistryView View = RegistryView::Bits32;
  // ResolveForeignFiles: the folders whose whole content may go when the
  // user agrees, the policy, and files that later steps delete.
  std::vector<std::string> Folders;
  ForeignFilePolicy Policy = ForeignFilePolicy::Keep;
  std::vector<std::string> LaterDeleted;
};

struct RemovalPlan {
  std::vector<Step> Steps;
  // After the first phase has ended: its file, when the install listed it,
  // and the folders that held it.
  std::vector<Step> FinalSteps;
};

// How a file line was found on the computer.
enum class LineKind { File, Pattern, Folder };

// What the survey found before anything changes; the planner reads nothing
// else and touches nothing.
struct RemovalInputs {
  UninstallDefinition Definition;
  std::string DefinitionFile;  // full path
  std::string ProgramFolder;   // the definition file's folder
  // The uninstaller file the user started (the first phase's): a file line
  // naming it is deleted once that process has ended.
  std::string UninstallerFile;
  bool Windows64 = false;
  std::string SystemFolder;
  std::string SysWow64Folder;                 // empty on 32-bit Windows
  std::vector<LineKind> LineKinds;            // one per Definition.Files entry
  std::vector<RegistryStatement> Statements;  // one per Definition.Registry line
  std::vector<BackupItem> OverwriteBackups;
  std::vector<BackupItem> SystemBackups;
  // The Start menu folders (programs and start menu, the user's and all
  // users'): a link's group folder below one of them goes when empty.
  std::vector<std::string> StartMenuFolders;
  // The user's VirtualStore folder and the folders whose files Windows
  // redirects there for old programs; empty when not processed.
  std::string VirtualStore;
  std::vector<std::string> VirtualizedFolders;
  // The setup's RunOnce value holds a registration of this program folder.
  bool RunOnceNamesProgramFolder = false;
};

struct PlanOptions {
  bool KeepRegistry = false;  // "/NR"
  bool MayAsk = false;        // an interactive run: neither "/AUTO" nor "/NS"
};

// Inputs: the survey. Outputs: the steps, in this order: the RUNPROGRAMS
// lines; the system files' unregistration; the file lines (newest first),
// with their VirtualStore copies; the overwritten files and the system
// files put back, their backup folders emptied; the registry statements
// (unless "/NR"); the Add/Remove Programs entry; the setup's RunOnce value;
// the setup's working files in a program folder it made; the definition
// file; the foreign files; the folders, deepest first; the shell's refresh.
RemovalPlan PlanRemoval(const RemovalInputs& inputs, const PlanOptions& options);

// The Add/Remove Programs entry of the install: its root, key and view.
struct AddRemoveEntry {
  RegistryRoot Root;
  std::string Key;
  RegistryView View;
};
AddRemoveEntry AddRemoveEntryOf(const UninstallDefinition& definition);

}  // namespace nyx::uninstall
