// The patch window: its states, and a patch applied to the installed program.
#include "ui/patch_window.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/settings_parser.h"
#include "engine/uninstall_support.h"
#include "engine/upgrades.h"
#include "fake/test_context.h"
#include "flow/install_driver.h"
#include "format/setup_definition.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;
using Lines = std::vector<std::string>;

// The folder where the installed Notes 1.0 lives; the patch must find it and write there.
constexpr char kNotes[] = "C:\\Program Files\\Notes";
// The uninstall registry path. Entries below it are named by program and version with a trailing
// blank, as in "Notes 1.0 ".
constexpr char kKey[] = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";

// "Notes Fix" 1.1, a patch of "Notes 1.0", with Notes 1.0 installed (or not).
struct PatchRun : TestRun {
  // The window holds the flow, and window is declared after flow so it is destroyed first.
  std::unique_ptr<InstallFlow> flow;
  std::unique_ptr<ui::PatchWindow> window;

  // Builds the definition from fixed program info plus the extra programInfo and misc lines, then
  // seeds the fake computer with folders and the 1.1 source file. When installed is set, it also
  // adds a Notes 1.0 install with its uninstall data and registry entry.
  explicit PatchRun(bool installed = true, Lines misc = {}, Language language = Language::English,
                    Lines programInfo = {}) {
    Lines lines = {"<PROGRAMINFO>", "NAME:Notes Fix", "VERSION: 1.1", "TYPE:Patch",
                   "PATCHTHIS:Notes 1.0"};
    lines.insert(lines.end(), programInfo.begin(), programInfo.end());
    lines.insert(lines.end(), {"</PROGRAMINFO>", "<MISCELLANEOUS>"});
    lines.insert(lines.end(), misc.begin(), misc.end());
    lines.insert(lines.end(), {"</MISCELLANEOUS>", "<INSTALL>", "notes.exe<TO><PROGRAMFOLDER>",
                               "</INSTALL>"});
    ctx.Definition.Lines = lines;
    // Indexed after every line is in place and before WireSectionReaders and ParseSettings read
    // the sections.
    BuildSectionIndex(ctx.Definition);
    ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
    ctx.Language = language;
    ctx.Os.PlatformId = 2;
    ctx.Os.IsNt = true;
    ctx.Os.MajorVersion = 6;
    ctx.Os.MinorVersion = 1;
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    windows.specialFolders[0x26] = "C:\\Program Files";
    for (const char* folder : {"C:\\Program Files", "C:\\TEMP", "C:\\dist", "C:\\WINDOWS\\system32"})
      windows.AddFolder(folder);
    windows.AddRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE", RegistryView::Bits32);
    windows.AddFile("C:\\dist\\notes.exe", "MZ notes 1.1");
    windows.SetCurrentFolder("C:\\dist");
    WireSectionReaders(ctx);
    // Uses the real search for an earlier installation, so the patch finds Notes 1.0 through the
    // registry entry added below.
    ctx.installWindowHooks.FindEarlierInstallation = FindEarlierInstallation;
    if (installed) {
      windows.AddFolder(kNotes);
      windows.AddFile(std::string(kNotes) + "\\notes.exe", "MZ notes 1.0");
      windows.AddFile(std::string(kNotes) + "\\Uninstall-Notes.exe", "MZ uninstaller");
      // Uninstall data with an empty file list and the end marker. It is hidden and read-only like
      // a real install, yet the patch must still append to it.
      windows.AddFile(std::string(kNotes) + "\\NYXun.dat",
                      "<UNINSTALLFILES>\r\n</UNINSTALLFILES>\r\n\r\n"
                      "*****END OF UNINSTALL DEFINITION FILE FOR Notes 1.0 *****\r\n",
                      attr::Hidden | attr::ReadOnly);
      // The key name keeps the trailing blank after the version; the UninstallString names the
      // uninstaller and this data file.
      windows.AddRegistryString(RegistryRoot::LocalMachine, std::string(kKey) + "Notes 1.0 ",
                                "UninstallString",
                                MakeUninstallString(std::string(kNotes) + "\\Uninstall-Notes.exe",
                                                    std::string(kNotes) + "\\NYXun.dat"),
                                RegistryView::Bits32);
    }
    // The early pass fills DeclaredType, which is copied into State.Type before InstallFlow loads;
    // the window is made only after Load.
    ParseSettings(ctx, ParsePass::Early);
    ctx.State.Type = ctx.Settings.DeclaredType;
    flow = std::make_unique<InstallFlow>(ctx);
    flow->Load();
    window = std::make_unique<ui::PatchWindow>(*flow);
  }
  ui::Form& form() { return window->form(); }
  // Both return the exit code with which the call ended the run; the tests read -1 as the window
  // staying open.
  int Load() { return ExpectExit([&] { window->Load(); }); }
  int Next() { return ExpectExit([&] { window->Next(); }); }
};

TEST(PatchWindow, TellsWhatItWillPatch) {
  struct Case {
    const char* what;
    Lines misc;
    Lines programInfo;
    bool descriptionShown;
    std::string info, instructions;
  };
  // Ends in two spaces because the second sentence is appended to it.
  const std::string applyTo = "Click 'Next' to apply this patch to Notes 1.0.  ";
  // With PATCHINFO, the description shows and the instructions carry the removal note. Without it,
  // the apply line moves up into lblPatchInfo and the instructions are empty.
  const Case cases[] = {
      {"described, removable", {}, {"PATCHINFO:Fixes the printing of long notes."}, true,
       "Fixes the printing of long notes.", applyTo + "This patch can be removed later if you so choose."},
      {"no description, not removable", {}, {"UNINSTALLSUPPORT:0"}, false,
       applyTo + "Once applied, this patch cannot be removed.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PatchRun run(true, c.misc, Language::English, c.programInfo);
    ASSERT_EQ(run.Load(), -1);
    const ui::Form& f = run.form();
    // Caption and title keep the blank that follows the version.
    EXPECT_EQ(f.caption, "Notes Fix 1.1 ");
    EXPECT_EQ(f["lblPatchTitle"].text, "Notes Fix 1.1 ");
    EXPECT_EQ(f["lblPatchDescriptionTitle"].visible, c.descriptionShown);
    EXPECT_EQ(f["lblPatchInfo"].text, c.info);
    EXPECT_EQ(f["lblPatchInstructions"].text, c.instructions);
    EXPECT_TRUE(f["cmdPatchNext"].visible);
    EXPECT_EQ(f["cmdPatchNext"].text, "Next ->");
  }
}

TEST(PatchWindow, NothingToPatchOrAlreadyPatched) {
  struct Case {
    const char* what;
    bool installed, patched;
    std::string status;
  };
  // Without Notes 1.0, nothing is found; with it and a registry key for Notes Fix 1.1, the patch
  // counts as already applied.
  for (const Case& c : {Case{"nothing found", false, false, "Nothing found to update/patch."},
                        Case{"already installed", true, true,
                             "This update patch appears to already be installed."}}) {
    SCOPED_TRACE(c.what);
    PatchRun run(c.installed);
    if (c.patched)
      run.windows.AddRegistryKey(RegistryRoot::LocalMachine, std::string(kKey) + "Notes Fix 1.1 ",
                                 RegistryView::Bits32);
    ASSERT_EQ(run.Load(), -1);
    const ui::Form& f = run.form();
    EXPECT_EQ(f["lblPatchDescriptionTitle"].text, c.status);
    EXPECT_FALSE(f["lblPatchDescriptionTitle"].font.underline);
    // Either status hides Next and the info text, and Cancel moves to where Next stood.
    EXPECT_FALSE(f["cmdPatchNext"].visible || f["lblPatchInfo"].visible);
    EXPECT_EQ(f["cmdPatchCancel"].rect.left, f["cmdPatchNext"].rect.left);

    // A fresh PatchRun shows that a very silent run ends with 0 or 1603 and writes no nyxret.dat
    // in the setup folder.
    PatchRun silent(c.installed);
    silent.ctx.SilentLevel = SilentLevel::VerySilent;
    if (c.patched)
      silent.windows.AddRegistryKey(RegistryRoot::LocalMachine, std::string(kKey) + "Notes Fix 1.1 ",
                                    RegistryView::Bits32);
    // Already patched, the run's purpose holds; with nothing to patch it
    // failed.
    EXPECT_EQ(silent.Load(), c.patched ? 0 : 1603) << "a silent run ends without a word";
    EXPECT_FALSE(silent.windows.HasFile("C:\\dist\\nyxret.dat"));
  }
}

TEST(PatchWindow, WiderButtonsForTheLongerEuropeanWords) {
  for (Language language : {Language::English, Language::French, Language::Japanese}) {
    PatchRun run(true, {}, language);
    ASSERT_EQ(run.Load(), -1);
    const bool wide = language == Language::French;
    // French moves Cancel 2000 further left and widens Next by 1000; Japanese keeps the English
    // sizes.
    EXPECT_EQ(run.form()["cmdPatchCancel"].rect.left, wide ? 1600 : 3600);
    EXPECT_EQ(run.form()["cmdPatchNext"].rect.width, wide ? 2692 : 1692);
  }
}

// Next patches the found folder: the new file, the patch's own uninstall
// data beside the program's, the program's uninstall data running the
// patch's removal, the patch record and the Add/Remove entry of the update.
TEST(PatchWindow, NextAppliesThePatchToTheFoundProgram) {
  PatchRun run;
  ASSERT_EQ(run.Load(), -1);
  EXPECT_EQ(run.Next(), 0);
  const std::string notes = kNotes;
  EXPECT_EQ(run.windows.FileContent(notes + "\\notes.exe"), "MZ notes 1.1");
  // The patch's own uninstall data is written as NYXun1.dat beside the program's NYXun.dat.
  EXPECT_TRUE(run.windows.HasFile(notes + "\\NYXun1.dat"));
  // The program's data gains a line that runs its uninstaller on NYXun1.dat with /AUTO, so
  // removing Notes also removes the patch.
  const Lines programData = SplitFileLines(run.windows.FileContent(notes + "\\NYXun.dat"));
  EXPECT_NE(std::find(programData.begin(), programData.end(),
                      "\"" + notes + "\\Uninstall-Notes.exe\" \"" + notes + "\\NYXun1.dat\" /AUTO"),
            programData.end());
  // The patch record holds name and version around the fixed separator, ending in CRLF.
  EXPECT_EQ(run.windows.FileContent(notes + "\\nyxpatch.dat"), "Notes Fix/*\\ 1.1 \r\n");
  // The update's entry is keyed by patch name and version and is shown under the patched program's
  // name.
  EXPECT_EQ(run.windows.RegistryString(RegistryRoot::LocalMachine,
                                       std::string(kKey) + "Notes Fix 1.1 ", "DisplayName",
                                       RegistryView::Bits32),
            "Notes 1.0 - Update: Notes Fix 1.1 ");
  EXPECT_EQ(run.NoticeTexts(), Lines{"The update patch was installed successfully."});
}

TEST(PatchWindow, TheRestartIsOfferedOrRecorded) {
  struct Case {
    SilentLevel level;
    bool keepRunning;  // "do not restart now" ticked
    bool restarted;
  };
  for (const Case& c : {Case{SilentLevel::Interactive, false, true},
                        Case{SilentLevel::Interactive, true, false},
                        Case{SilentLevel::VerySilent, false, false}}) {
    // REBOOT:1 makes every case return 3010; only the restart itself differs.
    PatchRun run(true, {"REBOOT:1"});
    run.ctx.SilentLevel = c.level;
    bool restarted = false;
    // Replaces the restart action, so the test only records that it ran.
    run.ctx.finishingActions.RestartComputer = [&](RunContext&) { restarted = true; };
    run.host.interact = [&](ui::Form& f, ui::FormEvents& e) {
      // Only the notice is answered, and the test requires the no-restart box to be visible there.
      if (f.name != "Notice1") return;
      EXPECT_TRUE(f["chkNotReboot"].visible);
      if (c.keepRunning) HeadlessHost::Click(f, e, "chkNotReboot");
      HeadlessHost::Click(f, e, "Command1");
    };
    ASSERT_EQ(run.Load(), -1);
    EXPECT_EQ(run.Next(), 3010) << "patched, with a restart to come";
    EXPECT_EQ(restarted, c.restarted);
    // A very silent run shows no notice and never restarts; it leaves nyxrebtemp.dat holding PATCH
    // and 1 in the program folder.
    if (c.level == SilentLevel::VerySilent) {
      EXPECT_EQ(run.windows.FileContent(std::string(kNotes) + "\\nyxrebtemp.dat"), "PATCH\r\n1\r\n");
    } else {
      // Interactive runs put the restart message after the success line, joined by CRLF.
      EXPECT_EQ(run.NoticeTexts().at(0),
                "The update patch was installed successfully.\r\n" +
                    Message(run.ctx, msg::RestartNeeded));
    }
  }
}

}  // namespace
}  // namespace nyx
