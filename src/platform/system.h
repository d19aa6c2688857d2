// The system around the setup: the Windows version, the program's own file
// and resources, text in the system code page, locale and clock, sound, and
// the user interface's system-wide services.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"

namespace nyx {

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

enum class MessageBoxIcon { None, Information, Warning, Error };

// The primary display's size in pixels.
struct DisplaySize {
  int width = 0;
  int height = 0;
};

// Physical memory in bytes.
struct MemoryStatus {
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
};

// The flags of the system's connection state, as Windows numbers them.
namespace connection_flag {
constexpr uint32_t Modem = 0x1;
constexpr uint32_t Lan = 0x2;
constexpr uint32_t Proxy = 0x4;
constexpr uint32_t Offline = 0x20;
}  // namespace connection_flag

// The kinds of network the network-alive test answers with.
namespace network_alive {
constexpr uint32_t Lan = 0x1;
constexpr uint32_t Wan = 0x2;
constexpr uint32_t Aol = 0x4;
}  // namespace network_alive

// The internet connection as the system reports it: its answer and flags,
// and the network-alive test's answer (nullopt: not alive, or no answer).
struct ConnectionReport {
  bool connected = false;
  uint32_t flags = 0;
  std::optional<uint32_t> alive;
};

class SystemServices {
 public:
  virtual ~SystemServices() = default;

  // --- Windows version -----------------------------------------------------
  virtual WindowsVersion QueryVersion() = 0;
  // True when the setup runs on 64-bit Windows; nullopt when the query is not
  // available (old Windows).
  virtual std::optional<bool> QueryRunsOn64BitWindows() = 0;

  // --- The program's own file ------------------------------------------------
  virtual std::string OwnModulePath() = 0;   // full path of the running program
  virtual std::string OwnCommandLine() = 0;  // the arguments, without the program name
  // An RCDATA resource of the program's own file; nullopt when absent.
  virtual std::optional<Bytes> OwnRcData(int id) = 0;
  // Entry `id` of the program's string table, in the language-neutral block.
  virtual std::optional<std::string> OwnString(int id) = 0;

  // --- Text in the system's ANSI code page -----------------------------------
  virtual std::string AnsiToUtf8(const Bytes& text) = 0;
  virtual Bytes Utf8ToAnsi(const std::string& text) = 0;

  // --- Locale and clock --------------------------------------------------------
  // The language id of the system locale; nullopt when Windows cannot say.
  virtual std::optional<uint16_t> SystemDefaultLanguageId() = 0;
  // Milliseconds since Windows started; seeds pseudo-random choices.
  virtual uint32_t TickCount() = 0;
  // The current date and time in the system's general format (short date,
  // blank, long time), as log lines begin.
  virtual std::string NowText() = 0;
  // The current local date and time as "2026-12-13T15:04:05", for files
  // that programs read.
  virtual std::string NowIsoText() = 0;

  // --- The computer, as measured now -----------------------------------------
  // True when the groups of the process token include the built-in
  // Administrators group (the group's attributes are not examined); nullopt
  // when the token cannot be read.
  virtual std::optional<bool> IsAdministrator() = 0;
  virtual std::optional<DisplaySize> PrimaryDisplaySize() = 0;
  // Bits per pixel of the desktop; nullopt when Windows gives none (or a
  // value below 2).
  virtual std::optional<int> DisplayBitsPerPixel() = 0;
  virtual std::optional<MemoryStatus> PhysicalMemory() = 0;
  // A variable of the process environment; nullopt when it is not set.
  virtual std::optional<std::string> EnvironmentVariable(const std::string& name) = 0;
  // The system's own description of a Windows error number, without the
  // line end; "Windows error " & number when the system has none.
  virtual std::string ErrorText(uint32_t number) = 0;

  // --- Sound -----------------------------------------------------------------
  // Plays a WAV file asynchronously, without the default sound and without
  // waiting for a busy device.
  virtual bool PlayWaveFile(const std::string& path, bool loop) = 0;
  virtual void StopWave() = 0;
  // Sends a command string to the multimedia interface.
  virtual bool SendMciCommand(const std::string& command) = 0;

  // --- User interface ----------------------------------------------------------
  virtual void InitCommonControls() = 0;
  // The title of the task-bar entry and of message boxes.
  virtual void SetApplicationTitle(const std::string& title) = 0;
  virtual void ShowMessageBox(const std::string& text, const std::string& title,
                              MessageBoxIcon icon) = 0;

  // --- Connection and restart --------------------------------------------------
  // True when Windows reports a connection to the Internet (and not offline).
  virtual bool IsConnected() = 0;
  // The connection state with its flags, and the network-alive test.
  virtual ConnectionReport QueryConnection() = 0;
  // Enables the shutdown privilege and asks Windows to restart; false when
  // the privilege cannot be had or Windows refuses.
  virtual bool RestartWindows() = 0;

  // --- System Restore ----------------------------------------------------------
  // The restore service's calls as Windows has them: the start of a change
  // (a new restore point of `type`, description at most 64 characters) gives
  // its sequence number; nullopt when the service refuses or is missing.
  virtual std::optional<int64_t> BeginSystemChange(const std::string& description, int type) = 0;
  // Closes the change that `sequence` opened.
  virtual bool EndSystemChange(int64_t sequence) = 0;
  // Deletes the restore point `sequence`.
  virtual bool DeleteRestorePoint(int64_t sequence) = 0;
};

}  // namespace nyx
