// "/PROCREG:": the system files that a restart put in place are registered
// on their side of 64-bit Windows, and the list goes.
#include "uninstall/register_later.h"

#include <gtest/gtest.h>

#include "fake/fake_windows.h"

namespace nyx::uninstall {
namespace {

using nyx::test::FakeWindows;
using Lines = std::vector<std::string>;
constexpr char kFolder[] = "C:\\Program Files\\Notes";
constexpr char kList[] = "C:\\Program Files\\Notes\\NYXregisf.dat";

TEST(RegisterLater, RegistersEachListedFileOnItsSideAndDeletesTheList) {
  for (const bool windows64 : {true, false}) {
    SCOPED_TRACE(windows64 ? "64-bit Windows" : "32-bit Windows");
    FakeWindows w;
    w.runsOn64Bit = windows64;
    const std::string system = w.systemFolder;
    w.AddFile(system + "\\regsvr32.exe", "MZ");
    w.AddFile(system + "\\a64.dll", "MZ");
    w.AddFile((windows64 ? w.sysWow64Folder : system) + "\\a32.dll", "MZ");
    w.AddFile(std::string(kFolder) + "\\local.dll", "MZ");
    w.AddFile(kList,
              "<64BIT>" + system + "\\a64.dll\r\n" + system + "\\a32.dll\r\n\r\n" +
                  "relative.dll\r\n" + kFolder + "\\local.dll\r\n",
              attr::Hidden);
    w.callDll = [](const std::string&, const std::string&) { return DllCallResult::Completed; };

    const Lines log = RegisterListedFiles(w, kFolder);

    // The 64-bit file through the 64-bit system folder's regsvr32 (never on
    // 32-bit Windows, where it cannot be), the others in this process.
    EXPECT_EQ(w.commandsRun, windows64 ? Lines{system + "\\regsvr32.exe /s " + system + "\\a64.dll"}
                                       : Lines{});
    EXPECT_EQ(w.dllCalls, (Lines{system + "\\a32.dll|DllRegisterServer",
                                 std::string(kFolder) + "\\local.dll|DllRegisterServer"}));
    EXPECT_EQ(log.size(), windows64 ? 3u : 2u);
    EXPECT_FALSE(w.HasFile(kList));
    EXPECT_TRUE(w.redirectionOn);
  }
}

TEST(RegisterLater, WithoutAListNothingHappens) {
  FakeWindows w;
  EXPECT_TRUE(RegisterListedFiles(w, kFolder).empty());
  EXPECT_TRUE(RegisterListedFiles(w, "relative\\folder").empty());
  EXPECT_TRUE(w.dllCalls.empty());
  EXPECT_TRUE(w.commandsRun.empty());
}

}  // namespace
}  // namespace nyx::uninstall
