// What happens to failed custom prerequisites: at the load (end, offer,
// run their installers now) and just before the copy (their installers).
#include <algorithm>
#include <new>

#include "actions/run_programs.h"
#include "base/error_numbers.h"
#include "base/text.h"
#include "core/command_line.h"
#include "core/install_log.h"
#include "core/messages.h"
#include "core/shutdown.h"
#include "requirements/missing_requirement.h"
#include "requirements/prerequisites.h"

namespace nyx {

namespace {

// Joins several commands in one RunFiles text. RunPreinstallPrerequisites splits on it after
// upper-casing, so any case of the separator works.
constexpr char kRunSeparator[] = "<RUN>";

// The notice, or in a very silent run the return-error text.
void Tell(RunContext& ctx, const std::string& notice, const std::string& caption,
          const std::string& returnError) {
  // A very silent run shows nothing and writes the return-error text instead.
  if (ctx.SilentLevel == SilentLevel::VerySilent)
    WriteReturnError(ctx, returnError);
  else
    ShowNotice(ctx, notice, caption);
}

std::string MissingCaption(RunContext& ctx) {
  return Message(ctx, msg::Notice) + " - " + ctx.Settings.Name;
}

std::vector<PrerequisiteStatus>& List(RunContext& ctx) { return ctx.State.Prerequisites; }

// The failed prerequisites that prerequisite `p` needs, through its
// REQUIRES: lines and theirs, the deepest first. A chain that comes back to
// a prerequisite it started from ends the run: it can never be satisfied.
void CollectRequired(RunContext& ctx, size_t p, std::vector<size_t>& path, std::vector<size_t>& out) {
  // path is the chain currently being followed and out collects results in post-order. Names are
  // matched case-insensitively, and only the first kMaxPrerequisiteEntries REQUIRES lines are
  // read. The loop test comes before the failed test, so even a loop through passing prerequisites
  // ends the run. Example: A requires B and B requires A gives "A -> B -> A".
  path.push_back(p);
  const std::vector<std::string> requires = List(ctx)[p].Definition.Requires;
  for (size_t n = 0; n < requires.size() && n < kMaxPrerequisiteEntries; ++n) {
    for (size_t j = 0; j < List(ctx).size(); ++j) {
      if (Upper(List(ctx)[j].Definition.Name) != Upper(requires[n])) continue;
      if (std::find(path.begin(), path.end(), j) != path.end()) {
        std::string chain;
        for (size_t k : path) chain += List(ctx)[k].Definition.Name + " -> ";
        chain += List(ctx)[j].Definition.Name;
        EndWithMessage(ctx,
                       "NYXSET.DAT ERROR: The custom prerequisites of the <PREREQUISITES> section "
                       "require each other in a loop (" + chain +
                           "), so they can never be installed. The program cannot be installed.",
                       "The custom prerequisites require each other in a loop (" + chain + ").");
      }
      // A passing requirement is neither collected nor followed further.
      if (!List(ctx)[j].Failed) continue;
      // A requirement reached through two chains is collected only once.
      if (std::find(out.begin(), out.end(), j) != out.end()) continue;
      CollectRequired(ctx, j, path, out);
      // Pushed after its own requirements, so the deepest requirement comes first.
      out.push_back(j);
    }
  }
  path.pop_back();
}

void ShowOffer(RunContext& ctx) {
  // Without a window callback the run ends as if the window were cancelled.
  if (ctx.showMissingRequirement)
    ctx.showMissingRequirement(ctx);
  else
    EndMissingRequirement(ctx);
}

// Shows the window for prerequisite `index` (from 1), keeping the offer
// that was being prepared.
void ShowWindowFor(RunContext& ctx, size_t index) {
  // PrepareOffer overwrites ctx.State.Offer for the requirement, so the outer offer is saved here
  // and put back if the window returns.
  const RequirementOffer kept = ctx.State.Offer;
  PrepareOffer(ctx, static_cast<int>(index + 1));
  ShowOffer(ctx);
  ctx.State.Offer = kept;
}

bool UsesUpdater(OfferKind kind) { return kind == OfferKind::Updater || kind == OfferKind::UpdaterOnLan; }

// A failed requirement R of P, handled before P.
void HandleRequired(RunContext& ctx, size_t p, size_t r) {
  // A RunFiles requirement joins a RunFiles offer by prepending its commands, so it runs first.
  // Example: offer "b.exe" with requirement "a.exe" becomes "a.exe<RUN>b.exe". An updater
  // requirement joins an updater offer as an extra /DL: name. Every other combination shows the
  // requirement's own window first.
  RequirementOffer& offer = ctx.State.Offer;
  const Prerequisite& pd = List(ctx)[p].Definition;
  const Prerequisite rd = List(ctx)[r].Definition;
  switch (rd.Action) {
    case prerequisite_action::RunFiles:
      if (rd.RunFiles.empty()) break;
      if (offer.RequirementDownload == OfferKind::RunFiles) {
        offer.RequirementRunFile = rd.RunFiles + kRunSeparator + offer.RequirementRunFile;
        if (rd.RunNow && pd.Action == prerequisite_action::RunFiles)
          List(ctx)[p].Definition.RunNow = true;
      } else {
        ShowWindowFor(ctx, r);
      }
      break;
    case prerequisite_action::UpdaterOnLan:
    case prerequisite_action::Updater:
      if (rd.UpdaterName.empty() || rd.UpdaterFile.empty()) break;
      if (UsesUpdater(offer.RequirementDownload)) {
        const std::string name =
            ctx.Os.Is64Bit && !rd.UpdaterName64.empty() ? rd.UpdaterName64 : rd.UpdaterName;
        offer.RequirementIUName += " /DL:" + name;
      } else {
        ShowWindowFor(ctx, r);
      }
      break;
    case prerequisite_action::WebPage:
      ShowWindowFor(ctx, r);
      break;
    default:
      // Any other action, including End, ends the run naming the requirement.
      EndForMissingComponent(ctx, rd.Name);
  }
  // Cleared even when nothing was done, so HandleFailedPrerequisites and
  // RunPreinstallPrerequisites skip it when they reach it; its commands may already be chained
  // into p's.
  List(ctx)[r].Failed = false;
}

void HandleOne(RunContext& ctx, size_t p) {
  // Reset first, so a prerequisite that PrepareOffer gives no remedy keeps no offer from an
  // earlier one.
  ctx.State.Offer = RequirementOffer{};  // a prerequisite without remedy has no offer
  PrepareOffer(ctx, static_cast<int>(p + 1));
  RequirementOffer& offer = ctx.State.Offer;
  {
    const Prerequisite& pd = List(ctx)[p].Definition;
    // Put into the offer so that required RunFiles commands can be prepended to it.
    if (pd.Action == prerequisite_action::RunFiles && !pd.RunFiles.empty())
      offer.RequirementRunFile = pd.RunFiles;
  }
  std::vector<size_t> path, required;
  CollectRequired(ctx, p, path, required);
  for (size_t r : required) HandleRequired(ctx, p, r);

  Prerequisite& pd = List(ctx)[p].Definition;
  // A web-page offer with no page at all, neither the 64-bit one nor the plain one, can give
  // nothing, so the run ends.
  if (pd.Action != prerequisite_action::RunFiles && offer.RequirementDownload == OfferKind::WebPage) {
    const std::string page = ctx.Os.Is64Bit && !offer.RequirementWebpage64.empty()
                                 ? offer.RequirementWebpage64
                                 : offer.RequirementWebpage;
    if (page.empty()) EndForMissingComponent(ctx, pd.Name);
  }
  // With RunNow, the window runs the included installers at once and RunFiles is cleared so the
  // preinstall step skips them. Without it, the chained commands are saved for
  // RunPreinstallPrerequisites. Either way no other window is shown here.
  if (pd.Action == prerequisite_action::RunFiles && !offer.RequirementRunFile.empty()) {
    if (pd.RunNow) {
      ShowOffer(ctx);
      pd.RunFiles.clear();
    } else {
      pd.RunFiles = offer.RequirementRunFile;  // with the chained ones, for the preinstall step
    }
    return;
  }
  // Every action other than End and RunFiles shows the window.
  if (pd.Action == prerequisite_action::End) EndForMissingComponent(ctx, pd.Name);
  ShowOffer(ctx);
}

}  // namespace

// The user is told before the log is written. The log gets its header and the reason line, and
// then the run ends.
void EndForMissingComponent(RunContext& ctx, const std::string& name) {
  Tell(ctx, Message(ctx, msg::RequirementMissing) + "\r\n" + name, MissingCaption(ctx),
       name + " is required but has not been installed on this system.");
  CreateInstallLog(ctx);
  WriteLogHeader(ctx);
  WriteLogLine(ctx, "A required component, " + name +
                        ", does not exist on the machine. Therefore program installation cannot "
                        "proceed and will now end.");
  EndSetup(ctx);
}

void HandleFailedPrerequisites(RunContext& ctx) {
  // Runs in list order. Prerequisites that HandleRequired has already cleared as requirements of
  // earlier ones are skipped here.
  for (size_t p = 0; p < List(ctx).size(); ++p) {
    if (!List(ctx)[p].Failed) continue;
    HandleOne(ctx, p);
  }
}

// Any unexpected error of the evaluation ends the run with its number.
[[noreturn]] void UnknownPrerequisiteError(RunContext& ctx, uint32_t number) {
  const std::string text =
      "An unknown error occurred while processing custom prerequisites. The program cannot be "
      "installed. Error #" + std::to_string(number) + ".";
  EndWithMessage(ctx, text, text);
}

void CheckPrerequisites(RunContext& ctx) {
  try {
    // Redirection is off only during evaluation and is reverted before any failed prerequisite is
    // handled.
    const bool redirectionOff = ctx.Settings.InstallAs64Bit && ctx.Os.Is64Bit;
    if (redirectionOff) ctx.platform.DisableFsRedirection();
    EvaluatePrerequisites(ctx, 0);
    if (redirectionOff) ctx.platform.RevertFsRedirection();
    // A command line of just "/DIAG", in any case, evaluates and records diagnostics but acts on
    // no failure.
    if (Upper(Trim(ctx.CommandLine)) != "/DIAG") HandleFailedPrerequisites(ctx);
  } catch (const std::bad_alloc&) {
    UnknownPrerequisiteError(ctx, error::kOutOfMemory);
  } catch (const std::exception&) {
    UnknownPrerequisiteError(ctx, error::kInternalError);
  }
}

// Each prerequisite that still fails, has the RunFiles action and has commands runs its
// "<RUN>"-separated commands in order and is then re-evaluated. A prerequisite that still fails
// ends the run, after opening its download page when a connection exists.
void RunPreinstallPrerequisites(RunContext& ctx) {
  bool begun = false;
  for (size_t p = 0; p < List(ctx).size(); ++p) {
    PrerequisiteStatus& status = List(ctx)[p];
    const Prerequisite& pd = status.Definition;
    if (!status.Failed || pd.Action != prerequisite_action::RunFiles || pd.RunFiles.empty()) continue;
    if (!begun) WriteLogLine(ctx, " - BEGIN Preinstall Prerequisite installations");
    begun = true;
    WriteLogLine(ctx, " - Running all .EXE's needed to install " + pd.Name);
    const std::string home = ctx.State.InitCurrentDir;
    // Starts true, so a text with only empty segments counts as started and goes straight to the
    // re-evaluation.
    bool lastStarted = true;
    std::string last;
    const std::string upper = Upper(pd.RunFiles);
    for (size_t start = 0;;) {
      const size_t at = upper.find(kRunSeparator, start);
      // With no further separator, npos as the length takes the rest of the text.
      std::string command = Trim(pd.RunFiles.substr(start, at == std::string::npos ? at : at - start));
      if (!command.empty()) {
        SplitCommandLine(ctx, command, home);
        WriteLogLine(ctx, " - Running " + command);
        // Only whether the program started is kept; its exit code is ignored.
        lastStarted = RunAndWait(ctx, command).has_value();
        if (!home.empty()) ctx.platform.SetCurrentFolder(home);
        WriteLogLine(ctx, lastStarted ? " - Success" : " - Failed");
        last = command;
      }
      if (at == std::string::npos) break;
      start = at + std::char_traits<char>::length(kRunSeparator);
    }
    // Only the last command's start decides; an earlier command that could not start is only
    // logged.
    if (!lastStarted) {
      WriteLogLine(ctx, " - Failure on " + pd.Name +
                            " - it was NOT successfully installed because the .EXE program could "
                            "not be run.");
      WriteLogLine(ctx, " - ERROR: Because the prerequisite failed, the install cannot continue.");
      RemoveTemporaryFiles(ctx);
      Tell(ctx, "Error: The installation program " + last +
                    " could not be started. This was needed to install the " + pd.Name +
                    " missing requirement. Because it could not run, this program can not be "
                    "installed.",
           {},
           pd.Name + " is required but has not been installed on this system. The included "
                     "installation program could not be run.");
      EndSetup(ctx);
    }
    WriteLogLine(ctx, " - Now retrying " + pd.Name + " to see if it now exists.");
    // Re-evaluated without diagnostics; false means the component now exists.
    if (!EvaluatePrerequisites(ctx, static_cast<int>(p + 1))) {
      WriteLogLine(ctx, " - Success on " + pd.Name + " - it was successfully installed and now exists.");
      continue;
    }
    WriteLogLine(ctx, " - Failure on " + pd.Name + " - it was NOT successfully installed and does NOT exist.");
    WriteLogLine(ctx, " - ERROR: Because the prerequisite failed, the install cannot continue.");
    RemoveTemporaryFiles(ctx);
    Tell(ctx, Message(ctx, msg::RequirementMissing) + "\r\n" + pd.Name, MissingCaption(ctx),
         pd.Name + " is required but has not been installed on this system. Installation from "
                   "included installation program was attempted but was not successful.");
    if (ConnectionState(ctx).connected) {
      // The offer is prepared again for this prerequisite, because HandleOne's offer may belong to
      // another one.
      PrepareOffer(ctx, static_cast<int>(p + 1));
      // The page opens; the install log keeps what this install wrote.
      OpenDownloadPage(ctx);
    }
    EndSetup(ctx);
  }
  if (!begun) return;
  WriteLogLine(ctx, " - END Preinstall Prerequisite installations");
  // Ends the section with an empty log line.
  WriteLogText(ctx, "");
}

}  // namespace nyx
