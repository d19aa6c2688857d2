#include "engine/folders.h"

#include <cstdint>
#include <exception>
#include <new>
#include <utility>

#include "base/error_numbers.h"
#include "base/text.h"
#include "engine/file_routines.h"
#include "core/install_log.h"
#include "core/registry_helpers.h"
#include "core/run_context.h"
#include "core/shutdown.h"

namespace nyx {

namespace {

// Shell special folder ids.
constexpr int kWindowsId = 0x24;
constexpr int kSystemId = 0x25;
constexpr int kProgramFilesId = 0x26;
constexpr int kCommonFilesId = 0x2B;
constexpr int kMyDocumentsId = 0x05;

constexpr char kProgramFolderKeyword[] = "<PROGRAMFOLDER>";
constexpr char kLinkLocationMarker[] = "<LOCATION>";
constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// A search text that no location holds: the pair cannot switch.
constexpr char kNeverMatches[] = "999999999999999999999";

constexpr char kFoldersErrorNotice[] =
    "Setup Error: An error occurred while working with the folders on your computer.  If you are "
    "using Win95/98, please try this program again on a newer version of Windows.  If you are "
    "using Win2000, XP, or greater, make sure you have Administrator rights.";
constexpr char kFoldersErrorReturn[] =
    "An error occurred while working with the folders on your computer (correctfolders error).";
constexpr char kSecondPassErrorNotice[] =
    "Setup Error: Problem in working with setup definition file...Setup has been aborted.";

// All-users folders and their current-user counterparts. A non-administrator
// installs for himself, so his links go to the second folder of each pair.
struct ScopePair {
  int allUsers;
  int currentUser;
};
constexpr ScopePair kScopePairs[] = {{0x19, 0x00}, {0x16, 0x0B}, {0x17, 0x02}, {0x18, 0x07},
                                     {0x1F, 0x06}, {0x2E, 0x05}, {0x2D, 0x15}, {0x23, 0x1A}};

// The Location keywords of a LINKS line, all-users form and current-user form.
struct LinkKeywordPair {
  const char* allUsers;
  const char* currentUser;
};
constexpr LinkKeywordPair kLinkKeywordPairs[] = {{"DESKTOPALL", "DESKTOPUSER"},
                                                 {"STARTMENUALL", "STARTMENUUSER"},
                                                 {"PROGRAMSALL", "PROGRAMSUSER"},
                                                 {"STARTUPALL", "STARTUPUSER"}};

// --- small text helpers ------------------------------------------------------------

std::string Join(const std::string& folder, const char* tail) {
  return folder.empty() ? std::string() : folder + tail;
}

// Blank means unknown; otherwise one trailing backslash goes.
std::string Settled(const std::string& answer, const char* lastResort = "") {
  return Trim(answer).empty() ? lastResort : WithoutTrailingBackslash(answer);
}

// Replaces every occurrence of `keyword` (upper case, matched in any case),
// left to right; `with` gives the replacement for the occurrence at `pos`.
// Returns whether any was found.
template <typename With>
bool ReplaceEvery(std::string& line, const std::string& keyword, With with) {
  bool found = false;
  size_t from = 0;
  // The upper-cased line follows each replacement (upper-casing keeps every
  // byte's place), so a line of many keywords is not upper-cased for each.
  std::string upper = Upper(line);
  for (size_t pos; (pos = upper.find(keyword, from)) != std::string::npos;) {
    const std::string replacement = with(pos);
    line.replace(pos, keyword.size(), replacement);
    upper.replace(pos, keyword.size(), Upper(replacement));
    from = pos + replacement.size();
    found = true;
  }
  return found;
}

std::string Replaced(std::string text, const std::string& keyword, const std::string& with) {
  ReplaceEvery(text, keyword, [&](size_t) { return with; });
  return text;
}

std::string HexText(int id) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[id % 16]);
    id /= 16;
  } while (id > 0);
  return out;
}

// The id of "&H" followed by hexadecimal digits; nullopt for anything else.
std::optional<int> ParseHexId(const std::string& upperIdText) {
  if (upperIdText.size() < 3 || upperIdText.size() > 10 || upperIdText.compare(0, 2, "&H") != 0)
    return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 2; i < upperIdText.size(); ++i) {
    const char c = upperIdText[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  if (value > 0x7FFFFFFF) return std::nullopt;
  return static_cast<int>(value);
}

// --- special-folder fallbacks ----------------------------------------------------

std::string ProgramFilesFallback(RunContext& ctx) {
  return !ctx.State.progpath.empty() ? ctx.State.progpath : ctx.Folders.ProgramFilesFolder;
}

std::string CommonFilesFallback(RunContext& ctx) {
  if (!ctx.State.progpath.empty()) return ctx.State.progpath + "\\Common Files";
  return Join(ctx.Folders.ProgramFilesFolder, "\\Common Files");
}

std::string MyDocumentsFallback(RunContext& ctx) {
  return Join(ctx.State.thelet, ":\\My Documents");
}

std::string MyPicturesFallback(RunContext& ctx) {
  const std::string onDrive = Join(ctx.State.thelet, ":\\My Pictures");
  if (!onDrive.empty() && ctx.platform.FolderExists(onDrive)) return onDrive;
  return Join(SpecialFolderPath(ctx, kMyDocumentsId), "\\My Pictures");
}

// Where a folder that the shell cannot name is looked for instead: the shell
// folder `sameAs` (-1: none), else the Windows folder & `underWindows`, else
// what `computed` derives from the main window's choices.
struct Fallback {
  int id;
  int sameAs;
  const char* underWindows;
  std::string (*computed)(RunContext&);
};
constexpr Fallback kFallbacks[] = {
    {0x00, -1, "\\Desktop", nullptr},
    {0x19, 0x00, "\\Desktop", nullptr},
    {0x0B, -1, "\\Start Menu", nullptr},
    {0x16, 0x0B, "\\Start Menu", nullptr},
    {0x02, -1, "\\Start Menu\\Programs", nullptr},
    {0x17, 0x02, "\\Start Menu\\Programs", nullptr},
    {0x07, -1, "\\Start Menu\\Programs\\Startup", nullptr},
    {0x18, 0x07, "\\Start Menu\\Programs\\Startup", nullptr},
    {0x1F, 0x06, nullptr, nullptr},
    {0x2D, 0x15, nullptr, nullptr},
    {0x14, -1, "\\Fonts", nullptr},
    {kProgramFilesId, -1, nullptr, ProgramFilesFallback},
    {kCommonFilesId, -1, nullptr, CommonFilesFallback},
    {kMyDocumentsId, -1, nullptr, MyDocumentsFallback},
    {0x2E, kMyDocumentsId, nullptr, nullptr},
    {0x27, -1, nullptr, MyPicturesFallback},
};

std::string FallbackFolder(RunContext& ctx, int id) {
  for (const Fallback& f : kFallbacks) {
    if (f.id != id) continue;
    std::string folder = f.sameAs >= 0 ? SpecialFolderPath(ctx, f.sameAs) : std::string();
    if (folder.empty() && f.underWindows) folder = Join(ctx.Folders.WindowsFolder, f.underWindows);
    if (folder.empty() && f.computed) folder = f.computed(ctx);
    return folder;
  }
  return "";
}

// --- the first keyword pass --------------------------------------------------------

bool InstallsForCurrentUserOnly(const RunContext& ctx) {
  return ctx.Settings.AllowNonAdmin && !ctx.State.AdminAccount;
}

// The id text of a LINKS line's all-users folder, as the current user's.
std::string CurrentUserIdText(const std::string& upperIdText) {
  for (const ScopePair& p : kScopePairs)
    if (upperIdText == "&H" + HexText(p.allUsers)) return "&H" + HexText(p.currentUser);
  return upperIdText;
}

// False on a malformed "<&H" keyword.
bool ReplaceSpecialFolderKeywords(RunContext& ctx, std::string& line) {
  const bool forCurrentUser = InstallsForCurrentUserOnly(ctx);
  std::string upper = Upper(line);
  const bool linksLine = Contains(upper, kLinkLocationMarker);
  size_t from = 0;
  for (size_t pos; (pos = upper.find("<&H", from)) != std::string::npos;) {
    const size_t close = line.find('>', pos);
    if (close == std::string::npos) return false;
    std::string idText = Upper(line.substr(pos + 1, close - pos - 1));
    if (forCurrentUser && linksLine) idText = CurrentUserIdText(idText);
    const std::optional<int> id = ParseHexId(idText);
    if (!id) return false;
    // Common Files is already known, corrected for a 64-bit install.
    const std::string folder = idText == "&H2B" && !ctx.Folders.CommonFilesFolder.empty()
                                   ? ctx.Folders.CommonFilesFolder
                                   : ResolveSpecialFolder(ctx, *id);
    line.replace(pos, close - pos + 1, folder);
    upper.replace(pos, close - pos + 1, Upper(folder));
    from = pos + folder.size();
    // A folder the current user cannot write to needs an administrator. A
    // folder that was not found is never written to, so it is not tested.
    if (forCurrentUser && folder != kFolderNotFound && !TestFolderWritable(ctx, folder))
      ctx.Folders.AdminFoldersUsed = true;
  }
  return true;
}

bool ReplaceKeywordsInLine(RunContext& ctx, std::string& line) {
  if (line.find('<') == std::string::npos) return true;  // every keyword begins with "<"
  KnownFolders& f = ctx.Folders;
  if (ReplaceEvery(line, "<WINDOWSFOLDER>", [&](size_t) { return f.WindowsFolder; }))
    f.AdminFoldersUsed = true;
  if (ReplaceEvery(line, "<SYSTEMFOLDER>", [&](size_t) { return f.SystemFolder; }))
    f.AdminFoldersUsed = true;
  const std::string drive = f.WindowsFolder.substr(0, 1);
  const std::string rootDrive = "<ROOTDRIVE>";
  ReplaceEvery(line, rootDrive, [&](size_t pos) {
    const bool endsLine = pos + rootDrive.size() == line.size();
    return drive + (endsLine ? ":\\" : ":");
  });
  return ReplaceSpecialFolderKeywords(ctx, line);
}

[[noreturn]] void FolderKeywordsFailed(RunContext& ctx) {
  EndWithMessage(ctx, kFoldersErrorNotice, kFoldersErrorReturn);
}

// --- the second keyword pass ---------------------------------------------------------

void InsertInInstallDestinations(RunContext& ctx) {
  for (InstallEntry& e : ctx.Run.Entries)
    e.Destination = Replaced(e.Destination, kProgramFolderKeyword, ctx.State.ProgramPath);
}

// The RUNPROGRAMS commands, then the UNINSTALLRUNPROGRAMS lines.
void InsertInRunCommands(RunContext& ctx) {
  for (RunEntry& e : ctx.Run.RunEntries)
    e.Command = Replaced(e.Command, kProgramFolderKeyword, ctx.State.ProgramPath);
  for (std::string& line : ctx.Run.UninstallRunList)
    line = Replaced(line, kProgramFolderKeyword, ctx.State.ProgramPath);
}

// The UNINSTALLFILES lines (with the system folder markers), then the
// UNINSTALLREGISTRY statements.
void InsertInUninstallLists(RunContext& ctx) {
  for (std::string& line : ctx.Run.UninstallFileList) line = UninstallFileLineWithFolders(ctx, line);
  for (std::string& line : ctx.Run.UninstallRegistryList)
    line = Replaced(line, kProgramFolderKeyword, ctx.State.ProgramPath);
}

// DELETEVALUE value names; SETKEYVALUE value names, data, conditions and
// using-files (the keys keep what the first pass made of them).
void InsertInRegistryStatements(RunContext& ctx) {
  const std::string& folder = ctx.State.ProgramPath;
  for (DeleteValueStatement& s : ctx.Run.Registry.DeleteValues)
    s.ValueName = Replaced(s.ValueName, kProgramFolderKeyword, folder);
  for (SetKeyValueStatement& s : ctx.Run.Registry.SetKeyValues)
    for (std::string* text : {&s.ValueName, &s.Data, &s.Condition, &s.UsingFile})
      *text = Replaced(*text, kProgramFolderKeyword, folder);
}

// The parsed values stay as written; this attempt's folder goes into its own
// copies, so that a retry into another folder resolves them afresh.
void InsertInFinishingValues(RunContext& ctx) {
  const SetupSettings& s = ctx.Settings;
  const std::string& folder = ctx.State.ProgramPath;
  ctx.Run.ProgramToOpen = Replaced(s.ProgramToOpen, kProgramFolderKeyword, folder);
  ctx.Run.ReadmeToOpen = Replaced(s.ReadmeToOpen, kProgramFolderKeyword, folder);
  ctx.Run.ArpIcon = Replaced(s.ArpIcon, kProgramFolderKeyword, folder);
}

// The LINKS targets and icon files of this attempt's copy.
void InsertInLinks(RunContext& ctx) {
  for (LinkEntry& e : ctx.Run.Links) {
    e.Target = Replaced(e.Target, kProgramFolderKeyword, ctx.State.ProgramPath);
    e.IconFile = Replaced(e.IconFile, kProgramFolderKeyword, ctx.State.ProgramPath);
  }
}

// One step per list that may hold <PROGRAMFOLDER>, in this order: the INSTALL
// destinations, the LINKS targets and icon files, the RUNPROGRAMS command
// lines and UNINSTALLRUNPROGRAMS lines, the DELETEVALUE value names and the
// SETKEYVALUE value names, data, conditions and source files, the
// UNINSTALLFILES and UNINSTALLREGISTRY lines, then the OPENPROGRAM:,
// OPENREADME: and ARPICON: values. The lists that are not read yet join at their place as
// they are built: UPGRADEFILES old paths, then new paths, after the INSTALL
// destinations.
using SecondPassStep = void (*)(RunContext&);
constexpr SecondPassStep kSecondPassSteps[] = {
    InsertInInstallDestinations,
    InsertInLinks,
    InsertInRunCommands,
    InsertInRegistryStatements,
    InsertInUninstallLists,
    InsertInFinishingValues,
};

[[noreturn]] void SecondPassFailed(RunContext& ctx, uint32_t number, const std::string& what) {
  WriteCriticalErrorBlock(ctx, number, what);
  CloseInstallLog(ctx);  // also removes the temporary files
  FatalNotice(ctx, kSecondPassErrorNotice);
}

// --- link scope ------------------------------------------------------------------------

struct Substitution {
  std::string search;  // upper case
  std::string replacement;
};

std::vector<Substitution> LinkScopeSubstitutions(RunContext& ctx, int mode) {
  std::vector<Substitution> out;
  const bool toCurrentUser = mode == 1;
  for (const LinkKeywordPair& k : kLinkKeywordPairs) {
    if (toCurrentUser)
      out.push_back({k.allUsers, k.currentUser});
    else
      out.push_back({k.currentUser, k.allUsers});
  }
  for (const ScopePair& p : kScopePairs) {
    const std::string all = WithoutTrailingBackslash(SpecialFolderPath(ctx, p.allUsers));
    const std::string user = WithoutTrailingBackslash(SpecialFolderPath(ctx, p.currentUser));
    const std::string& from = toCurrentUser ? all : user;
    const std::string& to = toCurrentUser ? user : all;
    if (all.empty() || user.empty())
      out.push_back({kNeverMatches, to});
    else
      out.push_back({Upper(from), to});
  }
  return out;
}

}  // namespace

std::string SpecialFolderPath(RunContext& ctx, int id) {
  const std::optional<std::string> answer = ctx.platform.SpecialFolder(id);
  return answer && !Trim(*answer).empty() ? *answer : std::string();
}

std::string SpecialFolderOrFallback(RunContext& ctx, int id) {
  const std::string answer = SpecialFolderPath(ctx, id);
  return answer.empty() ? FallbackFolder(ctx, id) : answer;
}

std::string ResolveSpecialFolder(RunContext& ctx, int id) {
  const std::string answer = SpecialFolderPath(ctx, id);
  if (!answer.empty()) return answer;
  const std::string fallback = FallbackFolder(ctx, id);
  if (!Trim(fallback).empty() && ctx.platform.FolderExists(fallback)) return fallback;
  return kFolderNotFound;
}

void ResolveSystemFolders(RunContext& ctx) {
  Platform& p = ctx.platform;
  KnownFolders& f = ctx.Folders;
  std::string windows = SpecialFolderPath(ctx, kWindowsId);
  std::string system = SpecialFolderPath(ctx, kSystemId);
  // The two belong together: when the shell cannot name one, both come from
  // the system's own calls.
  if (windows.empty() || system.empty()) {
    windows = p.WindowsFolder();
    system = p.SystemFolder();
  }
  f.WindowsFolder = Settled(windows, "C:\\WINDOWS");
  f.SystemFolder = Settled(system, "C:\\WINDOWS\\SYSTEM");
  f.TempFolder = Settled(p.TempFolder(), "C:\\WINDOWS\\TEMP");
  f.SysWow64Folder = ctx.Os.Is64Bit ? Settled(p.SysWow64Folder()) : std::string();
}

void ResolveProgramFilesFolders(RunContext& ctx) {
  Platform& p = ctx.platform;
  KnownFolders& f = ctx.Folders;
  f.ProgramFilesFolder = Settled(SpecialFolderPath(ctx, kProgramFilesId));
  f.CommonFilesFolder = Settled(SpecialFolderPath(ctx, kCommonFilesId));
  const RegistryView view = SelectRegistryView(ctx, RegistryViewRule::General);

  // The registry names the folder as the chosen view sees it: a value that
  // names no folder empties it; a missing value leaves it alone.
  auto fromRegistry = [&](const char* valueName, std::string& folder) {
    const auto value =
        p.RegistryString(RegistryRoot::LocalMachine, kCurrentVersionKey, valueName, view);
    if (!value) return;
    folder = !Trim(*value).empty() && p.FolderExists(*value) ? WithoutTrailingBackslash(*value)
                                                             : std::string();
  };

  if (!ctx.Settings.InstallAs64Bit) {
    if (f.ProgramFilesFolder.empty()) fromRegistry("ProgramFilesDir", f.ProgramFilesFolder);
    return;
  }
  // A 32-bit setup on 64-bit Windows is told "Program Files (x86)"; a 64-bit
  // program belongs in the 64-bit folder.
  const std::string firstAnswer = f.ProgramFilesFolder;
  if (!Contains(Upper(firstAnswer), "86")) return;
  fromRegistry("ProgramFilesDir", f.ProgramFilesFolder);
  fromRegistry("CommonFilesDir", f.CommonFilesFolder);
  if (!f.ProgramFilesFolder.empty() && !Contains(Upper(f.ProgramFilesFolder), "86")) return;
  const size_t x86 = Upper(firstAnswer).find("(X86)");
  if (x86 == std::string::npos) return;
  const std::string base = WithoutTrailingBackslash(Trim(firstAnswer.substr(0, x86)));
  if (base.empty() || !p.FolderExists(base)) return;
  f.ProgramFilesFolder = base;
  if (p.FolderExists(base + "\\Common Files")) f.CommonFilesFolder = base + "\\Common Files";
}

void ReplaceFolderKeywords(RunContext& ctx) {
  bool ok = true;
  try {
    for (int i = 1; i <= ctx.Definition.LineCount(); ++i)
      if (!(ok = ReplaceKeywordsInLine(ctx, ctx.Definition.Line(i)))) break;
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) FolderKeywordsFailed(ctx);
}

void InsertProgramFolder(RunContext& ctx) {
  try {
    for (SecondPassStep step : kSecondPassSteps) step(ctx);
  } catch (const std::bad_alloc&) {
    SecondPassFailed(ctx, error::kOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    SecondPassFailed(ctx, error::kInternalError, e.what());
  }
}

std::string UninstallFileLineWithFolders(const RunContext& ctx, const std::string& line) {
  if (Contains(Upper(line), kProgramFolderKeyword))
    return Replaced(line, kProgramFolderKeyword, ctx.State.ProgramPath);
  std::string out = line;
  for (const auto& [keyword, marker] :
       {std::pair<const char*, const char*>{"<SYSTEMFOLDER64BIT>", "<64BIT>"},
        {"<SYSTEMFOLDER32BIT>", "<32BIT>"}}) {
    if (Contains(Upper(out), keyword))
      out = Replaced(out, keyword, ctx.Folders.SystemFolder) + marker;
  }
  return out;
}

void SwitchLinkScope(RunContext& ctx, int mode) {
  std::vector<std::string> locations;
  for (const LinkEntry& e : ctx.Run.Links) locations.push_back(e.Location);
  SwitchLinkLocations(ctx, mode, locations);
  for (size_t i = 0; i < locations.size(); ++i) ctx.Run.Links[i].Location = locations[i];
}

void SwitchLinkLocations(RunContext& ctx, int mode, std::vector<std::string>& locations) {
  if ((mode != 1 && mode != 2) || locations.empty()) return;
  const std::vector<Substitution> substitutions = LinkScopeSubstitutions(ctx, mode);
  for (std::string& location : locations) {
    for (const Substitution& s : substitutions) {
      const std::string trimmed = Trim(location);
      const size_t pos = Upper(trimmed).find(s.search);
      if (pos == std::string::npos) continue;
      // Whatever stood before the folder belonged to the other scope's path.
      location = s.replacement + trimmed.substr(pos + s.search.size());
    }
  }
}

}  // namespace nyx

namespace nyx {

namespace {

std::string UnderFolder(const std::string& folder, const std::string& path) {
  if (path.find(':') != std::string::npos || path.rfind("\\\\", 0) == 0) return path;
  if (!path.empty() && path[0] == '\\') return WithoutTrailingBackslash(folder) + path;
  return WithoutTrailingBackslash(folder) + "\\" + path;
}

// The folder where Windows keeps what the earlier program wrote into its
// Program Files folder for this user; empty when there is none.
std::string VirtualStoreFolder(RunContext& ctx, const std::string& oldFolder) {
  const std::string local = SpecialFolderPath(ctx, 0x1C);
  if (local.empty()) return "";
  const std::string name = oldFolder.substr(oldFolder.find_last_of('\\') + 1);
  const std::string first = local + "\\VirtualStore\\Program Files";
  const std::string second = local + "\\VirtualStore\\Program Files (x86)";
  if (FolderExists(ctx, first) && FolderExists(ctx, first + "\\" + name))
    return first + "\\" + name;
  if (FolderExists(ctx, second) && FolderExists(ctx, second + "\\" + name))
    return second + "\\" + name;
  return "";
}

}  // namespace

void CompleteUpgradePaths(RunContext& ctx) {
  const std::string oldFolder = WithoutTrailingBackslash(ctx.State.OldInstallFolder);
  const bool useVirtualStore = ctx.Os.MajorVersion >= 6 && !ctx.Settings.NoVirtualStoreProcess &&
                               !ctx.Folders.ProgramFilesFolder.empty() &&
                               Contains(Upper(oldFolder), Upper(ctx.Folders.ProgramFilesFolder));
  const std::string store = useVirtualStore ? VirtualStoreFolder(ctx, oldFolder) : "";
  for (UpgradeFileEntry& e : ctx.Run.UpgradeFiles) {
    e.OldPath = UnderFolder(oldFolder, e.OldPath);
    e.NewPath = UnderFolder(ctx.State.ProgramPath, e.NewPath);
    if (store.empty() || oldFolder.empty()) continue;
    const size_t at = Upper(e.OldPath).find(Upper(oldFolder));
    if (at == std::string::npos) continue;
    // The part below the earlier folder: subfolders and the file or pattern.
    const std::string below = e.OldPath.substr(at + oldFolder.size());
    const std::string candidate = store + below;
    const size_t slash = candidate.find_last_of('\\');
    if (Contains(below, "*.")) {
      if (FolderExists(ctx, candidate.substr(0, slash))) e.OldPath = candidate;
    } else if (FileExists(ctx, candidate)) {
      e.OldPath = candidate;
    }
  }
}

}  // namespace nyx
