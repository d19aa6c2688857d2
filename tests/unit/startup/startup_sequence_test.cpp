#include "startup/startup_sequence.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;

TEST(ProgramTitle, TakesTheFileDescriptionUnlessItIsTheBuilders) {
  struct Case {
    const char* description;
    const char* title;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"NYX Setup program", ""},
      {"made with nyx setup", ""},
      {"Acme Paint Setup", "Acme Paint Setup"},
      {"123456789012345678901234567890123456789", "123456789012345678901234567890123456789"},
      {"1234567890123456789012345678901234567890", "Setup"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramTitle(c.description), c.title) << c.description;
}

const char kDefinition[] = "<PROGRAMINFO>\r\nNAME:App\r\n</PROGRAMINFO>\r\n<INSTALL>\r\n</INSTALL>\r\n";

TEST(RunStartup, ADefinitionPathOnTheCommandLineNamesTheSetupFolder) {
  TestRun run;
  run.windows.commandLine = "D:\\work\\NYXset.dat /SILENT";
  run.windows.AddFile("D:\\work\\NYXset.dat", kDefinition);
  run.windows.AddFile("D:\\work\\bp-nyxsetflag.dat", "");
  run.windows.AddFile("D:\\work\\cdflag.dat", "");
  run.windows.versionStrings["FileDescription"] = "Acme Setup";
  RunStartup(run.ctx);
  EXPECT_EQ(run.ctx.SetupFolder, "D:\\work");
  EXPECT_EQ(run.ctx.ExeFolder, "C:\\dist");
  EXPECT_EQ(run.ctx.CommandLine, "/SILENT");
  EXPECT_EQ(run.windows.CurrentFolder(), "D:\\work");
  EXPECT_EQ(run.ctx.Definition.LineCount(), 5);
  EXPECT_TRUE(run.ctx.SourceOnCd);
  EXPECT_EQ(run.ctx.Folders.TempFolder, "C:\\TEMP");
  EXPECT_EQ(run.windows.applicationTitle, "Acme Setup");
  EXPECT_EQ(run.windows.commonControlsInitialised, 1);
  EXPECT_TRUE(run.ctx.UseLongPathApi);
}

TEST(RunStartup, WithoutADefinitionTheRunEndsWithMessage34) {
  TestRun run;
  EXPECT_EQ(run.ExpectExit([&] { RunStartup(run.ctx); }), 0);
  ASSERT_EQ(run.NoticeTexts().size(), 1u);
  EXPECT_EQ(run.NoticeTexts()[0].rfind("Setup Error! Did you extract your files?", 0), 0u);
  EXPECT_EQ(run.ctx.SetupFolder, "C:\\dist");
  EXPECT_FALSE(run.ctx.SourceOnCd);
}

TEST(RunStartup, OldWindowsDoNotUseTheLongPathCalls) {
  TestRun run;
  run.windows.version.major = 4;
  run.windows.rcData[17] = kDefinition;
  RunStartup(run.ctx);
  EXPECT_FALSE(run.ctx.UseLongPathApi);
}

TEST(UnknownStartupError, NamesTheErrorNumber) {
  TestRun run;
  EXPECT_EQ(run.ExpectExit([&] { UnknownStartupError(run.ctx, 7); }), 0);
  EXPECT_EQ(run.NoticeTexts(),
            std::vector<std::string>{
                "ERROR: An unknown serious error occurred which prevents Setup from launching.  "
                "This program cannot be installed on your computer. Error #: 7."});
}

}  // namespace
}  // namespace nyx
