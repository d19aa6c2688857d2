// How the uninstaller removes its own file. A running program's file cannot
// be deleted, so the removal runs in two phases. The first phase (started
// from the program folder) copies the uninstaller into the temporary folder,
// opens that copy for deletion on close as a handle its child inherits,
// starts it with the second-phase switch and waits for the result, which it
// passes on as its own exit code. The second phase removes the program,
// sends the result through an inherited pipe, waits for the first phase to
// end and deletes its file; when the second phase ends, the last handle to
// its own file closes and Windows deletes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "uninstall/invocation.h"

namespace nyx::uninstaller {

// First phase: starts the copy and returns its result (0 or 2); nullopt
// when no copy could be made or started, so that this process removes the
// program itself.
std::optional<int> HandOverToCopy(const uninstall::Invocation& invocation,
                                  const std::string& ownFile, const std::string& tempFolder);

// Second phase: what the first phase gave it.
class LauncherLink {
 public:
  explicit LauncherLink(const uninstall::Invocation& invocation);
  ~LauncherLink();
  LauncherLink(const LauncherLink&) = delete;
  LauncherLink& operator=(const LauncherLink&) = delete;

  // Sends the exit code to the first phase, once.
  void Report(int exitCode);
  // Waits until the first phase has ended and Windows has let go of its
  // file (a minute at most).
  void WaitForLauncherEnd();

 private:
  void* process_ = nullptr;
  void* pipe_ = nullptr;
  std::string file_;
};

}  // namespace nyx::uninstaller
