#include "uninstall/removal_plan.h"

#include <algorithm>

#include "base/text.h"

namespace nyx::uninstall {

namespace {

constexpr char kNoWait[] = "<NOWAIT>";
constexpr char kOverwriteBackups[] = "OverwriteFileBackups";
constexpr char kSystemBackups[] = "SystemFileBackups";
constexpr const char* kSetupWorkingPatterns[] = {"nyxprocren*.dat", "Install Log-*.txt",
                                                 "Install Log-*.jsonl"};
constexpr const char* kSetupWorkingFiles[] = {"NYXregisf.dat", "nyxrebtemp.dat",
                                              "NYXExtraProc.exe", "nyxpatch.dat"};

bool SamePath(const std::string& a, const std::string& b) {
  return Upper(WithoutTrailingBackslash(a)) == Upper(WithoutTrailingBackslash(b));
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
  const std::string s = suffix;
  return text.size() >= s.size() && Upper(text.substr(text.size() - s.size())) == s;
}

size_t Depth(const std::string& path) {
  return static_cast<size_t>(std::count(path.begin(), path.end(), '\\'));
}

Step Make(StepKind kind, std::string path = {}, FileSide side = FileSide::Bits32) {
  Step s;
  s.Kind = kind;
  s.Path = std::move(path);
  s.Side = side;
  return s;
}

// The uninstall definition file that a RUNPROGRAMS line starts an
// uninstaller on (a patch's, added to the program it patched): the text
// from after ".EXE" through ".DAT", when "NYXUN" stands close before it.
std::string NamedDefinitionFile(const std::string& line) {
  const std::string upper = Upper(line);
  const size_t exe = upper.find(".EXE");
  const size_t un = upper.find("NYXUN");
  const size_t dat = upper.find(".DAT");
  if (exe == std::string::npos || un == std::string::npos || dat == std::string::npos || exe > un ||
      dat < un || dat - un > 9)
    return "";
  std::string path;
  for (char c : line.substr(exe + 4, dat + 4 - (exe + 4)))
    if (c != '"') path += c;
  return Trim(path);
}

Step RunStep(const std::string& line) {
  Step s = Make(StepKind::RunProgram);
  const size_t noWait = Upper(line).find(kNoWait);
  s.Path = Trim(noWait == std::string::npos ? line : line.substr(0, noWait));
  s.Wait = noWait == std::string::npos;
  s.Target = NamedDefinitionFile(s.Path);
  return s;
}

FileSide SideOf(const FileLine& line, const UninstallDefinition& d) {
  switch (line.View) {
    case FileView::Bits64: return FileSide::Bits64;
    case FileView::Bits32: return FileSide::Bits32;
    case FileView::OfInstall: break;
  }
  return d.Mode == BitMode::Bits32 ? FileSide::Bits32 : FileSide::Bits64;
}

// The VirtualStore copy of a path on a drive in a redirected folder; empty
// when it has none.
std::string VirtualCopy(const RemovalInputs& in, const std::string& path) {
  if (in.VirtualStore.empty() || path.size() < 4 || path[1] != ':') return "";
  for (const std::string& folder : in.VirtualizedFolders)
    if (IsInFolder(path, folder))
      return WithoutTrailingBackslash(in.VirtualStore) + "\\" + path.substr(3);
  return "";
}

class Planner {
 public:
  Planner(const RemovalInputs& in, const PlanOptions& options)
      : in_(in), d_(in.Definition), options_(options) {}

  RemovalPlan Plan() {
    for (const std::string& line : d_.RunPrograms) plan_.Steps.push_back(RunStep(line));
    Unregistrations();
    FileLines();
    Backups();
    Registry();
    SetupWorkingFiles();
    plan_.Steps.push_back(Make(StepKind::DeleteInstalledFile, in_.DefinitionFile));
    ForeignFileQuestion();
    Folders();
    if (d_.ShellRefresh || classesRoot_) plan_.Steps.push_back(Make(StepKind::RefreshShell));
    return plan_;
  }

 private:
  bool Skipped(const FileLine& line) const {
    return line.View == FileView::Bits64 && !in_.Windows64;
  }

  FileSide Side(const FileLine& line) const {
    return in_.Windows64 ? SideOf(line, d_) : FileSide::Bits32;
  }

  LineKind KindOf(size_t i) const {
    return i < in_.LineKinds.size() ? in_.LineKinds[i] : LineKind::File;
  }

  void Unregistrations() {
    for (size_t i = 0; i < d_.Files.size(); ++i) {
      const FileLine& line = d_.Files[i];
      if (Skipped(line) || KindOf(i) != LineKind::File) continue;
      const std::string folder = FolderOf(line.Path);
      if (SamePath(folder, in_.SystemFolder) ||
          (!in_.SysWow64Folder.empty() && SamePath(folder, in_.SysWow64Folder)))
        plan_.Steps.push_back(Make(StepKind::UnregisterServer, line.Path, Side(line)));
    }
  }

  void FileLines() {
    for (size_t i = 0; i < d_.Files.size(); ++i) {
      const FileLine& line = d_.Files[i];
      if (Skipped(line)) continue;
      const LineKind kind = KindOf(i);
      if (kind == LineKind::File && SamePath(line.Path, in_.UninstallerFile)) {
        plan_.FinalSteps.push_back(Make(StepKind::DeleteInstalledFile, line.Path));
        continue;
      }
      const StepKind step = kind == LineKind::File      ? StepKind::DeleteInstalledFile
                            : kind == LineKind::Pattern ? StepKind::DeleteMatchingFiles
                                                        : StepKind::DeleteFolderFiles;
      plan_.Steps.push_back(Make(step, line.Path, Side(line)));
      if (kind == LineKind::Folder) folders_.push_back(line.Path);
      if (kind == LineKind::File) LinkGroup(line.Path);
      const std::string copy = VirtualCopy(in_, line.Path);
      if (!copy.empty()) plan_.Steps.push_back(Make(step, copy));
      if (!copy.empty() && kind == LineKind::Folder) folders_.push_back(copy);
    }
  }

  // A link's group folder (and the folders above it) below a Start menu
  // folder, up to the first Start menu folder, which always stays.
  void LinkGroup(const std::string& path) {
    if (!EndsWithIgnoringCase(path, ".LNK") && !EndsWithIgnoringCase(path, ".URL")) return;
    const auto& starts = in_.StartMenuFolders;
    auto isStart = [&](const std::string& f) {
      return std::any_of(starts.begin(), starts.end(),
                         [&](const std::string& s) { return SamePath(f, s); });
    };
    auto inStart = [&](const std::string& f) {
      return std::any_of(starts.begin(), starts.end(),
                         [&](const std::string& s) { return IsInFolder(f, s); });
    };
    for (std::string folder = FolderOf(path);
         !folder.empty() && inStart(folder) && !isStart(folder); folder = FolderOf(folder))
      folders_.push_back(folder);
  }

  void Backups() {
    const std::string base = WithoutTrailingBackslash(in_.ProgramFolder);
    auto add = [&](StepKind kind, const char* name, int number,
                   const std::vector<BackupItem>& items) {
      if (number <= 0) return;
      Step s = Make(kind, base + "\\" + name + "\\" + std::to_string(number));
      s.Items = items;
      folders_.push_back(s.Path);
      folders_.push_back(base + "\\" + name);
      plan_.Steps.push_back(std::move(s));
    };
    add(StepKind::PutBackOverwritten, kOverwriteBackups, d_.OverwriteBackupFolder,
        in_.OverwriteBackups);
    add(StepKind::PutBackSystemFiles, kSystemBackups, d_.SystemBackupFolder, in_.SystemBackups);
  }

  static bool IsEntryParent(const RegistryStatement& statement, const AddRemoveEntry& entry) {
    const std::string key = Upper(Trim(statement.Key.subKey));
    return statement.Kind == StatementKind::DeleteKey && statement.Key.root == entry.Root &&
           !key.empty() && Upper(entry.Key).rfind(key + "\\", 0) == 0;
  }

  void Registry() {
    const AddRemoveEntry entry = AddRemoveEntryOf(d_);
    std::vector<std::string> parents;
    if (!options_.KeepRegistry) {
      Step s = Make(StepKind::Registry);
      s.View = d_.Mode == BitMode::Bits64 ? RegistryView::Bits64 : RegistryView::Bits32;
      for (const RegistryStatement& statement : in_.Statements) {
        // The entry's own removal, and that of the parent keys the install
        // made for it (a view without an Uninstall key), run in the
        // entry's view, below.
        const bool entryRemoval = statement.Kind == StatementKind::DeleteKey &&
                                  statement.Key.root == entry.Root &&
                                  Upper(Trim(statement.Key.subKey)) == Upper(Trim(entry.Key));
        if (entryRemoval) continue;
        if (IsEntryParent(statement, entry)) {
          parents.push_back(Trim(statement.Key.subKey));
          continue;
        }
        classesRoot_ = classesRoot_ || statement.Key.root == RegistryRoot::ClassesRoot;
        s.Statements.push_back(statement);
      }
      if (!s.Statements.empty()) plan_.Steps.push_back(std::move(s));
    }
    Step remove = Make(StepKind::RemoveAddRemoveEntry, entry.Key);
    remove.Root = entry.Root;
    remove.View = entry.View;
    plan_.Steps.push_back(std::move(remove));
    std::sort(parents.begin(), parents.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& parent : parents) {
      Step s = Make(StepKind::RemoveEntryParent, parent);
      s.Root = entry.Root;
      s.View = entry.View;
      plan_.Steps.push_back(std::move(s));
    }
    if (in_.RunOnceNamesProgramFolder) plan_.Steps.push_back(Make(StepKind::DeleteRunOnceValue));
  }

  // The files the setup keeps for itself in a program folder it made: new
  // versions of files in use, parked for the next restart (left there, they
  // would move into place after the program is gone), the list of files to
  // register then, the status file of a silent run, a kept install log and
  // the record of the patches.
  void SetupWorkingFiles() {
    if (!d_.RemoveProgramFolder) return;  // the folder may hold another program's
    const std::string base = WithoutTrailingBackslash(in_.ProgramFolder) + "\\";
    for (const char* pattern : kSetupWorkingPatterns)
      plan_.Steps.push_back(Make(StepKind::DeleteMatchingFiles, base + pattern));
    for (const char* name : kSetupWorkingFiles)
      plan_.Steps.push_back(Make(StepKind::DeleteInstalledFile, base + name));
  }

  bool ProgramFolderGoes() const {
    if (d_.RemoveProgramFolder) return true;
    return std::any_of(d_.CreatedFolders.begin(), d_.CreatedFolders.end(),
                       [&](const std::string& f) { return SamePath(f, in_.ProgramFolder); });
  }

  // The folders whose whole content may go when the user agrees: the
  // program folder when the install made it, and the folders the install
  // made elsewhere, but never one that holds the program folder (another
  // program may have moved in beside it).
  void ForeignFileQuestion() {
    const bool programFolderGoes = ProgramFolderGoes();
    std::vector<std::string> candidates;
    if (programFolderGoes) candidates.push_back(in_.ProgramFolder);
    for (const std::string& folder : d_.CreatedFolders) {
      if (IsInFolder(in_.ProgramFolder, folder)) continue;
      if (programFolderGoes && IsInFolder(folder, in_.ProgramFolder)) continue;
      candidates.push_back(folder);
    }
    std::vector<std::string> outermost;
    for (const std::string& c : candidates) {
      const bool inAnother =
          std::any_of(candidates.begin(), candidates.end(),
                      [&](const std::string& o) { return !SamePath(o, c) && IsInFolder(c, o); });
      const bool listed = std::any_of(outermost.begin(), outermost.end(),
                                      [&](const std::string& o) { return SamePath(o, c); });
      if (!inAnother && !listed) outermost.push_back(c);
    }
    if (outermost.empty()) return;
    Step s = Make(StepKind::ResolveForeignFiles);
    s.Folders = outermost;
    s.Policy =
        d_.KeepExtraFiles || !options_.MayAsk ? ForeignFilePolicy::Keep : ForeignFilePolicy::Ask;
    for (const Step& final : plan_.FinalSteps) s.LaterDeleted.push_back(final.Path);
    plan_.Steps.push_back(std::move(s));
  }

  void Folders() {
    for (const std::string& f : d_.CreatedFolders) folders_.push_back(f);
    if (ProgramFolderGoes()) folders_.push_back(in_.ProgramFolder);
    for (const std::string& f : d_.ProgramFolderParents) folders_.push_back(f);
    // The VirtualStore copies of the folders the install made.
    const size_t made = folders_.size();
    for (size_t i = 0; i < made; ++i) {
      const std::string copy = VirtualCopy(in_, folders_[i]);
      if (!copy.empty()) folders_.push_back(copy);
    }
    std::vector<std::string> unique;
    for (const std::string& f : folders_)
      if (std::none_of(unique.begin(), unique.end(),
                       [&](const std::string& u) { return SamePath(u, f); }))
        unique.push_back(WithoutTrailingBackslash(f));
    // Deepest first, the list's order kept among equals (an insertion sort:
    // the lists are short, and a library sort weighs more in the program).
    for (size_t i = 1; i < unique.size(); ++i)
      for (size_t j = i; j > 0 && Depth(unique[j]) > Depth(unique[j - 1]); --j)
        std::swap(unique[j], unique[j - 1]);
    const bool uninstallerListed = !plan_.FinalSteps.empty();
    for (const std::string& f : unique) {
      plan_.Steps.push_back(Make(StepKind::RemoveFolder, f));
      if (uninstallerListed && IsInFolder(in_.UninstallerFile, f))
        plan_.FinalSteps.push_back(Make(StepKind::RemoveFolder, f));
    }
  }

  const RemovalInputs& in_;
  const UninstallDefinition& d_;
  const PlanOptions& options_;
  RemovalPlan plan_;
  std::vector<std::string> folders_;
  bool classesRoot_ = false;
};

}  // namespace

AddRemoveEntry AddRemoveEntryOf(const UninstallDefinition& definition) {
  return {definition.AdminInstall ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser,
          kAddRemoveKey + definition.Title,
          definition.Mode == BitMode::Bits32 ? RegistryView::Bits32 : RegistryView::Bits64};
}

RemovalPlan PlanRemoval(const RemovalInputs& inputs, const PlanOptions& options) {
  return Planner(inputs, options).Plan();
}

}  // namespace nyx::uninstall
