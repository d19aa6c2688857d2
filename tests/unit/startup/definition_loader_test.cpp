/*
 * Checks how LoadDefinition finds, deciphers and limits the setup definition against the fake
 * Windows that TestRun provides. ChooseDefinitionSource is checked as a pure table over resource,
 * file, builder key, flag file and /PS. The loader tests stage resource 17, C:\dist\NYXset.dat,
 * the builder's registry key, the flag file and the command line, then call LoadDefinition and
 * inspect ctx.Definition.Lines. Stored builds each input in the form the loader reads, so expected
 * lines stay plain UTF-8 text. Failures show as ExpectExit's code (1603 where the run ends, -1
 * where it goes on) and as the notices the host recorded.
 */
#include "startup/definition_loader.h"

#include <gtest/gtest.h>

#include "core/private_folder.h"
#include "fake/test_context.h"
#include "format/definition_cipher.h"

namespace nyx {
namespace {

using test::TestRun;

// The notice that every failed source choice or over-long definition must show, compared word for
// word.
constexpr char kFilesMissing[] =
    "Setup Error! Did you extract your files?  This setup program could not access one or more "
    "of the files it needed.  If you received this program as a .ZIP file, make sure you EXTRACT "
    "all of the files to the same folder before running Setup.";

// Six lines, with a UTF-8 é to exercise the code-page round trip and a blank line the loader must
// keep.
const std::vector<std::string> kPlain = {"<PROGRAMINFO>", "NAME:Caf\xC3\xA9 App",
                                         "</PROGRAMINFO>", "", "<INSTALL>", "</INSTALL>"};

// The stored form of a definition: CR LF after every line, the cipher
// marker first when enciphered, code-page bytes.
Bytes Stored(test::FakeWindows& w, const std::vector<std::string>& lines, bool enciphered) {
  clsRCL cipher;
  // An enciphered definition opens with the marker on its own line; a plain one starts straight
  // with its first line.
  Bytes out = enciphered ? Bytes(kCipherMarker) + "\r\n" : Bytes();
  for (const auto& line : lines) {
    // Lines become code-page bytes before enciphering, the form the loader converts back.
    const Bytes ansi = w.Utf8ToAnsi(line);
    out += (enciphered ? cipher.EncipherDefinitionLine(ansi) : ansi) + "\r\n";
  }
  return out;
}

TEST(ChooseDefinitionSource, FollowsTheSourceTable) {
  using S = DefinitionSource;
  struct Case {
    bool resource, file, key, flag, ps;
    S expected;
  };
  // Taken together: a resource wins unless a file is present with the builder key or /PS; without
  // a resource a file needs the key or the flag file; /PS with no file gives None, but /PS beside
  // a lone file gives Fail.
  const Case cases[] = {
      // resource, file, builder key, flag file, /PS
      {true, false, false, false, false, S::Resource},
      {true, false, true, true, false, S::Resource},
      {true, false, false, false, true, S::None},
      {false, false, false, false, false, S::Fail},
      {false, false, false, false, true, S::None},
      {true, true, false, false, false, S::Resource},
      {true, true, false, true, false, S::Resource},  // the flag file only helps without resource
      {true, true, true, false, false, S::File},
      {true, true, false, false, true, S::File},
      {false, true, false, false, false, S::Fail},
      {false, true, true, false, false, S::File},
      {false, true, false, true, false, S::File},
      {false, true, false, false, true, S::Fail},  // /PS alone does not accept a lone file
  };
  // Bools stream as 0 and 1, so a failing row is reported like 10100.
  for (const auto& c : cases)
    EXPECT_EQ(ChooseDefinitionSource(c.resource, c.file, c.key, c.flag, c.ps), c.expected)
        << c.resource << c.file << c.key << c.flag << c.ps;
}

class LoadDefinitionTest : public ::testing::Test {
 protected:
  // File lookups are relative to the current folder, so the files below are placed in C:\dist.
  void SetUp() override { run.windows.SetCurrentFolder("C:\\dist"); }
  void Load() { LoadDefinition(run.ctx); }
  TestRun run;
};

TEST_F(LoadDefinitionTest, DeciphersAnEncipheredResource) {
  run.windows.rcData[17] = Stored(run.windows, kPlain, true);
  Load();
  std::vector<std::string> expected = kPlain;
  // The marker line stays in Lines as an empty string, so the result is one line longer than
  // kPlain.
  expected.insert(expected.begin(), "");  // the marker line is emptied
  EXPECT_EQ(run.ctx.Definition.Lines, expected);
  EXPECT_GE(run.host.doEventsCalls, 1);
}

TEST_F(LoadDefinitionTest, ReadsAPlainResourceAsItIs) {
  // The explicit length keeps the NUL in the bytes; the expected lines hold no junk, so reading
  // must stop at the NUL.
  run.windows.rcData[17] = Stored(run.windows, kPlain, false) + Bytes("\0junk\r\n", 7);
  Load();
  EXPECT_EQ(run.ctx.Definition.Lines, kPlain);
}

TEST_F(LoadDefinitionTest, UsesTheFileWhenTheBuilderSaysSo) {
  const std::vector<std::string> other = {"<PROGRAMINFO>", "NAME:From file", "</PROGRAMINFO>"};
  struct Case {
    const char* name;
    bool key, flag;
    const char* commandLine;
    bool fileUsed;
  };
  const Case cases[] = {
      {"nothing", false, false, "", false},
      {"flag file beside a resource", false, true, "", false},
      {"builder key", true, false, "", true},
      {"patch stub", false, false, "/PS", true},
  };
  for (const auto& c : cases) {
    TestRun r;
    r.windows.SetCurrentFolder("C:\\dist");
    // Both sources exist in every case: an enciphered resource and a plain file with a different
    // NAME.
    r.windows.rcData[17] = Stored(r.windows, kPlain, true);
    r.windows.AddFile("C:\\dist\\NYXset.dat", Stored(r.windows, other, false));
    if (c.key)
      r.windows.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\NYX Setup",
                               RegistryView::Bits32);
    if (c.flag) r.windows.AddFile("C:\\dist\\bp-nyxsetflag.dat", "");
    r.ctx.CommandLine = c.commandLine;
    LoadDefinition(r.ctx);
    EXPECT_EQ(r.ctx.Definition.Lines.at(1), c.fileUsed ? "NAME:From file" : kPlain[0]) << c.name;
  }
}

// With no resource, a key only in the 64-bit view does not admit the file, so the run ends with
// 1603.
TEST_F(LoadDefinitionTest, TheBuilderKeyIsLookedUpInThe32BitView) {
  run.windows.AddFile("C:\\dist\\NYXset.dat", Stored(run.windows, kPlain, false));
  run.windows.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\NYX Setup",
                             RegistryView::Bits64);
  EXPECT_EQ(run.ExpectExit([&] { Load(); }), 1603);
}

TEST_F(LoadDefinitionTest, AnEncipheredFileIsDeciphered) {
  // The flag file admits a lone file, and the file is deciphered too because it carries the
  // marker, which pushes NAME to index 2.
  run.windows.AddFile("C:\\dist\\NYXset.dat", Stored(run.windows, kPlain, true));
  run.windows.AddFile("C:\\dist\\bp-nyxsetflag.dat", "");
  Load();
  EXPECT_EQ(run.ctx.Definition.Lines.front(), "");
  EXPECT_EQ(run.ctx.Definition.Lines.at(2), "NAME:Caf\xC3\xA9 App");
}

TEST_F(LoadDefinitionTest, PatchStubWithoutFileLeavesTheDefinitionEmpty) {
  run.windows.rcData[17] = Stored(run.windows, kPlain, true);
  // /PS with a resource and no file chooses neither source, leaving zero lines for IndexSections
  // to reject.
  run.ctx.CommandLine = "/PS";
  Load();
  EXPECT_EQ(run.ctx.Definition.LineCount(), 0);
  // Indexing then ends the run with the missing-sections notice.
  EXPECT_EQ(run.ExpectExit([&] { IndexSections(run.ctx); }), 1603);
  EXPECT_EQ(run.NoticeTexts(), std::vector<std::string>{kMissingSectionsText});
}

TEST_F(LoadDefinitionTest, FailuresShowMessage34AndEndTheRun) {
  struct Case {
    const char* name;
    bool resource, file, flag;
  };
  const Case cases[] = {
      {"no definition anywhere", false, false, false},
      {"a lone file without the builder's permission", false, true, false},
  };
  for (const auto& c : cases) {
    TestRun r;
    r.windows.SetCurrentFolder("C:\\dist");
    // A NYXTEMP.GIF directly in the temp folder is not the run's; only the copy in the run's
    // private folder must be removed when the run ends.
    r.windows.AddFile("C:\\TEMP\\NYXTEMP.GIF", "someone else's");
    r.ctx.Folders.TempFolder = "C:\\TEMP";
    const std::string picture = InPrivateFolder(r.ctx, "NYXTEMP.GIF");
    r.windows.AddFile(picture, "gif");
    if (c.file) r.windows.AddFile("C:\\dist\\NYXset.dat", Stored(r.windows, kPlain, false));
    EXPECT_EQ(r.ExpectExit([&] { LoadDefinition(r.ctx); }), 1603) << c.name;
    EXPECT_EQ(r.NoticeTexts(), std::vector<std::string>{kFilesMissing}) << c.name;
    EXPECT_EQ(r.host.shown.at(0).caption, "Notice");
    EXPECT_FALSE(r.windows.HasFile(picture)) << "EndSetup cleans up";
    EXPECT_TRUE(r.windows.HasFile("C:\\TEMP\\NYXTEMP.GIF")) << "not the run's own";
  }
}

TEST_F(LoadDefinitionTest, AcceptsAtMost8000Lines) {
  // 8000 lines is the largest definition accepted; one more line fails like a missing file.
  for (int count : {8000, 8001}) {
    TestRun r;
    r.windows.SetCurrentFolder("C:\\dist");
    std::vector<std::string> lines(static_cast<size_t>(count), "x");
    r.windows.AddFile("C:\\dist\\NYXset.dat", Stored(r.windows, lines, false));
    r.windows.AddFile("C:\\dist\\bp-nyxsetflag.dat", "");
    const int exit = r.ExpectExit([&] { LoadDefinition(r.ctx); });
    if (count == 8000) {
      EXPECT_EQ(exit, -1);
      EXPECT_EQ(r.ctx.Definition.LineCount(), 8000);
    } else {
      EXPECT_EQ(exit, 1603);
      EXPECT_EQ(r.NoticeTexts(), std::vector<std::string>{kFilesMissing});
    }
  }
}

TEST_F(LoadDefinitionTest, DatDiagWritesThePlainTextBesideTheSetup) {
  run.windows.rcData[17] = Stored(run.windows, kPlain, true);
  run.ctx.CommandLine = "/datdiag";
  Load();
  const Bytes written = run.windows.FileContent("C:\\dist\\NYXset-noenc.dat");
  // The dump holds every loaded line, the emptied marker included, so it begins with a bare CR LF.
  EXPECT_EQ(written, "\r\n" + Stored(run.windows, kPlain, false));
}

TEST_F(LoadDefinitionTest, DatDiagInAFolderThatCannotBeWrittenStillLoads) {
  run.windows.rcData[17] = Stored(run.windows, kPlain, true);
  run.windows.MakeFolderReadOnly("C:\\dist");
  // The switch in capitals also triggers the dump; the test only requires that loading goes on
  // when the dump cannot be written.
  run.ctx.CommandLine = "/DATDIAG";
  Load();
  EXPECT_FALSE(run.windows.HasFile("C:\\dist\\NYXset-noenc.dat"));
  // 7 lines: the emptied marker plus the six of kPlain.
  EXPECT_EQ(run.ctx.Definition.LineCount(), 7);
}

TEST(IndexSections, MissingSectionsEndTheRunWithTheirNotice) {
  TestRun r;
  // <install> opens the section, but nothing closes it.
  r.ctx.Definition.Lines = {"<PROGRAMINFO>", "</PROGRAMINFO>", "<install>"};
  r.ctx.Flags.Timer1Running = true;
  EXPECT_EQ(r.ExpectExit([&] { IndexSections(r.ctx); }), 1603);
  // Ending the run also stops the timer.
  EXPECT_FALSE(r.ctx.Flags.Timer1Running);
  EXPECT_EQ(r.NoticeTexts(), std::vector<std::string>{kMissingSectionsText});
}

TEST(IndexSections, AcceptsACompleteDefinition) {
  TestRun r;
  r.ctx.Definition.Lines = kPlain;
  IndexSections(r.ctx);
  // Open is 5 for a section whose opening tag stands at index 4 of kPlain.
  EXPECT_EQ(r.ctx.Definition.Range(Section::Install).Open, 5);
  EXPECT_TRUE(r.host.shown.empty());
}

}  // namespace
}  // namespace nyx
