// Programs, libraries and the end of the own process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nyx {

// How calling a DLL's entry point on a worker thread ended.
enum class DllCallResult { Completed, NotLoaded, NoEntryPoint, TimedOut };

// A program the setup started and waits for in slices, so that the caller
// can let window messages run between them.
class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
  // Waits at most `timeoutMs` for the program to end, returning earlier when
  // input or window messages arrive for the setup; true once it has ended.
  virtual bool WaitForEnd(uint32_t timeoutMs) = 0;
  // The exit code once the program has ended.
  virtual uint32_t ExitCode() = 0;
};

// A path as one word of a command line that the setup builds: quoted when it
// holds a blank, so that Windows does not take its first part for the
// program ("C:\Program.exe") or an argument.
inline std::string CommandLineWord(const std::string& path) {
  if (path.find(' ') == std::string::npos || path.front() == '"') return path;
  return '"' + path + '"';
}

// A running program: the full path of its program file and its process id.
// On the 64-bit editions of Windows XP and Server 2003 a process whose
// modules cannot be read is listed by its bare program name.
struct RunningProcess {
  std::string Path;
  uint32_t Id = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;

  // Starts a command line and waits for it to end; nullopt when it could not
  // be started, else its exit code.
  virtual std::optional<uint32_t> RunAndWait(const std::string& commandLine) = 0;
  // RunAndWait, with the program's temporary folder (TEMP and TMP of its
  // environment) set to `tempFolder`, so that what it leaves there lands in
  // that folder.
  virtual std::optional<uint32_t> RunAndWaitWithTempFolder(const std::string& commandLine,
                                                           const std::string& tempFolder) = 0;
  // Starts a command line in a normal window and returns at once, without
  // waiting for it; false when it could not be started.
  virtual bool StartProgram(const std::string& commandLine) = 0;
  // Starts a command line in a normal, focused window without waiting and
  // keeps hold of the process; nullptr when it could not be started.
  virtual std::unique_ptr<StartedProgram> StartWatchedProgram(const std::string& commandLine) = 0;
  // Loads a DLL, calls its exported entry point (no arguments) on a worker
  // thread and waits at most `timeoutMs` for it to return.
  virtual DllCallResult CallDllEntryPoint(const std::string& path, const std::string& entryPoint,
                                          uint32_t timeoutMs) = 0;
  // --- running programs ---
  // Every running process the setup may see, in the system's order; empty
  // when none can be listed.
  virtual std::vector<RunningProcess> ListRunningProcesses() = 0;
  virtual uint32_t OwnProcessId() = 0;
  // Asks a process to end as a user would: each of its top-level windows
  // gets a close request. False when it has no window to ask.
  virtual bool RequestProcessClose(uint32_t id) = 0;
  // Waits at most `timeoutMs` for the process to end; true once it has
  // ended (or no longer exists).
  virtual bool WaitForProcessEnd(uint32_t id, uint32_t timeoutMs) = 0;
  // Ends the process at once, with exit code 0; false when it cannot be ended.
  virtual bool EndProcess(uint32_t id) = 0;
  // Creates the named mutex as its owner and closes it again: true when it
  // already existed, that is, another program holds it.
  virtual bool NamedMutexExists(const std::string& name) = 0;
  // Creates the named mutex, visible to every session of the computer, and
  // holds it until the process ends. False when it exists already: another
  // process, of any user, holds it. (When no mutex can be made at all, true:
  // nothing is held then, and nothing stops the run.)
  virtual bool HoldNamedMutex(const std::string& name) = 0;
  // Ends the process at once with the exit code; no window gets a closing
  // event. (The fake Windows of the tests throws instead.)
  [[noreturn]] virtual void ExitProcess(int exitCode) = 0;
};

}  // namespace nyx
