// The services of Windows that the setup uses, in the setup's own terms.
// win32/ implements them for real; the tests implement them with a fake
// Windows. Nothing outside platform/win32 includes windows.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nyx {

// Raw bytes (file contents, resources, single-byte code-page text).
using Bytes = std::string;

// Answers of the Windows version queries, as Windows gives them.
struct WindowsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platformId = 0;       // 1 = 9x family, 2 = NT family
  std::string csdVersion;        // service-pack text; may hold NULs after the text
  bool extendedAvailable = false;  // the extended query answered
  uint16_t servicePackMajor = 0;
  uint16_t servicePackMinor = 0;
  uint16_t suiteMask = 0;
  uint8_t productType = 0;
};

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// Which registry a 32-bit setup sees. The x64 build maps Bits32 onto the
// WOW64 view so that it sees what the x86 build sees on 64-bit Windows.
enum class RegistryView { Bits32, Bits64 };

enum class MessageBoxIcon { None, Information, Warning, Error };

// File attribute bits, as Windows numbers them.
namespace attr {
constexpr uint32_t ReadOnly = 0x1;
constexpr uint32_t Hidden = 0x2;
constexpr uint32_t System = 0x4;
constexpr uint32_t Directory = 0x10;
constexpr uint32_t Archive = 0x20;
constexpr uint32_t Normal = 0x80;
}  // namespace attr

// One entry of a folder listing.
struct FolderEntry {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
};

// The fixed file version of a version resource: four 16-bit parts.
struct FixedVersion {
  uint32_t mostSignificant = 0;   // major << 16 | minor
  uint32_t leastSignificant = 0;  // revision << 16 | build
};

// How calling a DLL's entry point on a worker thread ended.
enum class DllCallResult { Completed, NotLoaded, NoEntryPoint, TimedOut };

// A file opened for writing; closed by Close() or when destroyed.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual bool Write(const Bytes& data) = 0;
  virtual void Close() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Windows version -----------------------------------------------------
  virtual WindowsVersion QueryVersion() = 0;
  // True when the setup runs on 64-bit Windows; nullopt when the query is not
  // available (old Windows).
  virtual std::optional<bool> QueryRunsOn64BitWindows() = 0;

  // --- The program's own file ------------------------------------------------
  virtual std::string OwnModulePath() = 0;   // full path of the running program
  virtual std::string OwnCommandLine() = 0;  // the arguments, without the program name
  // A string of the version resource of a file ("FileDescription", ...).
  virtual std::optional<std::string> VersionResourceString(const std::string& file,
                                                           const std::string& name) = 0;
  // An RCDATA resource of the program's own file; nullopt when absent.
  virtual std::optional<Bytes> OwnRcData(int id) = 0;
  // Entry `id` of the program's string table, in the language-neutral block.
  virtual std::optional<std::string> OwnString(int id) = 0;

  // --- Text in the system's ANSI code page -----------------------------------
  virtual std::string AnsiToUtf8(const Bytes& text) = 0;
  virtual Bytes Utf8ToAnsi(const std::string& text) = 0;

  // --- Files and folders -----------------------------------------------------
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual std::optional<Bytes> ReadWholeFile(const std::string& path) = 0;
  // Creates or empties the file.
  virtual std::unique_ptr<WritableFile> CreateFileForWriting(const std::string& path) = 0;
  virtual bool DeleteOneFile(const std::string& path) = 0;
  virtual std::optional<uint32_t> GetAttributes(const std::string& path) = 0;
  virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
  // Entries matching `pattern` (a folder & "\\" & wildcard, as the system's
  // file search takes it), without "." and "..", hidden and system included.
  virtual std::vector<FolderEntry> ListFolder(const std::string& pattern) = 0;
  virtual std::optional<uint64_t> FileSize(const std::string& path) = 0;
  virtual bool CreateFolder(const std::string& path) = 0;
  virtual bool RemoveFolder(const std::string& path) = 0;  // only an empty folder
  // Copies a file, replacing an existing target; 0 on success, else the
  // Windows error number.
  virtual uint32_t CopyWholeFile(const std::string& source, const std::string& target) = 0;
  // Opens a file for appending (created when missing).
  virtual std::unique_ptr<WritableFile> OpenFileForAppend(const std::string& path) = 0;
  // Windows error number of the last failed file call of this interface.
  virtual uint32_t LastErrorNumber() = 0;
  // Asks Windows to move `source` onto `target` at the next restart (an
  // empty target deletes `source` then), replacing an existing target.
  virtual bool MoveFileAtRestart(const std::string& source, const std::string& target) = 0;
  // The version resource's fixed file version; nullopt when the file has no
  // version information.
  virtual std::optional<FixedVersion> FileVersion(const std::string& path) = 0;
  // Free bytes on the volume of `path`.
  virtual std::optional<uint64_t> DiskFreeBytes(const std::string& path) = 0;

  virtual std::string CurrentFolder() = 0;
  // Changes the current drive and folder; also accepts network paths.
  virtual bool SetCurrentFolder(const std::string& path) = 0;
  // Well-known folders, without trailing backslash.
  virtual std::string TempFolder() = 0;
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  // The 32-bit system folder of 64-bit Windows; empty elsewhere.
  virtual std::string SysWow64Folder() = 0;
  // A shell special folder by its id (0x1A application data, ...); nullopt
  // when the shell cannot name it.
  virtual std::optional<std::string> SpecialFolder(int id) = 0;

  // --- 64-bit file-system redirection ----------------------------------------
  // As a 32-bit setup on 64-bit Windows sees it: while redirection is on
  // (the start state), the 64-bit system folder means the 32-bit one. The x64
  // build plays that redirection itself so that it installs what the x86
  // build installs. Both return false when the switch is not available.
  virtual bool DisableFsRedirection() = 0;
  virtual bool RevertFsRedirection() = 0;

  // --- Registry --------------------------------------------------------------
  virtual bool RegistryKeyExists(RegistryRoot root, const std::string& subKey,
                                 RegistryView view) = 0;
  // A text value (REG_SZ or REG_EXPAND_SZ as stored); nullopt when missing.
  virtual std::optional<std::string> RegistryString(RegistryRoot root, const std::string& subKey,
                                                    const std::string& valueName,
                                                    RegistryView view) = 0;

  // Sets a text value (REG_EXPAND_SZ when `expandable`), creating the key.
  virtual bool SetRegistryString(RegistryRoot root, const std::string& subKey,
                                 const std::string& valueName, const std::string& value,
                                 bool expandable, RegistryView view) = 0;

  // --- Programs and libraries --------------------------------------------------
  // Starts a command line and waits for it to end; nullopt when it could not
  // be started, else its exit code.
  virtual std::optional<uint32_t> RunAndWait(const std::string& commandLine) = 0;
  // Starts a command line in a normal window and returns at once, without
  // waiting for it; false when it could not be started.
  virtual bool StartProgram(const std::string& commandLine) = 0;
  // Loads a DLL, calls its exported entry point (no arguments) on a worker
  // thread and waits at most `timeoutMs` for it to return.
  virtual DllCallResult CallDllEntryPoint(const std::string& path, const std::string& entryPoint,
                                          uint32_t timeoutMs) = 0;

  // --- Locale and clock --------------------------------------------------------
  // The language id of the system locale; nullopt when Windows cannot say.
  virtual std::optional<uint16_t> SystemDefaultLanguageId() = 0;
  // Milliseconds since Windows started; seeds pseudo-random choices.
  virtual uint32_t TickCount() = 0;
  // The current date and time in the system's general format (short date,
  // blank, long time), as log lines begin.
  virtual std::string NowText() = 0;

  // --- Sound -----------------------------------------------------------------
  // The 8.3 form of a path; nullopt when Windows cannot give one.
  virtual std::optional<std::string> ShortPathName(const std::string& path) = 0;
  // Plays a WAV file asynchronously, without the default sound and without
  // waiting for a busy device.
  virtual bool PlayWaveFile(const std::string& path, bool loop) = 0;
  virtual void StopWave() = 0;
  // Sends a command string to the multimedia interface.
  virtual bool SendMciCommand(const std::string& command) = 0;

  // --- User interface and process --------------------------------------------
  virtual void InitCommonControls() = 0;
  // The title of the task-bar entry and of message boxes.
  virtual void SetApplicationTitle(const std::string& title) = 0;
  virtual void ShowMessageBox(const std::string& text, const std::string& title,
                              MessageBoxIcon icon) = 0;
  // Ends the process at once with the exit code; no window gets a closing
  // event. (The fake Windows of the tests throws instead.)
  [[noreturn]] virtual void ExitProcess(int exitCode) = 0;
};

}  // namespace nyx
