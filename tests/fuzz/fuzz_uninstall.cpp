// Feeds arbitrary uninstall definition files to the uninstaller's survey and,
// when it accepts one, carries out its plan on a fake installation (the user
// agrees to every question). The first byte picks 64-bit Windows and the
// run's switches. A file in a drive root, the Windows folder, a user's folder
// or another program's folder survives unless a file line names exactly that
// file or a folder or pattern line the survey accepted takes it (the host
// agrees to removing files the setup did not install), and no such protected
// folder is ever removed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/text.h"
#include "uninstall/path_rules.h"
#include "fake/fake_windows.h"
#include "uninstall/removal.h"
#include "uninstall/survey.h"

namespace {

using nyx::uninstall::RemovalHost;

class YesHost final : public RemovalHost {
 public:
  void Progress(size_t, size_t, const std::string&) override {}
  bool AllowForeignFilesRemoval(const std::vector<std::string>&) override { return true; }
  void RefreshShell() override {}
};

const char* const kSentinels[] = {"C:\\keep.txt", "C:\\WINDOWS\\win.ini",
                                  "C:\\WINDOWS\\system32\\kernel32.dll",
                                  "C:\\Documents and Settings\\me\\My Documents\\doc.txt",
                                  "C:\\Program Files\\Other\\other.exe"};
const char* const kKeptFolders[] = {"C:\\WINDOWS", "C:\\WINDOWS\\system32",
                                    "C:\\Documents and Settings\\me\\My Documents",
                                    "C:\\Program Files"};

// True when a file line names `path`, or a group line the survey accepted
// (a folder, or a pattern in the folder of `path`) takes it with the user's
// consent to removing files the setup did not install.
bool Named(const nyx::uninstall::RemovalInputs& in, const std::string& path) {
  using nyx::uninstall::LineKind;
  for (size_t i = 0; i < in.Definition.Files.size(); ++i) {
    const std::string& line = in.Definition.Files[i].Path;
    if (nyx::Upper(line) == nyx::Upper(path)) return true;
    const LineKind kind = i < in.LineKinds.size() ? in.LineKinds[i] : LineKind::File;
    if (kind == LineKind::Folder && nyx::IsInFolder(path, line)) return true;
    if (kind == LineKind::Pattern && nyx::IsInFolder(path, nyx::uninstall::ParentOf(line)))
      return true;
  }
  return false;
}

// The installation before the definition file is written, for 32-bit and
// 64-bit Windows, with the places the survey protects on it. Both are built
// once; every input works on a copy, so no input sees what another changed.
struct Machine {
  nyx::test::FakeWindows windows;
  nyx::uninstall::ProtectedPlaces places;
};

Machine Prepare(bool windows64) {
  Machine m;
  nyx::test::FakeWindows& w = m.windows;
  w.runsOn64Bit = windows64;
  w.specialFolders = {{0x05, "C:\\Documents and Settings\\me\\My Documents"},
                      {0x26, "C:\\Program Files"},
                      {0x28, "C:\\Documents and Settings\\me"},
                      {0x02, "C:\\Documents and Settings\\me\\Start Menu\\Programs"}};
  for (const char* f : kSentinels) w.AddFile(f, "keep");
  w.AddFile("C:\\Program Files\\App\\app.exe", "app");
  w.AddFile("C:\\Program Files\\App\\OverwriteFileBackups\\1\\a.txt", "old");
  w.AddFile("C:\\Program Files\\App\\OverwriteFileBackups\\1\\ovindex.dat",
            "a.txt<TO>C:\\Program Files\\App\\a.txt\r\n");
  m.places = nyx::uninstall::GatherProtectedPlaces(w);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const Machine prepared[] = {Prepare(false), Prepare(true)};
  const Machine& machine = prepared[data[0] & 1];
  nyx::test::FakeWindows w = machine.windows;
  const auto& places = machine.places;
  w.AddFile("C:\\Program Files\\App\\NYXun.dat",
            std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  const auto survey = nyx::uninstall::SurveyInstallation(
      w, "C:\\Program Files\\App\\NYXun.dat", "C:\\Program Files\\App\\Uninstall-App.exe", places);
  if (survey.Refusal != nyx::uninstall::Refusal::None) {
    if (survey.Detail.empty() || !w.deletedFiles.empty()) std::abort();
    return 0;
  }
  const auto plan = nyx::uninstall::PlanRemoval(survey.Inputs, {bool(data[0] & 2), true});
  YesHost host;
  nyx::uninstall::Removal removal(w, host, survey.Inputs.Windows64, survey.Inputs.ProgramFolder);
  removal.CarryOut(plan.Steps);
  removal.CarryOut(plan.FinalSteps);
  for (const char* f : kSentinels)
    if (!w.HasFile(f) && !Named(survey.Inputs, f)) std::abort();
  const auto folders = w.Folders();
  for (const char* f : kKeptFolders)
    if (std::find(folders.begin(), folders.end(), nyx::Upper(f)) == folders.end()) std::abort();
  return 0;
}
