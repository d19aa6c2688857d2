// Carrying out a removal plan over the platform. Every step goes on past a
// failure: a file that cannot be deleted now (in use) is left for the next
// restart; a folder that still holds files the install did not put there is
// kept; what could be neither is told in the outcome.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "uninstall/removal_plan.h"

namespace nyx::uninstall {

// What the uninstaller's windows do while the plan runs.
class RemovalHost {
 public:
  virtual ~RemovalHost() = default;
  // Step `done` of `total` begins; `item` is the path or command it works on.
  virtual void Progress(size_t done, size_t total, const std::string& item) = 0;
  // Asked only when the plan allows: may the files that the install did not
  // put into these folders be deleted with them? false keeps them.
  virtual bool AllowForeignFilesRemoval(const std::vector<std::string>& folders) = 0;
  // File types changed: the shell should refresh its icons and menus.
  virtual void RefreshShell() = 0;
};

struct RemovalOutcome {
  std::vector<std::string> Scheduled;    // left for the next restart
  std::vector<std::string> KeptFolders;  // they hold files the install did not put there
  std::vector<std::string> Problems;     // what could not be removed or put back
  std::vector<std::string> Log;          // every action, in English
  bool RestartNeeded() const { return !Scheduled.empty(); }
};

class Removal {
 public:
  // `programFolder` is where RUNPROGRAMS commands run.
  Removal(Platform& platform, RemovalHost& host, bool windows64, std::string programFolder);

  void CarryOut(const std::vector<Step>& steps);
  const RemovalOutcome& Outcome() const { return outcome_; }

 private:
  void Run(const Step& step);
  bool UseSide(FileSide side);
  void RunProgram(const Step& step);
  void Unregister(const Step& step);
  void DeleteOne(const std::string& path);
  void DeleteMatching(const std::string& pattern);
  void DeleteFolderFiles(const std::string& folder);
  void PutBackOverwritten(const Step& step);
  void PutBackSystemFiles(const Step& step);
  bool PutBack(const BackupItem& item);
  void RemoveAddRemoveEntry(const Step& step);
  void ResolveForeignFiles(const Step& step);
  void RemoveFolder(const std::string& folder);
  bool LeaveForRestart(const std::string& path, const std::string& target);
  bool IsScheduled(const std::string& path) const;
  // Files below `folder` (its subfolders too, but never through a junction)
  // that no step has deleted or left for the restart.
  std::vector<std::string> RemainingFiles(const std::string& folder,
                                          const std::vector<std::string>& laterDeleted);
  void EmptyFolder(const std::string& folder, const std::vector<std::string>& laterDeleted);
  void RemoveEmptySubfolders(const std::string& folder);
  void Note(const std::string& line) { outcome_.Log.push_back(line); }
  void Problem(const std::string& line);

  Platform& platform_;
  RemovalHost& host_;
  bool windows64_;
  std::string programFolder_;
  RemovalOutcome outcome_;
};

}  // namespace nyx::uninstall
