/*
 * Reads the uninstall definition file, checks every path it names against the protected places,
 * and fills the planner's inputs inside a SurveyResult, stopping at the first failed check with a
 * refusal and an English detail. GatherProtectedPlaces builds the protected and no-group folder
 * lists, each folder in its written and short forms; SurveyInstallation runs a Surveyor over one
 * file with those lists. The Surveyor switches file-system redirection per file line so that each
 * line is judged on its own side, which is why SurveyInstallation sets the 32-bit side back
 * afterwards. Apart from that redirection state it only reads.
 */
#include "uninstall/survey.h"

#include <algorithm>

#include "base/text.h"
#include "uninstall/uninstall_definition.h"

namespace nyx::uninstall {

namespace {

// The index in an overwrite backup folder: each useful line is "<backup name> <TO> <original
// path>".
constexpr char kOverwriteIndex[] = "ovindex.dat";
// A system backup whose name starts with this text, in any case, belongs to the 64-bit side; the
// rest of the name is the system file's.
constexpr char kSystemBackupPrefix[] = "64BITNYX";
constexpr char kRunOnceKey[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE";
constexpr char kRunOnceValue[] = "NYXRegMod";
// The text after this switch in the RunOnce value is compared with the program folder.
constexpr char kRegisterLater[] = "/PROCREG:";
constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Shell folders (CSIDL numbers) that no uninstall may empty: the user's and
// all users' desktop, menus, documents, settings and the system's own.
constexpr int kProtectedShellFolders[] = {
    0x02, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0D, 0x0E, 0x10, 0x13, 0x14, 0x15, 0x16,
    0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x35, 0x36, 0x37, 0x38,
};
constexpr int kProfile = 0x28;
constexpr int kLocalAppData = 0x1C;
constexpr int kCommonAppData = 0x23;
constexpr int kStartMenuFolders[] = {0x02, 0x0B, 0x16, 0x17};
// The program files folders of both views, as Windows records them.
constexpr const char* kProgramFilesValues[] = {"ProgramFilesDir",      "ProgramFilesDir (x86)",
                                               "ProgramW6432Dir",      "CommonFilesDir",
                                               "CommonFilesDir (x86)", "CommonW6432Dir"};

// A definition path counts as full when PathFormProblem finds nothing with its second argument
// true, or when it is a root.
bool IsFullPath(const std::string& path) { return !PathFormProblem(path, true) || IsRoot(path); }

// The path in every form the checks compare: as written and its short form.
std::vector<std::string> FormsOf(Platform& platform, const std::string& path) {
  std::vector<std::string> forms{path};
  const auto shortPath = platform.ShortPathName(path);
  // The short form is added only when it differs beyond letter case, so a path without a separate
  // short name stays a single form.
  if (shortPath && !shortPath->empty() && Upper(*shortPath) != Upper(path))
    forms.push_back(*shortPath);
  return forms;
}

void AddPlace(Platform& platform, std::vector<std::string>& list, const std::string& folder) {
  // An absent folder arrives as empty and adds nothing; each form is added once, compared without
  // case, with its trailing backslash removed.
  if (folder.empty()) return;
  for (const std::string& form : FormsOf(platform, WithoutTrailingBackslash(folder)))
    if (std::none_of(list.begin(), list.end(),
                     [&](const std::string& f) { return Upper(f) == Upper(form); }))
      list.push_back(form);
}

std::vector<std::string> ProgramFilesFolders(Platform& platform) {
  std::vector<std::string> out;
  // Each of the six registry values is read in both registry views, then four special folders are
  // added. Duplicates are kept here; AddPlace drops them for the protected list.
  for (const RegistryView view : {RegistryView::Bits32, RegistryView::Bits64})
    for (const char* name : kProgramFilesValues)
      if (const auto folder =
              platform.RegistryString(RegistryRoot::LocalMachine, kCurrentVersionKey, name, view))
        out.push_back(*folder);
  for (const int id : {0x26, 0x2A, 0x2B, 0x2C})
    if (const auto folder = platform.SpecialFolder(id)) out.push_back(*folder);
  return out;
}

// Sets the file-system side of 64-bit Windows that a path is judged on.
void UseSide(Platform& platform, bool windows64, FileSide side) {
  // On 32-bit Windows nothing is switched. On 64-bit Windows the 64-bit side disables redirection
  // and the 32-bit side reverts it, and the state stays until the next call.
  if (!windows64) return;
  if (side == FileSide::Bits64)
    platform.DisableFsRedirection();
  else
    platform.RevertFsRedirection();
}

FileSide SideOfLine(const FileLine& line, BitMode mode) {
  // A line marked <64BIT> or <32BIT> keeps its side; an unmarked one follows the install's mode,
  // where every mode but Bits32, Files64Registry32 included, means the 64-bit side.
  if (line.View == FileView::Bits64) return FileSide::Bits64;
  if (line.View == FileView::Bits32) return FileSide::Bits32;
  return mode == BitMode::Bits32 ? FileSide::Bits32 : FileSide::Bits64;
}

// Fills result.Inputs through in_, a reference into the result, so every field set before a
// refusal stays in the result.
class Surveyor {
 public:
  Surveyor(Platform& platform, const ProtectedPlaces& places, SurveyResult& result)
      : platform_(platform), places_(places), result_(result), in_(result.Inputs) {}

  void Run(const std::string& definitionFile, const std::string& uninstallerFile) {
    in_.DefinitionFile = definitionFile;
    in_.UninstallerFile = uninstallerFile;
    // An empty path, given when no full path was named, is refused as unreadable without reading
    // the disk.
    const auto bytes =
        definitionFile.empty() ? std::nullopt : platform_.ReadWholeFile(definitionFile);
    if (!bytes) return Refuse(Refusal::Unreadable, "the file cannot be read");
    std::string problem;
    // The file is ANSI on disk and is turned into UTF-8 before it is parsed.
    auto definition = ReadUninstallDefinition(platform_.AnsiToUtf8(*bytes), problem);
    if (!definition) return Refuse(Refusal::Damaged, problem);
    in_.Definition = std::move(*definition);
    // From here on DefinitionRead stays true even when a later check refuses, so the messages can
    // use the file's language and title.
    result_.DefinitionRead = true;
    const UninstallDefinition& d = in_.Definition;

    // When the query fails, the system is taken as 32-bit and no redirection is switched.
    in_.Windows64 = platform_.QueryRunsOn64BitWindows().value_or(false);
    in_.SystemFolder = platform_.SystemFolder();
    in_.SysWow64Folder = platform_.SysWow64Folder();
    in_.ProgramFolder = FolderOf(definitionFile);
    // Each check stops the survey at its first failure; Refuse has already filled the result, so
    // returning is enough.
    if (!Folder(in_.ProgramFolder, "the definition file's folder")) return;

    for (const FileLine& line : d.Files) {
      // Each file line is judged on its own side, and LineKinds gets one entry per line, in the
      // order of Definition.Files.
      if (!FileLineKind(line, d.Mode)) return;
    }
    // Created folders and the folders above the program folder are judged on the 32-bit side,
    // whatever side the last file line left.
    UseSide(platform_, in_.Windows64, FileSide::Bits32);
    for (const std::string& folder : d.CreatedFolders)
      if (!Folder(folder, "a created folder")) return;
    for (const std::string& folder : d.ProgramFolderParents)
      if (!Folder(folder, "a folder above the program folder")) return;
    for (const std::string& line : d.Registry) {
      const auto statement = ReadStatement(line);
      // A registry line that ReadStatement cannot parse refuses the whole file as damaged.
      if (!statement)
        return Refuse(Refusal::Damaged,
                      "<REGISTRY> holds a line that is no "
                      "registry statement: " +
                          line);
      in_.Statements.push_back(*statement);
    }
    // A missing overwrite index is no refusal, but a bad line in it is; system backups never
    // refuse and only pass over names they cannot use.
    if (d.OverwriteBackupFolder > 0 && !OverwriteBackups()) return;
    if (d.SystemBackupFolder > 0) SystemBackups();
    Places();
  }

 private:
  void Refuse(Refusal refusal, const std::string& detail) {
    result_.Refusal = refusal;
    result_.Detail = detail;
  }

  // Returns false so that a check can return its result directly.
  bool Outside(const std::string& path, const std::string& why) {
    Refuse(Refusal::OutsideInstall, path + " (" + why + ")");
    return false;
  }

  // A folder that goes when empty: a full path, never a protected one.
  bool Folder(const std::string& folder, const char* what) {
    // The form check comes first, so IsProtected sees only well-formed paths, in both the written
    // and the short form.
    if (const auto problem = PathFormProblem(folder, false))
      return Outside(folder, std::string(what) + " with " + *problem);
    if (IsProtected(FormsOf(platform_, folder), places_))
      return Outside(folder, std::string(what) + " that is a drive, a system or a user's folder");
    return true;
  }

  bool FileLineKind(const FileLine& line, BitMode mode) {
    const std::string& path = line.Path;
    if (const auto problem = PathFormProblem(path, true)) return Outside(path, *problem);
    const FileSide side = SideOfLine(line, mode);
    UseSide(platform_, in_.Windows64, side);
    LineKind kind = LineKind::File;
    // A wildcard in the last part makes a pattern. Otherwise an existing folder on the line's side
    // makes a folder line, and anything else, present or not, is a file.
    if (HasWildcard(NameOf(path)))
      kind = LineKind::Pattern;
    else if (platform_.FolderExists(path))
      kind = LineKind::Folder;
    in_.LineKinds.push_back(kind);
    // For "C:\App\logs\*.log" the group is "C:\App\logs"; a file or folder line is its own group.
    const std::string group = kind == LineKind::Pattern ? ParentOf(path) : path;
    const auto forms = FormsOf(platform_, group);
    if (IsProtected(forms, places_)) return Outside(path, "a drive, a system or a user's folder");
    // Patterns and folder lines that InNoGroupPlace finds in the no-group places are refused,
    // while a single file there is allowed.
    if (kind != LineKind::File && InNoGroupPlace(forms, places_))
      return Outside(path, "a group of files in the Windows folder");
    return true;
  }

  bool OverwriteBackups() {
    // E.g. the program folder "C:\App" and number 3 give "C:\App\OverwriteFileBackups\3", whose
    // index is read below.
    const std::string folder = WithoutTrailingBackslash(in_.ProgramFolder) +
                               "\\OverwriteFileBackups\\" +
                               std::to_string(in_.Definition.OverwriteBackupFolder);
    const auto index = platform_.ReadWholeFile(folder + "\\" + kOverwriteIndex);
    if (!index) return true;  // nothing was kept, or it is gone already
    std::string text = platform_.AnsiToUtf8(*index);
    // Lines end at CR or LF. A CR LF pair leaves an empty line between them, which has no <TO> and
    // is passed over like any line without the marker.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = Trim(text.substr(start, end - start));
      start = end + 1;
      // The marker is found without regard to case and the parts are cut from the line as written;
      // e.g. "a.dll <to> C:\App\a.dll" gives name "a.dll" and original "C:\App\a.dll".
      const size_t to = Upper(line).find("<TO>");
      if (to == std::string::npos) continue;
      const std::string name = Trim(line.substr(0, to));
      const std::string original = Trim(line.substr(to + 4));
      // The backup name must be a plain file name joined to the backup folder, and the original
      // must be a well-formed path outside the protected places.
      if (!IsPlainFileName(name))
        return Outside(
            name, "a backup name in " + std::string(kOverwriteIndex) + " that is no file name");
      if (const auto problem = PathFormProblem(original, false)) return Outside(original, *problem);
      if (IsProtected(FormsOf(platform_, original), places_))
        return Outside(original, "a drive, a system or a user's folder");
      // Overwritten files are always put back on the 32-bit side.
      in_.OverwriteBackups.push_back({folder + "\\" + name, original, FileSide::Bits32});
    }
    return true;
  }

  void SystemBackups() {
    const std::string folder = WithoutTrailingBackslash(in_.ProgramFolder) +
                               "\\SystemFileBackups\\" +
                               std::to_string(in_.Definition.SystemBackupFolder);
    const std::string prefix = kSystemBackupPrefix;
    // Subfolders are skipped; each file becomes the backup of the system file with the same name.
    for (const FolderEntry& e : platform_.ListFolder(folder + "\\*")) {
      if (e.attributes & attr::Directory) continue;
      BackupItem item{folder + "\\" + e.name, "", FileSide::Bits32};
      std::string name = e.name;
      // E.g. "64BITNYXa.dll" targets a.dll in the system folder on the 64-bit side; on 32-bit
      // Windows such backups are skipped.
      if (Upper(name).rfind(prefix, 0) == 0) {
        if (!in_.Windows64) continue;
        name = name.substr(prefix.size());
        item.Side = FileSide::Bits64;
      }
      // A name left empty or not plain is passed over without a refusal.
      if (!IsPlainFileName(name)) continue;
      // The target is always in SystemFolder; the side alone decides which folder redirection
      // shows.
      item.Target = WithoutTrailingBackslash(in_.SystemFolder) + "\\" + name;
      in_.SystemBackups.push_back(item);
    }
  }

  void Places() {
    for (const int id : kStartMenuFolders)
      if (const auto folder = platform_.SpecialFolder(id)) in_.StartMenuFolders.push_back(*folder);
    // With NOVIRTUALSTOREPROCESS set, VirtualStore and its folders stay empty, which tells the
    // planner to skip that processing.
    if (!in_.Definition.NoVirtualStore) {
      if (const auto local = platform_.SpecialFolder(kLocalAppData))
        in_.VirtualStore = WithoutTrailingBackslash(*local) + "\\VirtualStore";
      in_.VirtualizedFolders = ProgramFilesFolders(platform_);
      // The Windows folder and the common application data folder join the program files folders.
      in_.VirtualizedFolders.push_back(platform_.WindowsFolder());
      if (const auto common = platform_.SpecialFolder(kCommonAppData))
        in_.VirtualizedFolders.push_back(*common);
    }
    // The value is read from the current user's RunOnce key in the 32-bit view.
    const auto runOnce = platform_.RegistryString(RegistryRoot::CurrentUser, kRunOnceKey,
                                                  kRunOnceValue, RegistryView::Bits32);
    if (runOnce) {
      // The text after the switch (found without case) is trimmed and loses its trailing
      // backslash, then must equal the program folder without case; e.g. "... /PROCREG:C:\App\"
      // matches "C:\App". Without the switch the flag is false.
      const size_t at = Upper(*runOnce).find(kRegisterLater);
      in_.RunOnceNamesProgramFolder =
          at != std::string::npos && Upper(WithoutTrailingBackslash(Trim(runOnce->substr(
                                         at + std::char_traits<char>::length(kRegisterLater))))) ==
                                         Upper(WithoutTrailingBackslash(in_.ProgramFolder));
    }
  }

  Platform& platform_;
  const ProtectedPlaces& places_;
  SurveyResult& result_;
  RemovalInputs& in_;
};

}  // namespace

// Both lists are built from the platform's folders, and AddPlace drops empty folders and
// duplicates, so the order of the calls does not matter.
ProtectedPlaces GatherProtectedPlaces(Platform& platform) {
  ProtectedPlaces places;
  std::vector<std::string>& p = places.Folders;
  AddPlace(platform, p, platform.WindowsFolder());
  AddPlace(platform, p, platform.SystemFolder());
  AddPlace(platform, p, platform.SysWow64Folder());
  AddPlace(platform, p, platform.TempFolder());
  for (const std::string& folder : ProgramFilesFolders(platform)) AddPlace(platform, p, folder);
  for (const int id : kProtectedShellFolders)
    if (const auto folder = platform.SpecialFolder(id)) AddPlace(platform, p, *folder);
  // The folder of all profiles, above the user's own.
  if (const auto profile = platform.SpecialFolder(kProfile))
    AddPlace(platform, p, FolderOf(*profile));
  // The no-group list holds the Windows and system folders only, and each of them is also in the
  // protected list.
  AddPlace(platform, places.NoGroups, platform.WindowsFolder());
  AddPlace(platform, places.NoGroups, platform.SystemFolder());
  AddPlace(platform, places.NoGroups, platform.SysWow64Folder());
  return places;
}

SurveyResult SurveyInstallation(Platform& platform, const std::string& definitionFile,
                                const std::string& uninstallerFile, const ProtectedPlaces& places) {
  SurveyResult result;
  // A path that is not full is passed as empty, which the Surveyor refuses as unreadable; the
  // uninstaller file goes in unchanged.
  const bool full = IsFullPath(definitionFile);
  Surveyor(platform, places, result).Run(full ? definitionFile : "", uninstallerFile);
  // The survey judged file lines on their side; the 32-bit side is the start state.
  UseSide(platform, platform.QueryRunsOn64BitWindows().value_or(false), FileSide::Bits32);
  return result;
}

}  // namespace nyx::uninstall
