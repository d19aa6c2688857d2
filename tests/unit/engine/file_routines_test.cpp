/*
 * Unit tests for the engine's file routines, each run against a fresh TestRun whose
 * test::FakeWindows holds the files, folders, attributes and version data that the case sets up.
 * The tests cover version comparison and its log lines, the version reader, long-path prefixing,
 * existence and attribute checks, the writability probe, folder-path creation with its record of
 * made folders, pattern search with its cap, and single-file copying. Most tests are table-driven:
 * a local Case struct lists inputs and expected results, and each row builds its own TestRun so no
 * state carries from one row to the next.
 */
#include "engine/file_routines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;
using Paths = std::vector<std::string>;

// Path of the log file that the logging tests create in the fake file system and then read back to
// see what CompareVersions wrote.
constexpr char kLog[] = "C:\\TEMP\\log.txt";

// Upper-cases every path and then sorts, so a result found in any order and any letter case equals
// the expected set; {"c:\\b", "C:\\A"} becomes {"C:\\A", "C:\\B"}. The vector is taken by value,
// so the caller's list is left untouched.
Paths Sorted(Paths paths) {
  for (auto& p : paths) p = Upper(p);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The fake keeps folder names upper-cased; compare paths without case.
Paths UpperAll(Paths paths) {
  // Unlike Sorted this keeps the order, so the search tests can still check the order in which
  // paths were found.
  for (auto& p : paths) p = Upper(p);
  return paths;
}

// --- versions -------------------------------------------------------------------

TEST(CompareVersions, ComparesPaddedPartsAsOneNumber) {
  struct Case {
    const char* first;
    const char* second;
    int expected;  // -1 equal, 1 first greater, 0 first smaller
  };
  // Each part is zero-padded to the width of the longer matching part and the parts are joined
  // into one number; "1.2" against "1.10" pads the 2 to 02, giving 102 against 110, so the first
  // is smaller and the code is 0.
  const Case cases[] = {
      {"1.2", "1.10", 0},  // 02 against 10
      {"1.10", "1.2", 1},
      {"2.0", "10.0", 0},
      {"5.1.2600.5512", "5.1.2600.0", 1},
      {"5.1.2600.0", "5.1.2600.5512", 0},
      {"3", "3.0", -1},              // no dot: ".0" is appended
      {"1.2.3.4.5", "1.2.3.5", -1},  // the last part takes the fourth place
      {"1.2.3", "1.2.3.0", -1},      // a missing part pads to 0
      {" 1 . 2 ", "1.2", -1},        // parts are trimmed
      {".5", "0.5", -1},             // an empty first part is 0
      {"", "0", -1},
      {"1.0b", "1.0", 0},  // 10b reads as 10, against 100
      {"v2.0", "1.0", 0},  // no leading digit reads as 0
      // Parts beyond any machine number still compare exactly.
      {"1.99999999999999999999", "1.99999999999999999998", 1},
      {"1.99999999999999999999", "2.0", 0},
      {"123456789012345678901234567890", "123456789012345678901234567891.0", 0},
      {"18446744073709551616.0", "18446744073709551615.0", 1},
      {"00018446744073709551616.1", "18446744073709551616.1", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " vs " + c.second);
    TestRun run;
    // The last argument true keeps the compare quiet, so these rows need no log file.
    EXPECT_EQ(CompareVersions(run.ctx, c.first, c.second, true), c.expected);
  }
}

TEST(CompareVersions, LogsBothNumbersWithoutLeadingZerosUnlessQuiet) {
  struct Case {
    const char* first;
    const char* second;
    const char* logged1;
    const char* logged2;
  };
  const Case cases[] = {
      {"0.5", "0.10", "5", "10"},
      {"x", "0.0", "0", "0"},
      {"1.99999999999999999999", "1.2", "199999999999999999999", "100000000000000000002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    TestRun run;
    // Log lines reach a file only once ctx.Log.File is set, so each row opens one first.
    run.ctx.Log.File = run.windows.CreateFileForWriting(kLog);
    CompareVersions(run.ctx, c.first, c.second, false);
    const std::string log = run.windows.FileContent(kLog);
    // Each joined number is logged without its leading zeros; "x" has no leading digit and logs as
    // 0, and the twenty-digit part forces the 2 of "1.2" to be padded to twenty digits, so the
    // target logs as 1 followed by nineteen zeros and a 2.
    const std::string source = std::string(" - Source version compare: ") + c.logged1 + "\r\n";
    const std::string target = std::string(" - Target version compare: ") + c.logged2 + "\r\n";
    EXPECT_TRUE(Contains(log, source)) << log;
    EXPECT_TRUE(Contains(log, target)) << log;
    // The source line must come before the target line in the log.
    EXPECT_LT(log.find(source), log.find(target));
  }
  TestRun quiet;
  quiet.ctx.Log.File = quiet.windows.CreateFileForWriting(kLog);
  // With the quiet flag set nothing at all is written, even though a log file is open.
  CompareVersions(quiet.ctx, "1.0", "2.0", true);
  EXPECT_EQ(quiet.windows.FileContent(kLog), "");
}

TEST(cVersion, ReadsTheFourPartsAndClearsThemForAFileWithoutVersion) {
  TestRun run;
  run.windows.AddFile("C:\\App\\new.dll", "x");
  run.windows.AddFile("C:\\App\\plain.dll", "x");
  // The fake keys version data by the upper-cased path. Each value packs two 16-bit halves: (5 <<
  // 16) | 1 gives major 5 and minor 1, and the second word gives revision 2600 and build 65535,
  // the largest a half can hold.
  run.windows.fileVersions["C:\\APP\\NEW.DLL"] = {(5u << 16) | 1, (2600u << 16) | 65535};
  cVersion v(run.windows);
  v.SetFileName("C:\\App\\new.dll");
  EXPECT_TRUE(v.VersionInfoSuccess);
  EXPECT_EQ(v.FileMajor, 5u);
  EXPECT_EQ(v.FileMinor, 1u);
  EXPECT_EQ(v.FileRevision, 2600u);
  EXPECT_EQ(v.FileBuild, 65535u);
  EXPECT_EQ(v.Text(), "5.1.2600.65535");

  // The copy step reuses one reader: nothing of the last file may stay.
  v.SetFileName("C:\\App\\plain.dll");
  EXPECT_FALSE(v.VersionInfoSuccess);
  EXPECT_EQ(v.Text(), "0.0.0.0");
  // A file that does not exist fails the same way.
  v.SetFileName("C:\\App\\missing.dll");
  EXPECT_FALSE(v.VersionInfoSuccess);
}

// --- existence and attributes ---------------------------------------------------

// The prefix goes only where the plain calls would not reach the path: too
// long for them, or a name whose trailing dot or space they would cut off.
// A short plain path is left as it is (the prefix makes every call dearer).
TEST(LongPath, PrefixesOnlyPathsThePlainCallsWouldNotReach) {
  // Both paths are long enough to need the prefix; the share path keeps its leading two
  // backslashes so the share form can be checked.
  const std::string deep = "C:\\" + std::string(250, 'd') + "\\b.txt";
  const std::string deepShare = "\\\\server\\share\\" + std::string(250, 'd');
  struct Case {
    std::string path, longForm;
  };
  // Short drive, share and ".." paths stay as they are; a long drive path gains "\\?\", and a long
  // share path has its leading two backslashes replaced by "\\?\UNC\". A name ending in a dot or a
  // folder ending in a space is prefixed even when short, and an already prefixed path is never
  // prefixed again.
  const Case cases[] = {
      {"C:\\A\\b.txt", "C:\\A\\b.txt"},
      {"\\\\server\\share\\b.txt", "\\\\server\\share\\b.txt"},
      {"C:\\A\\..\\b.txt", "C:\\A\\..\\b.txt"},
      {deep, "\\\\?\\" + deep},
      {deepShare, "\\\\?\\UNC\\" + deepShare.substr(2)},
      {"C:\\A\\b.", "\\\\?\\C:\\A\\b."},
      {"C:\\A \\b.txt", "\\\\?\\C:\\A \\b.txt"},
      {"\\\\?\\C:\\A", "\\\\?\\C:\\A"},
      {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share"},
  };
  for (const auto& c : cases) {
    TestRun run;
    // With UseLongPathApi off every path comes back unchanged, the long ones included.
    EXPECT_EQ(LongPath(run.ctx, c.path), c.path);
    run.ctx.UseLongPathApi = true;
    EXPECT_EQ(LongPath(run.ctx, c.path), c.longForm) << c.path;
  }
}

// A folder with a plain, a normal-only, a hidden file and a subfolder.
void AddSampleFolder(test::FakeWindows& w) {
  w.AddFile("C:\\App\\notes.txt", "n");
  // Given only the normal attribute, this file reads back as 0, which the existence tests use.
  w.AddFile("C:\\App\\plain.dat", "p", attr::Normal);
  w.AddFile("C:\\App\\hidden.dat", "h", attr::Hidden);
  w.AddFolder("C:\\App\\Sub");
}

TEST(FileRoutines, AttributesReachTheFileWithAndWithoutLongPaths) {
  for (bool longPaths : {false, true}) {
    SCOPED_TRACE(longPaths);
    TestRun run;
    run.ctx.UseLongPathApi = longPaths;
    AddSampleFolder(run.windows);
    EXPECT_EQ(GetAttributesLong(run.ctx, "C:\\App\\plain.dat"), 0u);  // normal alone is 0
    EXPECT_EQ(GetAttributesLong(run.ctx, "C:\\App\\hidden.dat"), attr::Hidden);
    EXPECT_EQ(GetAttributesLong(run.ctx, "C:\\App\\Sub"), attr::Directory);
    // A missing path gives nullopt rather than 0, so 0 remains a valid result for a normal file.
    EXPECT_EQ(GetAttributesLong(run.ctx, "C:\\App\\missing.dat"), std::nullopt);

    EXPECT_TRUE(SetAttributesLong(run.ctx, "C:\\App\\notes.txt", attr::ReadOnly | attr::Archive));
    EXPECT_EQ(run.windows.FileAttributes("C:\\App\\notes.txt"), attr::ReadOnly | attr::Archive);
    // Setting attributes on a missing path reports failure instead of creating anything.
    EXPECT_FALSE(SetAttributesLong(run.ctx, "C:\\App\\missing.dat", attr::Archive));
  }
}

TEST(FileExists, ListsPlainFilesAndFallsBackToAttributes) {
  struct Case {
    const char* path;
    bool exists;
  };
  // The listing only reports plain files, so a hidden file is found by name through the attribute
  // fallback but never through a wildcard, since a wildcard is never checked by attributes.
  const Case cases[] = {
      {"C:\\App\\notes.txt", true},
      {"c:\\app\\NOTES.TXT", true},
      {"C:\\App\\*.txt", true},  // a wildcard: any matching file
      {"C:\\App\\n?tes.*", true},
      {"C:\\App\\*.doc", false},
      {"C:\\App\\plain.dat", true},   // found by the listing; its attributes read 0
      {"C:\\App\\hidden.dat", true},  // not listed as plain; found by its attributes
      {"C:\\App\\h*.dat", false},     // only a hidden file matches the wildcard
      {"C:\\App\\Sub", true},         // a folder passes the attribute test
      {"C:\\App\\missing.txt", false},
      {"C:\\Nowhere\\missing.txt", false},
      {"C:\\Nowhere\\*.txt", false},
      {"", false},
  };
  // Every row runs with long paths off and on; the answer must not change.
  for (bool longPaths : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (longPaths ? " long" : ""));
      TestRun run;
      run.ctx.UseLongPathApi = longPaths;
      AddSampleFolder(run.windows);
      EXPECT_EQ(FileExists(run.ctx, c.path), c.exists);
    }
}

TEST(FolderExists, NeedsTheDirectoryBit) {
  struct Case {
    const char* path;
    bool exists;
  };
  // A trailing backslash, a different letter case and a bare drive all pass; a file fails because
  // it lacks the directory bit.
  const Case cases[] = {
      {"C:\\App", true},        {"C:\\App\\", true},         {"C:\\APP\\SUB", true},
      {"C:", true},             {"C:\\App\\notes.txt", false}, {"C:\\Nowhere", false},
  };
  for (bool longPaths : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      TestRun run;
      run.ctx.UseLongPathApi = longPaths;
      AddSampleFolder(run.windows);
      EXPECT_EQ(FolderExists(run.ctx, c.path), c.exists);
    }
}

TEST(TestFolderWritable, WritesAndRemovesItsTraces) {
  struct Case {
    const char* name;
    const char* path;
    bool exists, readOnly, testFileInUse;
    bool writable;
  };
  // A missing folder is made for the probe and removed again; it can only be made when its parent
  // exists, and a probe file that cannot be written makes the folder count as not writable even
  // when the folder was made.
  const Case cases[] = {
      {"writable", "C:\\Data", true, false, false, true},
      {"trailing backslash", "C:\\Data\\", true, false, false, true},
      {"read-only", "C:\\Data", true, true, false, false},
      {"missing: made for the test", "C:\\Data", false, false, false, true},
      {"missing, parent missing", "C:\\No\\Data", false, false, false, false},
      {"test file cannot be written", "C:\\Data", true, false, true, false},
      {"missing, test file cannot be written", "C:\\Data", false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun run;
    if (c.exists) run.windows.AddFile("C:\\Data\\keep.txt", "k");
    if (c.readOnly) run.windows.MakeFolderReadOnly("C:\\Data");
    // Marking the probe file's name in use makes writing it fail.
    if (c.testFileInUse) run.windows.MarkInUse("C:\\Data\\kdjkfjpop.dat");
    // Snapshot of the folders, so the test can check afterwards that any folder made for the probe
    // was removed.
    const auto before = run.windows.Folders();

    EXPECT_EQ(TestFolderWritable(run.ctx, c.path), c.writable);
    EXPECT_EQ(run.windows.Folders(), before);  // test folder and made folder gone again
    EXPECT_FALSE(run.windows.HasFile("C:\\Data\\kdjkfjpop.dat"));
    if (c.writable) {  // one backslash joins folder and name
      EXPECT_EQ(run.windows.deletedFiles, Paths{"C:\\Data\\kdjkfjpop.dat"});
    }
  }
}

TEST(TestFolderWritable, WritesTheLineH) {
  // Deleting the test file fails when it is in use after writing; the
  // content written is then still there to read.
  struct InUseAfterWrite : test::FakeWindows {
    // Only deletes of the probe file fail here; every other delete goes through the base fake.
    bool DeleteOneFile(const std::string& path) override {
      if (Contains(path, "kdjkfjpop")) return false;
      return FakeWindows::DeleteOneFile(path);
    }
  };
  InUseAfterWrite w;
  test::HeadlessHost host;
  // The RunContext is built by hand because this test needs the derived fake instead of the one
  // inside TestRun.
  RunContext ctx(w, host);
  w.AddFolder("C:\\Data");
  // A probe file that cannot be deleted makes the check fail; its written content stays readable,
  // and the test folder is still gone.
  EXPECT_FALSE(TestFolderWritable(ctx, "C:\\Data"));
  EXPECT_EQ(w.FileContent("C:\\Data\\kdjkfjpop.dat"), "H\r\n");
  EXPECT_FALSE(w.FolderExists("C:\\Data\\1928283Test"));
}

// --- folder creation ----------------------------------------------------------

TEST(CreateFolderPath, CreatesTheMissingLevelsAndRecordsThemDeepestFirst) {
  TestRun run;
  run.windows.AddFolder("C:\\A");
  // An entry recorded by earlier work must survive; new folders are appended after it.
  run.ctx.Run.CreatedFolders = {"C:\\Earlier"};
  FolderError error;
  // Error mode 1, errors not ignored, recording on, attributes not copied, attribute value 0.
  EXPECT_TRUE(CreateFolderPath(run.ctx, "C:\\A\\B\\C", 1, false, false, false, 0, error));
  EXPECT_FALSE(error.Failed);
  EXPECT_TRUE(run.windows.FolderExists("C:\\A\\B\\C"));
  // Only the levels actually made are recorded, deepest first: C, then B. C:\A already existed, so
  // it is not recorded.
  EXPECT_EQ(run.ctx.Run.CreatedFolders, (Paths{"C:\\Earlier", "C:\\A\\B\\C", "C:\\A\\B"}));

  // Again: everything exists, nothing is made or recorded, and that is no error.
  EXPECT_TRUE(CreateFolderPath(run.ctx, "C:\\A\\B\\C", 1, false, false, false, 0, error));
  EXPECT_FALSE(error.Failed);
  EXPECT_EQ(run.ctx.Run.CreatedFolders.size(), 3u);
}

TEST(CreateFolderPath, RecordingAttributesAndTrailingBackslash) {
  struct Case {
    const char* path;
    bool doNotRecord, copyAttributes;
    Paths recorded;
  };
  // doNotRecord leaves the list empty, a trailing backslash is dropped from the recorded path,
  // copyAttributes applies attr::Hidden to the made folders, and a chain whose top level is
  // missing records every level below the drive.
  const Case cases[] = {
      {"C:\\A\\B\\C", true, false, {}},
      {"C:\\A\\B\\", false, false, {"C:\\A\\B"}},
      {"C:\\A\\B\\C", false, true, {"C:\\A\\B\\C", "C:\\A\\B"}},
      {"C:\\New\\B", false, false, {"C:\\New\\B", "C:\\New"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TestRun run;
    run.windows.AddFolder("C:\\A");
    FolderError error;
    EXPECT_TRUE(CreateFolderPath(run.ctx, c.path, 1, false, c.doNotRecord, c.copyAttributes,
                                 attr::Hidden, error));
    EXPECT_TRUE(run.windows.FolderExists(c.path));
    EXPECT_EQ(run.ctx.Run.CreatedFolders, c.recorded);
    const auto entries = run.windows.ListFolder("C:\\A\\*");
    // B is the only entry in C:\A, so its Hidden bit shows whether the attributes were applied.
    const bool hidden = !entries.empty() && (entries[0].attributes & attr::Hidden);
    EXPECT_EQ(hidden, c.copyAttributes);
  }
}

TEST(CreateFolderPath, ErrorsCountOnlyForAnEntryWithErrorModeAboveZero) {
  struct Case {
    const char* path;
    int errorMode;
    bool ignoreErrors;
    bool failed;
    uint32_t number;
    const char* description;
  };
  // A failure is reported only when the error mode is above zero and errors are not ignored; modes
  // 0 and -1 or ignoreErrors return true with the error left clear, though no folder was made.
  const Case cases[] = {
      {"C:\\RO\\X\\Y", 1, false, true, 5, "Access is denied."},
      {"C:\\RO\\X\\Y", 2, false, true, 5, "Access is denied."},
      {"C:\\RO\\X\\Y", 0, false, false, 0, ""},
      {"C:\\RO\\X\\Y", -1, false, false, 0, ""},
      {"C:\\RO\\X\\Y", 1, true, false, 0, ""},
      // The descriptions are the system's texts of the error numbers.
      {"Q:\\X", 1, false, true, 3, "The system cannot find the path specified."},  // no such drive
      {"C:\\A\\file.txt", 1, false, true, 183,
       "Cannot create a file when that file already exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(c.errorMode));
    TestRun run;
    // A file already at C:\A\file.txt makes creating a folder of that name fail.
    run.windows.AddFile("C:\\A\\file.txt", "f");
    run.windows.AddFolder("C:\\RO");
    run.windows.MakeFolderReadOnly("C:\\RO");
    FolderError error;
    EXPECT_EQ(CreateFolderPath(run.ctx, c.path, c.errorMode, c.ignoreErrors, false, false, 0, error),
              !c.failed);
    EXPECT_EQ(error.Failed, c.failed);
    EXPECT_EQ(error.Number, c.number);
    EXPECT_EQ(error.Description, c.description);
    // The failed call leaves no level behind and records nothing.
    EXPECT_FALSE(run.windows.FolderExists("C:\\RO\\X"));
    EXPECT_TRUE(run.ctx.Run.CreatedFolders.empty());
  }
}

TEST(CreateFolderPath, AnEarlierFailureIsClearedByTheNextCall) {
  TestRun run;
  run.windows.AddFolder("C:\\A");
  // The error starts out marked as failed from an earlier call.
  FolderError error{true, 5, "Access denied"};
  // A successful call resets Failed, so a caller reusing one FolderError sees only the latest
  // outcome.
  EXPECT_TRUE(CreateFolderPath(run.ctx, "C:\\A\\B", 1, false, false, false, 0, error));
  EXPECT_FALSE(error.Failed);
}

// --- search ---------------------------------------------------------------------

TEST(FindFileList, MatchesFileNamesAgainstTheExtensionAndPrefix) {
  struct Case {
    const char* pattern;
    Paths found;  // names in C:\F
  };
  // Matching ignores case, and the extension may sit anywhere in the name, which is why
  // notes.txt.bak matches "*.txt".
  const Case cases[] = {
      {"*.*", {"b.txt", "notes.TXT", "notes.txt.bak", "readme.md", "xab.txt"}},
      {"*.txt", {"b.txt", "notes.TXT", "notes.txt.bak", "xab.txt"}},
      {"*.TXT", {"b.txt", "notes.TXT", "notes.txt.bak", "xab.txt"}},
      {"ab*.txt", {"xab.txt"}},  // the prefix lies anywhere before the extension
      {"b*.txt", {"b.txt", "xab.txt"}},
      {"bak*.txt", {}},    // "bak" comes after ".txt" in notes.txt.bak
      {"*.md", {"readme.md"}},
      {"readme.md", {"readme.md"}},  // without "*." the whole pattern is looked for
      {"*.doc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    TestRun run;
    for (const char* name : {"notes.TXT", "notes.txt.bak", "readme.md", "xab.txt", "b.txt"})
      run.windows.AddFile(std::string("C:\\F\\") + name, "x");
    // With FindKind::Files a folder is never returned, even one whose name matches the pattern.
    run.windows.AddFolder("C:\\F\\Docs.txt");  // folders ignore the pattern, files only here
    Paths found;
    // Arguments after the pattern: the kind, not recursive, and not appending to the list.
    FindFileList(run.ctx, "C:\\F", c.pattern, FindKind::Files, false, false, found);
    Paths expected;
    for (const auto& name : c.found) expected.push_back("C:\\F\\" + name);
    // Compared through Sorted because both order and case may differ from the expected list.
    EXPECT_EQ(Sorted(found), Sorted(expected));
  }
}

TEST(FindFileList, KindsRecursionAndOrder) {
  struct Case {
    FindKind kind;
    bool recursive;
    Paths found;  // in the order found
  };
  // The search is depth-first: a folder is reported and searched before the next entry of its
  // parent. Folders are reported whatever their name, while files must match the pattern, so
  // deep.doc never appears.
  const Case cases[] = {
      {FindKind::All, false, {"C:\\R\\ONE", "C:\\R\\top.txt"}},
      {FindKind::Files, false, {"C:\\R\\top.txt"}},
      {FindKind::Folders, false, {"C:\\R\\ONE"}},
      // Each folder is searched as soon as it is listed.
      {FindKind::All,
       true,
       {"C:\\R\\ONE", "C:\\R\\ONE\\TWO", "C:\\R\\ONE\\TWO\\deep.txt", "C:\\R\\ONE\\mid.txt",
        "C:\\R\\top.txt"}},
      {FindKind::Files,
       true,
       {"C:\\R\\ONE\\TWO\\deep.txt", "C:\\R\\ONE\\mid.txt", "C:\\R\\top.txt"}},
      {FindKind::Folders, true, {"C:\\R\\ONE", "C:\\R\\ONE\\TWO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.kind)) + (c.recursive ? " recursive" : ""));
    TestRun run;
    run.windows.AddFile("C:\\R\\top.txt", "x");
    run.windows.AddFile("C:\\R\\One\\mid.txt", "x");
    run.windows.AddFile("C:\\R\\One\\Two\\deep.txt", "x");
    run.windows.AddFile("C:\\R\\One\\Two\\deep.doc", "x");
    Paths found;
    // The trailing backslash of the folder is not doubled.
    FindFileList(run.ctx, "C:\\R\\", "*.txt", c.kind, c.recursive, false, found);
    // UpperAll because the fake reports folder names upper-cased; the order must still match
    // exactly.
    EXPECT_EQ(UpperAll(found), UpperAll(c.found));
  }
}

TEST(FindFileList, AppendsOrStartsAfresh) {
  struct Case {
    const char* folder;
    bool append;
    Paths found;
  };
  const Case cases[] = {
      {"C:\\F", true, {"earlier", "C:\\F\\a.txt"}},
      {"C:\\F", false, {"C:\\F\\a.txt"}},
      {"  ", true, {"earlier"}},  // a blank folder lists nothing
      {"  ", false, {}},
      {"C:\\Missing", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.append ? " append" : ""));
    TestRun run;
    run.windows.AddFile("C:\\F\\a.txt", "x");
    // The list starts with one earlier entry; without append it is cleared even when nothing is
    // found, as for the missing folder.
    Paths found = {"earlier"};
    FindFileList(run.ctx, c.folder, "*.*", FindKind::All, false, c.append, found);
    EXPECT_EQ(found, c.found);
  }
}

TEST(FindFileList, StopsAtOneHundredThousandPaths) {
  TestRun run;
  // One file more than the cap, plus one in Sub that only recursion reaches; the result stops at
  // exactly the cap.
  for (size_t i = 0; i <= kMaxFoundPaths; ++i)
    run.windows.AddFile("C:\\Big\\f" + std::to_string(i) + ".txt", "");
  run.windows.AddFile("C:\\Big\\Sub\\more.txt", "");
  Paths found;
  FindFileList(run.ctx, "C:\\Big", "*.txt", FindKind::Files, true, false, found);
  EXPECT_EQ(found.size(), kMaxFoundPaths);

  // Paths already in the list count towards the cap.
  Paths appended(kMaxFoundPaths - 1, "earlier");
  FindFileList(run.ctx, "C:\\Big\\Sub", "*.*", FindKind::All, false, true, appended);
  EXPECT_EQ(appended.size(), kMaxFoundPaths);
  EXPECT_EQ(Upper(appended.back()), "C:\\BIG\\SUB\\MORE.TXT");
}

// --- copy -------------------------------------------------------------------------

TEST(CopyOneFile, SystemCopyUnlessTheSourceIsOnACdThenAPlainCopy) {
  // The system's copy keeps the source's attributes; the plain copy makes a
  // new archive file. That shows which of the two made the target.
  struct Case {
    bool sourceOnCd;
    uint32_t targetAttributes;
  };
  // The system's copy keeps ReadOnly; the plain copy from a CD yields Archive.
  const Case cases[] = {{false, attr::ReadOnly}, {true, attr::Archive}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sourceOnCd);
    TestRun run;
    run.ctx.SourceOnCd = c.sourceOnCd;
    run.windows.AddFile("D:\\src\\a.dll", "content", attr::ReadOnly);
    run.windows.AddFile("C:\\App\\a.dll", "old");
    // 0 means success; the existing target with "old" content is replaced.
    EXPECT_EQ(CopyOneFile(run.ctx, "D:\\src\\a.dll", "C:\\App\\a.dll"), 0u);
    EXPECT_EQ(run.windows.FileContent("C:\\App\\a.dll"), "content");
    EXPECT_EQ(run.windows.FileAttributes("C:\\App\\a.dll"), c.targetAttributes);
  }
}

// The plain copy (a source on a CD, or when the system's copy fails) goes
// piece by piece: a file larger than a piece is never read whole.
TEST(CopyOneFile, ThePlainCopyNeverHoldsAWholeFile) {
  TestRun run;
  run.ctx.SourceOnCd = true;
  std::string big;
  // About one MiB of varying numbers, so a piece out of place would change the content.
  for (int i = 0; big.size() < (1u << 20); ++i) big += std::to_string(i) + ",";
  run.windows.AddFile("D:\\src\\big.cab", big);
  run.windows.AddFolder("C:\\App");
  EXPECT_EQ(CopyOneFile(run.ctx, "D:\\src\\big.cab", "C:\\App\\big.cab"), 0u);
  EXPECT_TRUE(run.windows.FileContent("C:\\App\\big.cab") == big) << "the copy is whole";
  // No read may take the whole file, and the largest single read must stay under a quarter of its
  // size.
  EXPECT_EQ(run.windows.wholeFileReads, 0);
  EXPECT_LT(run.windows.largestRead, big.size() / 4);
}

// A copy to a free name leaves anything already there as it is, whichever
// way the copy is made.
TEST(CopyOneFile, ToAFreeNameNeverReplacesWhatIsThere) {
  for (bool sourceOnCd : {false, true}) {
    SCOPED_TRACE(sourceOnCd);
    TestRun run;
    run.ctx.SourceOnCd = sourceOnCd;
    run.windows.AddFile("D:\\src\\a.dll", "new");
    run.windows.AddFile("C:\\App\\A.DLL", "mine", attr::Hidden);
    run.windows.AddFolder("C:\\App\\sub.dll");
    // The third argument asks for a free name: a target differing only in case counts as taken,
    // returns kErrorFileExists and keeps its content.
    EXPECT_EQ(CopyOneFile(run.ctx, "D:\\src\\a.dll", "C:\\App\\a.dll", true), kErrorFileExists);
    EXPECT_EQ(run.windows.FileContent("C:\\App\\A.DLL"), "mine");
    // A folder at the target name also counts as taken and is left in place.
    EXPECT_EQ(CopyOneFile(run.ctx, "D:\\src\\a.dll", "C:\\App\\sub.dll", true), kErrorFileExists);
    EXPECT_TRUE(run.windows.FolderExists("C:\\App\\sub.dll"));
    EXPECT_EQ(CopyOneFile(run.ctx, "D:\\src\\a.dll", "C:\\App\\b.dll", true), 0u);
    EXPECT_EQ(run.windows.FileContent("C:\\App\\b.dll"), "new");
  }
}

TEST(CopyOneFile, FailuresGiveTheErrorNumber) {
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    uint32_t error;
  };
  // Each case name tells which failure its row sets up; the number returned must match for both
  // copy paths.
  const Case cases[] = {
      {"missing source", "D:\\src\\missing.dll", "C:\\App\\a.dll", 2},
      {"missing target folder", "D:\\src\\a.dll", "C:\\Nowhere\\a.dll", 3},
      {"read-only target folder", "D:\\src\\a.dll", "C:\\RO\\a.dll", 5},
      {"read-only target", "D:\\src\\a.dll", "C:\\App\\locked.dll", 5},
      {"target in use", "D:\\src\\a.dll", "C:\\App\\busy.dll", 32},
  };
  for (bool sourceOnCd : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sourceOnCd ? " from CD" : ""));
      TestRun run;
      run.ctx.SourceOnCd = sourceOnCd;
      run.windows.AddFile("D:\\src\\a.dll", "content");
      run.windows.AddFile("C:\\App\\locked.dll", "old", attr::ReadOnly);
      run.windows.AddFile("C:\\App\\busy.dll", "old");
      // The target exists but is held in use, so it cannot be replaced.
      run.windows.MarkInUse("C:\\App\\busy.dll");
      run.windows.AddFolder("C:\\RO");
      run.windows.MakeFolderReadOnly("C:\\RO");
      EXPECT_EQ(CopyOneFile(run.ctx, c.source, c.target), c.error);
    }
}

}  // namespace
}  // namespace nyx
