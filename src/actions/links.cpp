/*
 * Turns LINKS section lines into link entries, checks which user scope the links target when
 * SHOWLINKCHANGEOPTION: asks for it, and creates shell links (.lnk) through the platform or writes
 * internet shortcuts (.url) itself. ReadLinksSection runs every section line through ParseLinkLine
 * into ctx.Settings.Links. CreateLinks walks ctx.Run.Links. For each entry, CreateOneLink asks
 * PlaceLink where the link goes, writes PlaceLink's log lines, creates the folder, writes the
 * link, and adds each link it made to the uninstall file list. A failed link sets
 * ctx.Run.LinkError and the user is told once at the end; an exception turns into one major-error
 * notice.
 */
#include "actions/links.h"

#include <cctype>
#include <functional>

#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "base/error_numbers.h"
#include "base/text.h"
#include "core/install_log.h"
#include "core/install_record.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "core/value_reading.h"
#include "engine/file_routines.h"
#include "engine/folders.h"

namespace nyx {

namespace {

// "C:\..." or "\\server\share\...".
bool IsFullFolderPath(const std::string& path) {
  // A drive path needs letter, colon and backslash: "C:\Apps" passes, "C:Apps" does not.
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      path[2] == '\\')
    return true;
  // A UNC path needs something after the two backslashes, so "\\" alone is not a full path.
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

constexpr size_t npos = std::string::npos;

// Markers are searched in an upper-cased copy of the line, so the written line may use any case;
// positions found there index the original line.
constexpr char kLocationMarker[] = "<LOCATION>";
constexpr char kNameMarker[] = "<NAME>";
constexpr char kArgumentsMarker[] = "<ARGUMENTS>";
constexpr char kIconMarker[] = "<ICON>";
constexpr char kWindowStateMarker[] = "<WINDOWSTATE>";
constexpr char kUninstallProgram[] = "<UNINSTALLPROGRAM>";

constexpr size_t Length(const char* text) { return std::char_traits<char>::length(text); }

constexpr char kBothScopesError[] =
    "ERROR: You currently have specified both ALL and USER link locations. This is not "
    "recommended - you should pick one or the other. Normally Setup will allow a mixture (though "
    "not recommended) but because you have specified the SHOWLINKCHANGEOPTION:1 setting, you "
    "cannot continue. Setup will now end.";
constexpr char kNoScopeError[] =
    "ERROR: You specified to use the SHOWLINKCHANGEOPTION:1, but in order for this to work, you "
    "must have at least 1 link location that uses one of the built-in keywords (DesktopALL, "
    "DesktopUser, ProgramsALL, etc.) Setup will now end.";

constexpr int kLinksNotCreatedMessage = 38;
constexpr int kLinkProblemMessage = 39;

// The text from `from` up to the next "<" or the end of the line.
std::string ToNextMarker(const std::string& line, size_t from) {
  const size_t end = line.find('<', from);
  return line.substr(from, end == npos ? npos : end - from);
}

// The link choice that may refuse a location.
enum class Gate { None, Programs, StartMenu, Desktop };

// folderId is handed to SpecialFolderOrFallback; allUsers decides which scope CheckLinkScope
// counts the keyword for.
struct LocationKeyword {
  const char* keyword;
  int folderId;
  Gate gate;
  const char* logText;
  bool programs;  // a Programs folder: a link without subfolder gets a group
  bool allUsers;
};
// The order matters: PlaceLink keeps the last keyword of this table that the location contains.
constexpr LocationKeyword kLocationKeywords[] = {
    {"DESKTOPUSER", 0x00, Gate::Desktop, " - Link is for DesktopUser", false, false},
    {"DESKTOPALL", 0x19, Gate::Desktop, " - Link is for DesktopALL", false, true},
    {"STARTMENUUSER", 0x0B, Gate::StartMenu, " - Link is for StartMenuUser", false, false},
    {"STARTMENUALL", 0x16, Gate::StartMenu, " - Link is for StartMenuALL", false, true},
    {"PROGRAMSUSER", 0x02, Gate::Programs, " - Link is for ProgramsUser", true, false},
    {"PROGRAMSALL", 0x17, Gate::Programs, " - Link is for ProgramsALL", true, true},
    {"STARTUPUSER", 0x07, Gate::None, " - Link is for StartupUser", false, false},
    {"STARTUPALL", 0x18, Gate::None, " - Link is for StartupALL", false, true},
};

// A choice refuses links only when its box is shown and cleared; the wizard
// may hide the Programs box for lack of room, and a hidden box never blocks.
bool Refuses(const RunContext& ctx, Gate gate) {
  // Gate::None (the Startup keywords) never refuses.
  const SetupSettings& s = ctx.Settings;
  const InstallChoices& c = ctx.State.Choices;
  switch (gate) {
    case Gate::Programs:
      return s.ProgramsCheckVisible && !ctx.State.ProgramsLinkBoxHidden && !c.ProgramsLink;
    case Gate::StartMenu:
      return s.StartMenuCheckVisible && !c.StartMenuLink;
    case Gate::Desktop:
      return s.DesktopCheckVisible && !c.DesktopLink;
    case Gate::None:
      break;
  }
  return false;
}

// Rounds the leading number to an integer; a value outside the int32 range, or NaN (the negated
// test catches it), gives 0. Example: "7" gives 7, "5e12" gives 0.
int32_t NumberOf(const std::string& text) {
  const double value = std::nearbyint(LeadingNumber(text));
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) return 0;
  return static_cast<int32_t>(value);
}

// A patch run needs both the current and the declared type to be Patch and a known old program
// name; only then do Programs links go into the old program's group.
bool PatchRun(const RunContext& ctx) {
  return ctx.State.Type == SetupType::Patch && ctx.Settings.DeclaredType == SetupType::Patch &&
         !ctx.State.OldProgramName.empty();
}

// The uninstall definition file given to the uninstaller by its link: the
// one the driver chose before the links (ChooseUninstallFile); without it
// (a link step run on its own) the usual name.
std::string UninstallFilePath(const RunContext& ctx) {
  if (!ctx.Run.UninstallFile.empty()) return ctx.Run.UninstallFile;
  // Example: ProgramPath "C:\App\" gives "C:\App\NYXun.dat".
  return WithoutTrailingBackslash(ctx.State.ProgramPath) + "\\NYXun.dat";
}

// The record's reason is the log text after its first '-', trimmed: " - ERROR: Link path is not
// valid - link not created" records "ERROR: Link path is not valid - link not created".
void LinkFailed(RunContext& ctx, const std::string& logText, const std::string& path) {
  ctx.Run.LinkError = true;
  LogAction(ctx, logText,
            ActionRecord(rec::kLink, rec::kCreate, path)
                .Failed(0, Trim(logText.substr(logText.find('-') + 1))));
}

// Steps 1 to 16 for one entry.
void CreateOneLink(RunContext& ctx, const LinkEntry& written) {
  // A blank line separates each link's block in the log.
  WriteLogText(ctx, "");
  WriteLogLine(ctx, " - Processing link: " + written.Target + "<TO>" + written.Location);
  // The real link step checks the target on disk; the plan passes its own check instead.
  const LinkPlace place =
      PlaceLink(ctx, written, [&ctx](const std::string& path) { return FileExists(ctx, path); });
  // PlaceLink only collects its log lines, so they are written here, in order, before any outcome
  // is acted on.
  for (const std::string& line : place.logLines) WriteLogLine(ctx, line);
  const LinkEntry& e = place.entry;
  switch (place.outcome) {
    case LinkPlace::Outcome::TargetMissing:
      LinkFailed(ctx, " - ERROR: Link path is not valid - link not created", e.Target);
      return;
    case LinkPlace::Outcome::LocationNotFound:
      LinkFailed(ctx,
                 " - Link not created because the <&Hx> location couldn't be located on this "
                 "computer",
                 e.Location);
      return;
    // A refused link is recorded as skipped and does not set LinkError, so it never triggers the
    // end-of-step notice.
    case LinkPlace::Outcome::Refused:
      LogAction(ctx,
                " - Link not created because the user chose not to allow links to this "
                "location",
                ActionRecord(rec::kLink, rec::kCreate, place.path).Skipped());
      return;
    case LinkPlace::Outcome::NotFullPath:
      LinkFailed(ctx, " - Link not created because its location is not a full folder path: " +
                          place.path,
                 place.path);
      return;
    case LinkPlace::Outcome::Create:
    case LinkPlace::Outcome::NameTaken:
      break;
  }

  // Folder creation errors are ignored: if the folder is still missing, the link file will not
  // exist afterwards and the link is logged as failed below.
  if (!FolderExists(ctx, place.folder)) {
    WriteLogLine(ctx, " - Folder does not exist so creating it: " + place.folder);
    FolderError ignored;
    CreateFolderPath(ctx, place.folder, 0, true, false, false, 0, ignored);
  }

  const std::string& linkPath = place.path;
  // Any web target that gets this far asks for a shell refresh, even one whose name is already
  // taken.
  if (place.internetShortcut) ctx.Flags.ShellRefreshRequest = true;
  bool created = false;
  if (place.outcome == LinkPlace::Outcome::NameTaken) {
    LinkFailed(ctx, " - Link cannot be created because a link with the same name already exists",
               linkPath);
  } else {
    WriteLogLine(ctx, " - Ready to create link");
    if (place.internetShortcut)
      WriteInternetShortcut(ctx, linkPath, e.Target, e.IconFile, e.IconIndex);
    else
      CreateShellLink(ctx, MakeShellLinkSpec(linkPath, e.Target, "", e.Arguments, e.IconFile,
                                             e.IconIndex, e.ShowCommand));
    // Success is judged by the link file existing afterwards, not by what the writer returned.
    created = FileExists(ctx, linkPath);
    if (created)
      LogAction(ctx, " - Link created successfully", ActionRecord(rec::kLink, rec::kCreate, linkPath));
    else
      LinkFailed(ctx,
                 " - ERROR: The link was supposed to be created, but an error occurred and it "
                 "was not.",
                 linkPath);
  }
  // Only a link this run made goes to the uninstaller: a link of the same
  // name that was there before belongs to someone else.
  if (created) ctx.Run.UninstallFileList.push_back(linkPath);
  // Lets the host handle pending events between links.
  ctx.host.DoEvents();
}

void TellLinkErrors(RunContext& ctx) {
  WriteLogText(ctx, "");
  WriteLogLine(ctx,
               " - An error occurred trying to set one or more links so show message to user and "
               "then continue");
  // A very silent run tells the user only when it changes an installed
  // program (an upgrade or a patch).
  if (ctx.SilentLevel == SilentLevel::VerySilent && ctx.State.Type != SetupType::Patch) return;
  ShowNotice(ctx, Message(ctx, kLinksNotCreatedMessage));
}

void MajorLinkError(RunContext& ctx, uint32_t number, const std::string& description) {
  WriteLogText(ctx, "**MAJOR LINK ERROR ENCOUNTERED!**");
  WriteLogText(ctx, "ERROR NUMBER: " + std::to_string(number));
  WriteLogText(ctx, "ERROR DESCRIPTION: " + description);
  WriteLogText(ctx, "");
  WriteLogLine(ctx, " - Link processing suspended - Installation will now continue.");
  ShowNotice(ctx, Message(ctx, kLinkProblemMessage));
}

}  // namespace

// --- the section ---------------------------------------------------------------------

std::optional<LinkEntry> ParseLinkLine(const std::string& raw) {
  // Example: "C:\App\a.exe <LOCATION>DesktopUser<NAME>App<ARGUMENTS>-x" gives Target
  // "C:\App\a.exe", Location "DesktopUser", Name "App", Arguments "-x".
  const std::string line = Trim(raw);
  const std::string upper = Upper(line);
  const size_t location = upper.find(kLocationMarker);
  const size_t name = upper.find(kNameMarker);
  // Only the first "<LOCATION>" and the first "<NAME>" are looked at.
  if (location == npos || name == npos || name < location) return std::nullopt;

  LinkEntry e;
  e.Target = Trim(line.substr(0, location));
  const size_t locationStart = location + Length(kLocationMarker);
  e.Location = Trim(line.substr(locationStart, name - locationStart));
  e.Name = Trim(ToNextMarker(line, name + Length(kNameMarker)));
  if (const size_t at = upper.find(kArgumentsMarker); at != npos)
    e.Arguments = Trim(ToNextMarker(line, at + Length(kArgumentsMarker)));

  // A web target gets no default icon, so its .url has no icon lines unless <ICON> gives some. Any
  // other target defaults to its own first icon.
  const bool web = IsWebAddress(e.Target);
  e.IconFile = web ? "" : e.Target;
  e.IconIndex = web ? "" : "0";
  if (const size_t at = upper.find(kIconMarker); at != npos) {
    // The icon text may begin with a folder keyword: a "<" that does not
    // begin "<WINDOWSTATE>" is passed over once.
    const size_t start = at + Length(kIconMarker);
    // Example: "<ICON><K>\a.ico,2<WINDOWSTATE>Max" skips the "<" of "<K>" and stops at
    // "<WINDOWSTATE>", giving file "<K>\a.ico" and index "2".
    size_t end = line.find('<', start);
    if (end != npos && upper.compare(end, Length(kWindowStateMarker), kWindowStateMarker) != 0)
      end = line.find('<', end + 1);
    const std::string icon = Trim(line.substr(start, end == npos ? npos : end - start));
    const size_t comma = icon.find(',');
    if (comma == npos) {
      e.IconFile = icon;
    } else {
      e.IconFile = icon.substr(0, comma);
      e.IconIndex = ToNextMarker(icon, comma + 1);
    }
  }

  if (const size_t at = upper.find(kWindowStateMarker); at != npos) {
    // Only the first three letters count: "Maximized" gives "3". An unknown word leaves
    // ShowCommand as it was.
    const std::string state =
        Upper(Trim(ToNextMarker(line, at + Length(kWindowStateMarker)))).substr(0, 3);
    if (state == "MAX") e.ShowCommand = "3";
    if (state == "MIN") e.ShowCommand = "7";
    if (state == "NOR") e.ShowCommand = "5";
  }
  return e;
}

void ReadLinksSection(RunContext& ctx) {
  std::vector<LinkEntry>& links = ctx.Settings.Links;
  links.clear();
  const SectionRange& r = ctx.Definition.Range(Section::Links);
  // An Open of zero means the section is absent and nothing is read; the lines strictly between
  // Open and Close are the section's body.
  for (int i = r.Open + 1; r.Open && i < r.Close; ++i) {
    const std::string line = Trim(ctx.Definition.Line(i));
    if (line.empty()) continue;
    if (std::optional<LinkEntry> e = ParseLinkLine(line)) links.push_back(std::move(*e));
  }
}

bool IsWebAddress(const std::string& target) {
  const std::string start = Upper(target.substr(0, 4));
  return start == "HTTP" || start == "WWW.";
}

// --- the scope check ---------------------------------------------------------------

void CheckLinkScope(RunContext& ctx) {
  // The switches work on a copy, so ctx.Settings.Links keeps the locations as written.
  std::vector<std::string> locations;
  for (const LinkEntry& e : ctx.Settings.Links) locations.push_back(e.Location);
  // The load's command-line switch has moved the links already.
  for (int mode : ctx.State.LoadLinkScopeSwitches) SwitchLinkLocations(ctx, mode, locations);
  bool all = false;
  bool user = false;
  for (const std::string& location : locations) {
    const std::string upper = Upper(Trim(location));
    // A location counts toward the scope of every keyword it contains.
    for (const LocationKeyword& k : kLocationKeywords)
      if (Contains(upper, k.keyword)) (k.allUsers ? all : user) = true;
  }
  if (all && user) FatalNotice(ctx, kBothScopesError);
  if (!all && !user) FatalNotice(ctx, kNoScopeError);
  // When only one scope was found, it becomes the links' scope.
  ctx.State.Links = all ? LinkScope::AllUsers : LinkScope::CurrentUser;
}

// --- writing links -------------------------------------------------------------------

ShellLinkSpec MakeShellLinkSpec(const std::string& linkPath, const std::string& target,
                                const std::string& workingFolder, const std::string& arguments,
                                const std::string& iconFile, const std::string& iconIndex,
                                const std::string& showCommand) {
  ShellLinkSpec s;
  s.LinkPath = linkPath;
  s.Target = target;
  // Example: target "C:\App\a.exe" with no working folder gives the target's folder.
  s.WorkingFolder = workingFolder.empty() ? FolderOf(target) : workingFolder;
  s.Arguments = arguments;
  s.IconFile = iconFile;
  s.IconIndex = NumberOf(iconIndex);
  s.ShowCommand = NumberOf(showCommand);
  std::string description = linkPath.substr(linkPath.find_last_of('\\') + 1);
  const size_t extension = Upper(description).rfind(".LNK");
  if (extension != npos) description.erase(extension, 4);
  s.Description = description;
  return s;
}

bool CreateShellLink(RunContext& ctx, const ShellLinkSpec& link) {
  // A link without a path or target never reaches the platform.
  if (link.LinkPath.empty() || link.Target.empty()) return false;
  return ctx.platform.CreateShellLink(link);
}

bool WriteInternetShortcut(RunContext& ctx, const std::string& linkPath,
                           const std::string& target, const std::string& iconFile,
                           const std::string& iconIndex) {
  std::string text = "[InternetShortcut]\r\nURL=" + target + "\r\n";
  if (!iconIndex.empty()) text += "IconIndex=" + iconIndex + "\r\n";
  if (!iconFile.empty()) text += "IconFile=" + iconFile + "\r\n";
  auto file = ctx.platform.CreateFileForWriting(linkPath);
  if (!file) return false;
  // The text is converted to the ANSI code page before writing. The file is closed whether or not
  // the write succeeded.
  const bool written = file->Write(ctx.platform.Utf8ToAnsi(text));
  file->Close();
  return written;
}

LinkPlace PlaceLink(RunContext& ctx, const LinkEntry& written,
                    const std::function<bool(const std::string&)>& targetExists) {
  LinkPlace place;
  place.entry = written;
  LinkEntry& e = place.entry;
  auto note = [&place](const std::string& line) { place.logLines.push_back(line); };

  // The uninstall link points at the installed uninstaller.
  const bool uninstallLink = Upper(e.Target) == kUninstallProgram;
  if (uninstallLink) {
    note(" - Link item points to the Uninstall program");
    const std::string& uninstaller = ctx.Run.UninstallerFileName;
    // Without an uninstaller file name, the target stays as written and goes through the same
    // existence check as any other.
    if (!uninstaller.empty()) {
      e.Target = WithoutTrailingBackslash(ctx.State.ProgramPath) + "\\" + uninstaller;
      // Quoted: the uninstaller takes a path with blanks as one argument.
      e.Arguments = '"' + UninstallFilePath(ctx) + '"';
      // The icon is replaced only when it also names the uninstall marker; any other icon is kept.
      if (Upper(e.IconFile) == kUninstallProgram) {
        e.IconFile = e.Target;
        e.IconIndex = "0";
      }
      e.ShowCommand = "5";
    } else {
      note(" - Uninstall support is not enabled so we can't create this link");
    }
  }

  // Decided after the uninstall rewrite, so the rewritten target is the one tested.
  place.internetShortcut = IsWebAddress(e.Target);
  if (!place.internetShortcut && !targetExists(e.Target)) {
    place.outcome = LinkPlace::Outcome::TargetMissing;
    return place;
  }
  note(" - Preparing to create link");

  // Where the link goes: the last location keyword found decides.
  const std::string location = Trim(e.Location);
  const std::string upper = Upper(location);
  const LocationKeyword* kind = nullptr;
  size_t afterKeyword = 0;
  bool refused = false;
  // Every matching keyword is checked against its gate, so any of them can refuse the link, while
  // only the last one decides the folder.
  for (const LocationKeyword& k : kLocationKeywords) {
    const size_t at = upper.find(k.keyword);
    if (at == npos) continue;
    kind = &k;
    afterKeyword = at + Length(k.keyword);
    note(k.logText);
    if (Refuses(ctx, k.gate)) refused = true;
  }
  const bool folderNotFound = Contains(upper, kFolderNotFound);
  if (!kind) {
    // A written folder still belongs to the choice its name suggests.
    if (Contains(upper, "START MENU") &&
        Refuses(ctx, Contains(upper, "PROGRAMS") ? Gate::Programs : Gate::StartMenu))
      refused = true;
    if (Contains(upper, "DESKTOP") && Refuses(ctx, Gate::Desktop)) refused = true;
  }
  // When the location was not found and the link was also refused, not-found wins. The path is the
  // unresolved location and name, without an extension.
  if (folderNotFound || refused) {
    place.outcome =
        folderNotFound ? LinkPlace::Outcome::LocationNotFound : LinkPlace::Outcome::Refused;
    place.path = e.Location + "\\" + e.Name;
    return place;
  }

  std::string base;
  std::string subfolder;
  if (!kind) {
    note(" - Link is for non-predefined/<&Hx> location");
    base = e.Location;
    // A folder that is not a full path would be taken from wherever the
    // setup runs (its distribution folder), and the uninstaller refuses a
    // file that names such a path, which would leave the program without a
    // way to remove it.
    if (!IsFullFolderPath(Trim(base))) {
      place.outcome = LinkPlace::Outcome::NotFullPath;
      place.path = Trim(base);
      return place;
    }
  } else {
    // The subfolder keeps its leading backslash: "ProgramsUser\Tools" gives "\Tools".
    if (location.size() > afterKeyword) subfolder = location.substr(afterKeyword);
    base = SpecialFolderOrFallback(ctx, kind->folderId);
  }
  base = WithoutTrailingBackslash(base);
  // A subfolder of just "\" is left as it is, and being non-empty it keeps the link out of the
  // program group.
  if (subfolder.size() > 1) subfolder = WithoutTrailingBackslash(subfolder);

  // A link straight into a Programs folder goes into the program's group.
  if (kind && kind->programs && subfolder.empty()) {
    if (PatchRun(ctx)) {
      subfolder = "\\" + ctx.State.OldProgramName + (uninstallLink ? "\\Installed Updates" : "");
    } else {
      // NAME: and VERSION: as stored; VERSION: keeps a trailing blank, which
      // Windows drops from a folder name, so it is dropped here too.
      std::string group = ctx.Settings.Name + ctx.Settings.Version;
      while (!group.empty() && group.back() == ' ') group.pop_back();
      subfolder = "\\" + group;
    }
  }
  place.folder = base + subfolder;
  place.path = place.folder + "\\" + e.Name + (place.internetShortcut ? ".url" : ".lnk");
  // An existing link is checked on disk through ctx, not through targetExists, so the plan sees
  // real name clashes too.
  if (FileExists(ctx, place.path)) place.outcome = LinkPlace::Outcome::NameTaken;
  return place;
}

void CreateLinks(RunContext& ctx) {
  // Cleared per attempt; LinkFailed sets it again for any link that fails.
  ctx.Run.LinkError = false;
  try {
    // By index: the entries are this attempt's and stay as they are.
    for (size_t i = 0; i < ctx.Run.Links.size(); ++i) CreateOneLink(ctx, ctx.Run.Links[i]);
    if (ctx.Run.LinkError) TellLinkErrors(ctx);
  } catch (const std::bad_alloc&) {
    MajorLinkError(ctx, error::kOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    MajorLinkError(ctx, error::kInternalError, e.what());
  }
}

}  // namespace nyx
