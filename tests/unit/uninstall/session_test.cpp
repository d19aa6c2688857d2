// How a removal run ends: its message in the file's language, its exit code,
// the log kept only when something stays behind, and the web page it may
// open.
#include "uninstall/session.h"

#include <gtest/gtest.h>

#include "fake/fake_windows.h"

namespace nyx::uninstall {
namespace {

using nyx::test::FakeWindows;

// The fake with the uninstaller's string table of all twelve languages.
struct Texts {
  // Each Texts has its own fake, so a system language or a log file set in one case does not carry
  // into a case that makes a new Texts.
  FakeWindows w;
  Texts() {
    // NYX_SOURCE_DIR is a string literal joined to the folder path at compile time, so each
    // language's table is read from the source tree, for example ".../messages/german.rc".
    for (const char* language : {"english", "french", "spanish", "german", "italian", "dutch",
                                 "portuguese", "japanese", "korean", "chinese_traditional",
                                 "chinese_simplified", "russian"})
      w.LoadStringTable(std::string(NYX_SOURCE_DIR "/resources/uninstaller/messages/") + language +
                        ".rc");
  }
};

// The title ends in a blank, as the setup writes it. The expected report texts have only one blank
// after the version, so that blank must not show up doubled in a message.
UninstallDefinition Notes(Language language = Language::English) {
  UninstallDefinition d;
  d.Name = "Notes";
  d.Version = "2.1";
  d.Title = "Notes 2.1 ";
  d.Language = language;
  return d;
}

// The Problems field alone decides the failure: files waiting for a restart and kept folders still
// give kExitRemoved with an Information icon. Only a problem gives kExitNotRemoved, a Warning and
// the log path.
TEST(Session, TheReportSaysHowTheRemovalEndedAndGivesItsExitCode) {
  struct Case {
    const char* name;
    RemovalOutcome outcome;
    int exitCode;
    MessageBoxIcon icon;
    const char* text;
  };
  // Each outcome sets one field, so each case shows the effect of that field alone.
  RemovalOutcome scheduled;
  scheduled.Scheduled = {"C:\\App\\app.exe"};
  RemovalOutcome kept;
  kept.KeptFolders = {"C:\\App", "C:\\Data\\App"};
  RemovalOutcome problem;
  problem.Problems = {"Could not delete: C:\\App\\app.exe"};
  const Case cases[] = {
      {"removed", {}, kExitRemoved, MessageBoxIcon::Information,
       "Notes 2.1 was successfully removed from your computer."},
      {"files left for the restart", scheduled, kExitRemoved, MessageBoxIcon::Information,
       "Notes 2.1 was removed from your computer. Some of its files were in use; they will be "
       "removed when you restart your computer."},
      {"folders kept", kept, kExitRemoved, MessageBoxIcon::Information,
       "Notes 2.1 was successfully removed from your computer.\n\nThese folders were kept because "
       "they hold files that were not installed with Notes 2.1:\nC:\\App\nC:\\Data\\App"},
      {"not completely", problem, kExitNotRemoved, MessageBoxIcon::Warning,
       "Notes 2.1 could not be removed completely. What remains is listed in:\nC:\\TEMP\\log.txt"},
  };
  // Every case passes the same log path, but only the "not completely" text is expected to name
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texts t;
    const Report r = RemovalReport(t.w, Notes(), c.outcome, "C:\\TEMP\\log.txt");
    EXPECT_EQ(r.ExitCode, c.exitCode);
    EXPECT_EQ(r.Icon, c.icon);
    EXPECT_EQ(r.Text, c.text);
  }
}

// A refused definition gets an Error icon, which is stronger than the Warning of an incomplete
// removal, and it still exits with kExitNotRemoved.
TEST(Session, ARefusalRemovesNothingAndSaysWhy) {
  Texts t;
  SurveyResult survey;
  survey.Refusal = Refusal::OutsideInstall;
  // Detail is copied word for word after "Place:" in the expected text.
  survey.Detail = "C:\\ (a drive, a system or a user's folder)";
  const Report r = RefusalReport(t.w, Language::English, survey, "C:\\App\\NYXun.dat");
  EXPECT_EQ(r.ExitCode, kExitNotRemoved);
  EXPECT_EQ(r.Icon, MessageBoxIcon::Error);
  EXPECT_EQ(r.Text,
            "The uninstall information file names a place outside the installed program, so "
            "nothing was removed.\n\nFile: C:\\App\\NYXun.dat\nPlace: C:\\ (a drive, a system or a "
            "user's folder)");
  // With no file name, the Unreadable text points to the list of installed programs rather than a
  // "File:" line. Only that phrase is checked.
  survey.Refusal = Refusal::Unreadable;
  EXPECT_NE(RefusalReport(t.w, Language::English, survey, "").Text.find("list of installed"),
            std::string::npos)
      << "no file named at all";
}

// The definition's language wins once it has been read. Without it, the system language is mapped,
// and any language outside the twelve falls back to English.
TEST(Session, TheWindowsSpeakTheFilesLanguageElseTheSystems) {
  Texts t;
  SurveyResult read;
  read.DefinitionRead = true;
  read.Inputs.Definition = Notes(Language::German);
  EXPECT_EQ(MessagesLanguage(t.w, read), Language::German);
  // When a definition was read, the caption includes its title. Without one it is a bare word.
  EXPECT_EQ(Caption(t.w, Language::German, read), "Notes 2.1 deinstallieren");
  SurveyResult unread;
  t.w.systemLanguageId = 0x040C;  // French (France)
  EXPECT_EQ(MessagesLanguage(t.w, unread), Language::French);
  EXPECT_EQ(Caption(t.w, Language::French, unread), "Désinstallation");
  t.w.systemLanguageId = 0x0436;  // Afrikaans: not among the twelve
  EXPECT_EQ(MessagesLanguage(t.w, unread), Language::English);
  // The language argument picks the caption's language even though the definition says German, so
  // the caller decides the language and Caption only formats it.
  EXPECT_EQ(Caption(t.w, Language::Japanese, read), "Notes 2.1 のアンインストール");
}

// Kept folders alone count as a clean removal. Only files scheduled for the restart, here, make
// the log worth keeping.
TEST(Session, TheLogIsKeptOnlyWhenSomethingStaysBehind) {
  Texts t;
  RemovalOutcome clean;
  clean.Log = {"Deleted: C:\\App\\a.txt"};
  clean.KeptFolders = {"C:\\App"};
  // An empty path means no log was kept, and the check after it confirms that no file was written
  // either.
  EXPECT_EQ(KeepLogWhenNeeded(t.w, Notes(), clean), "");
  EXPECT_FALSE(t.w.HasFile("C:\\TEMP\\Uninstall Log-Notes 2.1.txt"));
  RemovalOutcome left = clean;
  left.Scheduled = {"C:\\App\\app.exe"};
  left.Log.push_back("In use, deleted at the next restart: C:\\App\\app.exe");
  UninstallDefinition odd = Notes();
  // The colon and the slash become underscores in the file name and the trailing blank goes, so
  // "Notes: 2/1 " becomes "Uninstall Log-Notes_ 2_1.txt" in C:\TEMP.
  odd.Title = "Notes: 2/1 ";
  const std::string log = KeepLogWhenNeeded(t.w, odd, left);
  EXPECT_EQ(log, "C:\\TEMP\\Uninstall Log-Notes_ 2_1.txt");
  // The header keeps the title's colon and slash, without its trailing blank. The date comes from
  // the fake, and every line ends in CR LF, including the last.
  EXPECT_EQ(t.w.FileContent(log),
            "UNINSTALL LOG FOR Notes: 2/1\r\n12/12/2026 10:00:00 PM\r\n\r\nDeleted: C:\\App\\a.txt\r\n"
            "In use, deleted at the next restart: C:\\App\\app.exe\r\n");
}

TEST(Session, OnlyAWebPageIsOpenedAfterTheRemoval) {
  struct Case {
    const char* url;
    const char* opened;
  };
  const Case cases[] = {{"https://example.com/bye", "https://example.com/bye"},
                        {"HTTP://example.com", "HTTP://example.com"},
                        {"www.example.com/bye", "http://www.example.com/bye"},
                        {"C:\\Windows\\system32\\cmd.exe", ""},
                        {"file:///C:/x.exe", ""},
                        {"", ""}};
  for (const Case& c : cases) {
    UninstallDefinition d = Notes();
    d.OpenUrl = c.url;
    EXPECT_EQ(WebPageToOpen(d), c.opened) << c.url;
  }
}

}  // namespace
}  // namespace nyx::uninstall
