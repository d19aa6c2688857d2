/*
 * Runs the computer checks made at load time and at the folder confirmation: the Windows version
 * and exclusion list, 64-bit file redirection, administrator rights, memory, processor speed,
 * display size and colour depth, and free disk space. RunStartupChecks takes them in a fixed
 * order, with the Windows tests first and the hardware last. Most failures hand a Refusal to
 * RefuseComputer, which tells the user and ends the setup. Sizes arrive as text such as "500M":
 * SizeParts splits them, and the Check functions answer 1 for pass, 0 for fail and -1 when the
 * measure cannot be judged. DecideBaseFolder chooses between an all-users and a per-user install
 * and the folder it starts from.
 */
#include "requirements/system_checks.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "core/registry_helpers.h"
#include "core/shutdown.h"
#include "core/system_facts.h"
#include "core/value_reading.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "engine/upgrades.h"
#include "requirements/updater_preparation.h"
#include "requirements/windows_versions.h"

namespace nyx {

namespace {

constexpr char kUnsupportedWindows[] = "Your version of Windows is not supported.";
constexpr char kNewerWindowsBox[] =
    "Your operating system is not supported by this installer version. Please check with the "
    "provider of this program for an update.";
constexpr char kRedirectionNotice[] =
    "Error: 64-Bit file redirection not working correctly. You cannot install this program.";
constexpr char kRedirectionReturnError[] = "64-Bit file redirection is not working correctly.";
constexpr char kAdminSettingsClash[] =
    "NYXSET.DAT ERROR:You cannot use the BYPASSADMINCHECK:1 setting if you also use the "
    "ALLOWNONADMIN:1 setting.  If you want to allow a non-admin to install, just use the "
    "ALLOWNONADMIN:1 setting and remove the BYPASSADMINCHECK:1 setting.";
constexpr char kAdministratorRequired[] = "Administrator account required to install this.";
constexpr char kItanium[] = "IA64";
constexpr char kProgramFolderKeyword[] = "<PROGRAMFOLDER>";
constexpr char kCurrentUserRoot[] = "HKEY_CURRENT_USER";
constexpr int kAppDataFolderId = 0x1A;
// Windows majors above this are refused unless NoLimitOs is set; majors below 4 are refused
// always.
constexpr uint32_t kNewestKnownMajor = 6;

// "500M" -> 500 and 'M'; a text without a unit letter counts as bytes.
std::pair<double, char> SizeParts(const std::string& text) {
  const std::string t = Upper(Trim(text));
  const size_t length = NumberLengthAt(t);
  const double value = length ? LeadingNumber(t) : 0.0;
  const std::string rest = Trim(t.substr(length));
  const char unit = rest.empty() ? 'B' : rest[0];
  return {value, unit};
}

bool SmallUnit(char unit) { return unit == 'B' || unit == 'K'; }

// A requirement against a measured size once the small units are settled:
// megabytes from 1000 on compare as gigabytes (one decimal, a half to the
// even digit); gigabytes wanted against megabytes found never pass.
int CompareSizes(std::pair<double, char> needed, std::pair<double, char> have, bool equalPasses) {
  auto [need, needUnit] = needed;
  const auto [value, unit] = have;
  // Equal units compare the numbers directly. Example: 1250M against gigabytes becomes
  // nearbyint(12.5) = 12, then 1.2; 1500M becomes 1.5; 800M passes at once.
  if (needUnit == 'M' && unit == 'G') {
    if (need < 1000) return 1;
    need = std::nearbyint(need / 100) / 10;
  } else if (needUnit == 'G' && unit == 'M') {
    return 0;
  }
  // Memory passes at an equal size; disk space needs strictly more.
  return (equalPasses ? need <= value : need < value) ? 1 : 0;
}

bool Unknown(const std::string& sizeText) {
  // Empty, 0B or negative text means the measurement failed, and the checks answer -1 for it.
  return sizeText.empty() || sizeText == "0B" || sizeText[0] == '-';
}

bool English(const RunContext& ctx) { return ctx.Language == Language::English; }

bool DiagnosticRun(const RunContext& ctx) { return HasSwitch(ctx.CommandLine, Switch::Diag); }

[[noreturn]] void RefuseWindows(RunContext& ctx, std::string errorBox = {}) {
  RefuseComputer(ctx, {Message(ctx, msg::NotCompatible), kUnsupportedWindows, std::move(errorBox)});
}

[[noreturn]] void RefuseNonAdministrator(RunContext& ctx) {
  RefuseComputer(ctx, {Message(ctx, msg::NotAdministrator), kAdministratorRequired});
}

// Switching the 64-bit redirection off and on again must work before a
// 64-bit install relies on it.
bool RedirectionWorks(RunContext& ctx) {
  // False when either switch fails; the revert is tried only after a successful disable.
  if (!ctx.platform.DisableFsRedirection()) return false;
  return ctx.platform.RevertFsRedirection();
}

bool ItaniumProcessor(RunContext& ctx) {
  // Either variable set to IA64, in any case and with blanks around it, counts; an absent variable
  // reads as empty.
  for (const char* name : {"PROCESSOR_ARCHITECTURE", "PROCESSOR_ARCHITEW6432"})
    if (Upper(Trim(ctx.platform.EnvironmentVariable(name).value_or(""))) == kItanium) return true;
  return false;
}

// The administrator test. Sets who the install is for when it is decided
// here: an administrator, or a bypassed test, installs for all users.
void CheckAdministrator(RunContext& ctx) {
  InstallState& s = ctx.State;
  const SetupSettings& set = ctx.Settings;
  // These defaults stand when the test is bypassed, so a bypassed run counts as an administrator
  // account.
  s.InstallRights = InstallRights::AllUsers;
  s.AdminAccount = true;
  if (set.BypassAdminCheck) {
    if (set.AllowNonAdmin) FatalNotice(ctx, kAdminSettingsClash);
    return;
  }
  s.AdminAccount = IsAdministrator(ctx);
  // A diagnostic run goes on as a non-administrator instead of ending.
  if (!s.AdminAccount && !set.AllowNonAdmin && !DiagnosticRun(ctx)) RefuseNonAdministrator(ctx);
}

// --- hardware ---------------------------------------------------------------------------

Refusal MemoryRefusal(RunContext& ctx, const std::string& detected) {
  const std::string& ram = ctx.Settings.Ram;
  const std::string facts = "your computer must have " + ram +
                            "B of memory (RAM). Your computer only has " + detected +
                            "B of memory.";
  // The return error starts a sentence where the notice goes on with one.
  std::string returnFacts = facts;
  // facts starts with "your"; the capital gives "Not enough memory (RAM). Your computer must have
  // 512MB ..." when Ram is 512M.
  returnFacts[0] = 'Y';
  return {English(ctx) ? "Error: To install this program, " + facts
                       : Message(ctx, msg::RequirementMissing) + " " + ram + "B RAM (memory).",
          "Not enough memory (RAM). " + returnFacts};
}

Refusal ProcessorRefusal(RunContext& ctx, const std::string& required, const std::string& detected) {
  const std::string facts = "CPU speed must be at least " + required +
                            ". Your computer's CPU speed is " + detected + ".";
  // Only English runs get the sentence with both speeds; other languages get message
  // RequirementMissing and the required speed alone.
  return {English(ctx) ? "Error: To install this program, your computer's " + facts
                       : Message(ctx, msg::RequirementMissing) + " " + required + " CPU.",
          "Not enough CPU speed. Your computer's " + facts};
}

Refusal DisplaySizeRefusal(RunContext& ctx, const DisplaySize& screen) {
  const SetupSettings& set = ctx.Settings;
  const std::string wanted =
      std::to_string(set.VideoResWidth) + "x" + std::to_string(set.VideoResHeight);
  const std::string facts = "must have a display resolution of at least " + wanted +
                            ". Your computer's display resolution is " +
                            std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                            ".";
  return {English(ctx) ? "Error: To install this program, your computer " + facts
                       : Message(ctx, msg::RequirementMissing) + " " + wanted + " " +
                             Message(ctx, msg::DisplayResolution),
          "Display resolution inadequate. Your computer " + facts};
}

Refusal ColourDepthRefusal(RunContext& ctx, int detected) {
  const SetupSettings& set = ctx.Settings;
  const std::string bits = std::to_string(set.VideoBit);
  const std::string facts = "must have a display resolution with at least " + bits +
                            " bits. Your computer's display resolution only has " +
                            std::to_string(detected) + " bits.";
  return {English(ctx) ? "Error: To install this program, your computer " + facts
                       : Message(ctx, msg::RequirementMissing) + " " +
                             std::to_string(set.VideoResWidth) + "x" +
                             std::to_string(set.VideoResHeight) + "x" + bits + " " +
                             Message(ctx, msg::DisplayResolution),
          "Display color depth inadequate. Your computer " + facts};
}

// --- the per-user decision ---------------------------------------------------------------

bool UpgradeKind(SetupType type) {
  return type == SetupType::ApplicationWithUpgradeSupport || type == SetupType::UpgradeOnly ||
         type == SetupType::Patch;
}

// The folder a target path lies in, or the nearest folder above it that
// exists: a non-administrator must be able to create what is missing there.
std::string NearestFolder(RunContext& ctx, const std::string& target) {
  std::string folder = target;
  for (;;) {
    const size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos) return folder;
    folder.erase(slash);
    if (folder.size() <= 2 || FolderExists(ctx, folder)) return folder;
  }
}

bool TargetsWritable(RunContext& ctx) {
  for (const InstallEntry& e : ctx.Settings.InstallEntries) {
    // Uninstaller entries and destinations under <PROGRAMFOLDER> are not tested here; the first
    // folder that cannot be written fails the per-user install.
    if (e.IsUninstaller || Contains(Upper(e.Destination), kProgramFolderKeyword)) continue;
    if (!TestFolderWritable(ctx, NearestFolder(ctx, e.Destination))) return false;
  }
  return true;
}

// Only the full root name counts, found anywhere in the key text; an abbreviated root does not.
bool NamesCurrentUser(const std::string& key) { return Contains(Upper(key), kCurrentUserRoot); }

bool RegistryForCurrentUser(const RegistryStatements& r) {
  // Every statement of the four kinds must name the current user's root; a definition with none of
  // them passes.
  for (const DeleteValueStatement& d : r.DeleteValues)
    if (!NamesCurrentUser(d.Key)) return false;
  for (const std::string& key : r.DeleteKeys)
    if (!NamesCurrentUser(key)) return false;
  for (const std::string& key : r.CreateKeys)
    if (!NamesCurrentUser(key)) return false;
  for (const SetKeyValueStatement& v : r.SetKeyValues)
    if (!NamesCurrentUser(v.Key)) return false;
  return true;
}

bool InsideFolder(const std::string& path, const std::string& folder) {
  // A case-insensitive substring test, not a prefix test; an empty folder never matches.
  return !folder.empty() && Contains(Upper(path), Upper(folder));
}

}  // namespace

// --- refusals ---------------------------------------------------------------------------

void RefuseComputer(RunContext& ctx, const Refusal& refusal) {
  // noticeInEveryRun sends the notice through FatalNotice first; the error box is left out only in
  // a very silent run, and EndSetup is reached by every refusal that gets this far.
  if (refusal.noticeInEveryRun) FatalNotice(ctx, refusal.notice);
  TellUser(ctx, refusal.notice, refusal.returnError);
  if (!refusal.errorBox.empty() && ctx.SilentLevel != SilentLevel::VerySilent)
    ctx.platform.ShowMessageBox(refusal.errorBox, "Error", MessageBoxIcon::None);
  EndSetup(ctx);
}

void AddWindowsExclusions(std::string& list, std::string_view tokens) {
  // Example: list "XP" with tokens "xp, Vista," gives "XP,Vista": tokens are trimmed, blanks
  // skipped, compared without case against each list entry, and appended in their own case.
  size_t start = 0;
  while (start <= tokens.size()) {
    size_t comma = tokens.find(',', start);
    if (comma == std::string_view::npos) comma = tokens.size();
    const std::string token = Trim(tokens.substr(start, comma - start));
    start = comma + 1;
    if (token.empty()) continue;
    bool held = false;
    const std::string upperList = Upper(list);
    for (size_t at = 0; at <= upperList.size() && !held;) {
      size_t end = upperList.find(',', at);
      if (end == std::string::npos) end = upperList.size();
      held = Trim(std::string_view(upperList).substr(at, end - at)) == Upper(token);
      at = end + 1;
    }
    if (!held) list += (Trim(list).empty() ? "" : ",") + token;
  }
}

// --- the load-time checks ------------------------------------------------------------------

void RunStartupChecks(RunContext& ctx) {
  const OsInfo& os = ctx.Os;
  const SetupSettings& set = ctx.Settings;
  // These Windows tests come before the bypass switch is read, so they refuse even with it.
  if (os.MajorVersion < 4) RefuseWindows(ctx);
  if (!set.NoLimitOs && os.MajorVersion > kNewestKnownMajor) RefuseWindows(ctx, kNewerWindowsBox);

  // The run's own exclusion list: the definition's, a 64-bit install
  // excludes every 32-bit Windows, and each prerequisite adds its own.
  std::string excluded = set.NoInstall;
  if (set.InstallAs64Bit) excluded += ",ALL32BIT";
  // Tested only for a 64-bit install on 64-bit Windows.
  if (set.InstallAs64Bit && os.Is64Bit && !RedirectionWorks(ctx))
    RefuseComputer(ctx, {kRedirectionNotice, kRedirectionReturnError});
  for (const Prerequisite& p : set.Prerequisites) AddWindowsExclusions(excluded, p.WindowsExclusions);
  const bool bypass = HasSwitch(ctx.CommandLine, Switch::BypassChecks);
  // An Itanium processor is refused only when some exclusion is listed. The bypass switch skips
  // this whole test; a diagnostic run does not.
  if (!bypass && !Trim(excluded).empty() && (WindowsMatches(os, excluded) || ItaniumProcessor(ctx)))
    RefuseWindows(ctx);

  SelectRegistryView(ctx, RegistryViewRule::General);
  CheckAdministrator(ctx);
  // The well-known folders were found at start-up. The updater is only
  // offered later; a setup without it offers a web page instead.
  PrepareUpdater(ctx);
  // Bypass and diagnostic runs still choose the registry view, test the administrator and prepare
  // the updater; only the hardware is skipped.
  if (bypass || DiagnosticRun(ctx)) return;
  // Only the first failed hardware requirement is reported.
  if (const auto refusal = HardwareRefusal(ctx)) RefuseComputer(ctx, *refusal);
}

bool IsAdministrator(RunContext& ctx) {
  // Non-NT Windows counts as administrator; an NT answer that cannot be read counts as not
  // administrator.
  if (!ctx.Os.IsNt) return true;
  return ctx.platform.IsAdministrator().value_or(false);
}

int MemoryCheck(const std::string& requirement, const std::string& detected) {
  // Example: requirement 512M against 2G found passes at once, because megabytes under 1000 pass
  // against gigabytes; 2G against 1.9G fails. A size found in bytes or kilobytes cannot be judged
  // (-1), while a requirement in them always passes.
  if (Unknown(detected)) return -1;
  const auto have = SizeParts(detected);
  const auto needed = SizeParts(requirement);
  if (SmallUnit(have.second)) return -1;
  if (SmallUnit(needed.second)) return 1;
  return CompareSizes(needed, have, true);
}

int DiskCheck(const std::string& requirement, const std::string& freeText) {
  if (Unknown(freeText)) return -1;
  const auto free = SizeParts(freeText);
  const auto needed = SizeParts(requirement);
  // Unlike memory, free space reported in bytes or kilobytes fails outright, and equal space fails
  // too.
  if (SmallUnit(free.second)) return 0;
  if (SmallUnit(needed.second)) return 1;
  return CompareSizes(needed, free, false);
}

int ProcessorCheck(const std::string& requirement, uint64_t speedMhz, std::string* shown) {
  const std::string r = Upper(requirement);
  // The unit is the first M, or else the first G. "2.4GHZ" needs 2400 and shows "2.4 Ghz";
  // "800MHZ" needs 800; "1000" without a unit is read as megahertz.
  size_t unit = r.find('M');
  const bool giga = unit == std::string::npos;
  if (giga) unit = r.find('G');
  const std::string number = Trim(r.substr(0, unit));
  if (shown) *shown = number + (giga && unit != std::string::npos ? " Ghz" : " Mhz");
  // shown is filled even when the speed is unknown (0), which answers -1.
  if (speedMhz == 0) return -1;
  double needed = LeadingNumber(number);
  if (giga && unit != std::string::npos) needed *= 1000;
  return static_cast<double>(speedMhz) >= needed ? 1 : 0;
}

std::optional<Refusal> HardwareRefusal(RunContext& ctx) {
  const SetupSettings& set = ctx.Settings;
  Platform& p = ctx.platform;
  std::optional<Refusal> memory, processor, display, depth;
  // Every requirement is measured even after one fails; a measurement that cannot be read leaves
  // its check passed.
  if (!Trim(set.Ram).empty()) {
    const auto status = p.PhysicalMemory();
    const std::string detected = status ? MemorySizeText(status->totalBytes) : "";
    if (MemoryCheck(set.Ram, detected) == 0) memory = MemoryRefusal(ctx, detected);
  }
  if (!Trim(set.Cpu).empty()) {
    const uint64_t mhz = ProcessorSpeedMhz(p);
    std::string required;
    if (ProcessorCheck(set.Cpu, mhz, &required) == 0)
      processor = ProcessorRefusal(ctx, required, std::to_string(mhz) + " Mhz");
  }
  if (set.VideoResWidth > 0) {
    const auto screen = p.PrimaryDisplaySize();
    if (screen && (set.VideoResWidth > screen->width || set.VideoResHeight > screen->height))
      display = DisplaySizeRefusal(ctx, *screen);
  }
  if (set.VideoBit > 0) {
    const auto bits = p.DisplayBitsPerPixel();
    // A reported depth below 2 bits never refuses.
    if (bits && *bits >= 2 && set.VideoBit > *bits) depth = ColourDepthRefusal(ctx, *bits);
  }
  for (auto* failed : {&memory, &processor, &display, &depth})
    if (*failed) return *failed;
  return std::nullopt;
}

// --- who the install is for ------------------------------------------------------------------

bool CanInstallPerUser(RunContext& ctx, std::string& baseFolder) {
  const OsInfo& os = ctx.Os;
  // Windows NT 4.0 never installs per user.
  if (os.IsNt && os.MajorVersion == 4 && os.MinorVersion == 0) return false;
  if (ctx.Folders.AdminFoldersUsed) return false;
  // The updater of this project downloads through the system's own HTTP
  // stack and needs no transfer control in the system folder.
  const std::string& programFiles = ctx.Folders.ProgramFilesFolder;
  // baseFolder is written before the later tests, so it holds a folder even when false is
  // returned.
  if (!programFiles.empty() && TestFolderWritable(ctx, programFiles)) {
    baseFolder = programFiles;
  } else {
    baseFolder = SpecialFolderPath(ctx, kAppDataFolderId);
    if (baseFolder.empty()) return false;
  }
  // For the upgrade kinds, an earlier installation that is found must lie in a writable folder.
  if (UpgradeKind(ctx.Settings.DeclaredType) && FindEarlierInstallation(ctx) &&
      !TestFolderWritable(ctx, ctx.State.OldInstallFolder))
    return false;
  if (!TargetsWritable(ctx)) return false;
  if (!RegistryForCurrentUser(ctx.Settings.Registry)) return false;
  // Recorded only after every test has passed, and only when the definition has links.
  if (!ctx.Settings.Links.empty()) ctx.State.LoadLinkScopeSwitches.push_back(1);
  return true;
}

std::string DecideBaseFolder(RunContext& ctx) {
  const SetupSettings& set = ctx.Settings;
  InstallState& s = ctx.State;
  const std::string& initial = set.InitialBasePath;
  const bool initialSet = !Trim(initial).empty();
  const bool initialExists = initialSet && ctx.platform.FolderExists(initial);
  const std::string& programFiles = ctx.Folders.ProgramFilesFolder;
  s.PerUserBaseFolder.clear();
  // Administrator mode applies when non-administrators are not allowed, when the account is one,
  // or when the test was bypassed. It installs for all users from an existing InitialBasePath, or
  // else from the program files folder.
  const bool administratorMode = !set.AllowNonAdmin || s.AdminAccount || set.BypassAdminCheck;
  if (administratorMode) {
    s.InstallRights = InstallRights::AllUsers;
    return initialExists ? initial : programFiles;
  }
  std::string perUser;
  if (!CanInstallPerUser(ctx, perUser)) {
    // A diagnostic run falls back to an all-users install instead of ending.
    if (!DiagnosticRun(ctx)) RefuseNonAdministrator(ctx);
    s.InstallRights = InstallRights::AllUsers;
    return initialExists ? initial : programFiles;
  }
  s.InstallRights = InstallRights::CurrentUser;
  s.PerUserBaseFolder = perUser;
  // A per-user install whose starting path lies inside the Windows or system folder ends the run,
  // with the notice shown in every run.
  if (initialSet && (InsideFolder(initial, ctx.Folders.WindowsFolder) ||
                     InsideFolder(initial, ctx.Folders.SystemFolder)))
    RefuseComputer(ctx, {Message(ctx, msg::NotAdministrator), kAdministratorRequired, "", true});
  // Example: an existing D:\Apps\Tool is kept; an existing path under the program files folder, or
  // one that does not exist, gives way to the per-user folder.
  if (initialExists && !InsideFolder(initial, programFiles)) return initial;
  return perUser;
}

// --- disk space at the folder confirmation ------------------------------------------------

bool CheckDiskSpace(RunContext& ctx) {
  // True only when the space is short in a run that goes on. No requirement, no program path,
  // enough space or a size that cannot be judged gives false.
  const std::string needed = Trim(ctx.Settings.Hd);
  const std::string& path = ctx.State.ProgramPath;
  if (needed.empty() || path.empty()) return false;
  // The root comes from the path's first character: D:\Apps gives D:\.
  const auto freeBytes = ctx.platform.DiskFreeBytes(path.substr(0, 1) + ":\\");
  const std::string free = SizeText(freeBytes.value_or(0));
  if (DiskCheck(needed, free) != 0) return false;
  const Refusal refusal{
      English(ctx) ? "Error: The drive you selected does not have enough disk space to install "
                     "this program. This program requires " +
                         needed + "B of space.  The drive you selected has " + free +
                         "B of space. Please select a different drive."
                   : Message(ctx, msg::RequirementMissing) + " " + needed + "B HD disk space.",
      "Not enough disk space to install. " + needed +
          "B of space is required, but your default drive only has " + free + "B of space."};
  // A user can choose another drive; a silent run cannot.
  if (IsSilent(ctx.SilentLevel)) RefuseComputer(ctx, refusal);
  TellUser(ctx, refusal.notice, refusal.returnError);
  return true;
}

}  // namespace nyx
