// What paths of an uninstall definition file may name: their form, the
// folders that are never emptied, and the wildcard match held to the
// pattern as written.
#include "uninstall/path_rules.h"

#include <gtest/gtest.h>

namespace nyx::uninstall {
namespace {

// The wildcards flag says whether '*' or '?' may appear at all, and even then only in the last
// part. So "C:\App\logs\*.log" is sound with the flag and unsound without it, and "C:\App\*\x.txt"
// fails either way. Each other unsound case shows one form that is refused: relative, dotted or
// trailing-blank parts, doubled or trailing separators, forward slashes, device prefixes, streams,
// angle-bracket names, a bare server, and the empty path.
TEST(PathRules, OnlyFullPathsWithoutRelativeOrHiddenPartsHaveASoundForm) {
  struct Case {
    const char* path;
    bool wildcards;
    bool sound;
  };
  const Case cases[] = {
      {"C:\\Program Files\\App\\app.exe", false, true},
      {"d:\\App", false, true},
      {"\\\\server\\share\\App\\x.dll", false, true},
      {"C:\\App\\logs\\*.log", true, true},
      {"C:\\App\\logs\\a?.txt", true, true},
      {"C:\\App\\logs\\*.log", false, false},  // no wildcards where none belong
      {"C:\\App\\*\\x.txt", true, false},      // a wildcard in a folder part
      {"C:\\*\\x.txt", true, false},
      {"App\\x.txt", false, false},  // relative
      {"\\App\\x.txt", false, false},
      {"C:App\\x.txt", false, false},
      {"C:\\App\\..\\Windows\\x.dll", false, false},
      {"C:\\App\\.\\x.dll", false, false},
      {"C:\\Windows.\\x.dll", false, false},  // Windows drops the dot
      {"C:\\Windows \\x.dll", false, false},
      {"C:\\App\\\\x.dll", false, false},
      {"C:\\App\\x.dll\\", false, false},
      {"C:/Windows/x.dll", false, false},
      {"\\\\?\\C:\\Windows", false, false},
      {"\\\\.\\PhysicalDrive0", false, false},
      {"C:\\App\\x.dll:stream", false, false},
      {"C:\\App\\<FOLDERNOTFOUND>\\x.dll", false, false},
      {"\\\\server", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A sound form is one for which PathFormProblem reports nothing, hence the negation before
    // comparing with the expected flag.
    EXPECT_EQ(!PathFormProblem(c.path, c.wildcards), c.sound);
  }
}

// The protected folders include a short form, "C:\PROGRA~1", so "C:\Program Files" is protected
// only when its short form comes along in the forms list. Roots and UNC shares are always
// protected. So is every folder above a protected one. A folder or file below one is not.
TEST(PathRules, RootsProtectedFoldersAndTheFoldersAboveThemAreProtected) {
  ProtectedPlaces places;
  places.Folders = {"C:\\WINDOWS", "C:\\Documents and Settings\\me\\My Documents",
                    "C:\\PROGRA~1"};
  struct Case {
    // All the names of one path, such as its long and short form. The path is protected as soon as
    // any one of them is.
    std::vector<std::string> forms;
    bool isProtected;
  };
  const Case cases[] = {
      {{"C:\\"}, true},
      {{"C:"}, true},
      {{"\\\\server\\share"}, true},
      {{"\\\\server\\share\\"}, true},
      {{"c:\\windows"}, true},
      {{"C:\\Documents and Settings"}, true},  // above a protected folder
      {{"C:\\Documents and Settings\\me"}, true},
      {{"C:\\Documents and Settings\\me\\My Documents"}, true},
      {{"C:\\Documents and Settings\\me\\My Documents\\Notes"}, false},
      {{"C:\\WINDOWS\\system32\\notes.dll"}, false},  // a file in it may go
      {{"C:\\Program Files", "C:\\PROGRA~1"}, true},  // its short form is protected
      {{"C:\\Program Files\\App"}, false},
      {{"C:\\WINDOWSX"}, false},
      {{"\\\\server\\share\\App"}, false},
  };
  // Case "C:\WINDOWSX" shows that a protected name must end at a separator, not merely begin the
  // path, and "c:\windows" shows the match ignores case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forms.front());
    EXPECT_EQ(IsProtected(c.forms, places), c.isProtected);
  }
}

// Anything at or under a NoGroups folder is refused, with case ignored and the match ending at a
// separator, so "C:\Windows2" is allowed.
TEST(PathRules, NoGroupOfFilesInTheWindowsFolder) {
  ProtectedPlaces places;
  places.NoGroups = {"C:\\WINDOWS"};
  EXPECT_TRUE(InNoGroupPlace({"C:\\WINDOWS\\system32"}, places));
  EXPECT_TRUE(InNoGroupPlace({"C:\\Windows\\Installer"}, places));
  EXPECT_FALSE(InNoGroupPlace({"C:\\Program Files\\App"}, places));
  EXPECT_FALSE(InNoGroupPlace({"C:\\Windows2"}, places));
}

// Matching ignores case. '?' takes exactly one character. A trailing ".*" also takes a name with
// no dot, so "readme.*" matches "readme". "*.log" refuses "a.logx", so the pattern is held to the
// name as written, not to a shortened form of it.
TEST(PathRules, PatternsMatchAsWrittenNotThroughShortNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.log", "a.log", true},       {"*.log", "A.LOG", true},
      {"*.log", "a.logx", false},     {"*.log", "a.log.txt", false},
      {"*.*", "readme", true},        {"*", "anything.at.all", true},
      {"a?.txt", "ab.txt", true},     {"a?.txt", "abc.txt", false},
      {"readme.*", "readme", true},   {"readme.*", "readme.txt", true},
      {"data*", "data.bin", true},    {"*x*", "abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches);
  }
}

// The accepted names show that blanks are allowed. The refused ones show that separators of either
// kind, wildcards, a drive colon, "." or "..", a trailing dot and the empty name are not.
TEST(PathRules, PlainFileNames) {
  for (const char* name : {"a.dll", "ovindex.dat", "64BITNYXx.dll", "name with blanks.txt"})
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  for (const char* name : {"", ".", "..", "..\\x.dll", "a\\b", "*.dll", "C:x", "a.dll.", "a/b"})
    EXPECT_FALSE(IsPlainFileName(name)) << name;
}

}  // namespace
}  // namespace nyx::uninstall
