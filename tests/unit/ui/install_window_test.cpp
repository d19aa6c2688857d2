// The classic install window: its load, layout and handlers.
#include "ui/install_window.h"

#include <gtest/gtest.h>

#include "core/command_line.h"
#include "core/shutdown.h"
#include "fake/test_context.h"
#include "core/languages.h"
#include "format/setup_definition.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;
using Lines = std::vector<std::string>;

// Wraps body in the section's opening and closing tags, e.g. Section("GUI", {"X:1"}) gives
// {"<GUI>", "X:1", "</GUI>"}; body is taken by value, so the caller's vector is left as it was.
Lines Section(const std::string& name, Lines body) {
  body.insert(body.begin(), "<" + name + ">");
  body.push_back("</" + name + ">");
  return body;
}

// A setup of "App" 1.0 whose default folder is "C:\Program Files\App", with
// a recorder in place of every step of Install Now that reaches beyond the
// window.
struct ClassicRun : TestRun {
  // Each recorder appends one string here, in the order Install Now calls them; tests compare the
  // whole vector, so the exact wording of each entry matters.
  std::vector<std::string> calls;
  // Returned by the confirmFolder recorder; when false the recorder also clears DoingTheInstall,
  // as a declined confirmation does.
  bool confirmAnswer = true;
  // Outcome the run recorder reports; only Installed also records a complete install.
  RunResult runResult = RunResult::Installed;
  // Declared before window, because the constructor body builds the window from this flow.
  InstallFlow flow{ctx};
  std::unique_ptr<ui::InstallWindow> window;

  // `extra`: lines of PROGRAMINFO; `sections`: further sections.
  explicit ClassicRun(Lines extra = {}, Language languageBase = Language::English,
                      Lines sections = {}, bool programFiles = true) {
    // The fixed lines give the name App, version 1.0 and initial folder \App that every expected
    // text relies on; extra lines go in before the closing tag, so they land inside PROGRAMINFO.
    Lines lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0", "INITIALFOLDER:\\App"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    lines.insert(lines.end(), {"</PROGRAMINFO>", "<INSTALL>", "</INSTALL>"});
    lines.insert(lines.end(), sections.begin(), sections.end());
    ctx.Definition.Lines = lines;
    // The index must be rebuilt after any change to Lines; PlayNonAdministrator does the same
    // after it appends its section.
    BuildSectionIndex(ctx.Definition);
    // The trailing backslash is dropped by the load: InitCurrentDir comes out as "C:\dist".
    ctx.SetupFolder = "C:\\dist\\";
    ctx.Language = languageBase;
    ctx.Os.PlatformId = 2;
    ctx.Os.MajorVersion = 5;  // a Windows the load's checks accept
    // With programFiles false no program files folder exists, and the load falls back to the setup
    // folder.
    if (programFiles) {
      windows.specialFolders[0x26] = "C:\\Program Files";
      // These two subfolders appear in the folder list as BASIC and COMMON, upper case and in
      // sorted order.
      windows.AddFolder("C:\\Program Files\\Common");
      windows.AddFolder("C:\\Program Files\\Basic");
    }
    windows.AddFolder("D:\\");
    // The drive list shows these as "A:", "C:" and "D:"; A has no folders at all, so choosing it
    // behaves as an unreadable drive.
    ctx.installWindowHooks.ListDrives = [](RunContext&) {
      return std::vector<std::string>{"A", "C", "D"};
    };
    // The window receives recorders in place of the real steps, so Install Now never reaches past
    // the window.
    window = std::make_unique<ui::InstallWindow>(flow, Recorders());
  }

  ui::InstallNowSteps Recorders() {
    ui::InstallNowSteps s;
    s.showDisclaimer = [this](RunContext&) { calls.push_back("disclaimer"); };
    s.confirmFolder = [this](RunContext& c, const std::string& text) {
      calls.push_back("confirm " + text);
      if (!confirmAnswer) c.State.DoingTheInstall = false;
      return confirmAnswer;
    };
    // The entry gains " busy" when the please-wait window is open during the run and " only-me"
    // when KeepLinkScope is off; the 500 set here is what keepBusy then logs.
    s.run = [this](RunContext& c, uint32_t& elapsed) {
      calls.push_back(std::string("run") + (host.Find("InstallMSG") ? " busy" : "") +
                      (c.State.Choices.KeepLinkScope ? "" : " only-me"));
      elapsed = 500;
      // As the driver does at the end of a complete install.
      if (runResult == RunResult::Installed) RecordInstallComplete(c);
      return runResult;
    };
    s.keepBusy = [this](RunContext&, uint32_t elapsed) {
      calls.push_back("keep busy " + std::to_string(elapsed));
    };
    s.cleanUp = [this](RunContext&) {
      // " busy" here would mean the please-wait window was still open; every expected list has
      // plain "clean up", so it must be closed before this step.
      calls.push_back(std::string("clean up") + (host.Find("InstallMSG") ? " busy" : ""));
    };
    s.showSuccess = [this](RunContext&) { calls.push_back("success"); };
    return s;
  }

  // A user without administrator rights, whom the definition lets install
  // for himself; his own base folder is `perUser` (the program files folder
  // when he may write there).
  void PlayNonAdministrator(const std::string& perUser) {
    // Appends a PREREQUISITES section allowing non-administrators and rebuilds the index so the
    // load finds it.
    ctx.Definition.Lines.insert(ctx.Definition.Lines.end(),
                                {"<PREREQUISITES>", "ALLOWNONADMIN:1", "</PREREQUISITES>"});
    BuildSectionIndex(ctx.Definition);
    ctx.Settings.AllowNonAdmin = true;  // as the start-up's parser pass read it
    ctx.Os.IsNt = true;
    // Together with IsNt above, this makes the load treat the user as lacking administrator
    // rights.
    windows.administrator = false;
    // When the per-user folder is the program files folder itself, that folder stays writable and
    // no separate folder is set up.
    if (perUser == "C:\\Program Files") return;
    // Otherwise program files becomes read-only, and the special folder under 0x1A points to the
    // per-user folder, which is also created.
    windows.MakeFolderReadOnly("C:\\Program Files");
    windows.specialFolders[0x1A] = perUser;
    windows.AddFolder(perUser);
  }

  ui::Form& form() { return window->form(); }
  void Load() { window->Load(); }
  // Install Now to its end; the exit code, or -1 when the window stayed.
  int InstallNow() { return ExpectExit([&] { window->InstallNow(); }); }
  // Sets the text first and then fires onChange, as a keystroke would; the handler reads the text
  // already in the box.
  void Type(const std::string& text) {
    form()["Text1"].text = text;
    window->events().onChange("Text1");
  }
};

// The default folder is the program files folder plus INITIALFOLDER, i.e. "C:\Program Files" +
// "\App"; it did not exist beforehand, and an administrator run needs no notice.
TEST(InstallWindow, LoadComputesTheDefaultFolder) {
  ClassicRun run;
  run.Load();
  const InstallState& s = run.ctx.State;
  EXPECT_EQ(s.InitCurrentDir, "C:\\dist");
  EXPECT_EQ(s.progpath, "C:\\Program Files");
  EXPECT_FALSE(s.DefaultFolderExisted);
  EXPECT_EQ(s.thelet, "C");
  EXPECT_EQ(s.FinalDirPath, "C:\\Program Files");
  EXPECT_EQ(s.InitText1, "C:\\Program Files\\App");
  EXPECT_EQ(run.form()["Text1"].text, s.InitText1);
  EXPECT_EQ(run.window->Drive(), "C");
  EXPECT_EQ(run.form()["Drive1"].items, (std::vector<std::string>{"A:", "C:", "D:"}));
  // Index 1 of {"A:", "C:", "D:"} is C.
  EXPECT_EQ(run.form()["Drive1"].value, 1);
  // The folder list: the path's levels, then its subfolders.
  EXPECT_EQ(run.form()["Dir1"].items,
            (std::vector<std::string>{"C:\\", "Program Files", "BASIC", "COMMON"}));
  // Index 1 selects the deepest level, "Program Files"; its subfolders follow it in the list.
  EXPECT_EQ(run.form()["Dir1"].value, 1);
  EXPECT_TRUE(run.ctx.State.RunElevated);
  EXPECT_TRUE(run.NoticeTexts().empty());
}

// Each case sets INITIALBASEPATH, existing folders and rights, then checks the base folder,
// whether the default folder existed, and the text of the folder box.
TEST(InstallWindow, BaseFolderAndExistingDefault) {
  struct Case {
    const char* name;
    Lines extra;
    Lines existing;
    InstallRights rights;
    std::string perUser, progpath, dlpath, text;
  };
  // dlpath holds "true" or "false" as text and is compared as a flag further down; for a
  // CurrentUser case perUser is the folder handed to PlayNonAdministrator.
  const Case cases[] = {
      {"existing default folder", {}, {"C:\\Program Files\\App"}, InstallRights::AllUsers, "",
       "C:\\Program Files", "true", "C:\\Program Files\\App"},
      {"initial base path that exists", {"INITIALBASEPATH:D:\\Tools\\"}, {"D:\\Tools"},
       InstallRights::AllUsers, "", "D:\\Tools", "false", "D:\\Tools\\App"},
      {"initial base path that does not exist", {"INITIALBASEPATH:D:\\Tools"}, {},
       InstallRights::AllUsers, "", "C:\\Program Files", "false", "C:\\Program Files\\App"},
      {"a bare drive gets its backslash", {"INITIALBASEPATH:D:"}, {}, InstallRights::AllUsers, "",
       "D:", "false", "D:\\App"},
      {"non-administrator inside program files", {"INITIALBASEPATH:C:\\Program Files\\X"},
       {"C:\\Program Files\\X", "C:\\Users\\me"}, InstallRights::CurrentUser, "C:\\Users\\me",
       "C:\\Users\\me", "false", "C:\\Users\\me\\App"},
      {"non-administrator elsewhere", {"INITIALBASEPATH:D:\\Tools"}, {"D:\\Tools"},
       InstallRights::CurrentUser, "C:\\Users\\me", "D:\\Tools", "false", "D:\\Tools\\App"},
  };
  for (const auto& c : cases) {
    ClassicRun run(c.extra);
    // Folders are added before PlayNonAdministrator, which then makes program files read-only on
    // top of them.
    for (const auto& f : c.existing) run.windows.AddFolder(f);
    // The non-administrator cases show that a base path inside a read-only program files folder
    // gives way to the per-user folder, while one elsewhere is kept.
    if (c.rights == InstallRights::CurrentUser) run.PlayNonAdministrator(c.perUser);
    run.Load();
    EXPECT_EQ(run.ctx.State.InstallRights, c.rights) << c.name;
    EXPECT_EQ(run.ctx.State.PerUserBaseFolder, c.perUser) << c.name;
    EXPECT_EQ(run.ctx.State.progpath, c.progpath) << c.name;
    EXPECT_EQ(run.ctx.State.DefaultFolderExisted, c.dlpath == "true") << c.name;
    EXPECT_EQ(run.form()["Text1"].text, c.text) << c.name;
    EXPECT_EQ(run.ctx.State.InitText1, c.text) << c.name;
  }
}

// Without a program files folder progpath stays empty, and both the folder list and the folder box
// stop at the setup folder with no "\App" appended.
TEST(InstallWindow, WithoutProgramFilesTheLoadStopsAtTheSetupFolder) {
  ClassicRun run({}, Language::English, {}, false);
  run.Load();
  EXPECT_EQ(run.ctx.State.progpath, "");
  EXPECT_EQ(run.window->FolderListPath(), "C:\\dist");
  EXPECT_EQ(run.ctx.State.InitText1, "C:\\dist");
}

// The setup folder is read-only in every case; the load then tries D, and if D is also read-only
// it ends with 1603 instead.
TEST(InstallWindow, UnwritableDrives) {
  struct Case {
    const char* name;
    bool dWritable;
    bool ends;
    SilentLevel silent;
  };
  const Case cases[] = {
      {"falls back to D", true, false, SilentLevel::Interactive},
      {"no drive writable", false, true, SilentLevel::Interactive},
      {"no drive writable, very silent", false, true, SilentLevel::VerySilent},
  };
  for (const auto& c : cases) {
    ClassicRun run({}, Language::English, {}, false);
    run.windows.MakeFolderReadOnly("C:\\dist");
    if (!c.dWritable) run.windows.MakeFolderReadOnly("D:");
    run.ctx.SilentLevel = c.silent;
    // ExpectExit gives -1 when the load returned without ending the run.
    const int code = run.ExpectExit([&] { run.Load(); });
    EXPECT_EQ(code, c.ends ? 1603 : -1) << c.name;
    if (!c.ends) {
      // D passed the test; without a program files folder the list then
      // goes back to the root of the first drive.
      EXPECT_EQ(run.ctx.State.thelet, "C") << c.name;
      EXPECT_EQ(run.window->FolderListPath(), "C:\\") << c.name;
      EXPECT_EQ(run.ctx.State.progpath, "") << c.name;
      continue;
    }
    const std::string notice =
        "Error: Insufficient user rights.  This program can only be installed through an "
        "Administrator account.";
    // Very silent runs show no notice; the error text goes into the return-error file checked
    // below.
    EXPECT_EQ(run.NoticeTexts(), c.silent == SilentLevel::VerySilent ? Lines{} : Lines{notice})
        << c.name;
    if (c.silent == SilentLevel::VerySilent) {
      EXPECT_NE(run.windows.FileContent("C:\\TEMP\\nyxreturnerror.dat").find("Insufficient user"),
                std::string::npos);
    }
  }
}

// The builder version comes from the major file version of the setup program when it has one (3
// gives "3.0"); otherwise the version number is read from Comments, matching case-insensitively,
// and Comments2 wins when it holds one; with neither the result is "0.0".
TEST(InstallWindow, BuilderVersion) {
  struct Case {
    uint32_t major;
    std::string comments, comments2, version;
  };
  const Case cases[] = {
      {3, "NYX Setup v9.1", "", "3.0"},
      {0, "made by nyx setup v7.2 beta", "", "7.2"},
      {0, "made by NYX Setup v7.2", "NYX SETUP V8.0", "8.0"},
      {0, "nothing", "", "0.0"},
  };
  for (const auto& c : cases) {
    ClassicRun run;
    // The major version sits in the high 16 bits of the first word, so 3 << 16 = 196608 reads back
    // as 3; the table is keyed by the upper-case path.
    if (c.major) run.windows.fileVersions["C:\\DIST\\SETUP.EXE"] = {c.major << 16, 0};
    run.windows.versionStrings["Comments"] = c.comments;
    run.windows.versionStrings["Comments2"] = c.comments2;
    EXPECT_EQ(SetupBuilderVersion(run.ctx), c.version) << c.comments;
  }
}

// The caption joins name and version with no space ("App1.0") and puts two spaces before the
// localized suffix.
TEST(InstallWindow, TextsFollowTheLanguage) {
  struct Case {
    Language languageBase;
    std::string caption, title, instructions, install;
  };
  const Case cases[] = {
      {Language::English, "App1.0  Setup Program", "App Setup",
       "Select the folder in which you wish to install App.  When you are ready, click the "
       "'Install Now' button and App will be installed.",
       "Install Now!"},
      {Language::Russian, "App1.0  Программа установки", "Установка App",
       "Выберите папку, в которую вы хотите установить эту программу.", "Установить сейчас!"},
  };
  for (const auto& c : cases) {
    ClassicRun run({}, c.languageBase);
    run.Load();
    const ui::Form& f = run.form();
    EXPECT_EQ(f.caption, c.caption);
    EXPECT_EQ(f["lblProgramTitle"].text, c.title);
    EXPECT_EQ(f["lblInstructions"].text, c.instructions);
    EXPECT_EQ(f["Command1"].text, c.install);
  }
  // A fresh English run checks the remaining control texts.
  ClassicRun run;
  run.Load();
  const std::pair<const char*, const char*> english[] = {
      {"Label3", "Drive:"},
      {"Label4", "Folder:"},
      {"Label2", "Selected Folder:"},
      {"Command2", "Cancel"},
      {"cmdRestoreDefaults", "Restore Defaults"},
      {"chkPrograms", "Put in Programs folder"},
      {"chkStartMenu", "Place shortcut on Start Menu"},
      {"chkDesktop", "Place shortcut on Desktop"},
      {"chkAllUsers", "Install this program for all users on this computer"},
      {"chkCurrentUser", "Install this program for only me to use"},
  };
  for (const auto& [name, text] : english) EXPECT_EQ(run.form()[name].text, text) << name;
}

// Calling SetCaptionsAndOptions and Activate again after Load must not shift the layout a second
// time: the form is 5715 - 260 = 5455 high and each listed control sits 360 above its design top.
TEST(InstallWindow, CompactLayoutHappensOnce) {
  ClassicRun run;
  run.Load();
  run.window->SetCaptionsAndOptions();
  run.window->Activate();
  const ui::Form& f = run.form();
  EXPECT_EQ(f.height, 5715 - 260);
  EXPECT_EQ(f["lblInstructions"].rect.height, 852 - 360);
  const std::pair<const char*, int> tops[] = {
      {"Shape1", 1560}, {"Drive1", 2040}, {"Dir1", 2520}, {"Text1", 4560},
      {"Command1", 3240}, {"Command2", 4560}, {"chkDesktop", 5280}, {"cmdRestoreDefaults", 1560},
  };
  for (const auto& [name, top] : tops) EXPECT_EQ(f[name].rect.top, top - 360) << name;
  // The title is the one control that keeps its place at the top.
  EXPECT_EQ(f["lblProgramTitle"].rect.top, 120);
}

TEST(InstallWindow, LanguageFonts) {
  struct Case {
    Language languageBase;
    double instructions, labels;
  };
  const Case cases[] = {{Language::English, 9.75, 8.25},
                        {Language::Japanese, 14, 12},
                        {Language::ChineseTraditional, 16, 14},
                        {Language::Russian, 14, 12}};
  for (const auto& c : cases) {
    ClassicRun run({}, c.languageBase);
    run.Load();
    ui::Font instructions = ui::SansSerif(9.75);
    ui::Font label = ui::SansSerif(8.25);
    ui::Font drive = ui::SansSerif(8.25);
    if (NeedsLanguageFont(c.languageBase)) {
      ApplyLanguageFont(c.languageBase, instructions, c.instructions);
      ApplyLanguageFont(c.languageBase, label, c.labels);
      // Size 0 is passed for the drive list, which is compared only by face and charset.
      ApplyLanguageFont(c.languageBase, drive, 0);
    }
    EXPECT_EQ(run.form()["lblInstructions"].font.points, instructions.points) << c.languageBase;
    EXPECT_EQ(run.form()["lblInstructions"].font.face, instructions.face) << c.languageBase;
    EXPECT_EQ(run.form()["Label3"].font.points, label.points) << c.languageBase;
    EXPECT_EQ(run.form()["Drive1"].font.face, drive.face) << c.languageBase;
    EXPECT_EQ(run.form()["Drive1"].font.charset, drive.charset) << c.languageBase;
  }
  // Spanish keeps the compact shift as well: Label2 ends up at 4560 - 360 = 4200.
  ClassicRun spanish({}, Language::Spanish);
  spanish.Load();
  EXPECT_EQ(spanish.form()["Label2"].rect.top, 4560 - 360);
}

// GUI options decide which link boxes show; numtotalcheckboxes counts the visible ones, and the
// lefts give each visible box's place.
TEST(InstallWindow, LinkCheckBoxColumns) {
  struct Case {
    const char* name;
    Lines extra;
    int count;
    std::map<std::string, int> lefts;  // of the visible boxes
  };
  // Two visible boxes start at 120 and put the second further right; with all three visible the
  // default places are kept, and one box alone moves to 120.
  const Case cases[] = {
      {"default: programs and desktop", {}, 2, {{"chkPrograms", 120}, {"chkDesktop", 2632}}},
      {"start menu and desktop",
       {"PROGRAMSCHECKVISIBLE:0", "STARTMENUCHECKVISIBLE:1"}, 2,
       {{"chkStartMenu", 120}, {"chkDesktop", 3232}}},
      {"all three keep their places", {"STARTMENUCHECKVISIBLE:1"}, 3,
       {{"chkPrograms", 120}, {"chkStartMenu", 2640}, {"chkDesktop", 5760}}},
      {"desktop alone", {"PROGRAMSCHECKVISIBLE:0"}, 1, {{"chkDesktop", 120}}},
      {"none", {"PROGRAMSCHECKVISIBLE:0", "DESKTOPCHECKVISIBLE:0"}, 0, {}},
  };
  for (const auto& c : cases) {
    ClassicRun run({}, Language::English, Section("GUI", c.extra));
    run.Load();
    EXPECT_EQ(run.ctx.State.numtotalcheckboxes, c.count) << c.name;
    for (const char* box : {"chkPrograms", "chkStartMenu", "chkDesktop"}) {
      const ui::Control& control = run.form()[box];
      const auto expected = c.lefts.find(box);
      EXPECT_EQ(control.visible, expected != c.lefts.end()) << c.name << " " << box;
      if (expected != c.lefts.end()) {
        EXPECT_EQ(control.rect.left, expected->second) << c.name;
      }
    }
  }
}

// When any caption is long, all three boxes get the tall height 492 instead of 372; replacing the
// captions through the string table shows that a 16-character Desktop caption is already too long
// while a 22-character Programs caption is not.
TEST(InstallWindow, LongCaptionsMakeAllLinkBoxesTall) {
  struct Case {
    Language languageBase;
    std::map<int, std::string> captions;
    int height;
  };
  const Case cases[] = {
      {Language::English, {}, 492},  // the English Start Menu caption is long
      {Language::English, {{112, "Programs"}, {113, "Start Menu"}, {114, "Desktop"}}, 372},
      {Language::English, {{112, "Programs"}, {113, "Start Menu"}, {114, "Exactly 16 chars"}}, 492},
      {Language::English,
       {{112, "Exactly twenty-two ch."}, {113, "Start Menu"}, {114, "Desktop"}},
       372},
  };
  for (const auto& c : cases) {
    ClassicRun run({}, c.languageBase);
    for (const auto& [id, text] : c.captions) run.windows.strings[id] = text;
    run.Load();
    for (const char* box : {"chkPrograms", "chkStartMenu", "chkDesktop"})
      EXPECT_EQ(run.form()[box].rect.height, c.height) << box;
  }
}

// A link scope set before the load shows the matching box checked at 5680 - 250 = 5430 and grows
// the compact form by 400; a second SetCaptionsAndOptions must not grow it again.
TEST(InstallWindow, LinkScopeBox) {
  struct Case {
    LinkScope scope;
    const char* shown;
  };
  for (const Case& c :
       {Case{LinkScope::AllUsers, "chkAllUsers"}, Case{LinkScope::CurrentUser, "chkCurrentUser"}}) {
    ClassicRun run;
    run.ctx.State.Links = c.scope;
    run.Load();
    run.window->SetCaptionsAndOptions();  // the window grows once only
    const ui::Form& f = run.form();
    EXPECT_EQ(f.height, 5715 - 260 + 400) << c.shown;
    EXPECT_TRUE(f[c.shown].visible) << c.shown;
    EXPECT_EQ(f[c.shown].value, 1) << c.shown;
    EXPECT_EQ(f[c.shown].rect.top, 5680 - 250) << c.shown;
  }
  // Without a link scope both boxes stay hidden.
  ClassicRun none;
  none.Load();
  EXPECT_FALSE(none.form()["chkAllUsers"].visible);
  EXPECT_FALSE(none.form()["chkCurrentUser"].visible);
}

// A patch over an installed "Old" program: mode 1 keeps the lists enabled and the default folder,
// mode 2 disables them and locks the folder box, and mode 3 also moves everything to the old
// program's folder on D.
TEST(InstallWindow, UpgradeVariants) {
  struct Case {
    int mode;
    Language languageBase;
    std::string instructions;
    bool listsEnabled;
    std::string text;
  };
  const Case cases[] = {
      {1, Language::English,
       "This wizard found Old on your computer. It will be upgraded and located in:", true,
       "C:\\Program Files\\App"},
      {2, Language::English,
       "This wizard found Old on your computer. It will be upgraded and located in:", false,
       "C:\\Program Files\\App"},
      {3, Language::English,
       "This wizard found Old on your computer in the following folder. It will be "
       "upgraded.",
       false, "D:\\Old"},
      {3, Language::Russian, "Мастер обнаружил программу Old. Она будет обновлена.", false,
       "D:\\Old"},
  };
  for (const auto& c : cases) {
    ClassicRun run({"UPGRADEFOLDERMODE:" + std::to_string(c.mode)}, c.languageBase);
    run.windows.AddFolder("D:\\Old");
    run.ctx.State.Type = SetupType::Patch;
    // IType is set too, because the load's parser pass rewrites Type and the load then takes it
    // back from IType.
    run.ctx.State.IType = SetupType::Patch;  // the type survives the load's parser pass
    run.ctx.State.OldProgramName = "Old";
    run.ctx.State.OldInstallFolder = "D:\\Old";
    run.Load();
    run.window->Activate();  // the default folder of the load gives way to the old one
    const ui::Form& f = run.form();
    EXPECT_EQ(f["lblInstructions"].text, c.instructions) << c.mode;
    EXPECT_EQ(f["Drive1"].enabled, c.listsEnabled) << c.mode;
    EXPECT_EQ(f["Dir1"].enabled, c.listsEnabled) << c.mode;
    EXPECT_EQ(run.window->TextLocked(), !c.listsEnabled) << c.mode;
    EXPECT_EQ(f["Text1"].text, c.text) << c.mode;
    if (c.mode == 3) {
      EXPECT_EQ(run.window->Drive(), "D");
      EXPECT_EQ(run.window->FolderListPath(), "D:\\Old");
      // In mode 3 a typed folder raises no notice and leaves Restore Defaults hidden.
      run.Type("E:\\Elsewhere");  // no notice, no Restore Defaults in this mode
      EXPECT_FALSE(f["cmdRestoreDefaults"].visible);
    }
  }
}

// Only the first Activate increments CountTest and copies Type into IType; a later Load puts IType
// back into Type over whatever the parser read.
TEST(InstallWindow, FirstActivationKeepsTheSetupTypeForTheNextLoad) {
  ClassicRun run;
  run.Load();
  run.ctx.State.Type = SetupType::Patch;
  run.window->Activate();
  EXPECT_EQ(run.ctx.State.CountTest, 1);
  EXPECT_EQ(run.ctx.State.IType, SetupType::Patch);
  run.ctx.State.Type = SetupType::Application;
  run.window->Activate();  // only the first activation counts
  EXPECT_EQ(run.ctx.State.IType, SetupType::Patch);
  run.Load();  // the parser pass reads Application; IType wins
  EXPECT_EQ(run.ctx.State.Type, SetupType::Patch);
}

// Typing the default folder itself changes nothing; each later change shows the GUI's
// folder-change message, or the non-administrator advice, once per change (two typed folders, two
// notices) and reveals Restore Defaults.
TEST(InstallWindow, FolderTextChanges) {
  struct Case {
    const char* name;
    std::string messageOnChange;
    InstallRights rights;
    Lines notices;
  };
  const std::string advice =
      "Because you are not an Administrator user, it is highly suggested that you install to the "
      "default folder.  If you choose a different folder, the installation may fail.";
  const Case cases[] = {
      {"plain", "", InstallRights::AllUsers, {}},
      {"message on folder change", "Think twice", InstallRights::AllUsers,
       {"Think twice", "Think twice"}},
      {"non-administrator", "", InstallRights::CurrentUser, {advice, advice}},
  };
  for (const auto& c : cases) {
    ClassicRun run({}, Language::English,
                   Section("GUI", {"MSGONFOLDERCHANGE:" + c.messageOnChange}));
    // The per-user folder is program files itself, so the folder stays the default while the
    // rights become CurrentUser.
    if (c.rights == InstallRights::CurrentUser) run.PlayNonAdministrator("C:\\Program Files");
    run.Load();
    EXPECT_EQ(run.ctx.State.InstallRights, c.rights) << c.name;
    EXPECT_FALSE(run.form()["cmdRestoreDefaults"].visible) << c.name;
    run.Type("C:\\Program Files\\App");  // the default itself: nothing
    EXPECT_TRUE(run.NoticeTexts().empty()) << c.name;
    run.Type("C:\\A");
    run.Type("C:\\AB");
    EXPECT_EQ(run.NoticeTexts(), c.notices) << c.name;
    EXPECT_TRUE(run.form()["cmdRestoreDefaults"].visible) << c.name;
  }
}

TEST(InstallWindow, DriveAndFolderLists) {
  ClassicRun run;
  run.Load();
  ui::Form& f = run.form();
  ui::FormEvents& e = run.window->events();
  // Opening a subfolder, then a level above.
  HeadlessHost::DoubleClick(f, e, "Dir1", 3);
  EXPECT_EQ(run.window->FolderListPath(), "C:\\Program Files\\COMMON");
  EXPECT_EQ(f["Text1"].text, "C:\\Program Files\\COMMON");
  EXPECT_EQ(f["Dir1"].items, (std::vector<std::string>{"C:\\", "Program Files", "COMMON"}));
  // Index 0 opens the root, and moving away from the default reveals Restore Defaults.
  HeadlessHost::DoubleClick(f, e, "Dir1", 0);
  EXPECT_EQ(f["Text1"].text, "C:\\");
  EXPECT_TRUE(f["cmdRestoreDefaults"].visible);
  // Another drive: the folder list follows it.
  HeadlessHost::Choose(f, e, "Drive1", 2);
  EXPECT_EQ(run.window->FolderListPath(), "D:\\");
  EXPECT_EQ(f["Text1"].text, "D:\\");
  // A drive that cannot be read.
  HeadlessHost::Choose(f, e, "Drive1", 0);
  EXPECT_FALSE(f["Dir1"].visible);
  EXPECT_EQ(f["Text1"].text, "");
  EXPECT_EQ(run.NoticeTexts().back(), "There is no disk in the drive / device unavailable.");
  // A click on the text box lists the folder again.
  run.windows.AddFolder("D:\\New");
  // The folder added after the drive change only appears once the click lists the folder again.
  HeadlessHost::Click(f, e, "Text1");
  EXPECT_EQ(f["Dir1"].items, (std::vector<std::string>{"D:\\", "NEW"}));
}

// Mode 2 without a patch type leaves the lists enabled, so the changes made below come from the
// user alone.
TEST(InstallWindow, RestoreDefaults) {
  ClassicRun run({"UPGRADEFOLDERMODE:2"});
  run.Load();
  ui::Form& f = run.form();
  ui::FormEvents& e = run.window->events();
  HeadlessHost::Choose(f, e, "Drive1", 2);
  HeadlessHost::Click(f, e, "chkDesktop");
  EXPECT_EQ(f["chkDesktop"].value, 0);
  run.ctx.State.DoingTheInstall = true;
  // Restore Defaults does nothing while DoingTheInstall is set.
  HeadlessHost::Click(f, e, "cmdRestoreDefaults");  // ignored during an install
  EXPECT_EQ(run.window->Drive(), "D");
  run.ctx.State.DoingTheInstall = false;
  // Once the install flag is clear it restores drive, folder, text and check boxes, hides itself,
  // enables the drive list and unlocks the folder box.
  HeadlessHost::Click(f, e, "cmdRestoreDefaults");
  EXPECT_EQ(run.window->Drive(), "C");
  EXPECT_EQ(run.window->FolderListPath(), "C:\\Program Files");
  EXPECT_EQ(f["Text1"].text, "C:\\Program Files\\App");
  EXPECT_EQ(f["chkDesktop"].value, 1);
  EXPECT_FALSE(f["cmdRestoreDefaults"].visible);
  EXPECT_TRUE(f["Drive1"].enabled);
  EXPECT_FALSE(run.window->TextLocked());
}

// A click on any visible link or scope box reveals Restore Defaults; chkAllUsers is only shown
// because the link scope is set before the load.
TEST(InstallWindow, CheckBoxClicksOfferRestoreDefaults) {
  for (const char* box : {"chkPrograms", "chkDesktop", "chkAllUsers"}) {
    ClassicRun run;
    run.ctx.State.Links = LinkScope::AllUsers;
    run.Load();
    HeadlessHost::Click(run.form(), run.window->events(), box);
    EXPECT_TRUE(run.form()["cmdRestoreDefaults"].visible) << box;
  }
  ClassicRun hidden;
  hidden.Load();
  // The Start Menu box is hidden by default, so a click on it is ignored; the handler is called
  // directly because the host cannot click a hidden control.
  hidden.window->CheckBoxClicked("chkStartMenu");  // not visible by default
  EXPECT_FALSE(hidden.form()["cmdRestoreDefaults"].visible);
}

// Cancel during an install does not end the run; otherwise it ends with 1602 and no notice.
TEST(InstallWindow, Cancel) {
  ClassicRun run;
  run.Load();
  run.ctx.State.DoingTheInstall = true;
  EXPECT_EQ(run.ExpectExit([&] { run.window->Cancel(); }), -1);
  run.ctx.State.DoingTheInstall = false;
  EXPECT_EQ(run.ExpectExit([&] { run.window->Cancel(); }), 1602);
  EXPECT_TRUE(run.NoticeTexts().empty());
}

TEST(InstallWindow, InstallNowOrderOfSteps) {
  struct Case {
    const char* name;
    SilentLevel silent;
    Lines extra;
    std::string commandLine;
    Lines calls;
    int code = 0;
  };
  // Interactive runs may show the disclaimer first and the success window last; /NOINSTSUCCESSMSG
  // drops the latter; silent runs skip both and open ProgramToOpen instead; very silent runs show
  // no please-wait window and end with 3010 when REBOOT is set; quiet runs show no window and open
  // nothing, and without /ACCEPTLICENSE a disclaimer ends them with 1603 before any step.
  const Case cases[] = {
      {"interactive",
       SilentLevel::Interactive,
       {},
       "",
       {"confirm C:\\Program Files\\App", "run busy", "keep busy 500", "clean up", "success"}},
      {"interactive with a disclaimer",
       SilentLevel::Interactive,
       Section("DISCLAIMER", {"Be nice"}),
       "",
       {"disclaimer", "confirm C:\\Program Files\\App", "run busy", "keep busy 500", "clean up",
        "success"}},
      {"no completion window asked",
       SilentLevel::Interactive,
       {},
       "/NOINSTSUCCESSMSG",
       {"confirm C:\\Program Files\\App", "run busy", "keep busy 500", "clean up"}},
      {"silent: no disclaimer window, no completion window",
       SilentLevel::Silent,
       Section("DISCLAIMER", {"Be nice"}),
       "",
       {"confirm C:\\Program Files\\App", "run busy", "keep busy 500", "clean up",
        "open program"}},
      {"very silent with a restart",
       SilentLevel::VerySilent,
       Section("MISCELLANEOUS", {"REBOOT:1"}),
       "",
       {"confirm C:\\Program Files\\App", "run", "keep busy 500", "clean up", "success"},
       3010},
      // Quiet: no window at all, nothing started; the restart is the caller's.
      {"quiet, the licence accepted",
       SilentLevel::VerySilent,
       Section("DISCLAIMER", {"Be nice"}),
       "/QUIET /ACCEPTLICENSE",
       {"confirm C:\\Program Files\\App", "run", "keep busy 500", "clean up"}},
      {"quiet with a restart",
       SilentLevel::VerySilent,
       Section("MISCELLANEOUS", {"REBOOT:1"}),
       "/QUIET",
       {"confirm C:\\Program Files\\App", "run", "keep busy 500", "clean up"},
       3010},
      {"quiet, the licence not accepted: nothing happens", SilentLevel::VerySilent,
       Section("DISCLAIMER", {"Be nice"}), "/QUIET", {}, 1603},
  };
  for (const auto& c : cases) {
    ClassicRun run({}, Language::English, c.extra);
    // The load runs interactive; the silent level, command line and quiet flag set afterwards are
    // the ones Install Now reads.
    run.Load();
    run.ctx.SilentLevel = c.silent;
    run.ctx.CommandLine = c.commandLine;
    run.ctx.Quiet = HasSwitch(c.commandLine, Switch::Quiet);
    run.ctx.Settings.ProgramToOpen = "App.exe";
    run.ctx.finishingActions.OpenProgram = [&](RunContext&) { run.calls.push_back("open program"); };
    EXPECT_EQ(run.InstallNow(), c.code) << c.name;
    EXPECT_EQ(run.calls, c.calls) << c.name;
    EXPECT_EQ(run.host.Find("InstallMSG"), nullptr) << c.name;
    if (c.silent == SilentLevel::VerySilent) {
      // Every very silent run that reaches its steps also turns NoAnimation on.
      EXPECT_TRUE(run.ctx.State.NoAnimation || c.calls.empty()) << c.name;
    }
    if (run.ctx.Quiet) {
      EXPECT_TRUE(run.host.shown.empty()) << c.name;
      // The return-error file is written only for a quiet run that ends with 1603.
      EXPECT_EQ(run.windows.HasFile("C:\\TEMP\\nyxreturnerror.dat"), c.code == 1603) << c.name;
    }
  }
}

TEST(InstallWindow, StoppedInstall) {
  {
    // A Stopped run leaves the window open (-1), brings the folder back to its fresh default even
    // after a typed change, clears DoingTheInstall and closes the please-wait window.
    ClassicRun run;
    run.Load();
    run.runResult = RunResult::Stopped;
    run.Type("C:\\Elsewhere");
    EXPECT_EQ(run.InstallNow(), -1);  // back to fresh defaults
    EXPECT_EQ(run.form()["Text1"].text, "C:\\Program Files\\App");
    EXPECT_FALSE(run.ctx.State.DoingTheInstall);
    EXPECT_EQ(run.host.Find("InstallMSG"), nullptr);
  }
  {
    // The same stop in a silent run ends with 1603 and a critical-error notice.
    ClassicRun run;
    run.Load();
    run.runResult = RunResult::Stopped;
    run.ctx.SilentLevel = SilentLevel::Silent;
    EXPECT_EQ(run.InstallNow(), 1603);
    EXPECT_EQ(run.NoticeTexts(),
              Lines{"Error: A critical error occurred which prevents this program from installing."});
  }
}

// A DISCLAIMER line names a file for a language or DEFAULT after <USE>; it is resolved against the
// setup folder with or without a leading backslash, so both entries yield C:\dist\eula.txt.
TEST(InstallWindow, DisclaimerFile) {
  struct Case {
    const char* name;
    std::string line;
    bool exists;
    std::string path;
    bool ends;
  };
  const Case cases[] = {
      {"language entry", "ENGLISH<USE>eula.txt", true, "C:\\dist\\eula.txt", false},
      {"default entry", "DEFAULT<USE>\\eula.txt", true, "C:\\dist\\eula.txt", false},
      {"missing file", "DEFAULT<USE>gone.txt", false, "C:\\dist\\gone.txt", true},
  };
  for (const auto& c : cases) {
    for (SilentLevel silent : {SilentLevel::Interactive, SilentLevel::VerySilent}) {
      ClassicRun run({}, Language::English, Section("DISCLAIMER", {c.line}));
      // For the missing case the file is never created, so the install must end with the notice
      // before any recorded step.
      if (c.exists) run.windows.AddFile(c.path, "text");
      run.Load();
      run.ctx.SilentLevel = silent;
      run.InstallNow();
      EXPECT_EQ(run.ctx.State.DFullFileToOpen, c.path) << c.name;
      if (c.ends) {
        EXPECT_EQ(run.NoticeTexts(),
                  Lines{"The license/disclaimer file specified for this language cannot be "
                        "found. You cannot install this program."})
            << c.name;
        EXPECT_TRUE(run.calls.empty()) << c.name;
      } else {
        EXPECT_TRUE(run.ctx.State.DisclaimerFromFile) << c.name;
        // An interactive run shows the disclaimer first; a very silent one goes straight to
        // confirming the folder.
        EXPECT_EQ(run.calls.front(), silent == SilentLevel::Interactive
                                         ? "disclaimer"
                                         : "confirm C:\\Program Files\\App")
            << c.name;
      }
    }
  }
}

TEST(InstallWindow, HooksRunInTheirPlaces) {
  // The prerequisite hook sees the program files folder already filled in and is skipped under
  // /BYPASSCHECKS; the already-installed hook runs in both.
  for (const std::string commandLine : {"", "/BYPASSCHECKS"}) {
    ClassicRun run;
    run.ctx.CommandLine = commandLine;
    std::vector<std::string> hooks;
    run.ctx.installWindowHooks.CheckPrerequisites = [&](RunContext& c) {
      hooks.push_back("prerequisites " + c.Folders.ProgramFilesFolder);
    };
    run.ctx.installWindowHooks.CheckAlreadyInstalled = [&](RunContext&) {
      hooks.push_back("already installed");
    };
    run.Load();
    run.InstallNow();
    Lines expected;
    if (commandLine.empty()) expected.push_back("prerequisites C:\\Program Files");
    expected.push_back("already installed");
    EXPECT_EQ(hooks, expected) << commandLine;
  }
}

// The classic window answers the same keys as the wizard: Alt+F12 keeps the
// install log (the clean-up after the install then leaves it), Alt+F11 asks
// for a restore point.
TEST(InstallWindow, AltF12KeepsTheLogAndAltF11AsksForARestorePoint) {
  // The log path is the setup folder plus "Install Log-" and the program name.
  const char kLog[] = "C:\\dist\\Install Log-App.txt";
  for (bool altF12 : {false, true}) {
    ClassicRun run;
    run.Load();
    auto press = [&](int key, bool alt) {
      // The key is sent with the given Alt state and the other two modifier flags false.
      HeadlessHost::KeyDown(run.window->events(), {key, alt, false, false});
    };
    press(ui::kKeyF12, false);  // without Alt nothing happens
    EXPECT_TRUE(run.windows.messageBoxes.empty());
    if (altF12) press(ui::kKeyF12, true);
    EXPECT_EQ(run.ctx.Flags.KeepLogRequested, altF12);
    EXPECT_EQ(run.windows.messageBoxes.size(), altF12 ? 1u : 0u);

    run.ctx.Log.LogFilePath = kLog;
    run.ctx.Log.File = run.windows.CreateFileForWriting(kLog);
    // CleanUp removes the open log unless KeepLogRequested was set, which only Alt+F12 does.
    run.flow.CleanUp();
    EXPECT_EQ(run.windows.HasFile(kLog), altF12) << "the log is kept only after Alt+F12";

    // Alt+F11 sets its flag and shows one information box in every pass, whether or not Alt+F12
    // came first.
    press(ui::kKeyF11, true);
    EXPECT_TRUE(run.ctx.Flags.RestorePointRequested);
    ASSERT_FALSE(run.windows.messageBoxes.empty());
    EXPECT_EQ(run.windows.messageBoxes.back(),
              "Information|A system restore point will be created.");
  }
}

}  // namespace
}  // namespace nyx
