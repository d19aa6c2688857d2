// Programs, libraries and the end of the own process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nyx {

// How calling a DLL's entry point on a worker thread ended.
enum class DllCallResult { Completed, NotLoaded, NoEntryPoint, TimedOut };

class Processes {
 public:
  virtual ~Processes() = default;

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
  // Ends the process at once with the exit code; no window gets a closing
  // event. (The fake Windows of the tests throws instead.)
  [[noreturn]] virtual void ExitProcess(int exitCode) = 0;
};

}  // namespace nyx
