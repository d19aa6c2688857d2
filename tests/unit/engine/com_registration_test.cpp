/*
 * Tests COM server registration. RegisterServer and UnregisterServer call the DLL's entry point
 * through the fake's callDll, which records each call as "path|entry point". The 64 variants
 * instead run regsvr32 from the given system folder through runAndWait, and the fake records each
 * command line in commandsRun.
 */
#include "engine/com_registration.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;
using Lines = std::vector<std::string>;

constexpr char kSystem[] = "C:\\WINDOWS\\system32";
constexpr char kServer[] = "C:\\WINDOWS\\system32\\server.dll";
// Must equal kSystem followed by \regsvr32.exe for the 64-bit calls to find it.
constexpr char kRegsvr32[] = "C:\\WINDOWS\\system32\\regsvr32.exe";

// Only a Completed call counts as done. A timeout, a missing entry point or a DLL that would not
// load all give false, and a missing file gives false with no call at all.
TEST(RegisterServer, TrueOnlyWhenTheEntryPointReturnsInTime) {
  struct Case {
    bool fileExists;
    DllCallResult call;
    bool registered;
  };
  const Case cases[] = {
      {true, DllCallResult::Completed, true},
      {true, DllCallResult::TimedOut, false},
      {true, DllCallResult::NoEntryPoint, false},
      {true, DllCallResult::NotLoaded, false},
      {false, DllCallResult::Completed, false},  // not even tried
  };
  using Operation = bool (*)(RunContext&, const std::string&);
  // Both operations run the same cases and differ only in the entry point name, so a case expects
  // for example "C:\WINDOWS\system32\server.dll|DllRegisterServer".
  const std::pair<Operation, const char*> operations[] = {
      {RegisterServer, "DllRegisterServer"}, {UnregisterServer, "DllUnregisterServer"}};
  for (const auto& [operation, entryPoint] : operations)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(entryPoint) + " " + std::to_string(int(c.call)) +
                   (c.fileExists ? "" : " missing"));
      TestRun run;
      if (c.fileExists) run.windows.AddFile(kServer, "MZ");
      // Returns the case's result for any path and entry point, so each case decides the outcome
      // alone.
      run.windows.callDll = [&](const std::string&, const std::string&) { return c.call; };
      EXPECT_EQ(operation(run.ctx, kServer), c.registered);
      const Lines expectedCalls =
          c.fileExists ? Lines{std::string(kServer) + "|" + entryPoint} : Lines{};
      EXPECT_EQ(run.windows.dllCalls, expectedCalls);
    }
}

// The command line is the regsvr32 path, then /u when unregistering, then /s, then the server
// path, in quotes only when it holds a blank.
TEST(RegisterServer64, RunsTheSystemFoldersRegsvr32) {
  struct Case {
    const char* name;
    bool unregister;
    const char* server;
    std::optional<uint32_t> exitCode;  // nullopt: could not be started
    bool result;
    const char* commandLine;
  };
  const Case cases[] = {
      {"register", false, kServer, 0, true,
       "C:\\WINDOWS\\system32\\regsvr32.exe /s C:\\WINDOWS\\system32\\server.dll"},
      {"unregister", true, kServer, 0, true,
       "C:\\WINDOWS\\system32\\regsvr32.exe /u /s C:\\WINDOWS\\system32\\server.dll"},
      // Its exit code is not looked at: a server that fails is accepted.
      {"regsvr32 reports an error", false, kServer, 3, true,
       "C:\\WINDOWS\\system32\\regsvr32.exe /s C:\\WINDOWS\\system32\\server.dll"},
      {"regsvr32 cannot start", false, kServer, std::nullopt, false,
       "C:\\WINDOWS\\system32\\regsvr32.exe /s C:\\WINDOWS\\system32\\server.dll"},
      // regsvr32 splits its arguments at blanks.
      {"path with blanks", false, "C:\\Program Files\\My App\\x.dll", 0, true,
       "C:\\WINDOWS\\system32\\regsvr32.exe /s \"C:\\Program Files\\My App\\x.dll\""},
      {"unregister, path with blanks", true, "C:\\Program Files\\x.dll", 0, true,
       "C:\\WINDOWS\\system32\\regsvr32.exe /u /s \"C:\\Program Files\\x.dll\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun run;
    // regsvr32 must exist as a file in the system folder before anything is run.
    run.windows.AddFile(kRegsvr32, "MZ");
    // An empty optional stands for a start failure, which gives false. Any exit code, even 3,
    // gives true.
    run.windows.runAndWait = [&](const std::string&) { return c.exitCode; };
    const bool result = c.unregister ? UnregisterServer64(run.ctx, kSystem, c.server)
                                     : RegisterServer64(run.ctx, kSystem, c.server);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(run.windows.commandsRun, Lines{c.commandLine});
  }
}

// Without regsvr32 both calls give false and no command is run, even though the server file itself
// exists.
TEST(RegisterServer64, WithoutRegsvr32NothingRuns) {
  TestRun run;
  run.windows.AddFile(kServer, "MZ");
  EXPECT_FALSE(RegisterServer64(run.ctx, kSystem, kServer));
  EXPECT_FALSE(UnregisterServer64(run.ctx, kSystem, kServer));
  EXPECT_TRUE(run.windows.commandsRun.empty());
}

}  // namespace
}  // namespace nyx
