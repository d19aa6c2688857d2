// The updater's command line as a setup writes it: the program's path
// (quoted or not, blanks and all), "/URL:", one "/DL:" per component, and
// "/RMODE" for chained components, which then install last-named first.
#include "update/update_command.h"

#include <gtest/gtest.h>

namespace nyx::update {
namespace {

using Names = std::vector<std::string>;

TEST(UpdateCommand, ReadsTheListAndTheNamesInInstallOrder) {
  struct Case {
    const char* line;
    const char* list;
    Names names;
  };
  const Case cases[] = {
      {"C:\\Temp\\NYXIU.exe /URL:https://h/list.txt /DL:MSI31", "https://h/list.txt", {"MSI31"}},
      // Unquoted from a folder with blanks, as a setup starts it.
      {"C:\\Documents and Settings\\Ann\\Local Settings\\Temp\\NYXIU.exe /URL:https://h/l /DL:A",
       "https://h/l", {"A"}},
      {"\"C:\\My Temp\\NYXIU.exe\" /url:https://h/l /dl:Visual C++ 2010  ", "https://h/l",
       {"Visual C++ 2010"}},
      {"NYXIU.exe /DL:A /URL:\"https://h/l\" /DL:B", "https://h/l", {"A", "B"}},
      // A chain: P requires R, which installs first.
      {"NYXIU.exe /URL:https://h/l /RMODE /DL:P /DL:R", "https://h/l", {"R", "P"}},
      {"NYXIU.exe /URL:https://h/l /rmode /DL:P /DL:R /DL:S", "https://h/l", {"S", "R", "P"}},
      // A name given twice installs once.
      {"NYXIU.exe /URL:https://h/l /DL:A /DL:B /DL:a", "https://h/l", {"A", "B"}},
      // A switch is one only at the start of a word.
      {"NYXIU.exe /URL:https://h/l?x=/DL:Z /DL:A", "https://h/l?x=/DL:Z", {"A"}},
      // The setup quotes the list's address as a whole word.
      {"C:\\Temp\\NYXIU.exe \"/URL:http://127.0.0.1:80/a b.txt\" /DL:A", "http://127.0.0.1:80/a b.txt",
       {"A"}},
      {"NYXIU.exe \"/URL:https://h/l /DL:Z\" /RMODE /DL:P /DL:R", "https://h/l /DL:Z", {"R", "P"}},
      {"NYXIU.exe /DL:A \"/URL:https://h/l\"", "https://h/l", {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const UpdateRequest r = ParseUpdateCommand(c.line);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.listAddress, c.list);
    EXPECT_EQ(r.names, c.names);
  }
}

TEST(UpdateCommand, RefusesALineItCannotUse) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"NYXIU.exe", "No component list was given (/URL:)."},
      {"NYXIU.exe /DL:A", "No component list was given (/URL:)."},
      {"NYXIU.exe /URL: /DL:A", "No component list was given (/URL:)."},
      {"NYXIU.exe /URL:https://h/l", "No component was named (/DL:)."},
      {"NYXIU.exe /URL:https://h/l /DL:", "\"\" is no component name (/DL:)."},
      {"NYXIU.exe /URL:https://h/l /DL:[A]", "\"[A]\" is no component name (/DL:)."},
      {"NYXIU.exe /URL:https://h/l /URL:https://i/l /DL:A", "The component list is given twice (/URL:)."},
      {"NYXIU.exe /URL:https://h/l /RMODE now /DL:A", "Unknown argument \"now\"."},
      {"NYXIU.exe \"/URL:https://h/l /DL:A", "A quoted argument is not closed."},
      {"NYXIU.exe \"/URL:https://h/l\"x /DL:A", "Unknown argument \"x\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseUpdateCommand(c.line).error, c.error);
  }
}

}  // namespace
}  // namespace nyx::update
