#include "requirements/updater_preparation.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"
#include "format/definition_format.h"

namespace nyx {
namespace {

TEST(PrepareUpdater, TheCarriedImageThenTheFileBesideTheSetup) {
  struct Case {
    const char* name;
    bool carried, beside, stale, readOnlyTemp;
    const char* expected;  // the working copy's content, or nullptr for none
  };
  const Case cases[] = {
      {"carried image", true, false, false, false, "MZ carried"},
      {"carried image wins over the file beside", true, true, true, false, "MZ carried"},
      {"file beside the setup", false, true, false, false, "MZ beside"},
      {"an earlier run's copy is never used", false, false, true, false, nullptr},
      {"an unwritable temp folder leaves no half copy", true, false, false, true, nullptr},
  };
  for (const Case& c : cases) {
    test::TestRun t;
    RunContext& ctx = t.ctx;
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.State.InitCurrentDir = "C:\\dist";
    t.windows.AddFolder("C:\\TEMP");
    t.windows.AddFolder("C:\\dist");
    t.windows.rcData.erase(kUpdaterResourceId);
    if (c.carried) t.windows.rcData[kUpdaterResourceId] = "MZ carried";
    if (c.beside) t.windows.AddFile("C:\\dist\\NYXInternetUpdater.exe", "MZ beside");
    if (c.stale) t.windows.AddFile("C:\\TEMP\\NYXIU.exe", "MZ old");
    if (c.readOnlyTemp) t.windows.MakeFolderReadOnly("C:\\TEMP");

    EXPECT_EQ(PrepareUpdater(ctx), c.expected != nullptr) << c.name;
    EXPECT_EQ(UpdaterWorkingCopy(ctx), "C:\\TEMP\\NYXIU.exe");
    ASSERT_EQ(t.windows.HasFile("C:\\TEMP\\NYXIU.exe"), c.expected != nullptr) << c.name;
    if (c.expected) {
      EXPECT_EQ(t.windows.FileContent("C:\\TEMP\\NYXIU.exe"), c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace nyx
