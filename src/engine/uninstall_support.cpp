/*
 * Prepares what an installed program's uninstaller needs. Section readers copy the definition's
 * uninstall files, registry statements and run programs into the settings. During the run, the
 * uninstaller is named, its image is written to the private folder as the first install entry, and
 * a free uninstall file name is chosen. The Add/Remove entry is registered, and the uninstall
 * definition file is written from the run's collected lists. For upgrades, the old uninstall files
 * and the files they chain to are copied to the temporary folder, their created folders are
 * listed, and folders are adopted as the new install uses paths inside them. The UninstallString
 * is built quoted and parsed back.
 */
#include "engine/uninstall_support.h"

#include <algorithm>

#include "base/text.h"
#include "core/companion_image.h"
#include "core/install_log.h"
#include "core/private_folder.h"
#include "core/install_record.h"
#include "core/registry_helpers.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "engine/file_routines.h"
#include "engine/folders.h"
#include "format/definition_format.h"
#include "format/setup_definition.h"

namespace nyx {

namespace {

constexpr size_t npos = std::string::npos;
// ChooseUninstallFile tries base.dat, then base1.dat up to base999.dat.
constexpr int kLastUninstallFileNumber = 999;
constexpr int kProgramsId = 0x02;
constexpr int kCommonProgramsId = 0x17;
// The width of the star box that heads the uninstall file.
constexpr size_t kBoxWidth = 64;
// Listed parent first, so the last missing level is the deepest one.
constexpr const char* kUninstallKeyLevels[] = {
    "SOFTWARE\\Microsoft", "SOFTWARE\\Microsoft\\Windows",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"};

std::string ProgramFolder(const RunContext& ctx) {
  return WithoutTrailingBackslash(ctx.State.ProgramPath);
}

std::string NameAndVersion(const RunContext& ctx) {
  return ctx.Settings.Name + ctx.Settings.Version;
}

bool PatchRun(const RunContext& ctx) {
  // A plain patch, with both the run type and the declared type being Patch; an upgrade does not
  // count.
  return ctx.State.Type == SetupType::Patch && ctx.Settings.DeclaredType == SetupType::Patch;
}

// The lines of the definition section `section`, trimmed, blank ones skipped.
std::vector<std::string> SectionLines(const RunContext& ctx, Section section) {
  std::vector<std::string> out;
  const SectionRange& r = ctx.Definition.Range(section);
  // An Open of zero means the section is absent, and the result is empty.
  for (int i = r.Open + 1; r.Open && i < r.Close; ++i) {
    std::string line = Trim(ctx.Definition.Line(i));
    if (!line.empty()) out.push_back(std::move(line));
  }
  return out;
}

std::string Quoted(const std::string& path) { return '"' + path + '"'; }

// The text of a program's uninstaller image: the resource, or the test copy.
bool WriteTemporaryUninstaller(RunContext& ctx, const std::string& temp) {
  const std::string testImage =
      WithoutTrailingBackslash(ctx.State.InitCurrentDir) + "\\" + kUninstallerTestImage;
  // A test image in the starting folder takes the place of the resource.
  if (FileExists(ctx, testImage)) {
    WriteLogLine(ctx, " - Uninstaller TEST mode - using NYXUninstaller.exe in current path instead "
                      "of extracting from resource");
    DeleteFileQuietly(ctx, temp);
    // A copy result of zero counts as success.
    return CopyOneFile(ctx, testImage, temp) == 0;
  }
  WriteLogLine(ctx, " - Extract the uninstall program and temporarily place in user's temp folder");
  const auto image = CarriedCompanion(ctx, kUninstallerResourceId, "uninstall program");
  // The old temporary file is deleted before the image is checked, so a failure leaves no earlier
  // copy behind.
  DeleteFileQuietly(ctx, temp);
  if (!image) return false;
  auto file = ctx.platform.CreateFileForWriting(temp);
  if (!file) return false;
  const bool written = file->Write(*image);
  // The file is closed in any case; only the write decides the result.
  file->Close();
  return written;
}

// The lines of `file` between <RUNPROGRAMS> and </RUNPROGRAMS> that run a
// further uninstall definition file: the paths of those files.
std::vector<std::string> ChainedUninstallFiles(RunContext& ctx, const std::string& file) {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& raw : ReadTextLines(ctx, file)) {
    const std::string line = Trim(raw);
    const std::string upper = Upper(line);
    if (upper == "<RUNPROGRAMS>") {
      inside = true;
      continue;
    }
    if (upper == "</RUNPROGRAMS>") break;
    if (!inside) continue;
    const size_t exe = upper.find(".EXE");
    const size_t un = upper.find("NYXUN");
    const size_t dat = upper.find(".DAT");
    // Needs ".EXE" before "NYXUN" and ".DAT" within 9 characters after it. Example: the line
    // "C:\App\Un.exe" "C:\App\NYXun1.dat" gives C:\App\NYXun1.dat once the leading quote and blank
    // are stripped.
    if (exe == npos || un == npos || dat == npos || exe > un || dat < un || dat - un > 9)
      continue;
    // The quotes of a quoted uninstall command are not part of the path.
    std::string path = line.substr(exe + 4, dat + 4 - (exe + 4));
    while (!path.empty() && (path.front() == '"' || path.front() == ' ')) path.erase(0, 1);
    out.push_back(Trim(path));
  }
  return out;
}

bool ContainsIgnoringCase(const std::vector<std::string>& list, const std::string& item) {
  const std::string wanted = Upper(item);
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& s) { return Upper(s) == wanted; });
}

std::string AffectedCopy(const RunContext& ctx, int n) {
  // Numbered from 1: n=2 gives temp\nyxun-aff-2.dat.
  return ctx.Folders.TempFolder + "\\nyxun-aff-" + std::to_string(n) + ".dat";
}

}  // namespace

// --- the section readers -------------------------------------------------------------

void ReadUninstallFilesSection(RunContext& ctx) {
  std::vector<std::string>& files = ctx.Settings.UninstallFiles;
  files.clear();
  for (const std::string& line : SectionLines(ctx, Section::UninstallFiles)) {
    // Any <RECURSIVE marker, with or without its closing bracket, ends the run with a fatal
    // notice.
    if (Contains(Upper(line), "<RECURSIVE")) {
      ctx.Flags.Timer1Running = false;
      FatalNotice(ctx, kRecursiveUninstallNotice);
    }
    files.push_back(line);
  }
}

void ReadUninstallRegistrySection(RunContext& ctx) {
  std::vector<std::string>& statements = ctx.Settings.UninstallRegistry;
  statements.clear();
  for (const std::string& line : SectionLines(ctx, Section::UninstallRegistry)) {
    const std::string upper = Upper(line);
    // Each keyword found adds its own statement, running from the keyword to the end of the line,
    // so one line can yield several statements.
    for (const char* keyword : {"DELETEKEY:", "SETKEYVALUE:", "DELETEVALUE:", "CREATEKEY:"}) {
      const size_t at = upper.find(keyword);
      if (at != npos) statements.push_back(line.substr(at));
    }
  }
}

void ReadUninstallRunProgramsSection(RunContext& ctx) {
  ctx.Settings.UninstallRunPrograms = SectionLines(ctx, Section::UninstallRunPrograms);
}

// --- the run's steps -----------------------------------------------------------------

bool NameUninstaller(RunContext& ctx) {
  std::string& name = ctx.Run.UninstallerFileName;
  // A patch reuses the earlier uninstaller's file name, taken from the program part of the old
  // UninstallString.
  if (PatchRun(ctx) && !name.empty() && !ctx.State.OldUninstallString.empty()) {
    const std::string program = ParseUninstallString(ctx.State.OldUninstallString).Program;
    const size_t slash = program.find_last_of('\\');
    if (!program.empty()) name = slash == npos ? program : program.substr(slash + 1);
  }
  auto& entries = ctx.Run.Entries;
  // Needs the placeholder entry that ReadInstallSection puts first when an uninstaller is used.
  if (name.empty() || entries.empty() || !entries.front().IsUninstaller) return false;
  // Named in the temporary folder; PrepareUninstaller writes the copy into
  // the run's private folder (a dry run names it and makes nothing).
  entries.front().Source = ctx.Folders.TempFolder + "\\S-" + name;
  entries.front().Destination = ProgramFolder(ctx) + "\\" + name;
  return true;
}

std::optional<uint64_t> UninstallerImageSize(RunContext& ctx) {
  const std::string testImage =
      WithoutTrailingBackslash(ctx.State.InitCurrentDir) + "\\" + kUninstallerTestImage;
  // The size is that of the test image when one exists; otherwise it is the unpacked resource's
  // size, or empty when the resource cannot be read or unpacked.
  if (FileExists(ctx, testImage)) return ctx.platform.FileSize(testImage);
  const auto stored = ctx.platform.OwnRcData(kUninstallerResourceId);
  const auto image = stored ? UnpackCompanion(*stored) : std::nullopt;
  if (!image) return std::nullopt;
  return image->size();
}

void PrepareUninstaller(RunContext& ctx) {
  // Does nothing when there is no name or no placeholder entry.
  if (!NameUninstaller(ctx)) return;
  // The copy goes into the run's private folder, where nobody else can put
  // a program of his own in its place before it is installed.
  const std::string temp = InPrivateFolder(ctx, "S-" + ctx.Run.UninstallerFileName);
  // A failure is not told here: the copy step finds the source missing and
  // ends the install as the entry's error mode says.
  if (!temp.empty()) WriteTemporaryUninstaller(ctx, temp);
  // An empty private-folder path leaves the entry's source empty.
  ctx.Run.Entries.front().Source = temp;
}

void ChooseUninstallFile(RunContext& ctx) {
  const std::string base = ProgramFolder(ctx) + "\\" + kUninstallFileName;
  std::string chosen = base + ".dat";
  // Example: with base.dat and base1.dat taken, base2.dat is chosen. When every name up to 999 is
  // taken, base999.dat is used anyway.
  for (int n = 1; FileExists(ctx, chosen); ++n) {
    chosen = base + std::to_string(n) + ".dat";
    if (n == kLastUninstallFileNumber) break;
  }
  ctx.Run.UninstallFile = chosen;
}

void AddPatchUninstallLink(RunContext& ctx) {
  if (ctx.Settings.PatchNoUninstallLink) return;
  std::string programs = SpecialFolderPath(ctx, kProgramsId);
  if (programs.empty())
    programs = WithoutTrailingBackslash(ctx.Folders.WindowsFolder) + "\\Start Menu\\Programs";
  std::string common = SpecialFolderPath(ctx, kCommonProgramsId);
  if (common.empty()) common = programs;
  programs = WithoutTrailingBackslash(programs);
  common = WithoutTrailingBackslash(common);
  const std::string& found = ctx.State.OldProgramName;
  std::string location;
  if (FolderExists(ctx, common + "\\" + found)) location = "ProgramsALL";
  // Tested after the common folder, so the per-user location wins when both exist.
  if (FolderExists(ctx, programs + "\\" + found)) location = "ProgramsUser";
  // Without the earlier program's folder in either location, no link is added.
  if (location.empty()) return;
  LinkEntry link;
  link.Target = "<UNINSTALLPROGRAM>";
  link.Location = location;
  link.Name = "Uninstall Update - " + NameAndVersion(ctx);
  // The link and its icon both use the <UNINSTALLPROGRAM> keyword, filled in later.
  link.IconFile = link.Target;
  link.IconIndex = "0";
  link.ShowCommand = "5";
  ctx.Run.Links.push_back(link);
}

AddRemoveEntry DescribeAddRemove(const RunContext& ctx) {
  const SetupSettings& s = ctx.Settings;
  AddRemoveEntry e;
  const bool allUsers = ctx.State.InstallRights == InstallRights::AllUsers;
  // All-users installs register under the local machine; the others register under the current
  // user.
  e.root = allUsers ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
  e.rootName = allUsers ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  e.key = kUninstallKey + NameAndVersion(ctx);
  auto isWebAddress = [](const std::string& url) {
    const std::string upper = Upper(url);
    // Counts as a web address only when it starts with HTTP or WWW, in any case; anything else is
    // left out.
    return upper.rfind("HTTP", 0) == 0 || upper.rfind("WWW", 0) == 0;
  };
  auto text = [&](const char* name, const std::string& value) { e.texts.push_back({name, value}); };
  text("DisplayName", PatchRun(ctx) ? ctx.State.OldProgramName + " - Update: " + NameAndVersion(ctx)
                                    : NameAndVersion(ctx));
  // Quoted, so that Windows never takes the first blank-separated part of
  // the path ("C:\Program") for the program.
  text("UninstallString",
       MakeUninstallString(ProgramFolder(ctx) + "\\" + ctx.Run.UninstallerFileName,
                           ctx.Run.UninstallFile));
  if (!ctx.Run.ArpIcon.empty()) text("DisplayIcon", ctx.Run.ArpIcon);
  if (!s.Publisher.empty()) text("Publisher", s.Publisher);
  if (isWebAddress(s.PublisherUrl)) text("URLInfoAbout", s.PublisherUrl);
  // The help link falls back to the publisher's address when no support address is set.
  const std::string& help = s.SupportUrl.empty() ? s.PublisherUrl : s.SupportUrl;
  if (isWebAddress(help)) text("HelpLink", help);
  return e;
}

void RegisterAddRemove(RunContext& ctx) {
  if (ctx.Run.UninstallerFileName.empty()) return;
  const AddRemoveEntry entry = DescribeAddRemove(ctx);
  const RegistryRoot root = entry.root;
  const std::string& key = entry.key;
  const bool allUsers = root == RegistryRoot::LocalMachine;
  SelectRegistryView(ctx, RegistryViewRule::General);
  // A view without the list of programs (a fresh 32-bit view, a Windows
  // that never had one) gets it as Windows names it, and the uninstaller is
  // told to remove the levels made here again once they are empty.
  std::vector<std::string> madeLevels;
  // All missing levels are noted, but only the deepest is created. If that fails, the list is
  // emptied so the uninstaller is not told to remove them.
  for (const char* level : kUninstallKeyLevels)
    if (!RegistryKeyExists(ctx, root, level)) madeLevels.push_back(level);
  if (!madeLevels.empty() && CreateRegistryKey(ctx, root, madeLevels.back()) != kRegistryOk)
    madeLevels.clear();
  if (!RegistryKeyExists(ctx, root, key)) CreateRegistryKey(ctx, root, key);

  // The write comes before &&, so every value is attempted even after a failure.
  bool written = true;
  for (const auto& [name, value] : entry.texts)
    written = WriteRegistryText(ctx, root, key, name, value) == kRegistryOk && written;
  written = WriteRegistryNumber(ctx, root, key, "NoModify", 1) == kRegistryOk && written;
  const std::string rootName = allUsers ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\";
  // The key's removal is recorded only when the last write, NoRepair, succeeds.
  const bool removable = WriteRegistryNumber(ctx, root, key, "NoRepair", 1) == kRegistryOk;
  if (removable) ctx.Run.UninstallRegistryList.push_back("DELETEKEY:" + rootName + key);
  ActionRecord r = ActionRecord(rec::kAddRemove, rec::kRegister).OnKey(rootName + key);
  if (!written || !removable) r.Failed();
  WriteRecord(ctx, r);
  // Added deepest first, after the key itself, so the uninstaller removes children before parents.
  for (auto it = madeLevels.rbegin(); it != madeLevels.rend(); ++it)
    ctx.Run.UninstallRegistryList.push_back("DELETEKEY:" + rootName + *it);
}

std::vector<std::string> UninstallFileLines(RunContext& ctx) {
  const SetupSettings& s = ctx.Settings;
  const InstallRun& run = ctx.Run;
  const std::string name = NameAndVersion(ctx);
  std::vector<std::string> out;
  auto add = [&](std::string line) { out.push_back(std::move(line)); };

  const std::string stars(kBoxWidth, '*');
  std::string forLine = "*For " + name;
  // Pads to 63 characters plus "*". Example: "*For App1.0" (11 characters) gets 52 blanks. Names
  // that reach the width get " *" and run past the box.
  if (CharCount(forLine) < kBoxWidth)
    forLine += std::string(kBoxWidth - 1 - CharCount(forLine), ' ') + "*";
  else
    forLine += " *";
  add(stars);
  // The 26-character text plus 37 blanks and "*" makes 64.
  add("*UNINSTALL DEFINITION FILE" + std::string(kBoxWidth - 27, ' ') + "*");
  add(forLine);
  add("*(Created with NYX Setup " + ctx.State.NYXVersion + " - " + kMakerSite + ")" +
      std::string(15, ' ') + "*");
  add(stars);
  add("");

  const bool support = !run.UninstallerFileName.empty();
  add("<PROGRAMINFO>");
  add("NAME:" + s.Name);
  add("VERSION:" + Trim(s.Version));
  add(std::string("TYPE:") + SetupTypeName(s.DeclaredType));
  add(std::string("MANUALUNINSTALLSUPPORT:") + (support ? "YES" : "NO"));
  // The program folder is marked for removal when this install made it or upgraded into the old
  // one.
  add(std::string("REMPROGFOLDER:") +
      (ctx.State.ProgramPathMade || run.UpgradeIntoOldFolder ? "1" : "0"));
  if (run.UpgradeIntoOldFolder) add("OLDREMOVEDSAMEFOLDER:1");
  add(std::string("ADMINREQ:") + (ctx.State.InstallRights == InstallRights::AllUsers ? "1" : "0"));
  const char* mode = "0";
  // 0 unless a 64-bit install on a 64-bit system; then 1 or 2, depending on whether the registry
  // is processed as 64-bit.
  if (s.InstallAs64Bit && ctx.Os.Is64Bit) mode = s.ProcessRegistryAs64Bit ? "1" : "2";
  add(std::string("64BITMODE:") + mode);
  add("</PROGRAMINFO>");
  add("");

  add("<MISCELLANEOUS>");
  add("LANGUAGE:" + std::to_string(MessageBase(ctx.Language)));
  // Written only when a backup folder exists and at least one file was overwritten.
  if (run.OverwriteBackupFolder > 0 && run.OverwrittenFileCount > 0)
    add("OVFOLDERNUM:" + std::to_string(run.OverwriteBackupFolder));
  if (run.SystemBackupCount > 0) add("SFBFOLDERNUM:" + std::to_string(run.SystemBackupFolder));
  if (PatchRun(ctx) && !run.PatchedUninstallFile.empty())
    add("ADDEDAUTORUNUNINSTALLTO:" + run.PatchedUninstallFile);
  if (s.AutoKeepExtraFiles == 1) add("AUTOKEEPEXTRAFILES:1");
  if (!run.ProgramToOpen.empty()) add("MAINPROG:" + run.ProgramToOpen);
  add(std::string("REQUIRESELEVATEDADMIN:") + (s.RequiresElevatedAdmin ? "1" : "0"));
  add("UNINSTALLSHELLREFRESH:" + std::to_string(s.UninstallShellRefresh));
  if (s.NoVirtualStoreProcess) add("NOVIRTUALSTOREPROCESS:1");
  if (!s.OpenUrlUninstall.empty()) add("OPENURLUNINSTALL:" + s.OpenUrlUninstall);
  add("</MISCELLANEOUS>");
  add("");

  add("<UNINSTALLFILES>");
  // Installed files are listed in reverse, so the last installed are removed first; created
  // folders follow the flag, also reversed.
  for (auto it = run.InstalledFileList.rbegin(); it != run.InstalledFileList.rend(); ++it) add(*it);
  if (!PatchRun(ctx) && support) add(ProgramFolder(ctx) + "\\" + run.UninstallerFileName);
  for (const std::string& line : run.UninstallFileList) add(line);
  if (!run.CreatedFolders.empty()) {
    add(kCreatedFoldersFlag);
    for (auto it = run.CreatedFolders.rbegin(); it != run.CreatedFolders.rend(); ++it) add(*it);
  }
  add("</UNINSTALLFILES>");
  add("");

  add("<REGISTRY>");
  // The earlier version's registry lines come before this run's.
  for (const std::string& line : run.OldRegistryLines) add(line);
  for (const std::string& line : run.UninstallRegistryList) add(line);
  add("</REGISTRY>");
  add("");

  if (!run.UninstallRunList.empty()) {
    add("<RUNPROGRAMS>");
    for (const std::string& line : run.UninstallRunList) add(line);
    add("</RUNPROGRAMS>");
    add("");
  }
  if (!ctx.State.CreatedFolderList.empty()) {
    add("<REMOVEPROGRAMFOLDERS>");
    for (const std::string& folder : ctx.State.CreatedFolderList) add(folder);
    add("</REMOVEPROGRAMFOLDERS>");
    add("");
  }
  add("*****END OF UNINSTALL DEFINITION FILE FOR " + name + "*****");
  return out;
}

void WriteUninstallFile(RunContext& ctx) {
  const std::string& path = ctx.Run.UninstallFile;
  // NYXun999.dat is reused when every name is taken: it is read-only then.
  if (FileExists(ctx, path)) SetAttributesLong(ctx, path, attr::Normal);
  if (!WriteTextLines(ctx, path, UninstallFileLines(ctx))) {
    ShowNotice(ctx, kUninstallFileErrorNotice);
    return;
  }
  // Hidden and read-only are set only after a successful write.
  SetAttributesLong(ctx, path, attr::Hidden | attr::ReadOnly);
}

void WriteRestartStatus(RunContext& ctx) {
  // Only silent runs write the status file.
  if (!IsSilent(ctx.SilentLevel)) return;
  std::vector<std::string> lines;
  // The PATCH or UPGRADE line appears only for patch-type runs; the restart flag, "1" or "0",
  // always follows.
  if (ctx.State.Type == SetupType::Patch)
    lines.push_back(ctx.Settings.DeclaredType == SetupType::Patch ? "PATCH" : "UPGRADE");
  // A file replaced at the restart needs the restart as much as REBOOT: 1.
  lines.push_back(ctx.Settings.Reboot == 1 || ctx.Flags.RestartRequest ? "1" : "0");
  WriteTextLines(ctx, ProgramFolder(ctx) + "\\" + kRestartStatusFile, lines);
}

// --- upgrades ------------------------------------------------------------------------

std::vector<std::string> UninstallFileChain(RunContext& ctx, const std::string& oldUninstallFile) {
  // Reads two levels, skipping duplicates in any case. Example: A names B and C, B names D, and
  // D's own names are never read.
  std::vector<std::string> files{oldUninstallFile};
  for (const std::string& named : ChainedUninstallFiles(ctx, oldUninstallFile))
    if (!ContainsIgnoringCase(files, named)) files.push_back(named);
  // The files the first one names are read once more for the files they
  // name; those are not read again.
  const size_t firstLevel = files.size();
  for (size_t i = 1; i < firstLevel; ++i)
    for (const std::string& named : ChainedUninstallFiles(ctx, files[i]))
      if (!ContainsIgnoringCase(files, named)) files.push_back(named);
  return files;
}

void CollectOldUninstallFiles(RunContext& ctx, const std::string& oldUninstallFile) {
  const std::vector<std::string> files = UninstallFileChain(ctx, oldUninstallFile);
  for (size_t i = 0; i < files.size(); ++i) {
    // Copies are numbered from 1 in chain order, so the old uninstall file is copy 1.
    const std::string copy = AffectedCopy(ctx, static_cast<int>(i) + 1);
    DeleteFileQuietly(ctx, copy);
    CopyOneFile(ctx, files[i], copy);
  }
}

void CollectOldCreatedFolders(RunContext& ctx) {
  const std::string list = ctx.Folders.TempFolder + "\\" + kOldCreatedFoldersFile;
  DeleteFileQuietly(ctx, list);
  std::vector<std::string> folders;
  // Reads copies 1, 2, ... until a number has no file, deleting each copy after reading it.
  for (int n = 1; FileExists(ctx, AffectedCopy(ctx, n)); ++n) {
    const std::string copy = AffectedCopy(ctx, n);
    bool after = false;
    for (const std::string& raw : ReadTextLines(ctx, copy)) {
      const std::string line = Trim(raw);
      if (Upper(line) == "</UNINSTALLFILES>") break;
      if (line == kCreatedFoldersFlag) {
        after = true;
        continue;
      }
      // Keeps only existing folders listed after the flag and before </UNINSTALLFILES>.
      if (after && !line.empty() && FolderExists(ctx, line)) folders.push_back(line);
    }
    DeleteFileQuietly(ctx, copy);
  }
  WriteTextLines(ctx, list, folders);
}

void AdoptOldCreatedFolders(RunContext& ctx, const std::string& path) {
  const std::string list = ctx.Folders.TempFolder + "\\" + kOldCreatedFoldersFile;
  if (!FileExists(ctx, list)) return;
  const std::string upperPath = Upper(Trim(path));
  for (const std::string& raw : ReadTextLines(ctx, list)) {
    const std::string folder = Trim(raw);
    // A listed folder is adopted when the path contains it, in any case. For example,
    // "C:\App\Data" is adopted for "C:\App\Data\x.txt". Exact duplicates are skipped.
    if (folder.empty() || !Contains(upperPath, Upper(folder))) continue;
    if (std::find(ctx.Run.CreatedFolders.begin(), ctx.Run.CreatedFolders.end(), folder) !=
        ctx.Run.CreatedFolders.end())
      continue;
    ctx.Run.CreatedFolders.push_back(folder);
    WriteLogLine(ctx, " - Adding a folder to created folder list because it was a created folder "
                      "of the old version: " + folder);
  }
  // The list is deleted after the first call, so later calls return at once.
  DeleteFileQuietly(ctx, list);
}

// --- the UninstallString -------------------------------------------------------------

namespace {

// The first word of `text`: a quoted path, or, unquoted, the text up to the
// end of the first ".exe" that a blank or the end follows.
std::pair<std::string, std::string> FirstPath(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return {};
  if (t.front() == '"') {
    const size_t close = t.find('"', 1);
    // With no closing quote, the rest of the text is the path and nothing follows.
    if (close == npos) return {t.substr(1), ""};
    return {t.substr(1, close - 1), Trim(t.substr(close + 1))};
  }
  const std::string upper = Upper(t);
  for (size_t at = upper.find(".EXE"); at != npos; at = upper.find(".EXE", at + 1)) {
    const size_t end = at + 4;
    if (end == t.size() || t[end] == ' ') return {t.substr(0, end), Trim(t.substr(end))};
  }
  // Without such an ".exe", the whole text is the program.
  return {t, ""};
}

}  // namespace

UninstallCommand ParseUninstallString(const std::string& text) {
  const auto [program, rest] = FirstPath(text);
  UninstallCommand command;
  command.Program = program;
  // A quoted definition file runs to its closing quote, or to the end when unclosed; an unquoted
  // rest is taken whole.
  if (!rest.empty() && rest.front() == '"') {
    const size_t close = rest.find('"', 1);
    command.DefinitionFile = rest.substr(1, close == npos ? npos : close - 1);
  } else {
    command.DefinitionFile = rest;
  }
  return command;
}

std::string MakeUninstallString(const std::string& program, const std::string& definitionFile) {
  // Both parts are quoted, so ParseUninstallString reads them back even when they contain blanks.
  return Quoted(program) + " " + Quoted(definitionFile);
}

}  // namespace nyx
