/*
 * Deals with a prerequisite found missing. PrepareOffer copies the prerequisite's definition into
 * ctx.State.Offer and chooses the remedy (updater, web page or included installers), and
 * AdjustedOfferKind turns an updater offer into the web page when the updater copy or the
 * connection is lacking. RunUpdater and RunIncludedInstallers then apply the remedy and recheck
 * that one prerequisite. Every later function reads the offer, so PrepareOffer must run first. A
 * failed remedy leads to the download page and EndMissingRequirement, which writes the log and
 * calls EndSetup.
 */
#include "requirements/missing_requirement.h"

#include "actions/finishing_actions.h"
#include "actions/run_programs.h"
#include "base/text.h"
#include "core/install_log.h"
#include "core/messages.h"
#include "core/shutdown.h"
#include "engine/file_routines.h"
#include "maker_site.h"  // generated from the build setting
#include "requirements/prerequisites.h"
#include "requirements/updater_preparation.h"

namespace nyx {

namespace {

// A field equal to this after trimming and uppercasing stands for the maker's own component list
// or pages.
constexpr char kMakerMarker[] = "NYX SETUP";
// Matched in any letter case, since SplitRunFiles searches an uppercased copy.
constexpr char kRunSeparator[] = "<RUN>";
constexpr int kWebPageNotice = 80;
constexpr int kUpdaterSucceeded = 79;

bool NamesMaker(const std::string& field) { return Upper(Trim(field)) == kMakerMarker; }

// Lowers ASCII letters only; every other byte is kept.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// For example " Net4 " gives MakerSite() + "/reqnet4.html".
std::string MakerPage(const std::string& name) {
  return MakerSite() + "/req" + Lower(Trim(name)) + ".html";
}

// A notice of the window: the English text, or message 80 in other
// languages.
void ShowFailureNotice(RunContext& ctx, const std::string& english) {
  // A run whose language is not yet chosen also gets the English text.
  ShowNotice(ctx, ctx.Language == Language::English || ctx.Language == Language::NotChosen
                      ? english
                      : Message(ctx, kWebPageNotice));
}

// For example "a.exe <run> b.exe /q" gives "a.exe" and "b.exe /q"; empty or blank pieces are
// dropped. Positions found in the uppercased copy are used on the original, so Upper must keep
// each byte in place.
std::vector<std::string> SplitRunFiles(const std::string& runFiles) {
  std::vector<std::string> commands;
  const std::string upper = Upper(runFiles);
  size_t start = 0;
  for (;;) {
    const size_t at = upper.find(kRunSeparator, start);
    const std::string command = Trim(runFiles.substr(start, at == std::string::npos ? at : at - start));
    if (!command.empty()) commands.push_back(command);
    if (at == std::string::npos) return commands;
    // Skips the separator's five characters.
    start = at + std::char_traits<char>::length(kRunSeparator);
  }
}

// After a failed remedy: the download page where a connection exists, else
// the end.
[[noreturn]] void WebPageOrEnd(RunContext& ctx) {
  // Both ways end the setup, as the [[noreturn]] requires.
  if (ConnectionState(ctx).connected) OpenDownloadPageAndEnd(ctx);
  EndMissingRequirement(ctx);
}

}  // namespace

std::string MakerSite() { return kMakerWebSite; }
std::string MakerComponentList() { return kMakerComponentList; }

Connection ConnectionState(RunContext& ctx) {
  const ConnectionReport report = ctx.platform.QueryConnection();
  Connection c;
  // The offline flag wins over the kind flags even when a connection is reported.
  const bool offline = report.flags & connection_flag::Offline;
  if (report.connected) {
    c.connected = true;
    if (offline)
      c.state = "Offline";
    else if (report.flags & connection_flag::Lan)
      c.state = "LAN";
    else if (report.flags & connection_flag::Modem)
      c.state = "Modem";
    else if (report.flags & connection_flag::Proxy)
      c.state = "Proxy";
    // A connection without a known kind flag keeps the default state of Connection.
    return c;
  }
  // No connection reported: "Offline", unless the network answers alive.
  c.state = "Offline";
  // An alive answer without LAN, WAN or AOL bits still counts as connected but keeps the "Offline"
  // state.
  if (report.alive) {
    c.connected = true;
    if (*report.alive & network_alive::Lan)
      c.state = "LAN";
    else if (*report.alive & (network_alive::Wan | network_alive::Aol))
      c.state = "Modem";
  }
  return c;
}

void PrepareOffer(RunContext& ctx, int index) {
  // `index` counts from 1; `at` throws for 0 or beyond the list.
  PrerequisiteStatus& status = ctx.State.Prerequisites.at(static_cast<size_t>(index) - 1);
  Prerequisite& p = status.Definition;
  // Copied because `p` may no longer be valid after the list grows below.
  const auto action = p.Action;
  // An End action leaves the previous offer untouched.
  if (p.Action == prerequisite_action::End) return;
  RequirementOffer& o = ctx.State.Offer;
  o = RequirementOffer{};
  o.RequirementProgram = p.Name;
  // The offer kind takes the action's numeric value.
  o.RequirementDownload = static_cast<OfferKind>(p.Action);
  o.RequirementLongerWait = p.LongerWait;
  o.RequirementWebpage = p.WebPage;
  o.RequirementWebpage64 = p.WebPage64;
  o.RequirementIUFile = p.UpdaterFile;
  if (NamesMaker(p.UpdaterFile)) o.RequirementIUFile = MakerComponentList();
  if (NamesMaker(p.WebPage) && !Trim(p.UpdaterName).empty()) o.RequirementWebpage = MakerPage(p.UpdaterName);
  if (NamesMaker(p.WebPage64)) {
    // Without a 64-bit updater name, UpdaterName "DotNet" gives MakerSite() +
    // "/reqdotnet-64.html".
    o.RequirementWebpage64 = !Trim(p.UpdaterName64).empty()
                                 ? MakerPage(p.UpdaterName64)
                                 : MakerSite() + "/req" + Lower(Trim(p.UpdaterName)) + "-64.html";
  }
  const bool is64 = ctx.Os.Is64Bit;
  o.RequirementIUName = is64 && !p.UpdaterName64.empty() ? p.UpdaterName64 : p.UpdaterName;
  o.RequirementNumber = index;

  // The overrides run in order, so a later one wins; the RunFiles check at the end outranks them
  // all.
  if (is64 && !p.WebPage64.empty() && p.UpdaterName64.empty()) o.RequirementDownload = OfferKind::WebPage;
  if (!ctx.State.AdminAccount && ctx.Settings.AllowNonAdmin) o.RequirementDownload = OfferKind::WebPage;
  // Without both updater name and file, the web page is offered if one exists; otherwise the setup
  // ends unless the action runs files.
  if (p.UpdaterName.empty() || p.UpdaterFile.empty()) {
    if (!p.WebPage.empty())
      o.RequirementDownload = OfferKind::WebPage;
    else if (p.Action != prerequisite_action::RunFiles)
      EndForMissingComponent(ctx, p.Name);
  }

  // Windows 5.x needs Windows Installer 3.0 before such a component.
  constexpr char kInstaller3[] = "Windows Installer 3.0";
  if (p.SpecialFlag == 1 && ctx.Os.MajorVersion == 5) {
    bool listed = false;
    for (const std::string& r : p.Requires) listed = listed || Upper(r) == Upper(kInstaller3);
    // The added requirement is skipped once Requires is full.
    if (!listed && p.Requires.size() < kMaxPrerequisiteEntries) p.Requires.push_back(kInstaller3);
    bool exists = false;
    for (const PrerequisiteStatus& s : ctx.State.Prerequisites)
      exists = exists || Upper(s.Definition.Name) == Upper(kInstaller3);
    if (!exists) {
      PrerequisiteStatus msi;
      msi.Definition.Name = kInstaller3;
      msi.Definition.FileChecks = {ctx.Folders.SystemFolder + "\\msi.dll>=3.0"};
      msi.Definition.Action = prerequisite_action::Updater;
      msi.Definition.UpdaterName = "MSI31";
      msi.Definition.UpdaterFile = MakerComponentList();
      ctx.State.Prerequisites.push_back(std::move(msi));
      // The new entry's number is the list's size, so only it is evaluated.
      EvaluatePrerequisites(ctx, static_cast<int>(ctx.State.Prerequisites.size()));
    }
  }
  // `p` is not read here: the list may have grown above and moved it.
  if (action == prerequisite_action::RunFiles) o.RequirementDownload = OfferKind::RunFiles;
}

OfferKind AdjustedOfferKind(RunContext& ctx) {
  const OfferKind kind = ctx.State.Offer.RequirementDownload;
  // Kinds other than the two updater ones pass through unchanged.
  if (kind != OfferKind::Updater && kind != OfferKind::UpdaterOnLan) return kind;
  const bool updater = ctx.platform.FileExists(UpdaterWorkingCopy(ctx));
  const Connection c = ConnectionState(ctx);
  if (kind == OfferKind::Updater) return updater && c.connected ? kind : OfferKind::WebPage;
  // A LAN-only updater offer becomes a plain updater offer on LAN, else the web page.
  return updater && c.connected && c.state == "LAN" ? OfferKind::Updater : OfferKind::WebPage;
}

std::string UpdaterCommand(RunContext& ctx) {
  const RequirementOffer& o = ctx.State.Offer;
  // A component name that already holds "/DL:" (any case) also gets /RMODE.
  const bool chained = Contains(Upper(o.RequirementIUName), "/DL:");
  // Each argument is quoted, so that a blank in the list's address or in a
  // component name never splits it into further switches.
  return CommandLineWord(UpdaterWorkingCopy(ctx)) + " \"/URL:" + o.RequirementIUFile + "\"" +
         (chained ? " /RMODE" : "") + " /DL:" + o.RequirementIUName;
}

bool RunIncludedInstallers(RunContext& ctx) {
  const RequirementOffer& o = ctx.State.Offer;
  const std::string home = ctx.State.InitCurrentDir;
  const std::vector<std::string> commands = SplitRunFiles(o.RequirementRunFile);
  // Overwritten by each command, so only the last command's failure to start ends the setup; an
  // earlier one is ignored.
  bool lastStarted = true;
  std::string last;
  for (const std::string& written : commands) {
    last = written;
    SplitCommandLine(ctx, last, home);
    lastStarted = RunAndWait(ctx, last).has_value();
    // Each installer may change the current folder; it goes back to the starting folder before the
    // next one.
    if (!home.empty()) ctx.platform.SetCurrentFolder(home);
  }
  if (!lastStarted) {
    ShowNotice(ctx, "Error: The installation program " + last +
                        " could not be started. The component was not installed and thus this "
                        "program can not be installed.");
    EndMissingRequirement(ctx);
  }
  // A false result from rechecking this prerequisite counts as satisfied.
  if (!EvaluatePrerequisites(ctx, o.RequirementNumber)) return true;
  ShowFailureNotice(ctx,
                    "ERROR: For some reason, the installation did not succeed or there is some "
                    "other problem.  Installation will now end.");
  WebPageOrEnd(ctx);
}

bool RunUpdater(RunContext& ctx) {
  // An empty result, taken here as a failure to run the updater, sends the user to the download
  // page and ends the setup.
  if (!RunAndWait(ctx, UpdaterCommand(ctx))) {
    ShowFailureNotice(ctx, "Error: Could not run the downloader.  You must manually download and "
                           "install this component.");
    OpenDownloadPageAndEnd(ctx);
  }
  if (!EvaluatePrerequisites(ctx, ctx.State.Offer.RequirementNumber)) {
    ShowNotice(ctx, Message(ctx, kUpdaterSucceeded));
    return true;
  }
  // Message 80 is shown here in every language, English included.
  ShowNotice(ctx, Message(ctx, kWebPageNotice));
  WebPageOrEnd(ctx);
}

void OpenDownloadPageAndEnd(RunContext& ctx) {
  OpenDownloadPage(ctx);
  EndMissingRequirement(ctx);
}

void OpenDownloadPage(RunContext& ctx) {
  const RequirementOffer& o = ctx.State.Offer;
  const std::string page =
      ctx.Os.Is64Bit && !o.RequirementWebpage64.empty() ? o.RequirementWebpage64 : o.RequirementWebpage;
  if (!page.empty()) {
    bool opened = false;
    // For Flash the page opens in Internet Explorer, from Program Files where that folder exists;
    // if that program fails to start, OpenWebPage is used.
    if (Contains(Upper(o.RequirementProgram), "FLASH")) {
      const std::string folder = ctx.Folders.ProgramFilesFolder + "\\Internet Explorer";
      const std::string browser =
          FolderExists(ctx, folder) ? folder + "\\IExplore.exe" : std::string("IExplore.exe");
      opened = ctx.platform.StartProgram(CommandLineWord(browser) + " \"" + page + "\"");
    }
    if (!opened) OpenWebPage(ctx, page, false);
  }
}

void EndMissingRequirement(RunContext& ctx) {
  // The log is created and headed here, so the line is written even when no log existed yet.
  CreateInstallLog(ctx);
  WriteLogHeader(ctx);
  WriteLogLine(ctx, "A required component, " + ctx.State.Offer.RequirementProgram +
                        ", does not exist on the machine and was not installed. Therefore "
                        "program installation cannot proceed and will now end.");
  EndSetup(ctx);
}

}  // namespace nyx
