// The real Windows behind the platform interface.
#pragma once

#include "platform/platform.h"

namespace nyx::win32 {

class Win32Platform final : public Platform {
 public:
  WindowsVersion QueryVersion() override;
  std::optional<bool> QueryRunsOn64BitWindows() override;
  std::string OwnModulePath() override;
  std::string OwnCommandLine() override;
  std::optional<std::string> VersionResourceString(const std::string& file,
                                                   const std::string& name) override;
  std::optional<Bytes> OwnRcData(int id) override;
  std::optional<std::string> OwnString(int id) override;
  std::string AnsiToUtf8(const Bytes& text) override;
  Bytes Utf8ToAnsi(const std::string& text) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  std::optional<Bytes> ReadWholeFile(const std::string& path) override;
  std::unique_ptr<WritableFile> CreateFileForWriting(const std::string& path) override;
  bool DeleteOneFile(const std::string& path) override;
  std::optional<uint32_t> GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  std::string CurrentFolder() override;
  bool SetCurrentFolder(const std::string& path) override;
  std::string TempFolder() override;
  std::string WindowsFolder() override;
  std::string SystemFolder() override;
  bool RegistryKeyExists(RegistryRoot root, const std::string& subKey,
                         RegistryView view) override;
  std::optional<std::string> RegistryString(RegistryRoot root, const std::string& subKey,
                                            const std::string& valueName,
                                            RegistryView view) override;
  std::optional<uint16_t> SystemDefaultLanguageId() override;
  uint32_t TickCount() override;
  std::optional<std::string> ShortPathName(const std::string& path) override;
  bool PlayWaveFile(const std::string& path, bool loop) override;
  void StopWave() override;
  bool SendMciCommand(const std::string& command) override;
  void InitCommonControls() override;
  void SetApplicationTitle(const std::string& title) override;
  void ShowMessageBox(const std::string& text, const std::string& title,
                      MessageBoxIcon icon) override;
  [[noreturn]] void ExitProcess(int exitCode) override;
};

// The title of message boxes and of the hidden owner of the windows.
const std::wstring& ApplicationTitle();

}  // namespace nyx::win32
