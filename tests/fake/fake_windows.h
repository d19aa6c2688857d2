// A fake Windows for the native tests: an in-memory file system, registry
// keys, resources of the own file, a version record and a process exit that
// a test can observe. It can play other Windows versions, a missing
// resource, a folder that cannot be written, a file in use and a locale
// (through its code page).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace nyx::test {

// Thrown by ExitProcess so that a test sees the end of the run.
struct ProcessExited {
  int exitCode;
};

class FakeWindows : public Platform {
 public:
  FakeWindows();

  // --- what the test sets up ---
  WindowsVersion version;
  std::optional<bool> runsOn64Bit = false;
  std::string modulePath = "C:\\dist\\setup.exe";
  std::string commandLine;
  // Resources of the own file; the uninstaller image is there as in every
  // built setup.
  std::map<int, Bytes> rcData = {{5, "MZ uninstaller stand-in"}};
  std::map<int, std::string> strings;
  // A string table shared by many runs (the real resources' messages, read
  // once), asked after `strings`: a test's own texts win over it.
  const std::map<int, std::string>* sharedStrings = nullptr;
  std::map<std::string, std::string> versionStrings;  // name -> value of the own file
  std::optional<uint16_t> systemLanguageId = 0x0409;
  uint32_t tickCount = 1000;
  std::string tempFolder = "C:\\TEMP";
  std::string windowsFolder = "C:\\WINDOWS";
  std::string systemFolder = "C:\\WINDOWS\\system32";
  std::string sysWow64Folder = "C:\\WINDOWS\\SysWOW64";  // used on 64-bit Windows
  std::map<int, std::string> specialFolders;  // shell special folders by id
  bool redirectionOn = true;                   // WOW64 redirection of the x86 setup
  bool redirectionSwitchWorks = true;
  // The computer as the measurements find it; nullopt: Windows gives no answer.
  std::optional<uint64_t> diskFree = 10ull << 30;
  std::optional<uint64_t> diskTotal = 40ull << 30;
  std::optional<bool> administrator = true;
  std::optional<DisplaySize> display = DisplaySize{1024, 768};
  std::optional<int> displayBits = 32;
  std::optional<MemoryStatus> memory = MemoryStatus{2ull << 30, 1ull << 30};
  std::map<std::string, std::string> environment;  // by upper-cased name
  std::string now = "12/12/2026 10:00:00 PM";
  std::string nowIso = "2026-12-12T22:00:00";
  std::map<std::string, FixedVersion> fileVersions;  // by upper-cased path
  // Answers of RunAndWait and CallDllEntryPoint, by command line / path.
  std::function<std::optional<uint32_t>(const std::string&)> runAndWait;
  // Named mutexes that another program holds, with the number of checks
  // each stays held for (-1: for ever).
  std::map<std::string, int> heldMutexes;
  // Named mutexes this process holds (HoldNamedMutex).
  std::set<std::string> ownMutexes;
  // Running programs. A program ends on a close request when `closes`, and
  // by force unless `protectedFromEnd`.
  struct FakeProcess {
    std::string path;
    uint32_t id = 0;
    bool closes = true;
    bool protectedFromEnd = false;
  };
  std::vector<FakeProcess> processes;
  uint32_t ownProcessId = 4000;
  std::vector<std::string> processEvents;  // "close 12", "end 12"
  std::function<DllCallResult(const std::string&, const std::string&)> callDll;
  // The finishing actions' world: the program that opens .html files, the
  // connection, and the restarts asked for.
  std::optional<std::string> htmlHandler;
  bool connected = true;                         // false plays "no connection"
  uint32_t connectionFlags = connection_flag::Lan;  // while connected
  std::optional<uint32_t> networkAlive;           // the network-alive answer
  int restarts = 0;
  // The restore service: whether it answers, the sequence number of the next
  // restore point, and every call as "begin|type|description", "end|n" or
  // "delete|n".
  bool restoreServiceWorks = true;
  int64_t nextRestoreSequence = 41;
  std::vector<std::string> restoreCalls;
  // Manifests that programs carry, by upper-cased program path.
  std::map<std::string, Bytes> embeddedManifests;
  // How often the shell was told that file associations changed.
  int associationNotices = 0;
  // Programs started to be waited for (StartWatchedProgram) take their exit
  // code from runAndWait too (nullopt: cannot be started) and run for this
  // many waits before they end. Command lines in `unstartable` cannot be
  // started by StartProgram either.
  int waitsBeforeEnd = 0;
  std::set<std::string> unstartable;
  // Fault injection: every call that would change the machine (a file
  // created, opened to append, deleted or given attributes, a folder made or
  // removed, a move at restart, a registry key made or deleted, a value
  // written or deleted) is counted in `changeCalls`; the one numbered
  // `failChangeCall` (from 1; 0: none) fails with access denied and changes
  // nothing.
  int failChangeCall = 0;
  int changeCalls = 0;
  std::vector<std::string> changeTrail;  // "CreateFolder C:\\x", one per change call
  // Questions about single names (a pattern listing or an attribute query)
  // and whole-folder reads, counted to see what a copy asks per file.
  int nameQueries = 0;
  int folderReads = 0;
  bool folderReadsWork = true;  // false: every whole-folder read fails
  // The most bytes one read of an opened file returned, and whole files read.
  size_t largestRead = 0;
  int wholeFileReads = 0;
  // Called as a copy to a target begins: a test plays another program that
  // makes a file at that name just then.
  std::function<void(const std::string& target)> beforeCopy;

  void AddFile(const std::string& path, const Bytes& content, uint32_t attributes = attr::Archive);
  void AddFolder(const std::string& path);
  void AddRegistryKey(RegistryRoot root, const std::string& key, RegistryView view);
  void AddRegistryString(RegistryRoot root, const std::string& key, const std::string& name,
                         const std::string& value, RegistryView view = RegistryView::Bits32);
  void AddRegistryNumber(RegistryRoot root, const std::string& key, const std::string& name,
                         uint32_t value, RegistryView view = RegistryView::Bits32);
  // A value of any kind; the key and its parents are made as needed.
  void AddRegistryValue(RegistryRoot root, const std::string& key, const std::string& name,
                        const ::nyx::RegistryValue& value, RegistryView view = RegistryView::Bits32);
  // Every change to this key (values, subkeys, its deletion) is refused.
  void DenyRegistryChanges(RegistryRoot root, const std::string& key,
                           RegistryView view = RegistryView::Bits32);
  void MakeFolderReadOnly(const std::string& path);  // creating files there fails
  void MarkInUse(const std::string& path);           // deleting the file fails
  // Loads the string table of a resource script (lines `id "text"`).
  void LoadStringTable(const std::string& rcPath);

  // --- what the test reads afterwards ---
  bool HasFile(const std::string& path) const;
  Bytes FileContent(const std::string& path) const;
  uint32_t FileAttributes(const std::string& path) const;
  std::vector<std::string> deletedFiles;       // in order of deletion
  std::vector<std::string> commandsRun;        // RunAndWait command lines
  // The temporary folder given to each RunAndWaitWithTempFolder, in order.
  std::vector<std::string> tempFoldersGiven;
  // Folders made by CreatePrivateFolder (upper-cased); they are also folders.
  std::set<std::string> privateFolders;
  std::vector<std::string> programsStarted;    // StartProgram command lines
  std::vector<std::string> dllCalls;           // "path|entry point"
  // Every program started or document opened, as "wait|command|current
  // folder", "start|command|current folder" or "open|document|working
  // folder"; and the time limit of every wait on a started program.
  std::vector<std::string> launches;
  std::vector<uint32_t> waitTimeouts;
  std::vector<std::pair<std::string, std::string>> movesAtRestart;
  std::vector<std::string> Files() const;      // every file, as created
  std::vector<std::string> Folders() const;    // every folder, upper-cased
  // The registry as a 32-bit setup sees it on 64-bit Windows: HKEY_CLASSES_ROOT,
  // HKEY_LOCAL_MACHINE\SOFTWARE\* and HKEY_CURRENT_USER\Software\Classes\* are
  // kept apart per view, everything else is shared (as Windows and Wine do).
  // The views stay apart when the fake plays 32-bit Windows too: the setup
  // asks for the 64-bit view only on 64-bit Windows.
  std::optional<::nyx::RegistryValue> StoredRegistryValue(
      RegistryRoot root, const std::string& key, const std::string& name,
      RegistryView view = RegistryView::Bits32) const;
  // The keys of a view under a root (as created, parents first).
  std::vector<std::string> RegistryKeys(RegistryRoot root, RegistryView view) const;
  std::vector<std::string> messageBoxes;       // "title|text"
  std::vector<std::string> soundCalls;         // "wave:<path>", "stop", "mci:<command>"
  std::string applicationTitle;
  // Shell links written, in order (fake_shell.cpp); each is also a file.
  std::vector<ShellLinkSpec> shellLinks;
  const ShellLinkSpec* ShellLinkAt(const std::string& path) const;
  bool shellLinkOutOfMemory = false;  // CreateShellLink throws std::bad_alloc
  int commonControlsInitialised = 0;

  // Platform
  WindowsVersion QueryVersion() override { return version; }
  std::optional<bool> QueryRunsOn64BitWindows() override { return runsOn64Bit; }
  std::string OwnModulePath() override { return modulePath; }
  std::string OwnCommandLine() override { return commandLine; }
  std::optional<std::string> VersionResourceString(const std::string& file,
                                                   const std::string& name) override;
  std::optional<Bytes> OwnRcData(int id) override;
  std::optional<std::string> OwnString(int id) override;
  std::string AnsiToUtf8(const Bytes& text) override;
  Bytes Utf8ToAnsi(const std::string& text) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  std::optional<Bytes> ReadWholeFile(const std::string& path) override;
  std::unique_ptr<ReadableFile> OpenFileForReading(const std::string& path) override;
  std::unique_ptr<WritableFile> CreateFileForWriting(const std::string& path) override;
  bool DeleteOneFile(const std::string& path) override;
  bool FileInUse(const std::string& path) override { return inUse_.count(Key(Resolve(path))) > 0; }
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
  uint32_t LastErrorNumber() override { return lastError_; }
  bool MoveFileAtRestart(const std::string& source, const std::string& target) override;
  std::optional<FixedVersion> FileVersion(const std::string& path) override;
  std::optional<uint64_t> DiskFreeBytes(const std::string&) override { return diskFree; }
  std::optional<uint64_t> DiskTotalBytes(const std::string&) override { return diskTotal; }
  std::string SysWow64Folder() override { return runsOn64Bit.value_or(false) ? sysWow64Folder : ""; }
  std::optional<std::string> SpecialFolder(int id) override;
  bool CreateShellLink(const ShellLinkSpec& link) override;
  bool DisableFsRedirection() override;
  bool RevertFsRedirection() override;
  bool SetRegistryString(RegistryRoot root, const std::string& subKey,
                         const std::string& valueName, const std::string& value, bool expandable,
                         RegistryView view) override;
  std::optional<uint32_t> RunAndWait(const std::string& commandLine) override;
  std::optional<uint32_t> RunAndWaitWithTempFolder(const std::string& commandLine,
                                                   const std::string& tempFolder) override;
  bool NamedMutexExists(const std::string& name) override;
  bool HoldNamedMutex(const std::string& name) override;
  std::vector<RunningProcess> ListRunningProcesses() override;
  uint32_t OwnProcessId() override { return ownProcessId; }
  bool RequestProcessClose(uint32_t id) override;
  bool WaitForProcessEnd(uint32_t id, uint32_t timeoutMs) override;
  bool EndProcess(uint32_t id) override;
  bool StartProgram(const std::string& commandLine) override;
  DllCallResult CallDllEntryPoint(const std::string& path, const std::string& entryPoint,
                                  uint32_t timeoutMs) override;
  std::string NowText() override { return now; }
  std::string NowIsoText() override { return nowIso; }
  std::optional<bool> IsAdministrator() override { return administrator; }
  std::optional<std::string> EnvironmentVariable(const std::string& name) override;
  std::optional<DisplaySize> PrimaryDisplaySize() override { return display; }
  std::optional<int> DisplayBitsPerPixel() override { return displayBits; }
  std::optional<MemoryStatus> PhysicalMemory() override { return memory; }
  // The texts of a few common errors, as English Windows words them.
  std::string ErrorText(uint32_t number) override;
  std::string CurrentFolder() override { return currentFolder_; }
  bool SetCurrentFolder(const std::string& path) override;
  std::string TempFolder() override { return tempFolder; }
  std::string WindowsFolder() override { return windowsFolder; }
  std::string SystemFolder() override { return systemFolder; }
  bool RegistryKeyExists(RegistryRoot root, const std::string& subKey,
                         RegistryView view) override;
  std::optional<std::string> RegistryString(RegistryRoot root, const std::string& subKey,
                                            const std::string& valueName,
                                            RegistryView view) override;
  std::optional<uint32_t> RegistryNumber(RegistryRoot root, const std::string& subKey,
                                         const std::string& valueName,
                                         RegistryView view) override;
  uint32_t ReadRegistryValue(RegistryRoot root, const std::string& subKey,
                             const std::string& valueName, RegistryView view,
                             ::nyx::RegistryValue& value) override;
  uint32_t CreateRegistryKey(RegistryRoot root, const std::string& subKey,
                             RegistryView view) override;
  uint32_t WriteRegistryValue(RegistryRoot root, const std::string& subKey,
                              const std::string& valueName, const ::nyx::RegistryValue& value,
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
  std::optional<uint16_t> SystemDefaultLanguageId() override { return systemLanguageId; }
  uint32_t TickCount() override { return tickCount; }
  std::optional<std::string> ShortPathName(const std::string& path) override;
  bool PlayWaveFile(const std::string& path, bool loop) override;
  void StopWave() override;
  bool SendMciCommand(const std::string& command) override;
  void InitCommonControls() override { ++commonControlsInitialised; }
  void SetApplicationTitle(const std::string& title) override { applicationTitle = title; }
  void ShowMessageBox(const std::string& text, const std::string& title,
                      MessageBoxIcon icon) override;
  [[noreturn]] void ExitProcess(int exitCode) override { throw ProcessExited{exitCode}; }
  // fake_processes.cpp
  std::unique_ptr<StartedProgram> StartWatchedProgram(const std::string& commandLine) override;
  bool OpenDocument(const std::string& path, const std::string& workingFolder) override;
  std::optional<std::string> FindExecutableFor(const std::string& document) override;
  bool IsConnected() override { return connected; }
  ConnectionReport QueryConnection() override {
    return {connected, connected ? connectionFlags : 0, networkAlive};
  }
  bool RestartWindows() override;
  std::optional<int64_t> BeginSystemChange(const std::string& description, int type) override;
  bool EndSystemChange(int64_t sequence) override;
  bool DeleteRestorePoint(int64_t sequence) override;
  std::optional<Bytes> EmbeddedManifest(const std::string& program, size_t maxBytes) override;
  void NotifyAssociationsChanged() override { ++associationNotices; }

 private:
  struct File {
    std::string path;  // as created
    Bytes content;
    uint32_t attributes;
  };
  friend class FakeFile;

  std::string Absolute(const std::string& path) const;
  // The path a file call reaches: absolute, and redirected as WOW64 does.
  std::string Resolve(const std::string& path) const;
  bool Fail(uint32_t error) {
    lastError_ = error;
    return false;
  }
  // Counts a change call; true when it is the one to fail (the error is set).
  bool InjectedFault(const char* call, const std::string& path) {
    changeTrail.push_back(std::string(call) + " " + path);
    if (++changeCalls != failChangeCall) return false;
    lastError_ = 5;
    return true;
  }
  uint32_t lastError_ = 0;
  static std::string Key(const std::string& path);

  uint32_t CopyBytesAndAttributes(const std::string& source, const std::string& target);
  std::map<std::string, File> files_;  // by upper-cased absolute path
  std::set<std::string> folders_;
  std::set<std::string> readOnlyFolders_;
  std::map<std::string, uint32_t> folderAttributes_;
  std::set<std::string> inUse_;
  // The registry (fake_registry.cpp): keys by root, view part and upper-cased
  // path; values by upper-cased name.
  struct RegistryKey {
    RegistryRoot root;
    std::string path;  // as first created
    std::string part;  // "32", "64" or "shared"
    std::map<std::string, std::pair<std::string, ::nyx::RegistryValue>> values;
    bool denied = false;
  };
  static std::string RegistryId(RegistryRoot root, const std::string& path, RegistryView view);
  RegistryKey* FindRegistryKey(RegistryRoot root, const std::string& path, RegistryView view);
  const RegistryKey* FindRegistryKey(RegistryRoot root, const std::string& path,
                                     RegistryView view) const;
  RegistryKey& MakeRegistryKey(RegistryRoot root, const std::string& path, RegistryView view);
  std::map<std::string, RegistryKey> registry_;
  std::vector<std::string> registryOrder_;  // ids in order of creation
  std::string currentFolder_ = "C:\\";
};

}  // namespace nyx::test
