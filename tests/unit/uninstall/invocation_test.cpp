// How the uninstaller reads its command line: Windows' list of programs
// starts the UninstallString as it stands (quoted or, from older setups, not),
// a setup adds "/AUTO /NS /NR", a RunOnce value gives "/PROCREG:", and the
// first phase starts the second with its private switch.
#include "uninstall/invocation.h"

#include <gtest/gtest.h>

namespace nyx::uninstall {
namespace {

constexpr char kModule[] = "C:\\Program Files\\My App\\Uninstall-MyApp.exe";

TEST(Invocation, TheArgumentsFollowTheProgramQuotedOrNot) {
  struct Case {
    const char* commandLine;
    const char* arguments;
  };
  const Case cases[] = {
      {"\"C:\\Program Files\\My App\\Uninstall-MyApp.exe\" \"C:\\Program Files\\My App\\NYXun.dat\"",
       "\"C:\\Program Files\\My App\\NYXun.dat\""},
      // Unquoted, as Windows ran it: the program part holds blanks.
      {"C:\\Program Files\\My App\\Uninstall-MyApp.exe C:\\Program Files\\My App\\NYXun.dat /AUTO",
       "C:\\Program Files\\My App\\NYXun.dat /AUTO"},
      {"c:\\program files\\my app\\UNINSTALL-MYAPP C:\\x\\NYXun.dat", "C:\\x\\NYXun.dat"},
      // Started from its own folder.
      {"Uninstall-MyApp.exe NYXun.dat", "NYXun.dat"},
      {"My App\\Uninstall-MyApp.exe  /PROCREG:C:\\Program Files\\My App",
       "/PROCREG:C:\\Program Files\\My App"},
      // A short name is not recognised: the program ends at the first blank.
      {"C:\\PROGRA~1\\MYAPP~1\\UNINST~1.EXE C:\\x\\NYXun.dat", "C:\\x\\NYXun.dat"},
      {"\"C:\\Program Files\\My App\\Uninstall-MyApp.exe\"", ""},
      {"Uninstall-MyApp.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(ArgumentsAfterProgram(c.commandLine, kModule), c.arguments);
  }
}

TEST(Invocation, ALongUnquotedLineWithManyBlanksIsReadWhole) {
  // Only the blanks within the program path's length can end the program
  // part; the rest of a long line is arguments, however many blanks it has.
  std::string words;
  for (int i = 0; i < 20000; ++i) words += " /x";
  EXPECT_EQ(ArgumentsAfterProgram(std::string(kModule) + words, kModule), words.substr(1));
  EXPECT_EQ(ArgumentsAfterProgram("Uninstall-MyApp" + words, kModule), words.substr(1));
  EXPECT_EQ(ArgumentsAfterProgram("other.exe" + words, kModule), words.substr(1));
}

TEST(Invocation, ReadsTheDefinitionFileAndTheSwitches) {
  struct Case {
    const char* arguments;
    const char* file;
    bool automatic, silent, keepRegistry;
  };
  const Case cases[] = {
      {"\"C:\\Program Files\\My App\\NYXun.dat\"", "C:\\Program Files\\My App\\NYXun.dat", false,
       false, false},
      {"C:\\Program Files\\My App\\NYXun.dat /AUTO /NS /NR",
       "C:\\Program Files\\My App\\NYXun.dat", true, true, true},
      {"\"C:\\My  App\\NYXun1.dat\" /auto", "C:\\My  App\\NYXun1.dat", true, false, false},
      {"/NS \"C:\\App\\NYXun.dat\" /AUTO", "C:\\App\\NYXun.dat", true, true, false},
      // An unknown switch is passed over; a switch only counts as a whole word.
      {"C:\\App\\NYXun.dat /X /NSA", "C:\\App\\NYXun.dat", false, false, false},
      // A quoted path may hold a slash-word without it being a switch.
      {"\"C:\\App /NS\\NYXun.dat\"", "C:\\App /NS\\NYXun.dat", false, false, false},
      {"", "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Invocation i = ReadInvocation(c.arguments);
    EXPECT_EQ(i.DefinitionFile, c.file);
    EXPECT_EQ(i.Auto, c.automatic);
    EXPECT_EQ(i.Silent, c.silent);
    EXPECT_EQ(i.KeepRegistry, c.keepRegistry);
    EXPECT_FALSE(i.RegisterLater);
    EXPECT_FALSE(i.SecondPhase);
  }
}

TEST(Invocation, RegisterLaterTakesTheRestOfTheLineAsItsFolder) {
  for (const char* arguments : {"/PROCREG:C:\\Program Files\\My App",
                                "/procreg:\"C:\\Program Files\\My App\"",
                                "/PROCREG:C:\\Program Files\\My App  "}) {
    SCOPED_TRACE(arguments);
    const Invocation i = ReadInvocation(arguments);
    EXPECT_TRUE(i.RegisterLater);
    EXPECT_EQ(i.RegisterLaterFolder, "C:\\Program Files\\My App");
    EXPECT_EQ(i.DefinitionFile, "");
  }
}

TEST(Invocation, TheSecondPhaseGetsWhatTheFirstGaveIt) {
  Invocation first = ReadInvocation("\"C:\\My App\\NYXun.dat\" /NS /NR");
  first.Elevated = true;
  const std::string arguments = SecondPhaseArguments(first, 1234, 5678, kModule);
  const Invocation second = ReadInvocation(arguments);
  EXPECT_TRUE(second.SecondPhase);
  EXPECT_EQ(second.LauncherProcess, 1234u);
  EXPECT_EQ(second.ResultPipe, 5678u);
  EXPECT_EQ(second.LauncherFile, kModule);
  EXPECT_EQ(second.DefinitionFile, "C:\\My App\\NYXun.dat");
  EXPECT_FALSE(second.Auto);
  EXPECT_TRUE(second.Silent);
  EXPECT_TRUE(second.KeepRegistry);
  EXPECT_TRUE(second.Elevated);
  // A private switch that is not whole is no second phase.
  EXPECT_FALSE(ReadInvocation("/NYXSECONDPHASE 12 x \"a\" \"b\"").SecondPhase);
}

TEST(Invocation, AbsolutePathsAgainstTheCurrentFolder) {
  EXPECT_EQ(AbsolutePath("NYXun.dat", "C:\\App"), "C:\\App\\NYXun.dat");
  EXPECT_EQ(AbsolutePath("NYXun.dat", "C:\\"), "C:\\NYXun.dat");
  EXPECT_EQ(AbsolutePath("\\App\\NYXun.dat", "D:\\Other"), "D:\\App\\NYXun.dat");
  EXPECT_EQ(AbsolutePath("C:\\App\\NYXun.dat", "D:\\"), "C:\\App\\NYXun.dat");
  EXPECT_EQ(AbsolutePath("\\\\server\\share\\NYXun.dat", "D:\\"), "\\\\server\\share\\NYXun.dat");
  EXPECT_EQ(AbsolutePath("", "D:\\"), "");
}

}  // namespace
}  // namespace nyx::uninstall
