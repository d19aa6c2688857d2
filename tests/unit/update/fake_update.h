// A fake computer for the updater's run: servers as data (what each address
// answers, where it stops or fails), a private folder in memory whose held
// files record the runs they were asked for, SHA-256 from nettle, a window
// that records what it showed and can press Cancel, a clock that moves a
// quarter second per look.
#pragma once

#include <nettle/sha2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "update/update_services.h"

namespace nyx::update::testing {

inline std::string Sha256Hex(const std::string& data) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// What one address answers.
struct Served {
  std::string body;
  std::int64_t announced = -2;  // -2: the body's length; -1: none announced
  std::string openError;        // set: the server cannot be reached
  long stopAfter = -1;          // closes the connection after this many bytes
  long failAfter = -1;          // a read fails after this many bytes
  long chunk = 1000;            // bytes per read
};

class FakeNetwork : public Network {
 public:
  std::map<std::string, Served> served;
  std::vector<std::string> opened;
  // Called as a read fails: what the window did meanwhile (a cancel that
  // closed the connection under the read).
  std::function<void()> onFailure;

  std::unique_ptr<Download> Open(const std::string& address, std::string& error) override {
    opened.push_back(address);
    auto it = served.find(address);
    if (it == served.end()) {
      error = "the server answered 404 Not Found";
      return nullptr;
    }
    if (!it->second.openError.empty()) {
      error = it->second.openError;
      return nullptr;
    }
    return std::make_unique<FakeDownload>(it->second, onFailure);
  }

 private:
  class FakeDownload : public Download {
   public:
    FakeDownload(const Served& s, std::function<void()> onFailure)
        : s_(s), onFailure_(std::move(onFailure)) {}
    std::int64_t AnnouncedLength() const override {
      return s_.announced == -2 ? static_cast<std::int64_t>(s_.body.size()) : s_.announced;
    }
    long Read(char* buffer, unsigned long size) override {
      long end = static_cast<long>(s_.body.size());
      if (s_.stopAfter >= 0 && s_.stopAfter < end) end = s_.stopAfter;
      if (s_.failAfter >= 0 && pos_ >= s_.failAfter) {
        if (onFailure_) onFailure_();
        return -1;
      }
      long n = std::min<long>({static_cast<long>(size), s_.chunk, end - pos_});
      if (s_.failAfter >= 0) n = std::min(n, s_.failAfter - pos_);
      if (n <= 0) return 0;
      s_.body.copy(buffer, static_cast<size_t>(n), static_cast<size_t>(pos_));
      pos_ += n;
      return n;
    }
    std::string Error() const override { return "the connection was reset"; }

   private:
    Served s_;
    std::function<void()> onFailure_;
    long pos_ = 0;
  };
};

struct RunRecord {
  std::string file;
  std::string arguments;
  bool package;
};

class FakeFolder : public PrivateFolder {
 public:
  bool canCreate = true;
  bool created = false;
  bool removed = false;
  std::map<std::string, std::string> files;
  std::vector<RunRecord> runs;
  std::map<std::string, unsigned long> exitCodes;  // by file; 0 otherwise
  std::vector<std::string> cannotStart;
  int held = 0;  // files held now
  // Called when a file is closed after writing: another process's change.
  std::function<void(std::string& content)> afterWrite;

  bool Create(std::string& error) override {
    if (!canCreate) {
      error = "access is denied";
      return false;
    }
    created = true;
    return true;
  }
  std::unique_ptr<FileWriter> NewFile(const std::string& name, std::string&) override {
    files[name].clear();
    return std::make_unique<Writer>(*this, name);
  }
  std::unique_ptr<HeldFile> Hold(const std::string& name, std::string& error) override {
    auto it = files.find(name);
    if (it == files.end()) {
      error = "the file is missing";
      return nullptr;
    }
    return std::make_unique<Held>(*this, name);
  }
  bool Delete(const std::string& name) override { return files.erase(name) == 1; }
  void Remove() override {
    EXPECT_EQ(held, 0) << "the folder went while a file was held";
    if (created) removed = true;
    files.clear();
  }

 private:
  class Writer : public FileWriter {
   public:
    Writer(FakeFolder& f, std::string name) : f_(f), name_(std::move(name)) {}
    bool Write(const char* data, unsigned long size, std::string&) override {
      f_.files[name_].append(data, size);
      return true;
    }
    bool Close(std::string&) override {
      if (f_.afterWrite) f_.afterWrite(f_.files[name_]);
      return true;
    }

   private:
    FakeFolder& f_;
    std::string name_;
  };

  class Held : public HeldFile {
   public:
    Held(FakeFolder& f, std::string name) : f_(f), name_(std::move(name)) { ++f_.held; }
    ~Held() override { --f_.held; }
    long Read(char* buffer, unsigned long size) override {
      const std::string& content = f_.files.at(name_);
      const size_t n = std::min<size_t>(size, content.size() - pos_);
      content.copy(buffer, n, pos_);
      pos_ += n;
      return static_cast<long>(n);
    }
    RunResult Run(const std::string& arguments, bool package) override {
      RunResult r;
      if (std::find(f_.cannotStart.begin(), f_.cannotStart.end(), name_) != f_.cannotStart.end()) {
        r.error = "the file is no program";
        return r;
      }
      f_.runs.push_back({name_, arguments, package});
      r.started = true;
      auto it = f_.exitCodes.find(name_);
      r.exitCode = it == f_.exitCodes.end() ? 0 : it->second;
      return r;
    }

   private:
    FakeFolder& f_;
    std::string name_;
    size_t pos_ = 0;
  };
};

class NettleHashing : public Hashing {
 public:
  std::unique_ptr<Sha256> NewSha256() override { return std::make_unique<Hash>(); }

 private:
  class Hash : public Sha256 {
   public:
    void Add(const char* data, unsigned long size) override { data_.append(data, size); }
    std::string Finish() override { return Sha256Hex(data_); }

   private:
    std::string data_;
  };
};

class RecordingView : public UpdateView {
 public:
  struct Shown {
    Stage stage;
    std::string component;
    size_t number, count;
  };
  std::vector<Shown> shown;
  std::vector<std::string> texts;
  std::uint64_t lastDone = 0;
  // Cancel is pressed once this many bytes of a download have come.
  std::int64_t cancelAtBytes = -1;

  void Show(Stage stage, const std::string& component, size_t number, size_t count) override {
    shown.push_back({stage, component, number, count});
  }
  void Progress(std::uint64_t done, std::uint64_t, const std::string& text) override {
    lastDone = done;
    texts.push_back(text);
  }
  bool CancelRequested() override {
    return cancelAtBytes >= 0 && lastDone >= static_cast<std::uint64_t>(cancelAtBytes);
  }
};

class SteppingClock : public Clock {
 public:
  std::uint64_t now = 0;
  std::uint64_t Milliseconds() override { return now += 250; }
};

class RecordingLog : public UpdateLog {
 public:
  std::vector<std::string> lines;
  void Line(const std::string& text) override { lines.push_back(text); }
};

}  // namespace nyx::update::testing
