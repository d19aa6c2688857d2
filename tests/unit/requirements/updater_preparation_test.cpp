#include "requirements/updater_preparation.h"

#include <gtest/gtest.h>

#include "fake/gzip_bytes.h"
#include "fake/test_context.h"
#include "format/definition_format.h"

namespace nyx {
namespace {

// The working copy is written into the run's private folder: a file of its
// name in the shared temporary folder (an earlier run's, or one put there
// by someone else) is neither used nor touched.
TEST(PrepareUpdater, TheCarriedImageThenTheFileBesideTheSetup) {
  struct Case {
    const char* name;
    std::optional<std::string> carried;  // the stored resource
    bool beside, stale, readOnlyTemp;
    const char* expected;  // the working copy's content, or nullptr for none
  };
  const std::string packed = test::Gzip("MZ carried");
  const std::string damaged = packed.substr(0, packed.size() - 1);
  const Case cases[] = {
      {"carried image", "MZ carried", false, false, false, "MZ carried"},
      {"compressed carried image", packed, false, false, false, "MZ carried"},
      {"carried image wins over the file beside", "MZ carried", true, true, false, "MZ carried"},
      {"a damaged carried image leaves no copy", damaged, true, false, false, nullptr},
      {"file beside the setup", std::nullopt, true, false, false, "MZ beside"},
      {"a copy in the shared temporary folder is never used", std::nullopt, false, true, false, nullptr},
      {"an unwritable temp folder leaves no copy", "MZ carried", false, false, true, nullptr},
  };
  for (const Case& c : cases) {
    test::TestRun t;
    RunContext& ctx = t.ctx;
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.State.InitCurrentDir = "C:\\dist";
    t.windows.AddFolder("C:\\TEMP");
    t.windows.AddFolder("C:\\dist");
    t.windows.rcData.erase(kUpdaterResourceId);
    if (c.carried) t.windows.rcData[kUpdaterResourceId] = *c.carried;
    if (c.beside) t.windows.AddFile("C:\\dist\\NYXInternetUpdater.exe", "MZ beside");
    if (c.stale) t.windows.AddFile("C:\\TEMP\\NYXIU.exe", "MZ old");
    if (c.readOnlyTemp) t.windows.MakeFolderReadOnly("C:\\TEMP");

    EXPECT_EQ(PrepareUpdater(ctx), c.expected != nullptr) << c.name;
    const std::string copy = UpdaterWorkingCopy(ctx);
    if (c.readOnlyTemp) {
      EXPECT_EQ(copy, "") << c.name << ": no private folder, no working copy";
    } else {
      EXPECT_EQ(copy, ctx.PrivateFolderPath + "\\NYXIU.exe") << c.name;
      EXPECT_EQ(ctx.PrivateFolderPath.rfind("C:\\TEMP\\NYX-", 0), 0u) << c.name;
      ASSERT_EQ(t.windows.HasFile(copy), c.expected != nullptr) << c.name;
    }
    if (c.expected) {
      EXPECT_EQ(t.windows.FileContent(copy), c.expected) << c.name;
    }
    EXPECT_EQ(t.windows.HasFile("C:\\TEMP\\NYXIU.exe"), c.stale) << c.name;
  }
}

}  // namespace
}  // namespace nyx
