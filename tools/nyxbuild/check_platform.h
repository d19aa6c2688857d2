// The computer the check runs the setup's own parser on: a clean Windows in
// English with nothing installed, whose folders have their usual names. It
// shows no window: notices and message boxes are handed to the check, and
// the end of the run is thrown as CheckRunEnded.
#pragma once

#include <functional>
#include <string>

#include "platform/form_model.h"
#include "platform/platform.h"

namespace nyxbuild {

// Thrown by ExitProcess so the check regains control when the setup ends. It carries no exit code.
struct CheckRunEnded {};

// Each query answers as for an empty computer: nothing is found, writes and starts fail, and
// folders and system facts are fixed values. No call touches the real machine.
class CheckPlatform : public nyx::Platform {
 public:
  // Receives the text of every message box.
  std::function<void(const std::string& text)> onMessageBox;

  // Files
  bool FileExists(const std::string&) override { return false; }
  // File queries find nothing, so the parser never sees an existing file or folder.
  bool FolderExists(const std::string&) override { return false; }
  std::optional<nyx::Bytes> ReadWholeFile(const std::string&) override { return std::nullopt; }
  std::unique_ptr<nyx::ReadableFile> OpenFileForReading(const std::string&) override {
    return nullptr;
  }
  // File writes and deletes fail; nothing is ever written.
  std::unique_ptr<nyx::WritableFile> CreateFileForWriting(const std::string&) override { return nullptr; }
  bool DeleteOneFile(const std::string&) override { return false; }
  std::optional<uint32_t> GetAttributes(const std::string&) override { return std::nullopt; }
  bool SetAttributes(const std::string&, uint32_t) override { return false; }
  std::vector<nyx::FolderEntry> ListFolder(const std::string&) override { return {}; }
  std::optional<std::vector<nyx::FolderEntry>> ReadFolder(const std::string&) override {
    return std::nullopt;
  }
  std::optional<uint64_t> FileSize(const std::string&) override { return std::nullopt; }
  bool CreateFolder(const std::string&) override { return false; }
  bool RemoveFolder(const std::string&) override { return false; }
  uint32_t CopyWholeFile(const std::string&, const std::string&) override { return 5; }
  uint32_t CopyToNewFile(const std::string&, const std::string&) override { return 5; }
  std::unique_ptr<nyx::WritableFile> OpenFileForAppend(const std::string&) override { return nullptr; }
  // Reports no error number, whatever call came before.
  uint32_t LastErrorNumber() override { return 0; }
  bool MoveFileAtRestart(const std::string&, const std::string&) override { return false; }
  bool FileInUse(const std::string&) override { return false; }
  bool CreatePrivateFolder(const std::string&) override { return false; }
  // Holding a mutex reports success, while NamedMutexExists reports that none exists.
  bool HoldNamedMutex(const std::string&) override { return true; }
  // Like RunAndWait, nothing is started, so no exit code is returned.
  std::optional<uint32_t> RunAndWaitWithTempFolder(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  // Fixed text, so the output does not depend on the clock.
  std::string NowIsoText() override { return "2000-01-01T00:00:00"; }
  std::optional<std::string> EnvironmentVariable(const std::string&) override {
    return std::nullopt;
  }
  std::optional<nyx::FixedVersion> FileVersion(const std::string&) override { return std::nullopt; }
  std::optional<std::string> VersionResourceString(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<nyx::Bytes> EmbeddedManifest(const std::string&, size_t) override { return std::nullopt; }
  std::optional<uint64_t> DiskFreeBytes(const std::string&) override { return std::nullopt; }
  std::optional<uint64_t> DiskTotalBytes(const std::string&) override { return std::nullopt; }
  // Returns the path unchanged.
  std::optional<std::string> ShortPathName(const std::string& p) override { return p; }
  // The current folder is always the setup folder. SetCurrentFolder reports success without
  // changing it.
  std::string CurrentFolder() override { return kSetupFolder; }
  bool SetCurrentFolder(const std::string&) override { return true; }
  std::string TempFolder() override { return kTempFolder; }
  std::string WindowsFolder() override { return "C:\\Windows"; }
  std::string SystemFolder() override { return "C:\\Windows\\system32"; }
  std::string SysWow64Folder() override { return "C:\\Windows\\SysWOW64"; }
  // Redirection calls report success and change nothing.
  bool DisableFsRedirection() override { return true; }
  bool RevertFsRedirection() override { return true; }

  // Registry: empty.
  bool RegistryKeyExists(nyx::RegistryRoot, const std::string&, nyx::RegistryView) override { return false; }
  // Registry reads find nothing, writes and creates are refused with access denied, and deletes
  // report not found.
  std::optional<std::string> RegistryString(nyx::RegistryRoot, const std::string&, const std::string&,
                                            nyx::RegistryView) override {
    return std::nullopt;
  }
  std::optional<uint32_t> RegistryNumber(nyx::RegistryRoot, const std::string&, const std::string&,
                                         nyx::RegistryView) override {
    return std::nullopt;
  }
  bool SetRegistryString(nyx::RegistryRoot, const std::string&, const std::string&, const std::string&,
                         bool, nyx::RegistryView) override {
    return false;
  }
  // Returns kRegistryNotFound and leaves the out value untouched.
  uint32_t ReadRegistryValue(nyx::RegistryRoot, const std::string&, const std::string&, nyx::RegistryView,
                             nyx::RegistryValue&) override {
    return nyx::kRegistryNotFound;
  }
  uint32_t CreateRegistryKey(nyx::RegistryRoot, const std::string&, nyx::RegistryView) override {
    return nyx::kRegistryAccessDenied;
  }
  uint32_t WriteRegistryValue(nyx::RegistryRoot, const std::string&, const std::string&,
                              const nyx::RegistryValue&, nyx::RegistryView) override {
    return nyx::kRegistryAccessDenied;
  }
  uint32_t DeleteRegistryValue(nyx::RegistryRoot, const std::string&, const std::string&,
                               nyx::RegistryView) override {
    return nyx::kRegistryNotFound;
  }
  std::optional<std::vector<std::string>> ListRegistrySubKeys(nyx::RegistryRoot, const std::string&,
                                                              nyx::RegistryView) override {
    return std::nullopt;
  }
  std::optional<std::vector<nyx::RawRegistryValue>> ListRegistryValues(nyx::RegistryRoot, const std::string&,
                                                                      nyx::RegistryView) override {
    return std::nullopt;
  }
  uint32_t WriteRawRegistryValue(nyx::RegistryRoot, const std::string&, const nyx::RawRegistryValue&,
                                 nyx::RegistryView) override {
    return nyx::kRegistryAccessDenied;
  }
  uint32_t DeleteRegistryKey(nyx::RegistryRoot, const std::string&, const std::string&,
                             nyx::RegistryView) override {
    return nyx::kRegistryNotFound;
  }

  // Processes: nothing runs.
  std::optional<uint32_t> RunAndWait(const std::string&) override { return std::nullopt; }
  // No program is started or watched, and no DLL is loaded.
  bool StartProgram(const std::string&) override { return false; }
  std::unique_ptr<nyx::StartedProgram> StartWatchedProgram(const std::string&) override { return nullptr; }
  nyx::DllCallResult CallDllEntryPoint(const std::string&, const std::string&, uint32_t) override {
    return nyx::DllCallResult::NotLoaded;
  }
  // No process is listed, so a search for a running program never matches.
  std::vector<nyx::RunningProcess> ListRunningProcesses() override { return {}; }
  uint32_t OwnProcessId() override { return 1; }
  bool RequestProcessClose(uint32_t) override { return false; }
  // Returns true at once without waiting.
  bool WaitForProcessEnd(uint32_t, uint32_t) override { return true; }
  bool EndProcess(uint32_t) override { return false; }
  bool NamedMutexExists(const std::string&) override { return false; }
  // The exit code is dropped. Whoever runs the parser must catch CheckRunEnded, or it escapes as
  // an exception.
  [[noreturn]] void ExitProcess(int) override { throw CheckRunEnded{}; }

  // Shell
  std::optional<std::string> SpecialFolder(int id) override;
  bool OpenDocument(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> FindExecutableFor(const std::string&) override { return std::nullopt; }
  bool CreateShellLink(const nyx::ShellLinkSpec&) override { return false; }
  void NotifyAssociationsChanged() override {}

  // System
  nyx::WindowsVersion QueryVersion() override;
  // Reports 64-bit Windows, which fits the SysWOW64 folder above.
  std::optional<bool> QueryRunsOn64BitWindows() override { return true; }
  // The setup appears to run as setup.exe inside kSetupFolder.
  std::string OwnModulePath() override { return kSetupFolder + std::string("\\setup.exe"); }
  std::string OwnCommandLine() override { return ""; }
  std::optional<nyx::Bytes> OwnRcData(int) override { return std::nullopt; }
  std::optional<std::string> OwnString(int id) override;
  std::string AnsiToUtf8(const nyx::Bytes& text) override;
  nyx::Bytes Utf8ToAnsi(const std::string& text) override;
  // A fixed language id; the messages themselves always come from the English table.
  std::optional<uint16_t> SystemDefaultLanguageId() override { return 0x0409; }
  // Always 0, so any time measured between two calls is zero.
  uint32_t TickCount() override { return 0; }
  std::string NowText() override { return ""; }
  // Reports an administrator, so the parser goes no farther down paths that would need rights.
  std::optional<bool> IsAdministrator() override { return true; }
  // A fixed display of 1920 by 1080 at 32 bits, matching CheckHost's screen width.
  std::optional<nyx::DisplaySize> PrimaryDisplaySize() override { return nyx::DisplaySize{1920, 1080}; }
  std::optional<int> DisplayBitsPerPixel() override { return 32; }
  std::optional<nyx::MemoryStatus> PhysicalMemory() override { return std::nullopt; }
  std::string ErrorText(uint32_t) override { return ""; }
  bool PlayWaveFile(const std::string&, bool) override { return false; }
  void StopWave() override {}
  bool SendMciCommand(const std::string&) override { return false; }
  void InitCommonControls() override {}
  void SetApplicationTitle(const std::string&) override {}
  // Only the text is passed on; the title and icon are dropped. With no onMessageBox set, the box
  // is ignored.
  void ShowMessageBox(const std::string& text, const std::string&, nyx::MessageBoxIcon) override {
    if (onMessageBox) onMessageBox(text);
  }
  // No connection is reported, and restarts and system restore points fail.
  bool IsConnected() override { return false; }
  nyx::ConnectionReport QueryConnection() override { return {}; }
  bool RestartWindows() override { return false; }
  std::optional<int64_t> BeginSystemChange(const std::string&, int) override { return std::nullopt; }
  bool EndSystemChange(int64_t) override { return false; }
  bool DeleteRestorePoint(int64_t) override { return false; }

  // Where the check's imagined setup lies and keeps its temporary files.
  static constexpr const char* kSetupFolder = "C:\\NYXDIST";
  // Temporary files would go here, though no file is ever written.
  static constexpr const char* kTempFolder = "C:\\Users\\Publisher\\AppData\\Local\\Temp";
};

// A window host that shows nothing; a modal window closes at once.
class CheckHost : public nyx::ui::WindowHost {
 public:
  // Text measures as an empty size but can always be shown.
  nyx::ui::Size MeasureText(const nyx::ui::Font&, const std::string&, int) override { return {}; }
  bool CanShowText(const nyx::ui::Font&, const std::string&) override { return true; }
  // Marks the form closed at once, so a modal window returns without any input.
  void ShowModal(nyx::ui::Form&, nyx::ui::FormEvents& events) override { events.close = true; }
  void ShowModeless(nyx::ui::Form&, nyx::ui::FormEvents&) override {}
  void Refresh(nyx::ui::Form&) override {}
  void Hide(nyx::ui::Form&) override {}
  void Unload(nyx::ui::Form&) override {}
  void DoEvents() override {}
  // Matches the width of PrimaryDisplaySize.
  int ScreenWidthPixels() override { return 1920; }
  // No picture bits are ever available.
  std::optional<nyx::ui::DeviceBitmap> PictureBits(const nyx::ui::Control&) override { return std::nullopt; }
};

// The English text of message `id` of the setup's message table.
std::string EnglishMessage(int id);

}  // namespace nyxbuild
