#include "actions/run_programs.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/text.h"
#include "core/install_log.h"
#include "core/install_record.h"
#include "core/run_context.h"
#include "core/shutdown.h"

namespace nyx {

namespace {

// Slices of the wait for a program: the wait wakes at once for window
// messages and at the program's end, so the slice only bounds an idle loop.
constexpr uint32_t kWaitSliceMs = 100;
constexpr uint32_t kPauseSliceMs = 50;
// The longest pause: a day.
constexpr double kMaxPauseMs = 24.0 * 60 * 60 * 1000;

constexpr const char* kProgramExtensions[] = {".EXE", ".COM", ".BAT", ".PIF"};

bool StartsWithOneBackslash(const std::string& text) {
  return !text.empty() && text[0] == '\\' && (text.size() < 2 || text[1] != '\\');
}

bool NamesProgram(const std::string& command) {
  const std::string upper = Upper(command);
  return std::any_of(std::begin(kProgramExtensions), std::end(kProgramExtensions),
                     [&](const char* extension) { return Contains(upper, extension); });
}

// A bare drive ("C:") as a folder is that drive's root, not the folder last
// current on it.
std::string AsFolder(std::string folder) {
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}

}  // namespace

void ReadRunProgramsSection(RunContext& ctx) {
  std::vector<RunEntry>& entries = ctx.Settings.RunEntries;
  entries.clear();
  const SectionRange& r = ctx.Definition.Range(Section::RunPrograms);
  for (int i = r.Open + 1; r.Open && i < r.Close; ++i) {
    const std::string line = Trim(ctx.Definition.Line(i));
    if (line.empty()) continue;
    const std::string upper = Upper(line);
    if (Contains(upper, "NYXUPGRADER.EXE")) FatalNotice(ctx, kUpgraderNotice);
    RunEntry entry;
    const size_t noWait = upper.find("<NOWAIT>");
    if (noWait == std::string::npos) {
      entry.Command = line;
    } else {
      entry.Command = Trim(line.substr(0, noWait));
      entry.Wait = false;
    }
    if (StartsWithOneBackslash(entry.Command)) entry.Command.erase(0, 1);
    entries.push_back(entry);
  }
}

ProgramPlace SplitCommandLine(RunContext& ctx, std::string& command,
                              const std::string& baseFolder) {
  if (command.empty() || baseFolder.empty()) return {};
  if (StartsWithOneBackslash(command)) command.erase(0, 1);
  const bool relative =
      command.empty() || (command[0] != '\\' && (command.size() < 2 || command[1] != ':'));
  if (relative) command = WithoutTrailingBackslash(baseFolder) + "\\" + command;

  // The program ends at a three-letter extension followed by a blank; only
  // the command's first dot is looked at, so a dotted folder name leaves
  // the whole command as the program path.
  std::string programPath = command;
  const size_t dot = command.find('.');
  if (dot != std::string::npos && dot + 4 < command.size() && command[dot + 4] == ' ')
    programPath = command.substr(0, dot + 4);

  ProgramPlace place;
  const size_t slash = programPath.find_last_of('\\');
  place.fileName = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  // The folder is what stands before the backslash in front of the file
  // name, taken where the file name ends the program path (an earlier
  // occurrence of the same text in a folder name must not cut it short).
  const size_t at = programPath.size() - place.fileName.size();
  place.folder = at > 1 ? AsFolder(command.substr(0, at - 1)) : programPath;

  // Failures of these changes are ignored; the folder of a full path also
  // makes its drive current.
  ctx.platform.SetCurrentFolder(baseFolder);
  ctx.platform.SetCurrentFolder(place.folder);
  return place;
}

std::optional<uint32_t> RunAndWait(RunContext& ctx, const std::string& commandLine) {
  const std::unique_ptr<StartedProgram> program = ctx.platform.StartWatchedProgram(commandLine);
  if (!program) return std::nullopt;
  // Between the waits the windows repaint and can be moved; the wait itself
  // sleeps until the program ends or a message comes.
  while (!program->WaitForEnd(kWaitSliceMs)) ctx.host.DoEvents();
  ctx.host.DoEvents();
  const uint32_t exitCode = program->ExitCode();
  if (exitCode == kRestartExitCode) ctx.Flags.RestartRequest = true;
  return exitCode;
}

void Pause(RunContext& ctx, float seconds) {
  if (!(seconds > 0)) return;
  const auto ms = static_cast<uint32_t>(std::lround(std::min(seconds * 1000.0, kMaxPauseMs)));
  // Without a way to rest the thread, waiting would only spin the processor.
  if (!ctx.engineHooks.Sleep) return;
  const uint32_t start = ctx.platform.TickCount();
  for (;;) {
    ctx.host.DoEvents();
    const uint32_t passed = ctx.platform.TickCount() - start;
    if (passed >= ms) return;
    ctx.engineHooks.Sleep(ctx, std::min(ms - passed, kPauseSliceMs));
  }
}

void RunPrograms(RunContext& ctx) {
  const std::string home = ctx.State.InitCurrentDir;
  for (RunEntry& entry : ctx.Run.RunEntries) {
    const ProgramPlace place = SplitCommandLine(ctx, entry.Command, home);
    const bool program = NamesProgram(entry.Command);
    // Only a program can be waited for; anything else is a document.
    if (!program) entry.Wait = false;
    bool started;
    if (entry.Wait) {
      WriteLogLine(ctx, " - RUN PROGRAM: " + entry.Command);
      started = RunAndWait(ctx, entry.Command).has_value();
    } else {
      WriteLogLine(ctx, " - RUN PROGRAM (NO WAIT): " + entry.Command);
      started = program ? ctx.platform.StartProgram(entry.Command)
                        : !entry.Command.empty() &&
                              ctx.platform.OpenDocument(entry.Command, place.folder);
    }
    ActionRecord r(rec::kRun, rec::kStart, entry.Command);
    if (!started) r.Failed();
    LogAction(ctx, started ? " - RUN PROGRAM SUCCESSFUL" : " - RUN PROGRAM FAILED!", r);
    if (!home.empty()) ctx.platform.SetCurrentFolder(home);
  }
}

}  // namespace nyx
