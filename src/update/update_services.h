// What the updater asks of the computer, one small interface per concern:
// the network, the private folder its downloads land in, SHA-256, the
// window, the clock and the log. The Win32 program implements them with
// WinHTTP, a folder only the user can enter, BCrypt and a plain window; the
// native tests with fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace nyx::update {

// One download under way.
class Download {
 public:
  virtual ~Download() = default;
  // The length the server announced, or -1 when it announced none.
  virtual std::int64_t AnnouncedLength() const = 0;
  // Reads the next bytes: their count, 0 at the end, -1 on a failure
  // (then Error() says what happened).
  virtual long Read(char* buffer, unsigned long size) = 0;
  virtual std::string Error() const = 0;
};

class Network {
 public:
  virtual ~Network() = default;
  // Starts a download; nullptr and `error` when the server cannot be reached
  // or does not answer with the file.
  virtual std::unique_ptr<Download> Open(const std::string& address, std::string& error) = 0;
};

class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual bool Write(const char* data, unsigned long size, std::string& error) = 0;
  // Closes the file; false when what was written did not all reach it.
  virtual bool Close(std::string& error) = 0;
};

// A file opened so that no other process can write, replace or delete it
// until it is let go: what was verified is what runs.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
  // Reads from the start on: the count, 0 at the end, -1 on a failure.
  virtual long Read(char* buffer, unsigned long size) = 0;
  struct RunResult {
    bool started = false;
    unsigned long exitCode = 0;
    std::string error;  // why it could not be started
  };
  // Runs the file (a Windows Installer package through msiexec) with the
  // arguments and waits for its end.
  virtual RunResult Run(const std::string& arguments, bool installerPackage) = 0;
};

// The folder the downloads land in: made fresh by this run, only the user
// (and the system) may enter it. Names are relative to it ("1\\setup.exe").
class PrivateFolder {
 public:
  virtual ~PrivateFolder() = default;
  virtual bool Create(std::string& error) = 0;
  virtual std::unique_ptr<FileWriter> NewFile(const std::string& name, std::string& error) = 0;
  virtual std::unique_ptr<HeldFile> Hold(const std::string& name, std::string& error) = 0;
  virtual bool Delete(const std::string& name) = 0;
  // Removes the folder with everything in it; nothing when it was not made.
  virtual void Remove() = 0;
};

class Sha256 {
 public:
  virtual ~Sha256() = default;
  virtual void Add(const char* data, unsigned long size) = 0;
  // The digest as 64 lower-case hexadecimal digits.
  virtual std::string Finish() = 0;
};

// What the window shows. Called from the thread that does the work.
class UpdateView {
 public:
  virtual ~UpdateView() = default;
  enum class Stage { Reading, Downloading, Verifying, Installing };
  // The stage and the component it is at (empty while the list is read);
  // Cancel is offered until the first installer runs.
  virtual void Show(Stage stage, const std::string& component, std::size_t number,
                    std::size_t count) = 0;
  // Bytes so far of the total, and the text under the bar.
  virtual void Progress(std::uint64_t done, std::uint64_t total, const std::string& text) = 0;
  virtual bool CancelRequested() = 0;
};

class Hashing {
 public:
  virtual ~Hashing() = default;
  // A fresh SHA-256; nullptr when the system offers none.
  virtual std::unique_ptr<Sha256> NewSha256() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t Milliseconds() = 0;  // steady, from any start
};

class UpdateLog {
 public:
  virtual ~UpdateLog() = default;
  virtual void Line(const std::string& text) = 0;
};

struct UpdateServices {
  Network& network;
  PrivateFolder& folder;
  Hashing& hashing;
  UpdateView& view;
  Clock& clock;
  UpdateLog& log;
};

}  // namespace nyx::update
