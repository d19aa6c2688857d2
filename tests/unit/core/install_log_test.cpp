/*
 * Tests the install log: which folder CreateInstallLog picks and which stale logs it deletes, how
 * lines, texts and the failure block are written, the return-error status file, and the header
 * that WriteLogHeader writes. Every test runs against the fake Windows inside TestRun. LogRun
 * supplies a context with resolved folders, and HeaderRun builds on it with a fixed XP computer
 * and an open log, registering processor speeds only when Header() is called. Content is read back
 * through LinesOf, which demands CR LF endings. Between and LineStarting cut out the part of the
 * header that each case checks.
 */
#include "core/install_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fake/test_context.h"
#include "core/os_info.h"
#include "core/settings_parser.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

// The fake's time stamp as the log writes it. WriteLogLine puts it before a non-empty line's text,
// and the header's date line uses it too.
constexpr char kNow[] = "12/12/2026 10:00:00 PM";

// The lines of a log file; every line must end with CR LF.
Lines LinesOf(const Bytes& content) {
  Lines lines;
  size_t start = 0;
  // Each CR LF ends one line and start jumps past its two bytes, so after the loop start marks the
  // end of the last complete line.
  for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(content.substr(start, end - start));
  // Anything after that point is text without an ending and fails the test. An empty file gives no
  // lines and passes, since start stays 0.
  EXPECT_EQ(start, content.size()) << "text after the last CR LF";
  // A lone CR or LF inside a line also fails, so a bare line end cannot hide within a line.
  for (const auto& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  return lines;
}

// A run whose folders are resolved and whose log can be created.
struct LogRun {
  // ctx and windows are references into run and are declared after it, so run is built before they
  // bind.
  TestRun run;
  RunContext& ctx = run.ctx;
  test::FakeWindows& windows = run.windows;

  // These defaults are overridden by the folder-choice cases. Only D:\Apps\Acme is added to the
  // fake here. The stem "Acme" gives the log name "Install Log-Acme.txt".
  LogRun() {
    ctx.SetupFolder = "C:\\dist";
    ctx.State.ProgramPath = "D:\\Apps\\Acme";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Settings.Name = "Acme";
    ctx.Settings.ProgramFileStem = "Acme";
    windows.AddFolder("D:\\Apps\\Acme");
  }
  // The full log path inside a folder, matching the name CreateInstallLog uses for the stem
  // "Acme".
  static std::string LogIn(const std::string& folder) { return folder + "\\Install Log-Acme.txt"; }
  // Opens a log without the folder choice, for the writing tests.
  void OpenLog() {
    // Sets the path and file directly, skipping the folder choice and stale-log removal, so the
    // writing tests start from an empty file in C:\dist.
    ctx.Log.LogFilePath = LogIn("C:\\dist");
    ctx.Log.File = windows.CreateFileForWriting(ctx.Log.LogFilePath);
  }
  // Any content not ending in CR LF fails the test through LinesOf.
  Lines LogLines() const { return LinesOf(windows.FileContent(ctx.Log.LogFilePath)); }
};

TEST(LogFileName, IsMadeFromTheProgramFileStem) {
  // The stem drops blanks, dots and brackets: "My App 2.0 (Beta)" becomes "MyApp20Beta".
  EXPECT_EQ(LogFileNameFor(MakeProgramFileStem("My App 2.0 (Beta)")),
            "Install Log-MyApp20Beta.txt");
}

TEST(CreateInstallLog, ChoosesTheFirstFolderThatAcceptsTheLog) {
  struct Case {
    const char* what;
    std::string setupFolder;
    std::string programPath;
    Lines readOnlyFolders;
    std::string expectedFolder;
  };
  // From the rows, the order is: the setup folder, then the program folder, then the temporary
  // folder, then the Windows folder. When the setup folder lies inside the temporary folder, the
  // temporary folder takes its place. The check uses whole path components and ignores case, so
  // "C:\TEMPFILES\SFX1" is not inside "C:\TEMP". An empty program path is skipped.
  const Case cases[] = {
      {"beside the setup", "C:\\dist", "D:\\Apps\\Acme", {}, "C:\\dist"},
      {"self-extracted into the temporary folder", "C:\\TEMP\\SFX1", "D:\\Apps\\Acme", {},
       "C:\\TEMP"},
      {"temporary folder compared without case", "c:\\temp\\sfx1", "D:\\Apps\\Acme", {},
       "C:\\TEMP"},
      {"a folder beside the temporary folder", "C:\\TEMPFILES\\SFX1", "D:\\Apps\\Acme", {},
       "C:\\TEMPFILES\\SFX1"},
      {"read-only medium", "E:\\CD", "D:\\Apps\\Acme", {"E:\\CD"}, "D:\\Apps\\Acme"},
      {"program folder refuses too", "E:\\CD", "D:\\Apps\\Acme", {"E:\\CD", "D:\\Apps\\Acme"},
       "C:\\TEMP"},
      {"only Windows is left", "E:\\CD", "D:\\Apps\\Acme",
       {"E:\\CD", "D:\\Apps\\Acme", "C:\\TEMP"}, "C:\\WINDOWS"},
      {"self-extracted, temporary folder refuses", "C:\\TEMP\\SFX1", "D:\\Apps\\Acme",
       {"C:\\TEMP"}, "D:\\Apps\\Acme"},
      {"no program folder chosen yet", "E:\\CD", "", {"E:\\CD"}, "C:\\TEMP"},
  };
  for (const auto& c : cases) {
    LogRun r;
    r.ctx.SetupFolder = c.setupFolder;
    r.ctx.State.ProgramPath = c.programPath;
    // Each case's setup folder is added before the read-only marks, so a mark can refer to it.
    r.windows.AddFolder(c.setupFolder);
    for (const auto& folder : c.readOnlyFolders) r.windows.MakeFolderReadOnly(folder);
    // Creation runs under ExpectExit. Every case here expects -1, while the case where no folder
    // accepts the log expects 1603.
    EXPECT_EQ(r.run.ExpectExit([&] { CreateInstallLog(r.ctx); }), -1) << c.what;
    // The file name is the same whichever folder is chosen; only the path changes.
    EXPECT_EQ(r.ctx.Log.LogFileName, "Install Log-Acme.txt");
    EXPECT_EQ(r.ctx.Log.LogFilePath, LogRun::LogIn(c.expectedFolder)) << c.what;
    ASSERT_NE(r.ctx.Log.File, nullptr) << c.what;
    EXPECT_TRUE(r.windows.HasFile(LogRun::LogIn(c.expectedFolder))) << c.what;
  }
}

TEST(CreateInstallLog, RemovesStaleLogsButLeavesAReadOnlyOneInWindows) {
  LogRun r;
  // A read-only log from an earlier run sits in each of the four candidate folders.
  for (const char* folder : {"C:\\TEMP", "C:\\dist", "D:\\Apps\\Acme", "C:\\WINDOWS"})
    r.windows.AddFile(LogRun::LogIn(folder), "old run", attr::ReadOnly);
  r.windows.MakeFolderReadOnly("C:\\dist");  // the new log goes to the program folder
  CreateInstallLog(r.ctx);
  // The stale logs in the temporary and setup folders are deleted even though they are read-only.
  EXPECT_FALSE(r.windows.HasFile(LogRun::LogIn("C:\\TEMP")));
  EXPECT_FALSE(r.windows.HasFile(LogRun::LogIn("C:\\dist")));
  // In the program folder the old content is gone, replaced by the new log.
  EXPECT_EQ(r.windows.FileContent(LogRun::LogIn("D:\\Apps\\Acme")), "");  // the new, empty log
  // Only the read-only log in the Windows folder survives.
  EXPECT_EQ(r.windows.FileContent(LogRun::LogIn("C:\\WINDOWS")), "old run");

  LogRun normal;
  // A writable old log in the Windows folder, by contrast, is removed.
  normal.windows.AddFile(LogRun::LogIn("C:\\WINDOWS"), "old run");
  CreateInstallLog(normal.ctx);
  EXPECT_FALSE(normal.windows.HasFile(LogRun::LogIn("C:\\WINDOWS")));
}

TEST(CreateInstallLog, WhenNoFolderAcceptsTheLogTheRunEnds) {
  struct Case {
    SilentLevel silentLevel;
    Lines notices;
    Bytes returnError;  // empty: no file
  };
  // Interactive and silent runs show kLogCannotBeCreated and write no status file. A very silent
  // run shows nothing and puts the message in nyxreturnerror.dat in the temporary folder.
  const Case cases[] = {
      {SilentLevel::Interactive, {kLogCannotBeCreated}, ""},
      {SilentLevel::Silent, {kLogCannotBeCreated}, ""},
      {SilentLevel::VerySilent, {}, "The Installation Log file cannot be created.\r\n"},
  };
  for (const auto& c : cases) {
    LogRun r;
    r.ctx.SilentLevel = c.silentLevel;
    // A log of another run is open in every folder.
    for (const char* folder : {"C:\\TEMP", "C:\\dist", "D:\\Apps\\Acme", "C:\\WINDOWS"})
      r.windows.MarkInUse(LogRun::LogIn(folder));
    // Every silent level ends the run with the same code.
    EXPECT_EQ(r.run.ExpectExit([&] { CreateInstallLog(r.ctx); }), 1603) << c.silentLevel;
    EXPECT_EQ(r.run.NoticeTexts(), c.notices) << c.silentLevel;
    // The path stays empty when no log could be made.
    EXPECT_EQ(r.ctx.Log.LogFilePath, "");
    // The two checks together tell a missing file from an empty one, because FileContent of an
    // absent file is compared with "".
    EXPECT_EQ(r.windows.HasFile("C:\\TEMP\\nyxreturnerror.dat"), !c.returnError.empty());
    EXPECT_EQ(r.windows.FileContent("C:\\TEMP\\nyxreturnerror.dat"), c.returnError);
  }
}

TEST(WriteLog, LinesTextsAndTheFailureBlock) {
  LogRun r;
  // Before OpenLog there is no file, so both calls must leave no trace in the content checked
  // below.
  WriteLogLine(r.ctx, " - before the log");  // no log yet: ignored
  WriteCriticalErrorBlock(r.ctx, 5, "ignored");
  r.OpenLog();
  WriteLogLine(r.ctx, " - BEGIN Copy Files");
  // An empty line is written as a bare CR LF, without the time stamp.
  WriteLogLine(r.ctx, "");
  // WriteLogText adds no time stamp and stores the UTF-8 "é" as one byte.
  WriteLogText(r.ctx, "Caf\xC3\xA9 list");
  // The description is trimmed of its blanks. The block is the error heading, the number in
  // decimal, the description, a blank line and the failure line.
  WriteCriticalErrorBlock(r.ctx, 53, "  File not found  ");
  EXPECT_EQ(r.windows.FileContent(r.ctx.Log.LogFilePath),
            std::string(kNow) +
                " - BEGIN Copy Files\r\n"
                "\r\n"
                "Caf\xE9 list\r\n"  // the code page's byte
                "**CRITICAL ERROR ENCOUNTERED!**\r\n"
                "ERROR NUMBER: 53\r\n"
                "ERROR DESCRIPTION: File not found\r\n"
                "\r\n"
                "**INSTALL FAILED!**\r\n");
}

TEST(WriteReturnError, ReplacesTheStatusFileAndNeverFails) {
  LogRun r;
  // The older two-line file is replaced whole, not appended to.
  r.windows.AddFile("C:\\TEMP\\nyxreturnerror.dat", "older error\r\nsecond line\r\n");
  WriteReturnError(r.ctx, "Caf\xC3\xA9 failed.");
  EXPECT_EQ(r.windows.FileContent("C:\\TEMP\\nyxreturnerror.dat"), "Caf\xE9 failed.\r\n");

  // With the temporary folder read-only the write fails quietly and the earlier content stays.
  r.windows.MakeFolderReadOnly("C:\\TEMP");
  WriteReturnError(r.ctx, "cannot be written");  // ignored
  EXPECT_EQ(r.windows.FileContent("C:\\TEMP\\nyxreturnerror.dat"), "Caf\xE9 failed.\r\n");

  // Before the folders are resolved, Windows names the temporary folder.
  LogRun early;
  // With TempFolder empty the file still lands at C:\TEMP, the folder the fake reports.
  early.ctx.Folders.TempFolder.clear();
  WriteReturnError(early.ctx, "early");
  EXPECT_EQ(early.windows.FileContent("C:\\TEMP\\nyxreturnerror.dat"), "early\r\n");
}

TEST(KeepLogRequested, KeepsTheLogAndSaysWhereItIs) {
  LogRun r;
  // The message uses Name with its blanks and dots kept, while LogFileNameFor builds the real name
  // from the stem.
  r.ctx.Settings.Name = "My App 2.0";
  KeepLogRequested(r.ctx);
  EXPECT_TRUE(r.ctx.Flags.KeepLogRequested);
  EXPECT_EQ(
      r.windows.messageBoxes,
      Lines{"Information|The installation log file will be kept. It will be named Install "
            "Log-My App 2.0.txt.  It will likely be written in one of the following locations "
            "(in order of most likely to least likely): (1) folder where Setup.exe is, unless "
            "running via Self-extracting EXE in which case the user's temp folder, (2) folder "
            "user installs to, (3) user's temp folder, (4) Windows folder."});
}

// --- the header ------------------------------------------------------------------

// A small configuration: an XP computer, a wizard setup with uninstall support.
struct HeaderRun : LogRun {
  HeaderRun() {
    // ReadOsInfo fills ctx.Os from the fake, and the tests then override single fields.
    ctx.Os = ReadOsInfo(windows, "");  // the fake: XP SP3, 32-bit
    // "/BS" keeps the bootstrapper warning out of the header, as CallerAndSilentLines shows.
    ctx.CommandLine = "/BS";
    ctx.SetupFolder = "C:\\dist";
    ctx.State.ProgramPath = "C:\\Program Files\\Acme Paint";
    // progpath is the fallback for the Program Files line when ProgramFilesFolder is empty.
    ctx.State.progpath = "D:\\Apps";
    ctx.Folders.ProgramFilesFolder = "C:\\Program Files";
    ctx.Folders.SysWow64Folder = "C:\\WINDOWS\\SysWOW64";
    SetupSettings& s = ctx.Settings;
    s.Name = "Acme Paint";
    // Name and version are joined with no blank added, so the title line is "Acme Paint 2.1 " with
    // a trailing blank.
    s.Version = " 2.1 ";  // as "VERSION: 2.1" is stored
    s.UninstallerFileName = "Uninstall-AcmePaint.exe";
    s.LeftImage = "C:\\dist\\LEFT.BMP";
    // The computer: the fake's 1024x768x32 display, 2 GB of memory (1 GB
    // free), 40 GB disks (12 GB free) and two processors of 1200 MHz.
    windows.diskFree = 12ull << 30;
    // The version is stored as two 32-bit halves, major<<16|minor and build<<16|revision. {6<<16,
    // 2900<<16|5512} reads as 6.0.2900.5512.
    windows.fileVersions["C:\\WINDOWS\\SYSTEM32\\COMCTL32.DLL"] = {6u << 16, 2900u << 16 | 5512u};
    // The log is opened last, after all settings are in place.
    OpenLog();
  }
  // The "~MHz" values of processors 0, 1, ..., registered when the header
  // is written.
  std::vector<uint32_t> processors = {1200, 1200};

  // One CentralProcessor key is registered per entry just before writing, so a case can change or
  // clear processors after construction. The CPU speed line is their sum: 2 × 1200 = 2400.
  Lines Header() {
    for (size_t n = 0; n < processors.size(); ++n)
      windows.AddRegistryNumber(RegistryRoot::LocalMachine,
                                "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" +
                                    std::to_string(n),
                                "~MHz", processors[n]);
    WriteLogHeader(ctx);
    return LogLines();
  }
};

// The lines after the first line starting with `after`, up to the next line
// starting with `before`.
Lines Between(const Lines& lines, const std::string& after, const std::string& before) {
  Lines out;
  bool inside = false;
  for (const auto& line : lines) {
    // The end check comes before the push and the start check after it, so neither the opening
    // line nor the closing line is included.
    if (inside && line.rfind(before, 0) == 0) return out;
    if (inside) out.push_back(line);
    if (!inside && line.rfind(after, 0) == 0) inside = true;
  }
  // Reaching the end without the closing line fails, even if some lines were gathered.
  ADD_FAILURE() << "no lines between " << after << " and " << before;
  return out;
}

// rfind at position 0 is a prefix test. "(none)" makes a missing line visible in EXPECT_EQ's
// output.
std::string LineStarting(const Lines& lines, const std::string& prefix) {
  for (const auto& line : lines)
    if (line.rfind(prefix, 0) == 0) return line;
  return "(none)";
}

TEST(WriteLogHeader, NormalForm) {
  HeaderRun r;
  // The left-image line appears because LeftImage is set. The drive letter C comes from the
  // program path.
  const Lines expected = {
      "INSTALLATION LOG FILE FOR Acme Paint 2.1 ",
      "",
      "Date and time log file started: 12/12/2026 10:00:00 PM",
      "Support library version: 6.0.2900.5512",
      "",
      "**PRELIMINARY INFO**",
      "",
      "Uninstall Support: ENABLED",
      "Installation Type: Application",
      "GUI Type: WIZARD1",
      "Wizard Left Image: C:\\dist\\LEFT.BMP",
      "Installation Source: C:\\dist",
      "Installation Destination: C:\\Program Files\\Acme Paint",
      "",
      "**WINDOWS & USER INFO**",
      "",
      "OS Version: 5.1.2600 Service Pack 3 (SP3)",
      "NT-Based OS: YES",
      "Admin account: True",
      "Running Under 64-Bit Windows: No",
      "Requires Elevated Admin Priviledges on Windows 7/Vista/2008: NO or N/A",
      "Windows folder detected: C:\\WINDOWS",
      "System folder detected: C:\\WINDOWS\\system32",
      "Program Files folder detected: C:\\Program Files",
      "",
      "**HARDWARE & SOFTWARE INFO**",
      "",
      "Video resolution: 1024x768",
      "Video bit depth: 32",
      "CPU speed: 2400 Mhz",
      "Disk space total (C): 40G",
      "Disk space free (C): 12G",
      "Physical memory total: 2G",
      "Physical memory free: 1G",
      "",
      "**PROGRAM INSTALLATION**",
      "",
      "12/12/2026 10:00:00 PM - BEGIN Program Installation",
      "",
  };
  EXPECT_EQ(r.Header(), expected);
}

TEST(WriteLogHeader, DiagnosticForm) {
  HeaderRun r;
  // "/diag" as the whole line, in any case, adds a marker after the title and a DLL block, and
  // ends with an end line instead of the installation part.
  r.ctx.CommandLine = "/diag";
  r.ctx.State.ProgramPath.clear();  // nothing is installed: the drive is the offered folder's
  // An empty UninstallerFileName reads as DISABLED, and an empty LeftImage drops its line.
  r.ctx.Settings.UninstallerFileName.clear();
  r.ctx.Settings.LeftImage.clear();
  // psapi.dll holds 3 bytes, shown as "True/3". GIF89.DLL gets only a system-folder line, so its
  // copy in C:\dist is not reported.
  r.windows.AddFile("C:\\WINDOWS\\system32\\psapi.dll", "abc");
  r.windows.AddFile("C:\\dist\\GIF89.DLL", "not in the system folder");
  // The disk lines use D, taken from progpath "D:\Apps" because ProgramPath is empty.
  const Lines expected = {
      "INSTALLATION LOG FILE FOR Acme Paint 2.1 ",
      "***DIAGNOSTIC MODE***",
      "",
      "Date and time log file started: 12/12/2026 10:00:00 PM",
      "Support library version: 6.0.2900.5512",
      "",
      "**PRELIMINARY INFO**",
      "",
      "Uninstall Support: DISABLED",
      "Installation Type: Application",
      "GUI Type: WIZARD1",
      "Installation Source: C:\\dist",
      "Installation Destination: ",
      "",
      "**WINDOWS & USER INFO**",
      "",
      "OS Version: 5.1.2600 Service Pack 3 (SP3)",
      "NT-Based OS: YES",
      "Admin account: True",
      "Running Under 64-Bit Windows: No",
      "Requires Elevated Admin Priviledges on Windows 7/Vista/2008: NO or N/A",
      "Windows folder detected: C:\\WINDOWS",
      "System folder detected: C:\\WINDOWS\\system32",
      "Program Files folder detected: C:\\Program Files",
      "",
      "**HARDWARE & SOFTWARE INFO**",
      "",
      "Video resolution: 1024x768",
      "Video bit depth: 32",
      "CPU speed: 2400 Mhz",
      "Disk space total (D): 40G",
      "Disk space free (D): 12G",
      "Physical memory total: 2G",
      "Physical memory free: 1G",
      "",
      "*DLL INFORMATION*",
      "GIF89.DLL in System Folder: False/0",
      "psapi.dll in System Folder: True/3",
      "psapi.dll in Source Folder: False/0",
      "",
      "END DIAGNOSTIC MODE LOG FILE",
  };
  EXPECT_EQ(r.Header(), expected);
}

TEST(WriteLogHeader, CallerAndSilentLines) {
  struct Case {
    const char* commandLine;
    SilentLevel silentLevel;
    Lines expected;
  };
  const std::string kIu = "Started by the NYX Setup Internet Update Module";
  const Lines noBootstrapper = {"Not using the main setup bootstrapper!",
                                "WARNING: Not using the bootstrapper may cause incorrect or "
                                "inconsistent operation, particularly on Windows 7/Vista/2008!",
                                ""};
  // /IU puts the update-module line first, and /PS adds the stub line. Without /BS the two-line
  // warning follows. A silent level adds its own line and a blank.
  const Case cases[] = {
      {"/BS", SilentLevel::Interactive, {}},
      {"", SilentLevel::Interactive, noBootstrapper},
      {"/DIAG", SilentLevel::Interactive, {}},  // a diagnostic run needs no bootstrapper
      // Not a diagnostic run: "/DIAG" must be the whole command line.
      {"/DIAG /IU", SilentLevel::Interactive, {kIu, noBootstrapper[0], noBootstrapper[1], ""}},
      {"/iu /ps /bs", SilentLevel::Interactive, {kIu, "Run via the patch setup stub", ""}},
      {"/BS", SilentLevel::Silent, {"SILENT INSTALL!", ""}},
      {"/PS /BS",
       SilentLevel::VerySilent,
       {"Run via the patch setup stub", "", "VERY SILENT INSTALL!", ""}},
  };
  for (const auto& c : cases) {
    HeaderRun r;
    r.ctx.CommandLine = c.commandLine;
    r.ctx.SilentLevel = c.silentLevel;
    // Between leaves out the support-library line itself, so the first gathered line is the blank
    // after it.
    Lines expected = {""};  // the empty line after the support library
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(Between(r.Header(), "Support library version: ", "**PRELIMINARY INFO**"), expected)
        << c.commandLine << " " << c.silentLevel;
  }
}

TEST(WriteLogHeader, WindowsVersionLine) {
  struct Case {
    uint32_t major, minor, build;
    const char* servicePack;
    uint16_t spMajor, spMinor;
    const char* expected;
  };
  // CsdVersion is trimmed. With an empty CsdVersion, the two blanks around it remain before
  // "(RTM)". A non-zero minor service pack adds ".minor", as in SP2.1.
  const Case cases[] = {
      {4, 10, 1998, " A ", 0, 0, "OS Version: 4.10.1998 A"},  // Windows 98: no service-pack part
      {5, 1, 2600, "Service Pack 3", 3, 0, "OS Version: 5.1.2600 Service Pack 3 (SP3)"},
      {5, 2, 3790, "Service Pack 2", 2, 1, "OS Version: 5.2.3790 Service Pack 2 (SP2.1)"},
      {6, 1, 7600, "", 0, 0, "OS Version: 6.1.7600  (RTM)"},
  };
  for (const auto& c : cases) {
    HeaderRun r;
    r.ctx.Os.MajorVersion = c.major;
    r.ctx.Os.MinorVersion = c.minor;
    r.ctx.Os.BuildNumber = c.build;
    r.ctx.Os.CsdVersion = c.servicePack;
    r.ctx.Os.ServicePackMajor = c.spMajor;
    r.ctx.Os.ServicePackMinor = c.spMinor;
    EXPECT_EQ(LineStarting(r.Header(), "OS Version:"), c.expected);
  }
}

TEST(WriteLogHeader, WindowsAndUserRows) {
  constexpr char kNoElevation[] =
      "Requires Elevated Admin Priviledges on Windows 7/Vista/2008: NO or N/A";
  constexpr char kWindows[] = "Windows folder detected: C:\\WINDOWS";
  constexpr char kSystem[] = "System folder detected: C:\\WINDOWS\\system32";
  struct Case {
    const char* what;
    bool nt, is64;
    std::optional<bool> admin;  // the fake token's answer; nullopt: unreadable
    bool bypassAdminCheck;
    const char* noInstall;
    Lines expected;  // from "NT-Based OS" to "Program Files folder detected", exclusive
  };
  // On 9x the admin row reads N/A; a bypass or an unreadable token gives Unknown. Only a definite
  // non-administrator adds the warning line. On 64-bit Windows with NoInstall "WIN2000,all32bit",
  // the 64-bit-only line appears and the system folder splits into 64-bit and 32-bit rows.
  const Case cases[] = {
      {"non-administrator", true, false, false, false, "",
       {"Admin account: False", "THIS IS A NON-ADMIN INSTALL!", "Running Under 64-Bit Windows: No",
        kNoElevation, kWindows, kSystem}},
      {"token cannot be read", true, false, std::nullopt, false, "",
       {"Admin account: Unknown", "Running Under 64-Bit Windows: No", kNoElevation, kWindows,
        kSystem}},
      {"administrator check bypassed", true, false, false, true, "",
       {"Admin account: Unknown", "Running Under 64-Bit Windows: No", kNoElevation, kWindows,
        kSystem}},
      {"9x family", false, false, false, false, "",
       {"Admin account: N/A", "Running Under 64-Bit Windows: No", kNoElevation, kWindows, kSystem}},
      {"64-bit only install on 64-bit Windows", true, true, true, false, "WIN2000,all32bit",
       {"Admin account: True", "Running Under 64-Bit Windows: Yes",
        "THIS IS A 64-BIT OS ONLY INSTALL!", kNoElevation, kWindows,
        "System folder detected (64-bit): C:\\WINDOWS\\system32",
        "System folder detected (32-bit): C:\\WINDOWS\\SysWOW64"}},
  };
  for (const auto& c : cases) {
    HeaderRun r;
    r.ctx.Os.IsNt = c.nt;
    // 2 and 1 are the Win32 platform ids for NT and 9x, set to agree with IsNt.
    r.ctx.Os.PlatformId = c.nt ? 2 : 1;
    r.ctx.Os.Is64Bit = c.is64;
    r.windows.administrator = c.admin;
    r.ctx.Settings.BypassAdminCheck = c.bypassAdminCheck;
    r.ctx.Settings.NoInstall = c.noInstall;
    const Lines header = r.Header();
    // The NT row follows IsNt alone.
    EXPECT_EQ(LineStarting(header, "NT-Based OS:"), c.nt ? "NT-Based OS: YES" : "NT-Based OS: NO");
    EXPECT_EQ(Between(header, "NT-Based OS:", "Program Files folder detected:"), c.expected)
        << c.what;
  }
}

TEST(WriteLogHeader, ElevationAndProgramFilesRows) {
  struct Case {
    bool elevated;
    std::string programFiles, progpath;
    const char* elevationLine;
    const char* programFilesLine;
  };
  // The elevation row says YES only with RunElevated. The Program Files row falls back to
  // progpath, and then to "None detected." when both are empty.
  const Case cases[] = {
      {true, "C:\\Program Files", "D:\\Apps",
       "Requires Elevated Admin Priviledges on Windows 7/Vista/2008: YES",
       "Program Files folder detected: C:\\Program Files"},
      {false, "", "D:\\Apps",
       "Requires Elevated Admin Priviledges on Windows 7/Vista/2008: NO or N/A",
       "Program Files folder detected: D:\\Apps"},
      {false, "", "", "Requires Elevated Admin Priviledges on Windows 7/Vista/2008: NO or N/A",
       "Program Files folder detected: None detected."},
  };
  for (const auto& c : cases) {
    HeaderRun r;
    r.ctx.State.RunElevated = c.elevated;
    r.ctx.Folders.ProgramFilesFolder = c.programFiles;
    r.ctx.State.progpath = c.progpath;
    const Lines header = r.Header();
    EXPECT_EQ(LineStarting(header, "Requires Elevated"), c.elevationLine);
    EXPECT_EQ(LineStarting(header, "Program Files folder"), c.programFilesLine);
  }
}

TEST(WriteLogHeader, EarlierInstallationAndWizardRows) {
  constexpr char kLeft[] = "Wizard Left Image: C:\\dist\\LEFT.BMP";
  constexpr char kSmall[] = "Wizard Small Image: C:\\dist\\SMALL.BMP";
  struct Case {
    SetupType type, declared;
    bool wizard5;
    Lines expected;  // from "Installation Type" to "Installation Source", exclusive
  };
  // A patch state reports the earlier version as Patch, or as Upgrade when UpgradeOnly was
  // declared. ApplicationWithUpgradeSupport on an application state reports that nothing was
  // found, and plain Application adds nothing. Both wizard images are listed whichever GUI type is
  // set.
  const Case cases[] = {
      {SetupType::Patch, SetupType::Patch, false,
       {"Patch Version FOUND: Acme 1.0", "Patch Version location: C:\\Old\\Acme",
        "GUI Type: WIZARD1", kLeft, kSmall}},
      {SetupType::Patch, SetupType::UpgradeOnly, false,
       {"Upgrade Version FOUND: Acme 1.0", "Upgrade Version location: C:\\Old\\Acme",
        "GUI Type: WIZARD1", kLeft, kSmall}},
      {SetupType::Application, SetupType::ApplicationWithUpgradeSupport, true,
       {"NO VERSIONS FOUND FOR UPGRADING", "GUI Type: WIZARD5", kLeft, kSmall}},
      {SetupType::Application, SetupType::Application, false, {"GUI Type: WIZARD1", kLeft, kSmall}},
  };
  // Indexed by the enum's integer value, so SetupType's order must stay as listed here.
  const char* declaredNames[] = {"Application", "Patch", "ApplicationWithUpgradeSupport",
                                 "UpgradeOnly"};
  for (const auto& c : cases) {
    HeaderRun r;
    r.ctx.State.Type = c.type;
    r.ctx.Settings.DeclaredType = c.declared;
    r.ctx.Settings.GuiType = c.wizard5 ? "WIZARD5" : "WIZARD1";
    r.ctx.Settings.Wizard5 = c.wizard5;
    r.ctx.Settings.SmallImage = "C:\\dist\\SMALL.BMP";
    r.ctx.State.OldProgramName = "Acme 1.0";
    r.ctx.State.OldInstallFolder = "C:\\Old\\Acme";
    const Lines header = r.Header();
    EXPECT_EQ(LineStarting(header, "Installation Type:"),
              std::string("Installation Type: ") + declaredNames[int(c.declared)]);
    EXPECT_EQ(Between(header, "Installation Type:", "Installation Source:"), c.expected);
  }
}

// Each row measures the computer the header is written on.
TEST(WriteLogHeader, HardwareRowsOfFakeComputers) {
  // Binary units: M is 2^20 bytes and G is 2^30 bytes.
  constexpr uint64_t M = 1ull << 20, G = 1ull << 30;
  struct Case {
    const char* what;
    std::function<void(HeaderRun&)> computer;
    Lines expected;  // the seven lines from "Video resolution" on
  };
  // The rows cover K, M and G, a fractional size such as 931.5G, and "Unknown" for each value the
  // fake withholds. Without a program folder the drive letter is empty, unlike the diagnostic
  // form, which falls back to progpath.
  const Case cases[] = {
      {"the default computer", [](HeaderRun&) {},
       {"Video resolution: 1024x768", "Video bit depth: 32", "CPU speed: 2400 Mhz",
        "Disk space total (C): 40G", "Disk space free (C): 12G", "Physical memory total: 2G",
        "Physical memory free: 1G"}},
      {"small display, little memory, one processor",
       [](HeaderRun& r) {
         r.windows.display = DisplaySize{640, 480};
         r.windows.displayBits = 8;
         r.windows.memory = MemoryStatus{255 * M + 12345, 17 * M + 1000};
         r.processors = {733};
       },
       {"Video resolution: 640x480", "Video bit depth: 8", "CPU speed: 733 Mhz",
        "Disk space total (C): 40G", "Disk space free (C): 12G", "Physical memory total: 256M",
        "Physical memory free: 17M"}},
      {"large, nearly full disk; four processors; 2.99 GB of memory",
       [](HeaderRun& r) {
         r.windows.display = DisplaySize{2560, 1440};
         r.windows.diskTotal = 931 * G + G / 2;
         r.windows.diskFree = 900 * 1024;
         r.windows.memory = MemoryStatus{G * 299 / 100 + 1, G + G / 4};
         r.processors = {2000, 2000, 2000, 2000};
       },
       {"Video resolution: 2560x1440", "Video bit depth: 32", "CPU speed: 8000 Mhz",
        "Disk space total (C): 931.5G", "Disk space free (C): 900K", "Physical memory total: 3G",
        "Physical memory free: 1.25G"}},
      {"Windows answers nothing",
       [](HeaderRun& r) {
         r.windows.display.reset();
         r.windows.displayBits.reset();
         r.windows.memory.reset();
         r.windows.diskTotal.reset();
         r.windows.diskFree.reset();
         r.processors.clear();
       },
       {"Video resolution: Unknown", "Video bit depth: Unknown", "CPU speed: Unknown",
        "Disk space total (C): Unknown", "Disk space free (C): Unknown",
        "Physical memory total: Unknown", "Physical memory free: Unknown"}},
      {"no program folder to report", [](HeaderRun& r) { r.ctx.State.ProgramPath.clear(); },
       {"Video resolution: 1024x768", "Video bit depth: 32", "CPU speed: 2400 Mhz",
        "Disk space total (): Unknown", "Disk space free (): Unknown",
        "Physical memory total: 2G", "Physical memory free: 1G"}},
  };
  for (const auto& c : cases) {
    HeaderRun r;
    c.computer(r);
    const Lines header = r.Header();
    const auto first = std::find(header.begin(), header.end(), "**HARDWARE & SOFTWARE INFO**");
    // first + 2 skips the heading and its blank line, and seven rows follow. The ASSERT stops the
    // case before the iterator arithmetic could pass the end.
    ASSERT_LT(first + 9, header.end());
    EXPECT_EQ(Lines(first + 2, first + 9), c.expected) << c.what;
  }
}

TEST(WriteLogHeader, PrerequisiteResultsAreWrittenOnce) {
  HeaderRun r;
  r.ctx.Facts.PrerequisiteResults = {"Runtime: Prerequisite passed.", "",
                                     "Driver: Prerequisite failed."};
  // A lower-case drive keeps its case in the disk lines, as "(e)".
  r.ctx.State.ProgramPath = "e:\\Acme";
  // The results get a heading and blank lines, and an empty entry is written as an empty line.
  EXPECT_EQ(Between(r.Header(), "Physical memory free:", "**PROGRAM INSTALLATION**"),
            (Lines{"", "**CUSTOM PREREQUISITE CHECK RESULTS**", "", "Runtime: Prerequisite passed.",
                   "", "Driver: Prerequisite failed.", ""}));
  EXPECT_EQ(LineStarting(r.LogLines(), "Disk space free"), "Disk space free (e): 12G");
  // After writing, each entry is emptied while the vector keeps its size, so a later header has
  // nothing left to repeat.
  EXPECT_EQ(r.ctx.Facts.PrerequisiteResults, (Lines{"", "", ""}));
}

TEST(WriteLogHeader, SupportLibraryFromSystemThenSetupFolder) {
  struct Case {
    bool inSystem, inSetup;
    const char* expected;
  };
  // The system folder's COMCTL32.DLL wins when both copies exist, the setup folder's copy is the
  // fallback, and with neither the line reads Unknown.
  const Case cases[] = {
      {true, true, "Support library version: 6.0.0.1"},
      {false, true, "Support library version: 5.82.0.1"},
      {false, false, "Support library version: Unknown"},
  };
  for (const auto& c : cases) {
    HeaderRun r;
    // Clears the version HeaderRun set, so each case controls both places itself.
    r.windows.fileVersions.clear();
    if (c.inSystem) r.windows.fileVersions["C:\\WINDOWS\\SYSTEM32\\COMCTL32.DLL"] = {6u << 16, 1u};
    if (c.inSetup) r.windows.fileVersions["C:\\DIST\\COMCTL32.DLL"] = {5u << 16 | 82u, 1u};
    EXPECT_EQ(LineStarting(r.Header(), "Support library"), c.expected);
  }
}

TEST(WriteLogHeader, WithoutALogNothingIsWritten) {
  HeaderRun r;
  // With no open file nothing is written, and the file OpenLog created stays empty.
  r.ctx.Log.File.reset();
  WriteLogHeader(r.ctx);
  EXPECT_EQ(r.windows.FileContent(r.ctx.Log.LogFilePath), "");
}

}  // namespace
}  // namespace nyx
