// The real Windows behind the platform interface.
#pragma once

#include "platform/platform.h"

namespace nyx::win32 {

// Carries the platform interface onto the Win32 API. Calls that fail keep GetLastError through
// Failed, and LastErrorNumber reports the error last kept this way.
class Win32Platform final : public Platform {
 public:
  Win32Platform();

  // Fills a WindowsVersion from GetVersionExW, adding service pack, suite and product type only
  // for major versions above 4.
  WindowsVersion QueryVersion() override;
  // The 64-bit build answers true; the 32-bit build asks IsWow64Process and gives nullopt when it
  // cannot.
  std::optional<bool> QueryRunsOn64BitWindows() override;
  std::string OwnModulePath() override;
  // The command line that follows the program's name and the blanks after it.
  std::string OwnCommandLine() override;
  // The value `name` from the file's version resource, in its first listed language and code page.
  std::optional<std::string> VersionResourceString(const std::string& file,
                                                   const std::string& name) override;
  std::optional<Bytes> OwnRcData(int id) override;
  // The finishing actions' services (win32_finishing.cpp).
  std::optional<Bytes> EmbeddedManifest(const std::string& program, size_t maxBytes) override;
  std::optional<int64_t> BeginSystemChange(const std::string& description, int type) override;
  bool EndSystemChange(int64_t sequence) override;
  bool DeleteRestorePoint(int64_t sequence) override;
  void NotifyAssociationsChanged() override;
  // Taken from the resource pack when the pack holds the table, else from the program's own string
  // table. nullopt for a missing or empty entry.
  std::optional<std::string> OwnString(int id) override;
  std::string AnsiToUtf8(const Bytes& text) override;
  Bytes Utf8ToAnsi(const std::string& text) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  std::optional<Bytes> ReadWholeFile(const std::string& path) override;
  std::unique_ptr<ReadableFile> OpenFileForReading(const std::string& path) override;
  std::unique_ptr<WritableFile> CreateFileForWriting(const std::string& path) override;
  bool DeleteOneFile(const std::string& path) override;
  bool FileInUse(const std::string& path) override;
  std::optional<uint32_t> GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  std::vector<FolderEntry> ListFolder(const std::string& pattern) override;
  std::optional<std::vector<FolderEntry>> ReadFolder(const std::string& folder) override;
  std::optional<uint64_t> FileSize(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool CreatePrivateFolder(const std::string& path) override;
  uint32_t CopyWholeFile(const std::string& source, const std::string& target) override;
  uint32_t CopyToNewFile(const std::string& source, const std::string& target) override;
  std::unique_ptr<WritableFile> OpenFileForAppend(const std::string& path) override;
  // The error kept by the last Failed call, not the current GetLastError, so API calls made in
  // between do not change it; 0 until a failure is kept.
  uint32_t LastErrorNumber() override { return lastError_; }
  bool MoveFileAtRestart(const std::string& source, const std::string& target) override;
  std::optional<FixedVersion> FileVersion(const std::string& path) override;
  std::optional<uint64_t> DiskFreeBytes(const std::string& path) override;
  std::optional<uint64_t> DiskTotalBytes(const std::string& path) override;
  std::string CurrentFolder() override;
  bool SetCurrentFolder(const std::string& path) override;
  std::string TempFolder() override;
  std::string WindowsFolder() override;
  std::string SystemFolder() override;
  std::string SysWow64Folder() override;
  // A shell folder by its id, without a trailing backslash. The x64 build maps the program-files
  // ids to their x86 counterparts first.
  std::optional<std::string> SpecialFolder(int id) override;
  // Links (win32_shell.cpp).
  bool CreateShellLink(const ShellLinkSpec& link) override;
  bool DisableFsRedirection() override;
  bool RevertFsRedirection() override;
  // These four registry calls pick their view using the bitness from QueryRunsOn64BitWindows,
  // which counts as 32-bit when unknown.
  bool RegistryKeyExists(RegistryRoot root, const std::string& subKey, RegistryView view) override;
  std::optional<std::string> RegistryString(RegistryRoot root, const std::string& subKey,
                                            const std::string& valueName,
                                            RegistryView view) override;
  std::optional<uint32_t> RegistryNumber(RegistryRoot root, const std::string& subKey,
                                         const std::string& valueName,
                                         RegistryView view) override;
  // Creates the subkey when it is missing; expandable writes REG_EXPAND_SZ instead of REG_SZ.
  bool SetRegistryString(RegistryRoot root, const std::string& subKey, const std::string& valueName,
                         const std::string& value, bool expandable, RegistryView view) override;
  // The registry statements' calls (win32_registry.cpp).
  uint32_t ReadRegistryValue(RegistryRoot root, const std::string& subKey,
                             const std::string& valueName, RegistryView view,
                             RegistryValue& value) override;
  uint32_t CreateRegistryKey(RegistryRoot root, const std::string& subKey,
                             RegistryView view) override;
  uint32_t WriteRegistryValue(RegistryRoot root, const std::string& subKey,
                              const std::string& valueName, const RegistryValue& value,
                              RegistryView view) override;
  uint32_t DeleteRegistryValue(RegistryRoot root, const std::string& subKey,
                               const std::string& valueName, RegistryView view) override;
  std::optional<std::vector<std::string>> ListRegistrySubKeys(RegistryRoot root,
                                                              const std::string& subKey,
                                                              RegistryView view) override;
  std::optional<std::vector<RawRegistryValue>> ListRegistryValues(RegistryRoot root,
                                                                  const std::string& subKey,
                                                                  RegistryView view) override;
  uint32_t WriteRawRegistryValue(RegistryRoot root, const std::string& subKey,
                                 const RawRegistryValue& value, RegistryView view) override;
  uint32_t DeleteRegistryKey(RegistryRoot root, const std::string& parent,
                             const std::string& child, RegistryView view) override;
  // Runs a command line with default window settings and waits without limit for it to end. Gives
  // nullopt when the program cannot start or its exit code cannot be read.
  std::optional<uint32_t> RunAndWait(const std::string& commandLine) override;
  // Like RunAndWait, but the program gets this process's environment with TEMP and TMP both set to
  // tempFolder.
  std::optional<uint32_t> RunAndWaitWithTempFolder(const std::string& commandLine,
                                                   const std::string& tempFolder) override;
  // True when a mutex of that name already exists. A mutex created here only for the test is
  // released and closed at once.
  bool NamedMutexExists(const std::string& name) override;
  bool HoldNamedMutex(const std::string& name) override;
  std::vector<RunningProcess> ListRunningProcesses() override;
  uint32_t OwnProcessId() override;
  bool RequestProcessClose(uint32_t id) override;
  bool WaitForProcessEnd(uint32_t id, uint32_t timeoutMs) override;
  bool EndProcess(uint32_t id) override;
  // Starts the program with a normal window and lets it run on by itself; a failure is kept
  // through Failed.
  bool StartProgram(const std::string& commandLine) override;
  // Loads the DLL with critical-error boxes turned off and calls the entry point on a thread of
  // its own. On a timeout the library stays loaded, because the call may still be running in it.
  DllCallResult CallDllEntryPoint(const std::string& path, const std::string& entryPoint,
                                  uint32_t timeoutMs) override;
  std::optional<uint16_t> SystemDefaultLanguageId() override;
  uint32_t TickCount() override;
  std::string NowText() override;
  std::string NowIsoText() override;
  std::optional<bool> IsAdministrator() override;
  std::optional<std::string> EnvironmentVariable(const std::string& name) override;
  std::optional<DisplaySize> PrimaryDisplaySize() override;
  std::optional<int> DisplayBitsPerPixel() override;
  std::optional<MemoryStatus> PhysicalMemory() override;
  std::string ErrorText(uint32_t number) override;
  std::optional<std::string> ShortPathName(const std::string& path) override;
  bool PlayWaveFile(const std::string& path, bool loop) override;
  void StopWave() override;
  bool SendMciCommand(const std::string& command) override;
  void InitCommonControls() override;
  void SetApplicationTitle(const std::string& title) override;
  void ShowMessageBox(const std::string& text, const std::string& title,
                      MessageBoxIcon icon) override;
  // Never returns. It first waits up to ten seconds for a pending shell notice.
  [[noreturn]] void ExitProcess(int exitCode) override;

  // Programs the setup waits for while window messages run, and documents
  // opened through the shell (win32_programs.cpp).
  std::unique_ptr<StartedProgram> StartWatchedProgram(const std::string& commandLine) override;
  // Opens path with the default verb of its type through the shell. True when the shell reports
  // success; an empty path gives false.
  bool OpenDocument(const std::string& path, const std::string& workingFolder) override;

  // Finishing actions: the browser, the connection, the restart.
  std::optional<std::string> FindExecutableFor(const std::string& document) override;
  bool IsConnected() override;
  ConnectionReport QueryConnection() override;
  bool RestartWindows() override;

 private:
  // The path a file call opens, in UTF-16. The x64 build maps it as WOW64
  // redirection maps the x86 build's paths while redirection is on.
  std::wstring FilePath(const std::string& path) const;
  // Keeps GetLastError() of a file call that just failed; returns false.
  bool Failed();

  // Set by Failed and read by LastErrorNumber.
  uint32_t lastError_ = 0;
  // The shell's association notice, told on a thread of its own so the
  // completion window need not wait for it; the exit waits for it.
  void* shellNotice_ = nullptr;
#ifdef _WIN64
  // While this is true, FilePath maps paths the way WOW64 redirection would. A 64-bit process gets
  // no such redirection from Windows.
  bool redirectionOn_ = true;  // WOW64 starts a 32-bit program with it on
  std::string systemFolder_;
  std::string sysWow64Folder_;
#else
  bool redirectionDisabled_ = false;
  void* redirectionOldValue_ = nullptr;  // from the disable call, for the revert call
#endif
};

// The title of message boxes and of the hidden owner of the windows.
const std::wstring& ApplicationTitle();

}  // namespace nyx::win32
