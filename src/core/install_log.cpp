/*
 * Creates and writes the installation log and the small files handed back to a calling program.
 * CreateInstallLog must run first: it closes any earlier log and record, deletes stale copies, and
 * opens the log in the first folder of a fixed order where a file can be created. Until then
 * WriteToLog finds no file and every log writer does nothing. WriteLogHeader gathers the system
 * facts and writes the whole header at once, and WriteLogLine stamps each later line with the
 * current time. Text is converted from UTF-8 to the ANSI code page before each write.
 */
#include "core/install_log.h"

#include <initializer_list>
#include <vector>

#include "base/text.h"
#include "core/command_line.h"
#include "core/install_record.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "core/system_facts.h"

namespace nyx {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kReturnErrorFile[] = "nyxreturnerror.dat";
constexpr char kLogCannotBeCreatedShort[] = "The Installation Log file cannot be created.";
constexpr char kUnknown[] = "Unknown";
// The program's main support library, whose version the header reports.
constexpr char kSupportLibrary[] = "comctl32.dll";

using Lines = std::vector<std::string>;

const char* TruthText(bool value) { return value ? "True" : "False"; }

// A blank or space-only text reads as "Unknown".
std::string OrUnknown(const std::string& text) { return Trim(text).empty() ? kUnknown : text; }

std::string InFolder(const std::string& folder, const std::string& name) {
  // One trailing backslash is dropped, so "C:\Temp\" and "C:\Temp" both give "C:\Temp\name".
  return WithoutTrailingBackslash(folder) + "\\" + name;
}

bool WriteToLog(RunContext& ctx, const std::string& text) {
  if (!ctx.Log.File) return false;
  // Returns false when no log is open; the writers in this file ignore the result.
  return ctx.Log.File->Write(ctx.platform.Utf8ToAnsi(text));
}

// --- CreateInstallLog -----------------------------------------------------------

// Earlier runs may have left a log (read-only when it was kept in the program
// folder); none of them may survive next to the new one. An empty folder is
// skipped: its path would name the root of the current drive.
void RemoveStaleLogs(RunContext& ctx) {
  Platform& p = ctx.platform;
  // Both the log name and the record name are looked for in the temporary, setup and program
  // folders. The read-only attribute is cleared first because Windows does not delete a read-only
  // file. The Windows folder copy is only deleted.
  for (const std::string& name :
       {ctx.Log.LogFileName, RecordFileNameFor(ctx.Settings.ProgramFileStem)}) {
    for (const std::string* folder :
         {&ctx.Folders.TempFolder, &ctx.SetupFolder, &ctx.State.ProgramPath}) {
      if (folder->empty()) continue;
      p.SetAttributes(InFolder(*folder, name), attr::Normal);
      p.DeleteOneFile(InFolder(*folder, name));
    }
    if (!ctx.Folders.WindowsFolder.empty())
      p.DeleteOneFile(InFolder(ctx.Folders.WindowsFolder, name));
  }
}

// A setup unpacked by a self-extracting archive runs from a folder inside the
// temporary folder, which the archive removes afterwards: its log goes to the
// temporary folder itself.
bool SetupRunsFromTempFolder(const RunContext& ctx) {
  // An empty TempFolder contains nothing, so the log then goes to the setup folder.
  return IsInFolder(ctx.SetupFolder, ctx.Folders.TempFolder);
}

[[noreturn]] void LogCannotBeCreated(RunContext& ctx) {
  EndWithMessage(ctx, kLogCannotBeCreated, kLogCannotBeCreatedShort);
}

// --- WriteLogHeader ---------------------------------------------------------------

std::string SupportLibraryVersion(RunContext& ctx) {
  for (const std::string* folder : {&ctx.Folders.SystemFolder, &ctx.SetupFolder}) {
    if (folder->empty()) continue;
    if (auto v = ctx.platform.FileVersion(InFolder(*folder, kSupportLibrary))) {
      // Example: mostSignificant 0x00060010 and leastSignificant 0x1DB10000 give "6.16.7601.0".
      // The setup folder is tried only when the system folder has no readable version.
      return std::to_string(v->mostSignificant >> 16) + "." +
             std::to_string(v->mostSignificant & 0xFFFF) + "." +
             std::to_string(v->leastSignificant >> 16) + "." +
             std::to_string(v->leastSignificant & 0xFFFF);
    }
  }
  return kUnknown;
}

std::string WindowsVersionLine(const OsInfo& os) {
  const std::string v = std::to_string(os.MajorVersion) + "." + std::to_string(os.MinorVersion) +
                        "." + std::to_string(os.BuildNumber) + " " + Trim(os.CsdVersion);
  std::string line = "OS Version: " + v;
  // Versions below 5 get no service pack text. Otherwise: both numbers nonzero gives "(SP2.1)",
  // only the major nonzero gives "(SP2)", and a zero major gives "(RTM)".
  if (os.MajorVersion < 5) return line;
  if (os.ServicePackMajor != 0 && os.ServicePackMinor != 0)
    return line + " (SP" + std::to_string(os.ServicePackMajor) + "." +
           std::to_string(os.ServicePackMinor) + ")";
  if (os.ServicePackMajor != 0) return line + " (SP" + std::to_string(os.ServicePackMajor) + ")";
  return line + " (RTM)";
}

// "name in folder: True/size", as the diagnostic form lists the helper DLLs.
std::string DllPresence(RunContext& ctx, const std::string& label, const std::string& folder,
                        const std::string& name) {
  const std::string path = InFolder(folder, name);
  // An empty folder counts as absent without asking the file system, and an unreadable size shows
  // as 0. Example: "psapi.dll in System Folder: True/23040".
  const bool exists = !folder.empty() && ctx.platform.FileExists(path);
  const uint64_t size = exists ? ctx.platform.FileSize(path).value_or(0) : 0;
  return label + TruthText(exists) + "/" + std::to_string(size);
}

void AddTitle(RunContext& ctx, bool diagnostic, Lines& out) {
  out.push_back("INSTALLATION LOG FILE FOR " + ctx.Settings.Name + ctx.Settings.Version);
  if (diagnostic) out.push_back("***DIAGNOSTIC MODE***");
  out.push_back("");
  out.push_back("Date and time log file started: " + ctx.platform.NowText());
  out.push_back("Support library version: " + SupportLibraryVersion(ctx));
  out.push_back("");
}

void AddRunKind(RunContext& ctx, bool diagnostic, Lines& out) {
  const std::string& cmd = ctx.CommandLine;
  // Each kind that applies adds its own lines, so several can appear together; the bootstrapper
  // warning is left out of a diagnostic run.
  if (HasSwitch(cmd, Switch::InternetUpdate))
    out.push_back("Started by the NYX Setup Internet Update Module");
  if (HasSwitch(cmd, Switch::PatchStub))
    out.insert(out.end(), {"Run via the patch setup stub", ""});
  if (!HasSwitch(cmd, Switch::Bootstrapper) && !diagnostic)
    out.insert(out.end(),
               {"Not using the main setup bootstrapper!",
                "WARNING: Not using the bootstrapper may cause incorrect or inconsistent "
                "operation, particularly on Windows 7/Vista/2008!",
                ""});
  if (ctx.SilentLevel == SilentLevel::Silent) out.insert(out.end(), {"SILENT INSTALL!", ""});
  if (ctx.SilentLevel == SilentLevel::VerySilent)
    out.insert(out.end(), {"VERY SILENT INSTALL!", ""});
}

void AddPreliminaryInfo(RunContext& ctx, Lines& out) {
  const SetupSettings& s = ctx.Settings;
  out.insert(out.end(), {"**PRELIMINARY INFO**", ""});
  out.push_back(std::string("Uninstall Support: ") +
                (s.UninstallerFileName.empty() ? "DISABLED" : "ENABLED"));
  out.push_back(std::string("Installation Type: ") + SetupTypeName(s.DeclaredType));
  // The declared type is printed, but the effective type decides which lines follow. Effective
  // Patch with a declared Patch reports a patch version, effective Patch otherwise reports an
  // upgrade, and effective Application under another declared type reports that nothing was found.
  const SetupType type = ctx.State.Type;
  const bool effectivePatch = type == SetupType::Patch;
  if (effectivePatch && s.DeclaredType == SetupType::Patch) {
    out.push_back("Patch Version FOUND: " + ctx.State.OldProgramName);
    out.push_back("Patch Version location: " + ctx.State.OldInstallFolder);
  } else if (effectivePatch) {
    out.push_back("Upgrade Version FOUND: " + ctx.State.OldProgramName);
    out.push_back("Upgrade Version location: " + ctx.State.OldInstallFolder);
  } else if (type == SetupType::Application && s.DeclaredType != SetupType::Application) {
    out.push_back("NO VERSIONS FOUND FOR UPGRADING");
  }
  out.push_back("GUI Type: " + s.GuiType);
  if (!s.LeftImage.empty()) out.push_back("Wizard Left Image: " + s.LeftImage);
  if (!s.SmallImage.empty()) out.push_back("Wizard Small Image: " + s.SmallImage);
  out.push_back("Installation Source: " + ctx.SetupFolder);
  out.push_back("Installation Destination: " + ctx.State.ProgramPath);
}

void AddWindowsAndUser(RunContext& ctx, Lines& out) {
  const SetupSettings& s = ctx.Settings;
  const KnownFolders& f = ctx.Folders;
  out.insert(out.end(), {"", "**WINDOWS & USER INFO**", ""});
  out.push_back(WindowsVersionLine(ctx.Os));
  out.push_back(std::string("NT-Based OS: ") + (ctx.Os.IsNt ? "YES" : "NO"));
  // Bypassing the check, or an NT system whose token answer is missing, prints Unknown. NT prints
  // True or False plus a warning when False, and other systems print N/A.
  if (s.BypassAdminCheck) {
    out.push_back("Admin account: Unknown");
  } else if (ctx.Os.IsNt && !ctx.Facts.AdminAccount) {
    out.push_back("Admin account: Unknown");  // the token could not be read
  } else if (ctx.Os.IsNt) {
    out.push_back(std::string("Admin account: ") + TruthText(*ctx.Facts.AdminAccount));
    if (!*ctx.Facts.AdminAccount) out.push_back("THIS IS A NON-ADMIN INSTALL!");
  } else {
    out.push_back("Admin account: N/A");
  }
  out.push_back(std::string("Running Under 64-Bit Windows: ") + (ctx.Os.Is64Bit ? "Yes" : "No"));
  // "ALL32BIT" anywhere in NoInstall, in any case, marks the install as 64-bit only.
  if (Contains(Upper(s.NoInstall), "ALL32BIT")) out.push_back("THIS IS A 64-BIT OS ONLY INSTALL!");
  out.push_back(std::string("Requires Elevated Admin Priviledges on Windows 7/Vista/2008: ") +
                (ctx.State.RunElevated ? "YES" : "NO or N/A"));
  out.push_back("Windows folder detected: " + f.WindowsFolder);
  if (ctx.Os.Is64Bit) {
    out.push_back("System folder detected (64-bit): " + f.SystemFolder);
    out.push_back("System folder detected (32-bit): " + f.SysWow64Folder);
  } else {
    out.push_back("System folder detected: " + f.SystemFolder);
  }
  const std::string& programFiles =
      !f.ProgramFilesFolder.empty() ? f.ProgramFilesFolder : ctx.State.progpath;
  out.push_back("Program Files folder detected: " +
                (programFiles.empty() ? std::string("None detected.") : programFiles));
}

// The drive whose space the header reports: the chosen program folder's, or
// in a diagnostic run (no folder chosen) that of the default folder the
// main window offers, which lies under `progpath` or on drive `thelet`.
std::string ReportedDrive(const RunContext& ctx, bool diagnostic) {
  std::string path = ctx.State.ProgramPath;
  if (diagnostic) path = !ctx.State.progpath.empty() ? ctx.State.progpath : ctx.State.thelet;
  // Only the first character, the drive letter, is kept: "D:\Apps\X" gives "D". An empty path
  // gives an empty drive text.
  return path.substr(0, 1);
}

void AddHardwareAndSoftware(RunContext& ctx, const std::string& drive, Lines& out) {
  const SystemFacts& facts = ctx.Facts;
  out.insert(out.end(), {"", "**HARDWARE & SOFTWARE INFO**", ""});
  // A resolution is shown only when both width and height are positive.
  out.push_back("Video resolution: " + (facts.VideoWidth > 0 && facts.VideoHeight > 0
                                            ? std::to_string(facts.VideoWidth) + "x" +
                                                  std::to_string(facts.VideoHeight)
                                            : std::string(kUnknown)));
  out.push_back("Video bit depth: " +
                (facts.VideoBits > 0 ? std::to_string(facts.VideoBits) : std::string(kUnknown)));
  out.push_back("CPU speed: " + OrUnknown(facts.CpuSpeed));
  out.push_back("Disk space total (" + drive + "): " + OrUnknown(facts.DiskTotal));
  out.push_back("Disk space free (" + drive + "): " + OrUnknown(facts.DiskFree));
  out.push_back("Physical memory total: " + OrUnknown(facts.MemoryTotal));
  out.push_back("Physical memory free: " + OrUnknown(facts.MemoryFree));
  out.push_back("");
}

void AddPrerequisiteResults(RunContext& ctx, Lines& out) {
  std::vector<std::string>& results = ctx.Facts.PrerequisiteResults;
  if (results.empty()) return;
  out.push_back("**CUSTOM PREREQUISITE CHECK RESULTS**");
  for (std::string& text : results) {
    if (text.empty()) continue;
    out.push_back("");
    out.push_back(text);
    // Each text is emptied once written and empty texts are skipped. A later header still prints
    // the heading, because the list is not empty, but repeats none of these texts.
    text.clear();  // written once
  }
  out.push_back("");
}

void AddEnd(RunContext& ctx, bool diagnostic, Lines& out) {
  // A normal run ends with the begin-installation banner, a diagnostic run with the DLL lines and
  // an end marker.
  if (!diagnostic) {
    out.insert(out.end(), {"**PROGRAM INSTALLATION**", "",
                           ctx.platform.NowText() + " - BEGIN Program Installation", ""});
    return;
  }
  const std::string& system = ctx.Folders.SystemFolder;
  out.push_back("*DLL INFORMATION*");
  out.push_back(DllPresence(ctx, "GIF89.DLL in System Folder: ", system, "GIF89.DLL"));
  out.push_back(DllPresence(ctx, "psapi.dll in System Folder: ", system, "psapi.dll"));
  out.push_back(DllPresence(ctx, "psapi.dll in Source Folder: ", ctx.SetupFolder, "psapi.dll"));
  out.insert(out.end(), {"", "END DIAGNOSTIC MODE LOG FILE"});
}

}  // namespace

std::string LogFileNameFor(const std::string& programFileStem) {
  // Example: stem "MyApp" gives "Install Log-MyApp.txt".
  return "Install Log-" + programFileStem + ".txt";
}

void CreateInstallLog(RunContext& ctx) {
  // Closing the log and record first lets this run again for a new log; the record is reopened
  // beside the new log below.
  if (ctx.Log.File) ctx.Log.File->Close();
  ctx.Log.File.reset();
  ctx.Log.LogFilePath.clear();
  CloseInstallRecord(ctx);
  ctx.Log.RecordFilePath.clear();
  ctx.Log.LogFileName = LogFileNameFor(ctx.Settings.ProgramFileStem);
  RemoveStaleLogs(ctx);

  // The folder order is the temporary folder when the setup runs from inside it (otherwise the
  // setup folder), then the program, temporary and Windows folders. Empty entries are skipped, the
  // first folder where a file can be created wins, and when none works the run ends with a
  // message.
  const std::string& firstChoice =
      SetupRunsFromTempFolder(ctx) ? ctx.Folders.TempFolder : ctx.SetupFolder;
  const std::string* const choices[] = {&firstChoice, &ctx.State.ProgramPath,
                                        &ctx.Folders.TempFolder, &ctx.Folders.WindowsFolder};
  for (const std::string* folder : choices) {
    if (folder->empty()) continue;
    const std::string path = InFolder(*folder, ctx.Log.LogFileName);
    if (auto file = ctx.platform.CreateFileForWriting(path)) {
      ctx.Log.File = std::move(file);
      ctx.Log.LogFilePath = path;
      // The diagnostic run's log describes the computer, not an install.
      if (!HasSwitch(ctx.CommandLine, Switch::Diag)) OpenInstallRecord(ctx, *folder);
      return;
    }
  }
  LogCannotBeCreated(ctx);
}

void WriteLogHeader(RunContext& ctx) {
  const bool diagnostic = HasSwitch(ctx.CommandLine, Switch::Diag);
  // The drive comes first because MeasureSystemFacts measures its disk space before the sections
  // read ctx.Facts; the sections appear in the order of the calls.
  const std::string drive = ReportedDrive(ctx, diagnostic);
  MeasureSystemFacts(ctx, drive);
  Lines lines;
  AddTitle(ctx, diagnostic, lines);
  AddRunKind(ctx, diagnostic, lines);
  AddPreliminaryInfo(ctx, lines);
  AddWindowsAndUser(ctx, lines);
  AddHardwareAndSoftware(ctx, drive, lines);
  AddPrerequisiteResults(ctx, lines);
  AddEnd(ctx, diagnostic, lines);
  // One write for the whole header: each write may reach the disk.
  std::string text;
  for (const std::string& line : lines) text += line + kLineEnd;
  WriteToLog(ctx, text);
}

void WriteLogLine(RunContext& ctx, const std::string& text) {
  // An empty text writes a bare line end. Otherwise the time is put directly before the text with
  // no separator, so callers begin it with " - ", as CarriedCompanion does.
  WriteToLog(ctx, (text.empty() ? std::string() : ctx.platform.NowText() + text) + kLineEnd);
}

// The same as WriteLogLine but without the time.
void WriteLogText(RunContext& ctx, const std::string& text) { WriteToLog(ctx, text + kLineEnd); }

void WriteCriticalErrorBlock(RunContext& ctx, uint32_t number, const std::string& description) {
  // Spaces around the description are trimmed; the block goes out in one write.
  const std::string lines[] = {"**CRITICAL ERROR ENCOUNTERED!**",
                               "ERROR NUMBER: " + std::to_string(number),
                               "ERROR DESCRIPTION: " + Trim(description), "",
                               "**INSTALL FAILED!**"};
  std::string block;
  for (const std::string& line : lines) block += line + kLineEnd;
  WriteToLog(ctx, block);
}

namespace {

// Before the well-known folders are resolved, ask Windows: the calling
// program looks in the temporary folder either way.
std::string ReturnErrorPath(RunContext& ctx) {
  std::string folder = ctx.Folders.TempFolder;
  // Before the folders are resolved, the system's temporary folder is used without its trailing
  // backslash; when that is empty too, no path results and both callers do nothing.
  if (folder.empty()) folder = WithoutTrailingBackslash(ctx.platform.TempFolder());
  return folder.empty() ? "" : InFolder(folder, kReturnErrorFile);
}

}  // namespace

void ClearReturnError(RunContext& ctx) {
  const std::string path = ReturnErrorPath(ctx);
  if (!path.empty() && ctx.platform.FileExists(path)) ctx.platform.DeleteOneFile(path);
}

void WriteReturnError(RunContext& ctx, const std::string& text) {
  const std::string path = ReturnErrorPath(ctx);
  if (path.empty()) return;
  if (auto file = ctx.platform.CreateFileForWriting(path)) {
    // One line in ANSI, closed at once; a file that cannot be created is passed over silently.
    file->Write(ctx.platform.Utf8ToAnsi(text) + kLineEnd);
    file->Close();
  }
}

void KeepLogRequested(RunContext& ctx) {
  // The flag is set before the message box is shown.
  ctx.Flags.KeepLogRequested = true;
  ctx.platform.ShowMessageBox(
      "The installation log file will be kept. It will be named Install Log-" + ctx.Settings.Name +
          ".txt.  It will likely be written in one of the following locations (in order of most "
          "likely to least likely): (1) folder where Setup.exe is, unless running via "
          "Self-extracting EXE in which case the user's temp folder, (2) folder user installs "
          "to, (3) user's temp folder, (4) Windows folder.",
      "Information", MessageBoxIcon::Information);
}

void WriteLauncherFile(RunContext& ctx, const std::string& programCommand,
                       const std::string& readmeCommand) {
  // Falls back to the system's temporary folder; any trailing backslash is dropped when the path
  // is built below.
  const std::string temp = ctx.Folders.TempFolder.empty() ? ctx.platform.TempFolder()
                                                          : ctx.Folders.TempFolder;
  if (temp.empty()) return;
  // A run started with /IU writes under a different name than any other run.
  const char* name =
      HasSwitch(ctx.CommandLine, Switch::InternetUpdate) ? "NYXIUBSreturn.dat" : "NYXBSreturn.dat";
  std::string text = programCommand + "\r\n";
  // The second line is written only when there is a readme command.
  if (!readmeCommand.empty()) text += readmeCommand + "\r\n";
  const std::string path = WithoutTrailingBackslash(temp) + "\\" + name;
  if (auto file = ctx.platform.CreateFileForWriting(path)) {
    file->Write(ctx.platform.Utf8ToAnsi(text));
    file->Close();
    // The path is recorded only when the file could be created; the result of the write is not
    // checked.
    ctx.Run.LauncherFileWritten = path;
  }
}

}  // namespace nyx
