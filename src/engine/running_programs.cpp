/*
 * Finds running processes that use files a patch or upgrade will replace, and tries to end them.
 * CloseProgramsUsingTargets takes one process snapshot and passes it to MatchRunningProcesses. It
 * checks each install destination outside the program folder, then the program folder, then any
 * different earlier install folder, collecting unique hits in one matched list. After the user
 * agrees, CloseMatchedProcesses asks each process to close, waits up to ten seconds, and ends the
 * rest by force after a second question. If ending fails or the user refuses, the run shows a
 * notice, goes on, or ends, depending on setup kind and silent level.
 */
#include "engine/running_programs.h"

#include <algorithm>

#include "base/text.h"
#include "core/install_log.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "engine/file_routines.h"

namespace nyx {

namespace {

constexpr size_t npos = std::string::npos;
// A program asked to close gets this long to save its work and end.
constexpr uint32_t kPoliteCloseMs = 10000;
// A 10000 ms polite wait is therefore 40 slices.
constexpr uint32_t kWaitSliceMs = 250;
// Windows lets go of the files of ended programs within this time.
constexpr uint32_t kAfterEndingMs = 8000;

// The names a setup of this kind runs as; never matched by name alone.
constexpr const char* kSetupNames[] = {"SETUP.EXE",          "SETUPPROGRAM.EXE",
                                       "ZSET1.EXE",          "ZSET2.EXE",
                                       "PROGRAMUPDATERMAIN.EXE", "NYXINTERNETUPDATERX.EXE"};

bool OldXp64(const RunContext& ctx) {
  // True for version 5 with a minor number above zero on a 64-bit system. Such systems get
  // per-file matching in MatchFolder and bare-name matching in MatchRunningProcesses.
  return ctx.Os.MajorVersion == 5 && ctx.Os.MinorVersion > 0 && ctx.Os.Is64Bit;
}

bool Upgrade(const RunContext& ctx) {
  // An upgrade runs as a patch but is declared as another type.
  return ctx.State.Type == SetupType::Patch && ctx.Settings.DeclaredType != SetupType::Patch;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  // A path with no backslash is returned whole.
  return slash == npos ? path : path.substr(slash + 1);
}

// Rests `ms` in slices, letting the windows run between them.
void Rest(RunContext& ctx, uint32_t ms) {
  // Rounds up to whole slices: 8000 ms gives 32 slices, and 100 ms still rests one 250 ms slice.
  // DoEvents runs even without a Sleep hook.
  for (uint32_t rested = 0; rested < ms; rested += kWaitSliceMs) {
    if (ctx.engineHooks.Sleep) ctx.engineHooks.Sleep(ctx, kWaitSliceMs);
    ctx.host.DoEvents();
  }
}

bool Ask(RunContext& ctx, const std::vector<RunningProcess>& processes, bool force) {
  // A silent run, or a missing question hook, counts as yes.
  if (IsSilent(ctx.SilentLevel) || !ctx.engineHooks.AskToClosePrograms) return true;
  std::vector<std::string> names;
  for (const RunningProcess& p : processes) names.push_back(p.Path);
  return ctx.engineHooks.AskToClosePrograms(ctx, names, force);
}

// Polite first: every program is asked to close through its windows and
// gets time to save its work. Those still running are ended by force only
// when the user agrees (a silent run agrees). True when all have ended.
bool CloseMatchedProcesses(RunContext& ctx, const std::vector<RunningProcess>& matched) {
  Platform& p = ctx.platform;
  for (const RunningProcess& process : matched) {
    // Only accepted requests are logged, but every process is still waited on below.
    if (p.RequestProcessClose(process.Id))
      WriteLogLine(ctx, " - Asked to close: " + process.Path);
  }
  std::vector<RunningProcess> running = matched;
  // Each pass drops the processes that have ended (a zero-timeout wait) and rests one slice, for
  // at most 40 passes.
  for (uint32_t waited = 0; !running.empty() && waited < kPoliteCloseMs; waited += kWaitSliceMs) {
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [&](const RunningProcess& r) { return p.WaitForProcessEnd(r.Id, 0); }),
                  running.end());
    if (!running.empty()) Rest(ctx, kWaitSliceMs);
  }
  if (running.empty()) return true;
  for (const RunningProcess& process : running)
    WriteLogLine(ctx, " - Did not close when asked: " + process.Path);
  // The second question passes force=true and names only the processes still running.
  if (!Ask(ctx, running, true)) {
    WriteLogLine(ctx, " - The user does not want them ended by force");
    return false;
  }
  bool all = true;
  for (const RunningProcess& process : running) {
    const bool ended = p.EndProcess(process.Id);
    WriteLogLine(ctx, (ended ? " - Ended by force: " : " - Could not be ended: ") + process.Path);
    // Once one process fails, the result stays false, but every remaining process is still tried.
    all = all && ended;
  }
  return all;
}

// Steps 4 and 5: the program folder (or the earlier one) as a folder, or on
// the old 64-bit Windows XP its programs one by one.
bool MatchFolder(RunContext& ctx, const std::vector<RunningProcess>& list, const std::string& folder,
                 const char* logPrefix, std::vector<RunningProcess>& matched) {
  bool busy = false;
  // Instead of matching by folder, every file under the folder is listed recursively and each .EXE
  // is matched as a file.
  if (OldXp64(ctx)) {
    WriteLogLine(ctx, " - XP x64/2003 x64 special process test code is being used");
    std::vector<std::string> files;
    FindFileList(ctx, folder, "*.*", FindKind::Files, true, false, files);
    for (const std::string& file : files) {
      // Tests for ".EXE" anywhere in the file name, in any case.
      if (!Contains(Upper(FileNameOf(file)), ".EXE")) continue;
      if (MatchRunningProcesses(ctx, list, file, MatchMode::File, matched)) {
        WriteLogLine(ctx, " - Interferring Process: " + file);
        busy = true;
      }
    }
    return busy;
  }
  // Folder mode is a case-insensitive substring test of each process path against the folder.
  if (MatchRunningProcesses(ctx, list, folder, MatchMode::Folder, matched)) {
    WriteLogLine(ctx, std::string(logPrefix) + "One or more files in: " + folder);
    busy = true;
  }
  return busy;
}

}  // namespace

bool MatchRunningProcesses(RunContext& ctx, const std::vector<RunningProcess>& list,
                           const std::string& path, MatchMode mode,
                           std::vector<RunningProcess>& matched) {
  const std::string wanted = Upper(path);
  const std::string wantedName = Upper(Trim(FileNameOf(path)));
  const uint32_t self = ctx.platform.OwnProcessId();
  bool added = false;
  // Starts at index 1, so the list's first entry is never matched; the log listing skips it too.
  for (size_t i = 1; i < list.size(); ++i) {
    const RunningProcess& process = list[i];
    if (process.Id == self) continue;  // the setup never ends itself
    const std::string listed = Upper(process.Path);
    // Folder mode tests whether the path contains the folder; File mode needs the whole path to be
    // equal. Both compare in upper case.
    bool match = mode == MatchMode::Folder ? Contains(listed, wanted) : listed == wanted;
    // The bare-name fallback compares the listed text with the wanted file's name, and never
    // matches the setup's own names.
    if (!match && mode == MatchMode::File && OldXp64(ctx)) {
      const std::string name = Trim(listed);
      const bool setupName = std::any_of(std::begin(kSetupNames), std::end(kSetupNames),
                                         [&](const char* n) { return name == n; });
      match = !setupName && name == wantedName;
    }
    if (!match) continue;
    // A process already matched is not added again but still counts as a hit, so the caller logs
    // it again.
    const bool known = std::any_of(matched.begin(), matched.end(),
                                   [&](const RunningProcess& m) { return m.Id == process.Id; });
    if (!known) matched.push_back(process);
    added = true;
  }
  return added;
}

void CloseProgramsUsingTargets(RunContext& ctx) {
  const InstallState& s = ctx.State;
  WriteLogLine(ctx, " - Since this is a patch or upgrade, check to see if any running processes "
                    "match any of the target paths");
  WriteLogLine(ctx, " - First we are going to see if we can get the running processes");
  // An empty snapshot skips every check: matched stays empty and the run goes on as if nothing
  // interferes.
  const std::vector<RunningProcess> list = ctx.platform.ListRunningProcesses();
  std::vector<RunningProcess> matched;
  bool programFolderBusy = false;
  if (!list.empty()) {
    WriteLogLine(ctx, " - We got the currently running processes");
    WriteLogLine(ctx, " - **BEGIN RUNNING PROCESSES**");
    for (size_t i = 1; i < list.size(); ++i)
      WriteLogLine(ctx, " - " + list[i].Path + "    ProcID:" + std::to_string(list[i].Id));
    WriteLogLine(ctx, " - **END RUNNING PROCESSES**");

    WriteLogLine(ctx, " - Check to see if any non-install folder files from the target paths are "
                      "running");
    const std::string program = Upper(s.ProgramPath);
    for (const InstallEntry& e : ctx.Run.Entries) {
      const std::string& destination = e.Destination;
      // Destinations inside the program path are skipped here because the folder check below
      // covers them.
      if (destination.empty() || Contains(Upper(destination), program)) continue;
      const size_t wildcard = destination.find("*.");
      if (wildcard == npos) {
        if (MatchRunningProcesses(ctx, list, destination, MatchMode::File, matched))
          WriteLogLine(ctx, " - Interferring Process: " + destination);
        continue;
      }
      // Example: "C:\App\*.dll" gives folder "C:\App\" and pattern "*.dll". A wildcard at index 0
      // or 1 leaves the folder empty.
      const std::string folder = wildcard > 1 ? destination.substr(0, wildcard) : "";
      std::string pattern = destination.substr(wildcard);
      // A pattern containing a blank is widened to every file.
      if (Contains(pattern, " ")) pattern = "*.*";
      std::vector<std::string> files;
      FindFileList(ctx, WithoutTrailingBackslash(folder), pattern, FindKind::Files,
                   Contains(Upper(e.Source), "<RECURSIVE>"), false, files);
      for (const std::string& file : files)
        if (MatchRunningProcesses(ctx, list, file, MatchMode::File, matched))
          WriteLogLine(ctx, " - Interferring Process: " + file);
    }

    WriteLogLine(ctx, " - Check if any install folder files are currently running processes");
    // Only the program folder's result is kept; it later decides whether a refused upgrade can go
    // on.
    programFolderBusy = MatchFolder(ctx, list, WithoutTrailingBackslash(s.ProgramPath),
                                    " - Inteferring Process: ", matched);
    // The earlier folder is checked only when it differs from the program folder, compared in
    // upper case without trailing backslashes.
    if (!s.OldInstallFolder.empty() && Upper(WithoutTrailingBackslash(s.ProgramPath)) !=
                                           Upper(WithoutTrailingBackslash(s.OldInstallFolder))) {
      WriteLogLine(ctx, " - Check if any patch/upgrade path files are currently running processes");
      MatchFolder(ctx, list, WithoutTrailingBackslash(s.OldInstallFolder),
                  " - Interferring Process: ", matched);
    }
  }

  if (matched.empty()) {
    WriteLogLine(ctx, " - No problematic currently running processes found");
    WriteLogText(ctx, "");
    return;
  }
  WriteLogLine(ctx, " - One or more interferring currently running processes found - prompt user "
                    "to end them");
  // The first question passes force=false and names every matched process.
  if (Ask(ctx, matched, false)) {
    WriteLogLine(ctx, " - User wants them to end, so we'll kill the processes");
    if (CloseMatchedProcesses(ctx, matched)) {
      WriteLogLine(ctx, " - Processes killed successfully - now continuing");
    } else {
      WriteLogLine(ctx, " - One or more processes couldn't be stopped - alert user to close their "
                        "programs manually, then continue");
      // A very silent declared patch records a return error, removes the temporary files and ends
      // the setup. Other runs show the notice unless very silent.
      const bool patch = ctx.Settings.DeclaredType == SetupType::Patch;
      if (patch && ctx.SilentLevel == SilentLevel::VerySilent) {
        WriteReturnError(ctx, kProgramsNotEndedReturnError);
        RemoveTemporaryFiles(ctx);
        EndSetup(ctx);
      }
      if (ctx.SilentLevel != SilentLevel::VerySilent) ShowNotice(ctx, kProgramsNotEndedNotice);
    }
    // Always rests eight seconds after the attempt, whether or not every process ended.
    Rest(ctx, kAfterEndingMs);
  } else if (Upgrade(ctx) && programFolderBusy &&
             Upper(WithoutTrailingBackslash(s.ProgramPath)) ==
                 Upper(WithoutTrailingBackslash(s.OldInstallFolder))) {
    // A refusal is fatal only for an upgrade into the same folder whose program folder is busy;
    // the run then ends as cancelled by the user.
    WriteLogLine(ctx, " - The user doesn't want them to end, but this is an upgrade where the OLD "
                      "folder and NEW folder are the same and one of the processes is in the "
                      "folder - cannot continue.");
    ShowNotice(ctx, kUpgradeBlockedNotice);
    RemoveTemporaryFiles(ctx);
    EndCancelledByUser(ctx);
  } else {
    WriteLogLine(ctx, " - User doesn't want them to end, so we'll leave the processes alone");
  }
  WriteLogText(ctx, "");
}

}  // namespace nyx
