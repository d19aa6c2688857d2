/*
 * Carries out one update request: it downloads the component list, downloads and verifies every
 * named installer, then runs the installers in order. Run::Go calls Download, which reads the
 * list, finds each name and calls Fetch then Verify for each component; Install runs no installer
 * until all of them are verified. Verify keeps each file open through a HeldFile stored in
 * fetched_, and Install runs it through that same handle. Go always releases the held files and
 * removes the private folder at the end, and RunUpdate logs the final message and exit code.
 */
#include "update/update_run.h"

#include <memory>
#include <vector>

#include "update/component_list.h"
#include "update/update_texts.h"
#include "update/web_address.h"

namespace nyx::update {

namespace {

// The read size for both the list and the installers.
constexpr unsigned long kChunk = 64 * 1024;
// At most about ten progress updates a second during a download, plus the final one.
constexpr std::uint64_t kProgressEveryMs = 100;

using Stage = UpdateView::Stage;

UpdateResult Result(UpdateExit exit, std::string message) {
  return UpdateResult{exit, std::move(message)};
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// What is downloaded and held for one component.
struct Fetched {
  // Points into list_, which lives as long as the Run.
  const Component* component;
  std::string file;  // in the private folder
  std::unique_ptr<HeldFile> held;
};

class Run {
 public:
  Run(const UpdateRequest& request, UpdateServices& s) : request_(request), s_(s) {}

  UpdateResult Go() {
    UpdateResult r = Download();
    // An exit of Installed from Download means every component was downloaded and verified.
    if (r.exit == UpdateExit::Installed) r = Install();
    // Let go of every file before the folder goes, whatever happened.
    fetched_.clear();
    // Reached on every path, including failures before the folder was created.
    s_.folder.Remove();
    return r;
  }

 private:
  // The list, then every component downloaded and verified; nothing runs yet.
  UpdateResult Download() {
    // A bad address ends the run before the view shows anything or the network is used.
    const auto address = ParseWebAddress(request_.listAddress);
    if (!address)
      return Result(UpdateExit::BadCommandLine,
                    Quoted(request_.listAddress) + " is no http or https address.");
    // The list says what may run: it must come unchanged, so over https
    // unless from this computer itself.
    if (!address->secure && !IsLoopbackHost(address->host))
      return Result(UpdateExit::BadCommandLine,
                    "The component list must come over https: " + request_.listAddress);
    // The Reading stage has no component name and shows 0 of the number of names asked for.
    s_.view.Show(Stage::Reading, "", 0, request_.names.size());
    s_.log.Line("Reading the component list " + request_.listAddress);
    std::string text;
    // FetchList returns an empty result on success, and the run goes on only while the exit is
    // Installed.
    UpdateResult r = FetchList(text);
    if (r.exit != UpdateExit::Installed) return r;
    list_ = ReadComponentList(text);
    if (!list_.ok())
      return Result(UpdateExit::ListInvalid,
                    request_.listAddress + " is no usable component list: " + list_.error + ".");
    std::vector<const Component*> wanted;
    // Every name must be in the list before the folder is created, so an unknown name costs no
    // download.
    for (const std::string& name : request_.names) {
      const Component* c = FindComponent(list_, name);
      if (!c)
        return Result(UpdateExit::UnknownComponent,
                      "The component list holds no component " + Quoted(name) + ".");
      wanted.push_back(c);
    }
    std::string error;
    if (!s_.folder.Create(error))
      return Result(UpdateExit::NoPrivateFolder,
                    "No private folder for the downloads could be made: " + error + ".");
    // Components are fetched one at a time, in install order. The first failure stops the rest,
    // and files already verified stay held until Go clears them.
    for (size_t i = 0; i < wanted.size(); ++i) {
      r = Fetch(*wanted[i], i);
      if (r.exit != UpdateExit::Installed) return r;
    }
    return r;
  }

  UpdateResult FetchList(std::string& text) {
    std::string error;
    std::unique_ptr<nyx::update::Download> d = s_.network.Open(request_.listAddress, error);
    // A cancel ends a download under way: its failure is the cancel.
    if (s_.view.CancelRequested()) return Cancelled();
    if (!d)
      return Result(UpdateExit::ListUnavailable,
                    "The component list could not be downloaded from " + request_.listAddress +
                        ": " + error + ".");
    std::vector<char> buffer(kChunk);
    for (;;) {
      if (s_.view.CancelRequested()) return Cancelled();
      const long n = d->Read(buffer.data(), kChunk);
      // A failed read while a cancel is pending counts as the cancel, not as a network fault.
      if (n < 0 && s_.view.CancelRequested()) return Cancelled();
      if (n < 0)
        return Result(UpdateExit::ListUnavailable, "The component list could not be downloaded from " +
                                                       request_.listAddress + ": " + d->Error() + ".");
      if (n == 0) break;
      text.append(buffer.data(), static_cast<size_t>(n));
      // The length is checked after each chunk, so no more than one chunk beyond kMaxListBytes is
      // ever held.
      if (text.size() > kMaxListBytes)
        return Result(UpdateExit::ListInvalid,
                      request_.listAddress + " is no usable component list: it is too long.");
    }
    return {};
  }

  UpdateResult Cancelled() {
    s_.log.Line("Cancelled by the user");
    return Result(UpdateExit::Cancelled, "The download was cancelled. Nothing was installed.");
  }

  // Downloads one installer into its own numbered folder and verifies it as
  // it lies there, held against any change.
  UpdateResult Fetch(const Component& c, size_t index) {
    s_.view.Show(Stage::Downloading, c.name, index + 1, request_.names.size());
    const std::string folderName = std::to_string(index + 1);
    // The url passed ParseWebAddress when the list was read. Index 0 saves into folder "1", which
    // keeps two installers with the same file name apart.
    const std::string file = folderName + "\\" + InstallerFileName(*ParseWebAddress(c.url));
    s_.log.Line("Downloading " + c.name + " from " + c.url);
    std::string error;
    std::unique_ptr<nyx::update::Download> d = s_.network.Open(c.url, error);
    if (s_.view.CancelRequested()) return Cancelled();
    if (!d) return DownloadFailed(c, error);
    const std::int64_t announced = d->AnnouncedLength();
    // The announced length is compared only when it is 0 or more; otherwise only the byte count
    // below can tell.
    if (announced >= 0 && static_cast<std::uint64_t>(announced) != c.size)
      return VerificationFailed(c, "", "the server offers " + std::to_string(announced) +
                                           " bytes where the component list says " +
                                           std::to_string(c.size) + ".");
    std::unique_ptr<FileWriter> out = s_.folder.NewFile(file, error);
    if (!out)
      return Result(UpdateExit::NoPrivateFolder,
                    c.name + " could not be saved in the private folder: " + error + ".");
    std::vector<char> buffer(kChunk);
    std::uint64_t done = 0;
    const std::uint64_t start = s_.clock.Milliseconds();
    std::uint64_t shown = start;
    s_.view.Progress(0, c.size, ProgressText(0, c.size, 0));
    for (;;) {
      if (s_.view.CancelRequested()) {
        // On every failure path the writer is released before Delete, so no handle is left open on
        // the file being deleted.
        out.reset();
        s_.folder.Delete(file);
        return Cancelled();
      }
      const long n = d->Read(buffer.data(), kChunk);
      if (n < 0 && s_.view.CancelRequested()) {
        out.reset();
        s_.folder.Delete(file);
        return Cancelled();
      }
      if (n < 0) {
        const std::string why = d->Error();
        out.reset();
        s_.folder.Delete(file);
        return DownloadFailed(c, why + " (after " + std::to_string(done) + " of " +
                                     std::to_string(c.size) + " bytes)");
      }
      if (n == 0) break;
      done += static_cast<std::uint64_t>(n);
      // Counted before writing, so the chunk that goes past the size is never saved.
      if (done > c.size) {
        out.reset();
        s_.folder.Delete(file);
        return VerificationFailed(c, "", "the server sends more than the " +
                                             std::to_string(c.size) +
                                             " bytes the component list says.");
      }
      if (!out->Write(buffer.data(), static_cast<unsigned long>(n), error)) {
        out.reset();
        s_.folder.Delete(file);
        return Result(UpdateExit::NoPrivateFolder, c.name + " could not be saved: " + error + ".");
      }
      const std::uint64_t now = s_.clock.Milliseconds();
      // The final chunk is always shown, so the bar reaches its end.
      if (now - shown >= kProgressEveryMs || done == c.size) {
        shown = now;
        s_.view.Progress(done, c.size, ProgressText(done, c.size, now - start));
      }
    }
    // Close can still fail, so it is checked before the byte count.
    const bool closed = out->Close(error);
    out.reset();
    if (!closed) {
      s_.folder.Delete(file);
      return Result(UpdateExit::NoPrivateFolder, c.name + " could not be saved: " + error + ".");
    }
    // A download that ended early is reported as a download fault, not a verification fault.
    if (done < c.size) {
      s_.folder.Delete(file);
      return DownloadFailed(c, "the server stopped sending after " + std::to_string(done) +
                                   " of " + std::to_string(c.size) + " bytes");
    }
    // Verify reopens the finished file rather than hashing the bytes as they arrived, so the hash
    // covers what is on disk.
    return Verify(c, file);
  }

  UpdateResult Verify(const Component& c, const std::string& file) {
    // fetched_ holds the components verified so far, so its size plus one is this component's
    // number.
    s_.view.Show(Stage::Verifying, c.name, fetched_.size() + 1, request_.names.size());
    std::string error;
    std::unique_ptr<HeldFile> held = s_.folder.Hold(file, error);
    if (!held) {
      s_.folder.Delete(file);
      return Result(UpdateExit::NoPrivateFolder,
                    c.name + " could not be opened for its check: " + error + ".");
    }
    std::unique_ptr<Sha256> hash = s_.hashing.NewSha256();
    if (!hash) {
      held.reset();
      s_.folder.Delete(file);
      return Result(UpdateExit::NoPrivateFolder, "This computer offers no SHA-256 to check " +
                                                     c.name + " with; it was not run.");
    }
    std::vector<char> buffer(kChunk);
    std::uint64_t size = 0;
    for (;;) {
      if (s_.view.CancelRequested()) {
        held.reset();
        s_.folder.Delete(file);
        return Cancelled();
      }
      const long n = held->Read(buffer.data(), kChunk);
      if (n < 0) {
        held.reset();
        s_.folder.Delete(file);
        return Result(UpdateExit::NoPrivateFolder, c.name + " could not be read for its check.");
      }
      if (n == 0) break;
      size += static_cast<std::uint64_t>(n);
      hash->Add(buffer.data(), static_cast<unsigned long>(n));
    }
    if (size != c.size) {
      // The hold is released first; VerificationFailed is given the file name and deletes the
      // file.
      held.reset();
      return VerificationFailed(c, file, "the file has " + std::to_string(size) +
                                             " bytes where the component list says " +
                                             std::to_string(c.size) + ".");
    }
    const std::string digest = hash->Finish();
    // c.sha256 is in lower case from the list reader, and the comparison is exact.
    if (digest != c.sha256) {
      held.reset();
      s_.log.Line("SHA-256 of the download: " + digest + ", in the list: " + c.sha256);
      return VerificationFailed(c, file,
                                "its SHA-256 differs from the component list's, so it is damaged "
                                "or not the file the publisher named.");
    }
    s_.log.Line("Verified " + c.name + ": " + std::to_string(size) + " bytes, SHA-256 " + digest);
    // The hold moves into fetched_ and keeps the file held until Install runs it.
    fetched_.push_back(Fetched{&c, file, std::move(held)});
    return {};
  }

  UpdateResult DownloadFailed(const Component& c, const std::string& why) {
    return Result(UpdateExit::DownloadFailed,
                  c.name + " could not be downloaded from " + c.url + ": " + why +
                      ". Nothing was installed.");
  }

  // The file (when one was saved) is deleted before the user is told.
  UpdateResult VerificationFailed(const Component& c, const std::string& file,
                                  const std::string& why) {
    std::string deleted;
    // An empty file name means nothing was saved, or the file was already deleted.
    if (!file.empty())
      deleted = s_.folder.Delete(file) ? " The download was deleted." : " The download could not be deleted.";
    return Result(UpdateExit::VerificationFailed,
                  c.name + " was not installed: " + why + " It was not run." + deleted);
  }

  UpdateResult Install() {
    bool restart = false;
    for (size_t i = 0; i < fetched_.size(); ++i) {
      Fetched& f = fetched_[i];
      const Component& c = *f.component;
      s_.view.Show(Stage::Installing, c.name, i + 1, fetched_.size());
      s_.log.Line("Running the installer of " + c.name +
                  (c.arguments.empty() ? std::string() : " with " + c.arguments));
      // The second argument is derived from the saved file's name.
      const HeldFile::RunResult run = f.held->Run(c.arguments, IsInstallerPackage(f.file));
      // Each installer is released and deleted as soon as it returns, before its result is judged.
      f.held.reset();
      s_.folder.Delete(f.file);
      // A failure stops the installers after it; any still held are released by Go.
      if (!run.started)
        return Result(UpdateExit::InstallerNotStarted,
                      "The installer of " + c.name + " could not be started: " + run.error + ".");
      s_.log.Line("The installer of " + c.name + " ended with code " +
                  std::to_string(run.exitCode));
      // 3010 and 1641: installed, a restart completes it.
      if (run.exitCode == 3010 || run.exitCode == 1641) {
        // A restart code does not stop the chain; the final result reports that a restart is
        // needed.
        restart = true;
      } else if (run.exitCode != 0) {
        return Result(UpdateExit::InstallerFailed, "The installer of " + c.name +
                                                       " ended with code " +
                                                       std::to_string(run.exitCode) +
                                                       "; it may not have been installed.");
      }
    }
    std::string names;
    // Reached only when every installer succeeded; joins the names, e.g. "MSI31, DOTNET".
    for (const Fetched& f : fetched_) names += (names.empty() ? "" : ", ") + f.component->name;
    return restart ? Result(UpdateExit::RestartNeeded,
                            names + " installed; a restart of the computer completes it.")
                   : Result(UpdateExit::Installed, names + " installed.");
  }

  const UpdateRequest& request_;
  UpdateServices& s_;
  ComponentList list_;
  std::vector<Fetched> fetched_;
};

}  // namespace

UpdateResult RunUpdate(const UpdateRequest& request, UpdateServices& services) {
  // A request with a parse error never starts a Run, so no folder is created or removed.
  UpdateResult r = request.ok() ? Run(request, services).Go()
                                 : Result(UpdateExit::BadCommandLine, request.error);
  // Every outcome, success included, ends the log with its message and its numeric exit code.
  services.log.Line(r.message);
  services.log.Line("Exit code " + std::to_string(static_cast<int>(r.exit)));
  return r;
}

}  // namespace nyx::update
