/*
 * Keeps the files an install replaces so that a failed install can put them back, parks files in
 * use for replacement at the next restart, and undoes a run in RollBack. On first use,
 * OverwriteBackup makes or picks a numbered folder under OverwriteFileBackups in the program
 * folder, copies the original there and appends a "backup<TO>original" line to the index;
 * RestoreOverwriteBackups reads those lines back during RollBack. ctx.Run carries the folder
 * number, the open index file, and the lists of installed files and created folders that RollBack
 * walks. HandleFileInUse depends on ScheduleReplaceAtRestart and, when registration must wait, a
 * RunOnce command.
 */
#include "engine/backups.h"
#include "base/error_numbers.h"

#include <algorithm>

#include "base/text.h"
#include "engine/file_routines.h"
#include "engine/restore_points.h"
#include "engine/upgrade_keep.h"
#include "core/companion_image.h"
#include "core/install_log.h"
#include "core/install_record.h"
#include "core/run_context.h"
#include "format/definition_format.h"
#include "format/setup_definition.h"
#include "core/shutdown.h"

namespace nyx {

namespace {

// An existing WinInit.ini is cut at its first NUL and to this many bytes before the new line is
// appended.
constexpr size_t kWinInitLimit = 32768;
constexpr uint32_t kNoBackupIndex = error::kPathFileAccess;

std::string InProgram(const RunContext& ctx, const std::string& name) {
  // Dropping the trailing backslash keeps a program path such as "C:\App\" from giving a doubled
  // separator.
  return WithoutTrailingBackslash(ctx.State.ProgramPath) + "\\" + name;
}

std::string OverwriteFolder(const RunContext& ctx) {
  return InProgram(ctx, kOverwriteBackups) + "\\" + std::to_string(ctx.Run.OverwriteBackupFolder);
}

// The lowest number n from 1 for which `base`\n does not exist.
int FreeNumber(RunContext& ctx, const std::string& base) {
  // Gaps are reused: with folders 1 and 3 present, the result is 2.
  int n = 1;
  while (FolderExists(ctx, base + "\\" + std::to_string(n))) ++n;
  return n;
}

// A missing index is created. An index that exists but is not open in this run has its attributes
// cleared and is opened for append. An index already open is left as it is.
void OpenOverwriteIndex(RunContext& ctx) {
  const std::string index = OverwriteFolder(ctx) + "\\" + kOverwriteIndex;
  if (!FileExists(ctx, index)) {
    WriteLogLine(ctx, " - Start OverwriteFileBackups index file in folder " +
                          std::to_string(ctx.Run.OverwriteBackupFolder));
    ctx.Run.OverwriteIndex = ctx.platform.CreateFileForWriting(index);
  } else if (!ctx.Run.OverwriteIndex) {
    WriteLogLine(ctx, " - Open OverwriteFileBackups index file for append");
    SetAttributesLong(ctx, index, attr::Normal);
    ctx.Run.OverwriteIndex = ctx.platform.OpenFileForAppend(index);
  }
  ctx.Run.OverwriteIndexUsed = true;
}

std::string ShortOrLong(RunContext& ctx, const std::string& path) {
  // A path without a short form (short names switched off) is used as it is.
  const auto shortPath = ctx.platform.ShortPathName(path);
  return shortPath && !shortPath->empty() ? *shortPath : path;
}

// Attributes are cleared first so that a read-only folder can go; a folder that is not empty
// simply stays, and nothing is reported.
void RemoveFolderQuietly(RunContext& ctx, const std::string& folder) {
  SetAttributesLong(ctx, folder, attr::Normal);
  ctx.platform.RemoveFolder(folder);
}

// The roll-back's line in the install record: what it did to `path`, and
// whether that held.
void RecordRollBack(RunContext& ctx, const char* action, const std::string& path, bool done) {
  ActionRecord r(rec::kRollBack, action, path);
  if (!done) r.Failed();
  WriteRecord(ctx, r);
}

// Does nothing unless OverwriteBackup picked a folder in this run.
void RestoreOverwriteBackups(RunContext& ctx) {
  if (ctx.Run.OverwriteBackupFolder == 0) return;
  const std::string base = InProgram(ctx, kOverwriteBackups);
  const std::string folder = OverwriteFolder(ctx);
  // Only the run that made folder 1 (and with it the base folder) tries to remove the base.
  const bool first = ctx.Run.OverwriteBackupFolder == 1;
  // The index is closed before it is read, so the reading sees every line written, and so that it
  // can be deleted afterwards.
  if (ctx.Run.OverwriteIndex) {
    ctx.Run.OverwriteIndex->Close();
    ctx.Run.OverwriteIndex.reset();
  }
  // The files the index names go back; a backup folder whose index was never
  // written holds nothing to put back. Folders go only when empty, so a
  // backup that could not be put back stays where it is.
  const std::string index = folder + "\\" + kOverwriteIndex;
  if (FileExists(ctx, index) && SetAttributesLong(ctx, index, attr::Normal)) {
    const auto text = ctx.platform.ReadWholeFile(index);
    for (const std::string& line : SplitFileLines(ctx.platform.AnsiToUtf8(text.value_or("")))) {
      // The marker is matched in any case, but the names are cut from the line as written:
      // "a.dll1<TO>C:\Windows\a.dll" copies folder\a.dll1 back to C:\Windows\a.dll.
      const size_t to = Upper(line).find("<TO>");
      if (to == std::string::npos) continue;
      const std::string backup = folder + "\\" + line.substr(0, to);
      const std::string original = line.substr(to + 4);
      RecordRollBack(ctx, rec::kRestore, original, CopyOneFile(ctx, backup, original) == 0);
      DeleteFileQuietly(ctx, backup);
    }
    DeleteFileQuietly(ctx, index);
  }
  if (FolderExists(ctx, folder)) RemoveFolderQuietly(ctx, folder);
  if (first && FolderExists(ctx, base)) RemoveFolderQuietly(ctx, base);
}

}  // namespace

std::string FreeBackupName(RunContext& ctx, const std::string& folder, const std::string& name) {
  std::string candidate = name;
  // Digits accumulate rather than replace, so a third clash yields a.dll12, not a.dll2.
  for (int digit = 1; FileExists(ctx, folder + "\\" + candidate); ++digit)
    candidate += std::to_string(digit);
  return candidate;
}

uint32_t OverwriteBackup(RunContext& ctx, const std::string& existing, const std::string& name) {
  // The folder is chosen only once per run; later backups reuse ctx.Run.OverwriteBackupFolder.
  if (ctx.Run.OverwriteBackupFolder == 0) {
    const std::string base = InProgram(ctx, kOverwriteBackups);
    if (!FolderExists(ctx, base)) {
      WriteLogLine(ctx, " - Make OverwriteFileBackups folder");
      const bool made = ctx.platform.CreateFolder(base) && ctx.platform.CreateFolder(base + "\\1");
      // The number is recorded even when the folders could not be made, so later calls and the
      // roll-back use the same path.
      ctx.Run.OverwriteBackupFolder = 1;
      // Not made: the backup that follows fails and says so.
      if (made) WriteLogLine(ctx, " - OverwriteFileBackups folder created");
    } else {
      const int n = FreeNumber(ctx, base);
      WriteLogLine(ctx, " - Make OverwriteFileBackups #" + std::to_string(n) + " folder");
      const bool made = ctx.platform.CreateFolder(base + "\\" + std::to_string(n));
      ctx.Run.OverwriteBackupFolder = n;
      if (made)
        WriteLogLine(ctx, " - OverwriteFileBackups #" + std::to_string(n) + " folder created");
    }
  }
  OpenOverwriteIndex(ctx);
  WriteLogLine(ctx, " - Back up original file to OverwriteFileBackups folder");
  const std::string folder = OverwriteFolder(ctx);
  if (FileExists(ctx, folder + "\\" + name))
    WriteLogLine(ctx, " - A file with that name already exists in the backup folder - renaming");
  const std::string backupName = FreeBackupName(ctx, folder, name);
  // A failed copy returns its error before any index line is written.
  if (const uint32_t error = CopyOneFile(ctx, existing, folder + "\\" + backupName)) return error;
  // The line is written in the ANSI code page with CRLF, which is the form RestoreOverwriteBackups
  // decodes with AnsiToUtf8 and SplitFileLines.
  const bool indexed =
      ctx.Run.OverwriteIndex &&
      ctx.Run.OverwriteIndex->Write(ctx.platform.Utf8ToAnsi(backupName + "<TO>" + existing) +
                                    "\r\n");
  if (indexed) return 0;
  // A backup the index does not name would never be put back.
  ctx.platform.DeleteOneFile(folder + "\\" + backupName);
  return kNoBackupIndex;
}

void HandleFileInUse(RunContext& ctx, int n, const std::string& source, const std::string& target,
                     bool registerLater, bool is64Bit) {
  // `n` keeps the parked copies of several in-use files apart: nyxprocren1.dat, nyxprocren2.dat
  // and so on.
  const std::string parked = InProgram(ctx, "nyxprocren" + std::to_string(n) + ".dat");
  WriteLogLine(ctx, " - File is IN USE!");
  WriteLogLine(ctx, " - Will overwrite on Reboot");
  WriteLogLine(ctx, " - Reboot mode will be set");
  WriteLogLine(ctx, " - Writing temp file to program path as: nyxprocren" + std::to_string(n) +
                        ".dat");
  CopyOneFile(ctx, source, parked);
  WriteLogLine(ctx, " - Now processing to set file for reboot replace");
  ScheduleReplaceAtRestart(ctx, ctx.Os.PlatformId, ctx.Folders.WindowsFolder, parked, target);
  ctx.Flags.RestartRequest = true;
  if (!registerLater) return;

  WriteLogLine(ctx, " - Write NYXregisf.dat to program path");
  WriteLogLine(ctx, is64Bit ? " - Write to NYXregisf.dat as 64-bit"
                            : " - Write to NYXregisf.dat as 32-bit");
  // The list is opened for append so that several in-use files accumulate; "<64BIT>" marks targets
  // that are registered as 64-bit.
  if (auto list = ctx.platform.OpenFileForAppend(InProgram(ctx, kRegisterLaterList))) {
    list->Write(ctx.platform.Utf8ToAnsi((is64Bit ? "<64BIT>" : "") + target) + "\r\n");
    list->Close();
  }

  std::string command;
  // With an uninstaller named, it is the program that RunOnce starts with /PROCREG and the program
  // path. Otherwise the carried uninstaller image is written as NYXExtraProc.exe, and the function
  // returns without setting RunOnce when that file already exists or cannot be written.
  if (!ctx.Run.UninstallerFileName.empty()) {
    WriteLogLine(ctx, " - Write RunOnce key to uninstaller prog which will just process the "
                      "registering of sys files after restart");
    command = CommandLineWord(InProgram(ctx, ctx.Run.UninstallerFileName)) + " /PROCREG:" +
              ctx.State.ProgramPath;
  } else {
    const std::string extra = InProgram(ctx, "NYXExtraProc.exe");
    if (FileExists(ctx, extra)) return;
    // The removal program's image, carried as resource 5.
    const auto image = CarriedCompanion(ctx, kUninstallerResourceId, "uninstall program");
    auto file = image ? ctx.platform.CreateFileForWriting(extra) : nullptr;
    if (!file) return;
    file->Write(*image);
    file->Close();
    WriteLogLine(ctx, " - Write RunOnce key to uninstaller prog (in prog folder) which will just "
                      "process the registering of sys files after restart");
    command = CommandLineWord(extra) + " /PROCREG:" + ctx.State.ProgramPath;
  }
  // Two or more '%' signs store the command as an expandable string, so that an environment
  // reference such as %WINDIR% expands when it runs.
  const bool expandable = std::count(command.begin(), command.end(), '%') >= 2;
  ctx.platform.SetRegistryString(RegistryRoot::CurrentUser, kRunOnceKey, kRunOnceValue, command,
                                 expandable, RegistryView::Bits32);
}

void ScheduleReplaceAtRestart(RunContext& ctx, uint32_t platformId,
                              const std::string& windowsFolder, const std::string& newFile,
                              const std::string& target) {
  const std::string from = ShortOrLong(ctx, newFile);
  const std::string to = target.empty() ? "" : ShortOrLong(ctx, target);
  // Platform id 2 takes the NT pending-rename path; any other id writes WinInit.ini.
  if (platformId == 2) {
    ctx.platform.MoveFileAtRestart(from, to);
    return;
  }
  const std::string winInit = WithoutTrailingBackslash(windowsFolder) + "\\WinInit.ini";
  // The line has the form "target=new file", for example "C:\WINDOWS\A.DLL=C:\APP\NYXPRO~1.DAT";
  // "NUL" as the target deletes the file.
  const std::string line = (to.empty() ? "NUL" : to) + "=" + from + "\r\n";
  Bytes text;
  if (!FileExists(ctx, winInit)) {
    text = "[Rename]\r\n" + ctx.platform.Utf8ToAnsi(line);
  } else {
    Bytes old = ctx.platform.ReadWholeFile(winInit).value_or("");
    old = old.substr(0, std::min(old.find('\0'), kWinInitLimit));
    // A CRLF is added when the old text does not end with one, so that the new line starts on its
    // own line.
    if (!old.empty() && old.compare(old.size() - std::min<size_t>(2, old.size()), 2, "\r\n") != 0)
      old += "\r\n";
    text = old + ctx.platform.Utf8ToAnsi(line);
    // The old file is deleted and then written afresh with the old text plus the new line.
    ctx.platform.DeleteOneFile(winInit);
  }
  if (auto file = ctx.platform.CreateFileForWriting(winInit)) {
    file->Write(text);
    file->Close();
  }
}

void RollBack(RunContext& ctx) {
  InstallRun& run = ctx.Run;
  // Removes this run's numbered system-backup folder, and the base folder as well when
  // SystemBackupCount is 1.
  if (run.SystemBackupFolder > 0) {
    const std::string base = InProgram(ctx, kSystemBackups);
    RemoveFolderQuietly(ctx, base + "\\" + std::to_string(run.SystemBackupFolder));
    if (run.SystemBackupCount == 1) RemoveFolderQuietly(ctx, base);
  }
  // Installed files are deleted newest first; each record counts as done when the file no longer
  // exists.
  for (auto it = run.InstalledFileList.rbegin(); it != run.InstalledFileList.rend(); ++it) {
    DeleteFileQuietly(ctx, *it);
    RecordRollBack(ctx, rec::kDelete, *it, !ctx.platform.FileExists(*it));
  }
  {
    // Every created folder goes, also when it is the only one (a single new
    // folder was once left behind). Deepest folders first, so that a parent
    // is empty when its turn comes.
    std::vector<std::string> folders(run.CreatedFolders.rbegin(), run.CreatedFolders.rend());
    // Sorts by backslash count, deepest first, so "C:\A\B\C" (three) goes before "C:\A\B" (two);
    // the stable sort keeps reverse creation order among folders of equal depth.
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
      return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
    });
    for (const std::string& folder : folders) {
      RemoveFolderQuietly(ctx, folder);
      RecordRollBack(ctx, rec::kRemoveFolder, folder, !ctx.platform.FolderExists(folder));
    }
  }
  // Originals are put back only after the installed files are deleted; in the other order,
  // deleting the installed list would remove the restored originals at the same paths.
  RestoreOverwriteBackups(ctx);
  RemoveTemporaryFiles(ctx);
  // Only a program folder that this run made is emptied and removed; a folder that existed before
  // keeps its other files.
  if (ctx.State.ProgramPathMade && !ctx.State.ProgramPath.empty()) {
    const std::string folder = WithoutTrailingBackslash(ctx.State.ProgramPath);
    // Read-only files (a kept log) stay, and with them the folder.
    for (const FolderEntry& e : ctx.platform.ListFolder(folder + "\\*.*"))
      if (!(e.attributes & attr::Directory)) {
        const std::string path = folder + "\\" + e.name;
        RecordRollBack(ctx, rec::kDelete, path, ctx.platform.DeleteOneFile(path));
      }
    RemoveFolderQuietly(ctx, folder);
    RecordRollBack(ctx, rec::kRemoveFolder, folder, !ctx.platform.FolderExists(folder));
    // Then the folders made above it, deepest first; only an empty one goes.
    for (const std::string& parent : ctx.State.CreatedFolderList) {
      ctx.platform.RemoveFolder(parent);
      RecordRollBack(ctx, rec::kRemoveFolder, parent, !ctx.platform.FolderExists(parent));
    }
  }
  // An upgrade that removed the earlier version puts it back.
  RestoreKeptVersion(ctx);
  // The hook runs after the files and folders are undone and the kept version is restored, but
  // before the restore point is removed.
  if (ctx.engineHooks.AfterRollBack) ctx.engineHooks.AfterRollBack(ctx);
  // The restore point begun for this install goes with it.
  if (!ctx.Run.NoRestorePoint) RemoveRestorePoint(ctx);
}

}  // namespace nyx
