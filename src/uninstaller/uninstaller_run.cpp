/*
 * Carries one uninstaller run from its command line to its exit code. It reads the switches,
 * surveys the installation and reports a refusal when the survey makes one. Otherwise the first
 * phase asks for rights, confirmation and a closed main program, then hands over to a copy in the
 * temporary folder. The second phase, or a first phase whose copy could not start, carries out the
 * removal plan with a progress window. It sends its result to the first phase between the plan's
 * steps and its final steps.
 */
#include "uninstaller/uninstaller_run.h"

#include <windows.h>

#include <memory>

#include "base/text.h"
#include "platform/win32/text_convert.h"
#include "uninstall/invocation.h"
#include "uninstall/register_later.h"
#include "uninstall/removal.h"
#include "uninstall/removal_plan.h"
#include "uninstall/session.h"
#include "uninstall/survey.h"
#include "uninstall/uninstall_messages.h"
#include "uninstaller/elevation.h"
#include "uninstaller/self_removal.h"
#include "uninstaller/uninstaller_windows.h"

namespace nyx::uninstaller {

namespace {

using namespace nyx::uninstall;

// Held for the whole run: a setup that removes an earlier version waits
// while it exists.
constexpr wchar_t kMutexName[] = L"NYXUNINSTALL";

// Opens or creates the named mutex for the run and keeps the handle even when not owned, so the
// mutex exists while this process runs.
class RemovalMutex {
 public:
  explicit RemovalMutex(bool own) : handle_(CreateMutexW(nullptr, FALSE, kMutexName)) {
    // The second phase owns it unless a removal around this one does (a
    // patch removed from its program's RUNPROGRAMS); it never waits for it.
    if (own && handle_) owned_ = WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
  }
  // Releases only what the constructor took; a mutex that could not be opened has a null handle
  // and is skipped.
  ~RemovalMutex() {
    if (owned_) ReleaseMutex(handle_);
    if (handle_) CloseHandle(handle_);
  }
  RemovalMutex(const RemovalMutex&) = delete;
  RemovalMutex& operator=(const RemovalMutex&) = delete;

 private:
  HANDLE handle_;
  bool owned_ = false;
};

// The state that one run shares among the helpers below; survey, language and caption are filled
// in by RunUninstaller after construction.
struct Run {
  Platform& platform;
  Invocation invocation;
  SurveyResult survey;
  Language language = Language::English;
  std::string caption;

  const UninstallDefinition& definition() const { return survey.Inputs.Definition; }
  std::string program() const { return Trim(definition().Title); }
  // Questions are asked only when the invocation is neither Auto nor Silent.
  bool interactive() const { return !invocation.Auto && !invocation.Silent; }
  std::string text(int id, const std::vector<std::string>& parts = {}) const {
    return Text(platform, language, id, parts);
  }
};

// A file that a running program holds cannot be opened for writing.
bool InUse(const std::string& path) {
  // Opening for writing with every kind of sharing fails with a sharing violation when another
  // process holds the file; any other failure, such as denied access, counts as not in use.
  HANDLE h = CreateFileW(win32::Wide(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// The program is asked to be closed first, so that its files can go now.
bool MainProgramClosed(const Run& run) {
  const std::string& program = run.definition().MainProgram;
  // With no main program named, or none on disk, there is nothing to close.
  if (program.empty() || !run.platform.FileExists(program)) return true;
  // Asks again each time the file is still held; declining stops before anything is removed.
  while (InUse(program))
    if (!AskRetry(run.caption, run.text(text::ProgramRunning, {run.program(), program})))
      return false;
  return true;
}

// Shows the survey's refusal unless the run is silent, and exits with the report's code.
int Refuse(Run& run) {
  const Report report =
      RefusalReport(run.platform, run.language, run.survey, run.invocation.DefinitionFile);
  if (!run.invocation.Silent) Tell(run.caption, report.Text, report.Icon);
  return report.ExitCode;
}

int Remove(Run& run, LauncherLink* launcher) {
  // The plan keeps the registry when the invocation asks for it, and it knows whether questions
  // may be asked.
  const RemovalPlan plan =
      PlanRemoval(run.survey.Inputs, {run.invocation.KeepRegistry, run.interactive()});
  const RemovalInputs& in = run.survey.Inputs;
  ProgressRun progress;
  progress.Caption = run.caption;
  progress.Heading = run.text(text::Removing, {run.program()});
  progress.Silent = run.invocation.Silent;
  // Builds the question for the given folders, joined by line breaks with none after the last.
  progress.Question = [&run](const std::vector<std::string>& folders) {
    std::string list;
    for (const std::string& f : folders) list += (list.empty() ? "" : "\n") + f;
    return run.text(text::AskForeignFiles, {run.program(), list});
  };
  RemovalOutcome outcome;
  std::string logFile;
  RunWithProgress(progress, [&](RemovalHost& host) {
    Removal removal(run.platform, host, in.Windows64, in.ProgramFolder);
    removal.CarryOut(plan.Steps);
    // Sends the result after the main steps and waits for the first phase to end. The final steps
    // can then delete the first phase's file, which is free only once that phase has ended.
    if (launcher) {
      launcher->Report(removal.Outcome().Problems.empty() ? kExitRemoved : kExitNotRemoved);
      launcher->WaitForLauncherEnd();
    }
    removal.CarryOut(plan.FinalSteps);
    outcome = removal.Outcome();
    logFile = KeepLogWhenNeeded(run.platform, run.definition(), outcome);
  });
  const Report report = RemovalReport(run.platform, run.definition(), outcome, logFile);
  // "/AUTO" tells only what needs the user: a restart, or what stayed.
  const bool tell = run.interactive() || (!run.invocation.Silent &&
                                          (outcome.RestartNeeded() || !outcome.Problems.empty()));
  if (tell) Tell(run.caption, report.Text, report.Icon);
  // The web page opens only after a full removal that the user started.
  if (run.interactive() && report.ExitCode == kExitRemoved) {
    const std::string page = WebPageToOpen(run.definition());
    if (!page.empty()) run.platform.OpenDocument(page, "");
  }
  return report.ExitCode;
}

}  // namespace

int RunUninstaller(Platform& platform, const std::string& commandLine, const std::string& ownFile) {
  // The switches are read from the command line without the program's own path.
  Run run{platform, ReadInvocation(ArgumentsAfterProgram(commandLine, ownFile)), {}, {}, {}};
  Invocation& invocation = run.invocation;
  // A register-later run only registers the listed files and reports success.
  if (invocation.RegisterLater) {
    RegisterListedFiles(platform, invocation.RegisterLaterFolder);
    return kExitRemoved;
  }
  // The definition path is made absolute before the current folder changes below.
  invocation.DefinitionFile = AbsolutePath(invocation.DefinitionFile, platform.CurrentFolder());
  // No folder of the program may be this process's current folder: it could
  // not be removed then.
  const std::string temp = platform.TempFolder();
  platform.SetCurrentFolder(temp);
  const RemovalMutex mutex(invocation.SecondPhase);
  std::unique_ptr<LauncherLink> launcher;
  if (invocation.SecondPhase) launcher = std::make_unique<LauncherLink>(invocation);

  // In the second phase the uninstaller is the first phase's file in the program folder, not this
  // copy in the temporary folder.
  const std::string uninstallerFile = invocation.SecondPhase ? invocation.LauncherFile : ownFile;
  run.survey = SurveyInstallation(platform, invocation.DefinitionFile, uninstallerFile,
                                  GatherProtectedPlaces(platform));
  run.language = MessagesLanguage(platform, run.survey);
  run.caption = Caption(platform, run.language, run.survey);
  if (run.survey.Refusal != Refusal::None) return Refuse(run);

  if (!invocation.SecondPhase) {
    const UninstallDefinition& d = run.definition();
    // Elevated keeps a restarted run from asking again when Windows still reports no rights.
    if ((d.AdminInstall || d.RequiresElevatedAdmin) && !invocation.Elevated &&
        !RunsWithAdministratorRights()) {
      Invocation again = invocation;
      again.Elevated = true;
      const Elevated elevated = RunAsAdministrator(ownFile, RemovalArguments(again));
      // A declined request counts as the user saying no only when questions could be asked;
      // otherwise it is a removal that did not happen.
      if (elevated.Declined) return run.interactive() ? kExitDeclined : kExitNotRemoved;
      // A restarted run that could not start counts as not removed.
      return elevated.ExitCode.value_or(kExitNotRemoved);
    }
    if (run.interactive()) {
      if (!AskYesNo(run.caption, run.text(text::Confirm, {run.program()}), false))
        return kExitDeclined;
      if (!MainProgramClosed(run)) return kExitDeclined;
    }
    // When the copy runs, its result becomes this process's exit code and nothing is removed here.
    if (const auto result = HandOverToCopy(invocation, ownFile, temp)) return *result;
    // No copy could run: the removal runs here, and this file goes at the
    // next restart.
  }
  // The launcher is null in the first phase, so no result is sent.
  return Remove(run, launcher.get());
}

}  // namespace nyx::uninstaller
