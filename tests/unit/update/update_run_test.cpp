// One run of the updater against a fake computer: the list read, every
// installer downloaded and verified as it lies in the private folder, and
// only then run. Each fault (size, hash, a server that stops, fails or is
// not there, a cancel) ends with its exit code and a message that says why,
// deletes what it downloaded and runs nothing.
#include "update/update_run.h"

#include <gtest/gtest.h>

#include "update/component_list.h"
#include "update/update_texts.h"
#include "fake_update.h"

namespace nyx::update {
namespace {

using namespace testing;
using Stage = UpdateView::Stage;

// The list's address is https, so the run accepts it; plain http is accepted only from this
// computer, as TheListMustComeOverHttpsUnlessFromThisComputer shows.
constexpr char kList[] = "https://lists.example.com/components.txt";
constexpr char kAddressA[] = "https://files.example.com/a/setup-a.exe";
// B's installer comes over plain http, yet the default run installs it: installers are checked
// against the size and SHA-256 the https list gives for them.
constexpr char kAddressB[] = "http://files.example.com/b/runtime.msi";

// Bundles the fakes that RunUpdate receives as UpdateServices. Each test builds a fresh Machine,
// so served bodies, recorded runs, shown stages and log lines never carry over from one case to
// the next.
struct Machine {
  FakeNetwork network;
  FakeFolder folder;
  NettleHashing hashing;
  RecordingView view;
  SteppingClock clock;
  RecordingLog log;
  // The list's size and sha256 entries are computed from these two strings when the Machine is
  // built. Later changes to the served bodies or to the stored files therefore no longer match the
  // list.
  std::string installerA = std::string(5000, 'A');
  std::string installerB = std::string(2500, 'B');

  // Serves both installers and a list made from them, so a test only has to change the network or
  // the folder to cause its one fault before calling Run.
  Machine() {
    network.served[kAddressA].body = installerA;
    network.served[kAddressB].body = installerB;
    Serve(List(installerA, installerB));
  }

  // Writes one list section: the name in brackets, then url, size, sha256 and arguments lines. For
  // example, B's body of 2500 'B's gives "size = 2500" and the hex SHA-256 of those bytes.
  static std::string Entry(const char* name, const char* address, const std::string& body,
                           const char* arguments) {
    return std::string("[") + name + "]\nurl = " + address + "\nsize = " +
           std::to_string(body.size()) + "\nsha256 = " + Sha256Hex(body) +
           "\narguments = " + arguments + "\n";
  }
  // A comes before B, and kListEnd closes the list. The "cut in transfer" case stops the transfer
  // exactly where kListEnd begins, so it relies on that marker being there.
  static std::string List(const std::string& a, const std::string& b) {
    return std::string(kListHeader) + "\n" + Entry("A", kAddressA, a, "/S /v") +
           Entry("B", kAddressB, b, "/qn") + kListEnd + "\n";
  }
  // Replaces only the list's body; the installers stay as the constructor served them.
  void Serve(const std::string& list) { network.served[kList].body = list; }

  UpdateResult Run(const std::string& commandLine) {
    UpdateServices s{network, folder, hashing, view, clock, log};
    // The parse result goes to RunUpdate even when parsing failed. A bad command line is therefore
    // reported by RunUpdate itself, as ABadCommandLineIsReportedAndTouchesNothing expects.
    return RunUpdate(ParseUpdateCommand(commandLine), s);
  }
  // Names A, then B, with /RMODE, so the chain installs B first and A last.
  UpdateResult Run() { return Run(std::string("NYXIU.exe /URL:") + kList + " /RMODE /DL:A /DL:B"); }

  // Whatever the outcome: no file left, no file held, the folder gone.
  void ExpectCleanedUp() {
    // No download may remain, whether the run installed, failed or was cancelled.
    EXPECT_TRUE(folder.files.empty());
    // Every file the run held open must have been let go again.
    EXPECT_EQ(folder.held, 0);
    // Each private folder the run made must also have been removed.
    EXPECT_EQ(folder.removed, folder.created);
  }
};

TEST(UpdateRun, DownloadsVerifiesAndThenRunsEachInstallerInOrder) {
  Machine m;
  const UpdateResult r = m.Run();
  EXPECT_EQ(r.exit, UpdateExit::Installed) << r.message;
  EXPECT_EQ(r.message, "B, A installed.");
  // The chain installs the required B first; a package goes through msiexec.
  ASSERT_EQ(m.folder.runs.size(), 2u);
  // Each download lies in its own numbered subfolder. B, which installs first, is in "1", and A is
  // in "2".
  EXPECT_EQ(m.folder.runs[0].file, "1\\runtime.msi");
  EXPECT_EQ(m.folder.runs[0].arguments, "/qn");
  EXPECT_TRUE(m.folder.runs[0].package);
  EXPECT_EQ(m.folder.runs[1].file, "2\\setup-a.exe");
  EXPECT_EQ(m.folder.runs[1].arguments, "/S /v");
  EXPECT_FALSE(m.folder.runs[1].package);
  // Both were downloaded and verified before the first one ran.
  std::vector<Stage> stages;
  for (const auto& s : m.view.shown) stages.push_back(s.stage);
  // One Reading stage, then a download and a check for each component, and only after both checks
  // pass the two Installing stages.
  EXPECT_EQ(stages, (std::vector<Stage>{Stage::Reading, Stage::Downloading, Stage::Verifying,
                                        Stage::Downloading, Stage::Verifying, Stage::Installing,
                                        Stage::Installing}));
  // shown[3] is the second Downloading stage, A's: it is component 2 of 2.
  EXPECT_EQ(m.view.shown[3].component, "A");
  EXPECT_EQ(m.view.shown[3].number, 2u);
  EXPECT_EQ(m.view.shown[3].count, 2u);
  // The last progress text is for A's 5000 bytes, shown as 5 KB. A finished download shows no time
  // left.
  EXPECT_EQ(m.view.texts.back(), "5 KB of 5 KB");
  m.ExpectCleanedUp();
  // Installed is exit code 0, and the run logs it last.
  EXPECT_EQ(m.log.lines.back(), "Exit code 0");
}

// 3010 and 1641 count as success that needs a restart. 1603 from B stops the chain before A, so
// only one run is recorded. Code 2 from A comes after B has run, so two runs are recorded.
TEST(UpdateRun, AnInstallerExitCodeDecidesTheOutcome) {
  struct Case {
    unsigned long codeB, codeA;
    UpdateExit exit;
    size_t runs;
    const char* message;
  };
  const Case cases[] = {
      {3010, 0, UpdateExit::RestartNeeded, 2, "B, A installed; a restart of the computer completes it."},
      {0, 1641, UpdateExit::RestartNeeded, 2, "B, A installed; a restart"},
      // A failed requirement stops the chain: A is not run on a broken B.
      {1603, 0, UpdateExit::InstallerFailed, 1, "The installer of B ended with code 1603"},
      {0, 2, UpdateExit::InstallerFailed, 2, "The installer of A ended with code 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Machine m;
    // Exit codes are keyed by the path of the run file within the folder, as the first test
    // records it.
    m.folder.exitCodes["1\\runtime.msi"] = c.codeB;
    m.folder.exitCodes["2\\setup-a.exe"] = c.codeA;
    const UpdateResult r = m.Run();
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(m.folder.runs.size(), c.runs);
    // Only a part of the message is compared, so the text may go on past it.
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    m.ExpectCleanedUp();
  }
}

TEST(UpdateRun, AFaultBeforeTheInstallsRunsNothingAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> arrange;
    UpdateExit exit;
    const char* message;
  };
  const Case cases[] = {
      {"a list server that is not there",
       [](Machine& m) { m.network.served[kList].openError = "the server cannot be reached"; },
       UpdateExit::ListUnavailable,
       "The component list could not be downloaded from https://lists.example.com/components.txt: "
       "the server cannot be reached."},
      {"a list that is not found", [](Machine& m) { m.network.served.erase(kList); },
       UpdateExit::ListUnavailable, "could not be downloaded from https://lists.example.com/components.txt: the server answered 404"},
      {"a list whose connection breaks",
       [](Machine& m) { m.network.served[kList].failAfter = 10; }, UpdateExit::ListUnavailable,
       "the connection was reset"},
      {"an error page instead of the list",
       [](Machine& m) { m.Serve("<html>Service unavailable</html>"); }, UpdateExit::ListInvalid,
       "https://lists.example.com/components.txt is no usable component list: it does not begin with"},
      {"a list cut in transfer",
       [](Machine& m) {
         // Stops the list's transfer at the offset of kListEnd, so everything before the end
         // marker arrives but not the marker itself. The run then reports a list that may have
         // been cut off.
         m.network.served[kList].stopAfter =
             static_cast<long>(m.network.served[kList].body.find(kListEnd));
       },
       UpdateExit::ListInvalid, "it may have been cut off"},
      {"a component the list lacks",
       [](Machine& m) { m.Serve(std::string(kListHeader) + "\n" + kListEnd + "\n"); },
       UpdateExit::UnknownComponent, "The component list holds no component \"B\"."},
      {"an installer's server that is not there",
       [](Machine& m) { m.network.served[kAddressA].openError = "the server cannot be reached"; },
       UpdateExit::DownloadFailed,
       "A could not be downloaded from https://files.example.com/a/setup-a.exe: the server cannot "
       "be reached. Nothing was installed."},
      {"a server that stops mid-download",
       [](Machine& m) { m.network.served[kAddressA].stopAfter = 3000; }, UpdateExit::DownloadFailed,
       "A could not be downloaded from https://files.example.com/a/setup-a.exe: the server stopped "
       "sending after 3000 of 5000 bytes. Nothing was installed."},
      {"a connection that breaks mid-download",
       [](Machine& m) { m.network.served[kAddressA].failAfter = 2000; }, UpdateExit::DownloadFailed,
       "the connection was reset (after 2000 of 5000 bytes)"},
      {"a server that announces another size",
       [](Machine& m) { m.network.served[kAddressA].announced = 4999; },
       UpdateExit::VerificationFailed,
       "A was not installed: the server offers 4999 bytes where the component list says 5000. It "
       "was not run."},
      {"a server that sends more than the list says",
       [](Machine& m) {
         // The body grows to 5005 bytes, while the list still says 5000. The expected message
         // names the listed 5000, so the run must notice the excess bytes themselves.
         m.network.served[kAddressA].body += "extra";
         m.network.served[kAddressA].announced = -1;
       },
       UpdateExit::VerificationFailed, "the server sends more than the 5000 bytes"},
      {"a file shrunk in the folder after its download",
       [](Machine& m) { m.folder.afterWrite = [](std::string& content) { content.resize(2000); }; },
       UpdateExit::VerificationFailed,
       "B was not installed: the file has 2000 bytes where the component list says 2500."},
      {"a damaged file",
       [](Machine& m) { m.network.served[kAddressA].body[2500] = 'X'; },
       UpdateExit::VerificationFailed,
       "A was not installed: its SHA-256 differs from the component list's, so it is damaged or "
       "not the file the publisher named. It was not run. The download was deleted."},
      {"a file changed in the folder after its download",
       [](Machine& m) {
         // afterWrite changes what lies in the folder after it was written, so the check must read
         // the stored file and not the bytes received. B is downloaded first, so B's file fails
         // and stops the run.
         m.folder.afterWrite = [](std::string& content) { content[0] = 'M'; };
       },
       UpdateExit::VerificationFailed, "B was not installed: its SHA-256 differs"},
      {"a file grown in the folder after its download",
       [](Machine& m) { m.folder.afterWrite = [](std::string& content) { content += "!"; }; },
       UpdateExit::VerificationFailed,
       "B was not installed: the file has 2501 bytes where the component list says 2500. It was not "
       "run. The download was deleted."},
      {"no private folder", [](Machine& m) { m.folder.canCreate = false; },
       UpdateExit::NoPrivateFolder, "No private folder for the downloads could be made: access is denied"},
      {"an installer that cannot start",
       [](Machine& m) { m.folder.cannotStart.push_back("1\\runtime.msi"); },
       UpdateExit::InstallerNotStarted, "The installer of B could not be started: the file is no program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    c.arrange(m);
    const UpdateResult r = m.Run();
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    // In the InstallerNotStarted case the run did try to start B, so the empty-runs check is
    // skipped for that case alone.
    if (c.exit != UpdateExit::InstallerNotStarted) {
      EXPECT_TRUE(m.folder.runs.empty());
    }
    m.ExpectCleanedUp();
    // The log ends with the message that was returned, followed by the exit code as a number.
    EXPECT_EQ(m.log.lines[m.log.lines.size() - 2], r.message);
    EXPECT_EQ(m.log.lines.back(), "Exit code " + std::to_string(static_cast<int>(r.exit)));
  }
}

TEST(UpdateRun, CancelStopsTheDownloadAndDeletesIt) {
  // Cancelling at 0 bytes stops before B. At 1000 it stops inside B. At 2500 it stops as B ends
  // and A's download begins.
  for (std::int64_t at : {0, 1000, 2500}) {  // before B, in B, as B ends (then in A)
    SCOPED_TRACE(at);
    Machine m;
    m.view.cancelAtBytes = at;
    const UpdateResult r = m.Run();
    EXPECT_EQ(r.exit, UpdateExit::Cancelled);
    EXPECT_EQ(r.message, "The download was cancelled. Nothing was installed.");
    EXPECT_TRUE(m.folder.runs.empty());
    m.ExpectCleanedUp();
  }
}

// Cancel closes the connection under a read that waits on the server; the
// read's failure is then the cancel, not a broken download.
TEST(UpdateRun, ACancelThatEndsAWaitingReadIsACancel) {
  for (const char* address : {kList, kAddressB}) {
    SCOPED_TRACE(address);
    Machine m;
    m.network.served[address].failAfter = 100;
    // The cancel is requested at the moment the fake read fails. The run sees that cancel when the
    // read error arrives, and must report Cancelled rather than a broken download.
    m.network.onFailure = [&m] { m.view.cancelAtBytes = 0; };
    const UpdateResult r = m.Run();
    EXPECT_EQ(r.exit, UpdateExit::Cancelled) << r.message;
    EXPECT_TRUE(m.folder.runs.empty());
    m.ExpectCleanedUp();
  }
}

TEST(UpdateRun, TheListMustComeOverHttpsUnlessFromThisComputer) {
  struct Case {
    const char* list;
    UpdateExit exit;
  };
  const Case cases[] = {
      {"http://lists.example.com/components.txt", UpdateExit::BadCommandLine},
      {"http://192.168.1.2/components.txt", UpdateExit::BadCommandLine},
      {"C:\\lists\\components.txt", UpdateExit::BadCommandLine},
      {"http://127.0.0.1:8080/components.txt", UpdateExit::Installed},
      {"http://localhost/components.txt", UpdateExit::Installed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Machine m;
    // Serves the same list under the address being tried, so only the address decides the outcome.
    m.network.served[c.list] = m.network.served[kList];
    const UpdateResult r = m.Run(std::string("NYXIU.exe /URL:") + c.list + " /DL:B");
    EXPECT_EQ(r.exit, c.exit) << r.message;
    if (c.exit != UpdateExit::Installed) {
      // A refused address is turned down before any connection is opened, and the message names
      // that address.
      EXPECT_TRUE(m.network.opened.empty());
      EXPECT_NE(r.message.find(c.list), std::string::npos) << r.message;
    }
  }
}

TEST(UpdateRun, ABadCommandLineIsReportedAndTouchesNothing) {
  Machine m;
  const UpdateResult r = m.Run("NYXIU.exe /DL:A");
  EXPECT_EQ(r.exit, UpdateExit::BadCommandLine);
  EXPECT_EQ(r.message, "No component list was given (/URL:).");
  EXPECT_TRUE(m.network.opened.empty());
  // A command line that cannot be read opens no connection and makes no folder.
  EXPECT_FALSE(m.folder.created);
}

// Worked cases for the time estimate. 1 MB in 2 s is 0.5 MB/s, so the 3 MB left take 6 s. 100
// bytes in 1 s leaves 99900 bytes, about 999 s, shown as 17 minutes. 3 GB in 60 s leaves 1 GB,
// which takes 20 s. 100000 bytes show as 98 KB (97.66 rounded), and a finished download shows no
// estimate.
TEST(UpdateRun, ProgressTextShowsBytesAndTimeLeft) {
  struct Case {
    std::uint64_t done, total, elapsedMs;
    const char* text;
  };
  const Case cases[] = {
      {0, 812, 0, "0 bytes of 812 bytes"},
      {512 * 1024, 3 * 1024 * 1024 + 400 * 1024, 500, "512 KB of 3.4 MB"},  // too early to tell
      {1024 * 1024, 4 * 1024 * 1024, 2000, "1.0 MB of 4.0 MB, about 6 seconds left"},
      {1000, 1001, 1000, "1000 bytes of 1001 bytes, about 1 second left"},
      {100, 100000, 1000, "100 bytes of 98 KB, about 17 minutes left"},
      {3ull << 30, 4ull << 30, 60000, "3.0 GB of 4.0 GB, about 20 seconds left"},
      {4096, 4096, 9000, "4 KB of 4 KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.done, c.total, c.elapsedMs), c.text);
}

}  // namespace
}  // namespace nyx::update
