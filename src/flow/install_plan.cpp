/*
 * Works out what one install attempt would do, without doing it, and writes that plan as JSON to
 * the file the plan switch names. PlanInstall can first confirm the folder as a dry run, which
 * collects the folders a real run would create. PlanAttempt then prepares the attempt as the
 * driver would, and FilePlanner walks the INSTALL entries. PlanRest adds links, registry
 * statements, the add/remove entry and the run entries, but only when the file stage would still
 * install. The written plan's outcome then picks how the run ends.
 */
#include "flow/install_plan.h"

#include <set>

#include "actions/file_types.h"
#include "actions/links.h"
#include "actions/registry_statements.h"
#include "base/text.h"
#include "core/command_line.h"
#include "core/install_record.h"
#include "core/json_text.h"
#include "core/run_context.h"
#include "core/run_end.h"
#include "core/shutdown.h"
#include "engine/file_copy.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "engine/uninstall_support.h"
#include "flow/install_driver.h"
#include "flow/install_flow.h"

namespace nyx {

namespace {

// The error number recorded when a copied file's source size cannot be read; the description comes
// from the platform's text for this number.
constexpr uint32_t kFileNotFound = 2;
constexpr char kPlanNotWritten[] = "The install plan could not be written: ";
constexpr char kInUseText[] = "The file is in use and this install is for the current user only";

// The trailing backslash is dropped first, so "C:\" and "a" give "C:\a", not "C:\\a".
std::string Joined(const std::string& folder, const std::string& name) {
  return WithoutTrailingBackslash(folder) + "\\" + name;
}

// Only these actions write the target, so only they add to bytesNeeded and make the target count
// as present for later entries; Keep, KeepNewer and Conflict do neither.
bool Copies(FileAction action) {
  return action == FileAction::New || action == FileAction::Replace ||
         action == FileAction::BackUpReplace || action == FileAction::ReplaceAtRestart;
}

// Walks the INSTALL entries as the copy does, asking the copy's decision
// code what it would do with each file; files and folders it would make
// count as there for the entries after them.
class FilePlanner {
 public:
  // One version reader is reused for every comparison; each read happens right after its
  // SetFileName.
  FilePlanner(RunContext& ctx, InstallPlan& plan)
      : ctx_(ctx), plan_(plan), version_(ctx.platform) {}

  // The confirmed folders are recorded first, so entries inside them see them as made. An earlier
  // installation found by a non-patch setup stops the plan with a single failed Conflict item. The
  // loop ends at the first entry that moves the outcome off Install.
  void Run(const std::vector<std::string>& programFolders) {
    for (const std::string& f : programFolders) AddFolder(f);
    patch_ = ctx_.Settings.DeclaredType == SetupType::Patch;
    if (!patch_) {
      const std::string found = AlreadyInstalledTarget(ctx_);
      if (!found.empty()) {
        PlannedAction a = Item(rec::kFile, FileActionWord(FileAction::Conflict), found);
        a.outcome = rec::kFailed;
        plan_.files.push_back(a);
        plan_.outcome = PlanOutcome::Stop;
        return;
      }
    }
    for (const InstallEntry& entry : ctx_.Run.Entries) {
      Entry(entry);
      if (plan_.outcome != PlanOutcome::Install) return;
    }
  }

 private:
  static PlannedAction Item(const char* step, const char* action, const std::string& path) {
    PlannedAction a;
    a.step = step;
    a.action = action;
    a.path = path;
    a.outcome = rec::kDone;
    return a;
  }

  // Paths are upper-cased, so planned copies match case-insensitively; a planned copy counts as
  // there before the disk is asked.
  bool FileThere(const std::string& path) {
    return files_.count(Upper(path)) > 0 || FileExists(ctx_, path);
  }
  bool FolderThere(const std::string& path) {
    return folders_.count(Upper(WithoutTrailingBackslash(path))) > 0 || FolderExists(ctx_, path);
  }

  // A duplicate insert returns false, so each folder is listed once, however many entries need it.
  void AddFolder(const std::string& folder) {
    if (!folders_.insert(Upper(WithoutTrailingBackslash(folder))).second) return;
    plan_.folders.push_back(Item(rec::kFolder, rec::kCreate, WithoutTrailingBackslash(folder)));
  }

  // The missing levels of `folder`, highest first, as CreateFolderPath
  // makes them.
  void NeedFolder(const std::string& folder) {
    // Collects levels upward until one exists or the path is empty. With only C:\A present,
    // "C:\A\B\C" collects C:\A\B\C and C:\A\B, and reversing adds C:\A\B first.
    std::vector<std::string> missing;
    for (std::string f = WithoutTrailingBackslash(folder); !f.empty() && !FolderThere(f);
         f = FolderOf(f))
      missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) AddFolder(*it);
  }

  // -2 when either version resource is unreadable; both texts must be read before the comparison
  // is made.
  int16_t Compared(const std::string& source, const std::string& target) {
    version_.SetFileName(source);
    const std::string sourceVersion = version_.VersionInfoSuccess ? version_.Text() : "";
    version_.SetFileName(target);
    const std::string targetVersion = version_.VersionInfoSuccess ? version_.Text() : "";
    if (sourceVersion.empty() || targetVersion.empty()) return -2;
    return CompareVersions(ctx_, sourceVersion, targetVersion, true);
  }

  // A failure the install would meet on this entry: the entry's error mode
  // decides whether it ends the install.
  void Failing(PlannedAction& a, const InstallEntry& entry, uint32_t number,
               const std::string& text) {
    a.outcome = rec::kFailed;
    a.error = number;
    a.text = text;
    // An entry with ErrorMode 0 keeps its failed item but lets the plan go on installing. Only the
    // first ending failure becomes the plan's error.
    if (entry.ErrorMode != 0 && plan_.outcome == PlanOutcome::Install) {
      plan_.outcome = PlanOutcome::Fail;
      plan_.error = InstallError{number, text};
    }
  }

  void File(EntryKind kind, const InstallEntry& entry, const std::string& source,
            const std::string& target, TargetFacts facts) {
    // A replace of a file in use becomes a restart replace. Under current-user rights it is also
    // marked as failing.
    FileAction action = DecideFileAction(kind, facts);
    const bool replaces = action == FileAction::Replace || action == FileAction::BackUpReplace;
    bool inUseFails = false;
    if (replaces && ctx_.platform.FileInUse(target)) {
      if (ctx_.State.InstallRights == InstallRights::CurrentUser) inUseFails = true;
      action = FileAction::ReplaceAtRestart;
    }
    PlannedAction a = Item(rec::kFile, FileActionWord(action), target);
    a.source = source;
    // Kept files are skipped. A Conflict stops the plan, and because of that the in-use check
    // below no longer turns it into Fail.
    if (action == FileAction::Keep || action == FileAction::KeepNewer) a.outcome = rec::kSkipped;
    if (action == FileAction::Conflict) {
      a.outcome = rec::kFailed;
      plan_.outcome = PlanOutcome::Stop;
    }
    // A BackUpReplace also counts the existing target's size: a 10000-byte source over a 4000-byte
    // target adds 14000.
    if (Copies(action)) {
      // The uninstaller's source is written from the setup's own image.
      const auto size =
          entry.IsUninstaller ? UninstallerImageSize(ctx_) : ctx_.platform.FileSize(source);
      if (!size) {
        Failing(a, entry, kFileNotFound, ctx_.platform.ErrorText(kFileNotFound));
      } else {
        a.size = *size;
        plan_.bytesNeeded += *size;
        if (action == FileAction::BackUpReplace)
          plan_.bytesNeeded += ctx_.platform.FileSize(target).value_or(0);
        // Only a copy whose size is known is recorded, so a failing copy does not make later
        // entries see the file as there.
        files_.insert(Upper(target));
      }
    }
    if (inUseFails) {
      // A current-user install cannot wait for the restart: it fails.
      a.outcome = rec::kFailed;
      a.text = kInUseText;
      if (plan_.outcome == PlanOutcome::Install) {
        plan_.outcome = PlanOutcome::Fail;
        plan_.error = InstallError{0, kInUseText};
      }
    }
    plan_.files.push_back(a);
  }

  void Entry(const InstallEntry& entry) {
    // A destination carrying the folder-not-found marker gets a failed item with error 3 and the
    // fixed text, and no further work.
    if (Contains(entry.Destination, kFolderNotFound)) {
      PlannedAction a = Item(rec::kFile, rec::kNew, entry.Destination);
      a.source = entry.Source;
      Failing(a, entry, 3, "The folder could not be located");
      plan_.files.push_back(a);
      return;
    }
    TargetFacts facts;
    // System files resolve their own target; a skipped one leaves no item. Versions are compared
    // only when the target is there.
    if (IsSystemFileEntry(ctx_, entry)) {
      const SystemTarget where = ResolveSystemTarget(ctx_, entry.Destination);
      if (where.skipped) return;
      facts.exists = FileThere(where.path);
      if (facts.exists) facts.compared = Compared(entry.Source, where.path);
      File(EntryKind::System, entry, entry.Source, where.path, facts);
      return;
    }
    const std::string targetFolder = FolderOf(entry.Destination);
    if (!FolderThere(targetFolder)) NeedFolder(targetFolder);
    // When the source has no backslash, find_last_of gives npos, npos + 1 wraps to 0, and the
    // whole source is checked for "*.".
    if (Contains(entry.Source.substr(entry.Source.find_last_of('\\') + 1), "*.")) {
      Wildcard(entry, targetFolder);
      return;
    }
    facts.exists = FileThere(entry.Destination);
    if (entry.IsUninstaller) {
      // The image's version cannot be read without writing it out: an
      // uninstaller already there counts as one of the same version.
      File(EntryKind::Uninstaller, entry, entry.Source, entry.Destination, facts);
      return;
    }
    facts.overwriteMode = entry.OverwriteMode;
    facts.patch = patch_;
    File(EntryKind::Single, entry, entry.Source, entry.Destination, facts);
  }

  // Each matching folder's part below the source folder is appended to the target base: with
  // source folder "D:\src", folder "D:\src\sub" gives targetBase + "\sub". std::min keeps substr
  // in range. A folder with no matches plans no folder, and subfolder entries in a listing are
  // passed over. Only Stop ends the walk; after a Fail the remaining files are still listed under
  // the first error.
  void Wildcard(const InstallEntry& entry, const std::string& targetBase) {
    const WildcardSource source = ParseWildcardSource(entry.Source);
    bool tooMany = false;
    for (const std::string& folder : WildcardFolders(ctx_, source, tooMany)) {
      const std::string relative = folder.substr(std::min(folder.size(), source.folder.size()));
      const std::string targetFolder = targetBase + relative;
      const std::vector<FolderEntry> found = ctx_.platform.ListFolder(Joined(folder, source.pattern));
      if (found.empty()) continue;
      if (!FolderThere(targetFolder)) NeedFolder(targetFolder);
      for (const FolderEntry& file : found) {
        if (file.attributes & attr::Directory) continue;
        const std::string to = Joined(targetFolder, file.name);
        TargetFacts facts;
        facts.exists = FileThere(to);
        facts.patch = patch_;
        facts.inProgramFolder = IsInFolder(targetFolder, ctx_.State.ProgramPath);
        File(EntryKind::Wildcard, entry, Joined(folder, file.name), to, facts);
        if (plan_.outcome == PlanOutcome::Stop) return;
      }
    }
  }

  RunContext& ctx_;
  InstallPlan& plan_;
  cVersion version_;
  bool patch_ = false;
  std::set<std::string> files_;    // upper-cased targets the plan copies
  std::set<std::string> folders_;  // upper-cased folders the plan makes
};

// Only files planned as Done count as link targets that will exist; skipped or failed copies must
// already be on disk.
void PlanLinks(RunContext& ctx, InstallPlan& plan) {
  std::set<std::string> copied;
  for (const PlannedAction& f : plan.files)
    if (f.outcome == rec::kDone) copied.insert(Upper(f.path));
  const auto targetThere = [&](const std::string& path) {
    return copied.count(Upper(path)) > 0 || FileExists(ctx, path);
  };
  for (const LinkEntry& entry : ctx.Run.Links) {
    const LinkPlace place = PlaceLink(ctx, entry, targetThere);
    PlannedAction a;
    a.step = rec::kLink;
    a.action = rec::kCreate;
    // When no place was found, the item shows the link's target as its path.
    a.path = place.path.empty() ? place.entry.Target : place.path;
    a.source = place.entry.Target;
    a.outcome = rec::kDone;
    switch (place.outcome) {
      case LinkPlace::Outcome::Create: break;
      case LinkPlace::Outcome::Refused: a.outcome = rec::kSkipped; break;
      case LinkPlace::Outcome::TargetMissing:
      case LinkPlace::Outcome::LocationNotFound:
      case LinkPlace::Outcome::NotFullPath:
      case LinkPlace::Outcome::NameTaken: a.outcome = rec::kFailed; break;
    }
    plan.links.push_back(a);
  }
}

// The foreseen statements are taken over as they are, outcome included.
void PlanRegistry(RunContext& ctx, InstallPlan& plan) {
  for (const ForeseenStatement& f : ForeseeRegistryStatements(ctx)) {
    PlannedAction a;
    a.step = rec::kRegistry;
    a.action = f.action;
    a.key = f.key;
    a.outcome = f.outcome;
    a.type = f.type;
    a.data = f.data;
    plan.registry.push_back(a);
  }
}

// The add/remove entry is planned only when an uninstaller file name is set. ChooseUninstallFile
// sets it just before this in PlanAttempt.
void PlanRest(RunContext& ctx, InstallPlan& plan) {
  PlanLinks(ctx, plan);
  PlanRegistry(ctx, plan);
  if (!ctx.Run.UninstallerFileName.empty()) {
    const AddRemoveEntry entry = DescribeAddRemove(ctx);
    plan.addRemove = true;
    plan.addRemoveEntry.step = rec::kAddRemove;
    plan.addRemoveEntry.action = rec::kRegister;
    plan.addRemoveEntry.key = entry.rootName + "\\" + entry.key;
    plan.addRemoveEntry.outcome = rec::kDone;
    plan.addRemoveValues = entry.texts;
  }
  for (const RunEntry& entry : ctx.Run.RunEntries) {
    PlannedAction a;
    a.step = rec::kRun;
    a.action = rec::kStart;
    a.path = entry.Command;
    a.outcome = rec::kDone;
    a.wait = entry.Wait;
    plan.run.push_back(a);
  }
}

// Members depend on the step. The error and text appear when either is set, and type and data only
// for set-value registry actions.
std::string ActionJson(const PlannedAction& a) {
  JsonObject o;
  o.Text("step", a.step).Text("action", a.action);
  if (!a.path.empty()) o.Text("path", a.path);
  if (!a.key.empty()) o.Text("key", a.key);
  o.Text("outcome", a.outcome);
  if (a.error != 0 || !a.text.empty()) o.Number("error", a.error).Text("text", a.text);
  if (a.step == rec::kFile) o.Text("source", a.source).Number("size", a.size);
  if (a.step == rec::kLink) o.Text("target", a.source);
  if (a.step == rec::kRegistry && a.action == std::string(rec::kSetValue))
    o.Text("type", a.type).Text("data", a.data);
  if (a.step == rec::kRun) o.Truth("wait", a.wait);
  return o.str();
}

std::string ActionsJson(const std::vector<PlannedAction>& actions) {
  std::vector<std::string> items;
  for (const PlannedAction& a : actions) items.push_back(ActionJson(a));
  return JsonArray(items, "  ");
}

// A value outside the three falls back to "fail".
const char* OutcomeWord(PlanOutcome outcome) {
  switch (outcome) {
    case PlanOutcome::Install: return "install";
    case PlanOutcome::Stop: return "stop";
    case PlanOutcome::Fail: return "fail";
  }
  return "fail";
}

}  // namespace

// Changes the run context as the driver's preparation does (StartAttempt, folder and uninstaller
// naming), so this prepared attempt is what the plan reflects.
InstallPlan PlanAttempt(RunContext& ctx, const std::vector<std::string>& programFolders) {
  InstallPlan plan;
  // The attempt as the driver prepares it, without its writes: no log, no
  // uninstaller image in the temporary folder, no restore point.
  StartAttempt(ctx);
  ctx.Run.NoRestorePoint = true;
  AddFileTypeStatements(ctx);
  InsertProgramFolder(ctx);
  NameUninstaller(ctx);
  AddSupportEntries(ctx);
  // Name and version are joined and trimmed into one program text.
  plan.program = Trim(ctx.Settings.Name + ctx.Settings.Version);
  plan.folder = ctx.State.ProgramPath;
  plan.required = Trim(ctx.Settings.Hd);
  // The drive is ProgramPath's first character. With an empty path no free space is asked and
  // bytesFree stays 0.
  plan.drive = ctx.State.ProgramPath.substr(0, 1);
  if (!plan.drive.empty())
    plan.bytesFree = ctx.platform.DiskFreeBytes(plan.drive + ":\\").value_or(0);

  // The copy runs with the redirection the driver gives it.
  const bool redirects = ctx.Settings.InstallAs64Bit && ctx.Os.Is64Bit;
  // Redirection is turned off only around the file walk and turned back on before links and
  // registry are planned.
  if (redirects) ctx.platform.DisableFsRedirection();
  FilePlanner(ctx, plan).Run(programFolders);
  if (redirects) ctx.platform.RevertFsRedirection();
  // A stopped or failing file stage leaves links, registry, add/remove and run empty.
  if (plan.outcome != PlanOutcome::Install) return plan;

  ChooseUninstallFile(ctx);
  PlanRest(ctx, plan);
  return plan;
}

std::string PlanJson(const InstallPlan& plan) {
  JsonObject disk;
  disk.Text("drive", plan.drive)
      .Number("needed", plan.bytesNeeded)
      .Number("free", plan.bytesFree)
      .Text("required", plan.required);
  // Written as JSON null when no add/remove entry is planned.
  std::string addRemove = "null";
  if (plan.addRemove) {
    JsonObject values;
    for (const auto& [name, value] : plan.addRemoveValues) values.Text(name, value);
    JsonObject entry;
    entry.Text("step", plan.addRemoveEntry.step)
        .Text("action", plan.addRemoveEntry.action)
        .Text("key", plan.addRemoveEntry.key)
        .Text("outcome", plan.addRemoveEntry.outcome)
        .Raw("values", values.str());
    addRemove = entry.str();
  }
  JsonObject top;
  top.Text("program", plan.program)
      .Text("folder", plan.folder)
      .Text("outcome", OutcomeWord(plan.outcome))
      .Number("error", plan.error.number)
      .Text("text", plan.error.description)
      .Raw("disk", disk.str())
      .Raw("folders", ActionsJson(plan.folders))
      .Raw("files", ActionsJson(plan.files))
      .Raw("links", ActionsJson(plan.links))
      .Raw("registry", ActionsJson(plan.registry))
      .Raw("addremove", addRemove)
      .Raw("run", ActionsJson(plan.run));
  // One member a line, so that a person can read it too.
  std::string text = top.str();
  // A small formatter puts each top-level member on its own line. {"a":1,"b":[1,2]} becomes "{", "
  // \"a\":1,", "  \"b\":[1,2]", "}" on separate lines.
  std::string out;
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out += c;
    // Inside a string, an escaped character is copied straight across, so \" does not end the
    // string, and braces or commas in text do not count.
    if (inString) {
      if (c == '\\') out += text[++i];
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') --depth;
    // The opening brace and top-level commas are the only characters at depth 1 here, so nested
    // objects and arrays stay on one line.
    if (depth == 1 && (c == '{' || c == ',')) out += "\n  ";
  }
  if (!out.empty() && out.back() == '}') out.insert(out.size() - 1, "\n");
  return out + "\n";
}

// Without confirmFolder, the ProgramPath already set is planned. With it, the folder is confirmed
// as a dry run and its folders to make are passed to the plan.
void PlanInstall(InstallFlow& flow, const std::string& folderText, bool confirmFolder) {
  RunContext& ctx = flow.context();
  const std::string planFile = SwitchArgument(ctx.CommandLine, Switch::Plan);
  std::vector<std::string> programFolders;
  if (confirmFolder) {
    flow.PrepareInstallNow();
    // A refused folder ends a run that nobody can answer, as the install would.
    if (!flow.ConfirmFolder(folderText, &programFolders)) EndSetup(ctx);
  }
  const InstallPlan plan = PlanAttempt(ctx, programFolders);
  const std::string json = PlanJson(plan);
  auto out = planFile.empty() ? nullptr : ctx.platform.CreateFileForWriting(planFile);
  // No plan file name, a file that cannot be created and a failed write all end the run with a
  // message naming the file.
  if (!out || !out->Write(json)) {
    if (out) out->Close();
    EndWithMessage(ctx, kPlanNotWritten + planFile, kPlanNotWritten + planFile);
  }
  out->Close();
  // The outcome chooses the ending: success, the stopped silent ending, or the install failure
  // with the plan's error.
  switch (plan.outcome) {
    case PlanOutcome::Install:
      EndSetup(ctx, RunEnd::Succeeded);
    case PlanOutcome::Stop:
      flow.EndStoppedSilentRun();
    case PlanOutcome::Fail:
      FailInstall(ctx, &plan.error);
  }
  EndSetup(ctx);
}

}  // namespace nyx
