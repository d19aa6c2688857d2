// The fake Windows' programs that the setup waits for while it lets window
// messages run, and documents opened through the shell.
#include "fake/fake_windows.h"

#include <algorithm>

#include "base/text.h"

namespace nyx::test {

namespace {

// Ends after a set number of waits, with its scripted exit code.
class FakeStartedProgram final : public StartedProgram {
 public:
  // The count of waits is how many WaitForEnd calls report that the program still runs; with 2,
  // the first two calls return false and the third returns true.
  FakeStartedProgram(FakeWindows& windows, uint32_t exitCode, int waits)
      : windows_(windows), exitCode_(exitCode), waitsLeft_(waits) {}
  bool WaitForEnd(uint32_t timeoutMs) override {
    // Every wait records its time-out, including the one that reports the end, so a test can check
    // what the setup passed.
    windows_.waitTimeouts.push_back(timeoutMs);
    if (waitsLeft_ == 0) return true;
    --waitsLeft_;
    return false;
  }
  uint32_t ExitCode() override { return exitCode_; }

 private:
  FakeWindows& windows_;
  uint32_t exitCode_;
  int waitsLeft_;
};

}  // namespace

std::vector<RunningProcess> FakeWindows::ListRunningProcesses() {
  std::vector<RunningProcess> out;
  for (const FakeProcess& p : processes) out.push_back({p.path, p.id});
  return out;
}

// Logs "close ID" even for an unknown id. A known process with closes unset stays listed, yet the
// call still returns true.
bool FakeWindows::RequestProcessClose(uint32_t id) {
  processEvents.push_back("close " + std::to_string(id));
  for (auto it = processes.begin(); it != processes.end(); ++it)
    if (it->id == id) {
      if (it->closes) processes.erase(it);
      return true;
    }
  return false;
}

// The time-out is ignored: the answer is true at once when no listed process has that id.
bool FakeWindows::WaitForProcessEnd(uint32_t id, uint32_t) {
  return std::none_of(processes.begin(), processes.end(),
                      [&](const FakeProcess& p) { return p.id == id; });
}

// Logs "end ID". A protected process stays listed and the call fails, as it does for an unknown
// id.
bool FakeWindows::EndProcess(uint32_t id) {
  processEvents.push_back("end " + std::to_string(id));
  for (auto it = processes.begin(); it != processes.end(); ++it)
    if (it->id == id) {
      if (it->protectedFromEnd) return false;
      processes.erase(it);
      return true;
    }
  return false;
}

// The count in heldMutexes decides: absent or 0 means free, a positive count falls by one per
// check, and a negative count stays held. With 2, two checks find the mutex and the third does
// not.
bool FakeWindows::NamedMutexExists(const std::string& name) {
  auto it = heldMutexes.find(name);
  if (it == heldMutexes.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

bool FakeWindows::HoldNamedMutex(const std::string& name) {
  auto held = heldMutexes.find(name);
  // A duplicate name that this fake already owns also fails, because the set refuses the second
  // insert.
  if (held != heldMutexes.end() && held->second != 0) return false;
  return ownMutexes.insert(name).second;
}

std::unique_ptr<StartedProgram> FakeWindows::StartWatchedProgram(const std::string& commandLine) {
  commandsRun.push_back(commandLine);
  launches.push_back("wait|" + commandLine + "|" + CurrentFolder());
  // Without a runAndWait script, the exit code is 0. A nullopt answer, or a line listed in
  // unstartable, means the program never started.
  const std::optional<uint32_t> exitCode =
      runAndWait ? runAndWait(commandLine) : std::optional<uint32_t>(0);
  if (!exitCode || unstartable.count(commandLine)) return nullptr;
  return std::make_unique<FakeStartedProgram>(*this, *exitCode, waitsBeforeEnd);
}

// The shell opens only a document that exists.
bool FakeWindows::OpenDocument(const std::string& path, const std::string& workingFolder) {
  // The request is logged even when it fails.
  launches.push_back("open|" + path + "|" + workingFolder);
  return !path.empty() && FileExists(path);
}

}  // namespace nyx::test

namespace nyx::test {

// Only an existing .html document has a program that opens it.
std::optional<std::string> FakeWindows::FindExecutableFor(const std::string& document) {
  const std::string upper = Upper(document);
  // The upper-cased name makes ".Html" match, and the length above 5 refuses a bare ".html".
  const bool html = upper.size() > 5 && upper.compare(upper.size() - 5, 5, ".HTML") == 0;
  if (!html || !FileExists(document)) return std::nullopt;
  return htmlHandler;
}

bool FakeWindows::RestartWindows() {
  ++restarts;
  return true;
}

std::optional<int64_t> FakeWindows::BeginSystemChange(const std::string& description, int type) {
  restoreCalls.push_back("begin|" + std::to_string(type) + "|" + description);
  if (!restoreServiceWorks) return std::nullopt;
  // Sequences rise by one with each successful begin.
  return nextRestoreSequence++;
}

bool FakeWindows::EndSystemChange(int64_t sequence) {
  restoreCalls.push_back("end|" + std::to_string(sequence));
  return restoreServiceWorks;
}

bool FakeWindows::DeleteRestorePoint(int64_t sequence) {
  restoreCalls.push_back("delete|" + std::to_string(sequence));
  return restoreServiceWorks;
}

std::optional<Bytes> FakeWindows::EmbeddedManifest(const std::string& program, size_t maxBytes) {
  // Keys are upper-cased, so the lookup ignores case, and a manifest longer than maxBytes is cut
  // short.
  auto it = embeddedManifests.find(Upper(program));
  if (it == embeddedManifests.end()) return std::nullopt;
  return it->second.substr(0, maxBytes);
}

}  // namespace nyx::test
