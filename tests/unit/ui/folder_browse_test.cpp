// The folder selection window: texts, fonts, and how the drive list, the
// folder tree, the text box and the buttons work together.
#include "ui/folder_browse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "fake/test_context.h"
#include "core/languages.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;
using Act = std::function<void(ui::Form&, ui::FormEvents&)>;

// kDefault is the folder the text box shows at first. kFolderList is where the tree starts, and
// both lie on drive C.
constexpr char kDefault[] = "C:\\Program Files\\App";
constexpr char kFolderList[] = "C:\\Program Files";
constexpr char kNoFolderNotice[] = "You must select a folder.";

// The classic window left its folder list at "C:\Program Files" on drive C
// with the default folder "C:\Program Files\App". Drives A (no disk), C and
// D.
struct BrowseRun : TestRun {
  // The window is built in the constructor, before Show, so tests can inspect and poke its form
  // while it is still inactive.
  std::unique_ptr<ui::FolderBrowseWindow> window;

  explicit BrowseRun(Language languageBase = Language::English, std::string initText1 = kDefault) {
    ctx.Language = languageBase;
    ctx.State.InitText1 = std::move(initText1);
    // Only these two folders exist in the fake file system. Drive A has none, which is how
    // choosing it fails in the unreadable-drive test.
    windows.AddFolder(kFolderList);
    windows.AddFolder("D:\\Data");
    // The lister returns bare letters; the window lists them with a colon, as "A:", "C:", "D:".
    ctx.installWindowHooks.ListDrives = [](RunContext&) {
      return std::vector<std::string>{"A", "C", "D"};
    };
    // The window starts with its tree at kFolderList on drive C.
    window = std::make_unique<ui::FolderBrowseWindow>(ctx, kFolderList, "C");
  }

  // Shows the window; `act` plays the user after the first activation.
  const ui::FolderBrowseFields& Show(Act act) {
    // Activate comes first because the first activation fills the text box with the default
    // folder. Every act in these tests relies on that state.
    host.interact = OnFolderWindow([act](ui::Form& f, ui::FormEvents& e) {
      HeadlessHost::Activate(e);
      act(f, e);
    });
    window->Show();
    return window->fields();
  }

  // `act` for the folder window; the notices it shows are answered with OK.
  static Act OnFolderWindow(Act act) {
    // Notices arrive as forms named Notice1 whose OK button is Command1. Any other form is the
    // folder window and goes to `act`.
    return [act](ui::Form& f, ui::FormEvents& e) {
      if (f.name == "Notice1")
        HeadlessHost::Click(f, e, "Command1");
      else
        act(f, e);
    };
  }
};

// The user selects `folder` in the tree.
void SelectInTree(ui::Form& f, ui::FormEvents& e, const std::string& folder) {
  // The window learns of a tree selection only through picCapture's text followed by its change
  // event.
  f["picCapture"].text = folder;
  e.onChange("picCapture");
}

std::string ListedDrive(const ui::Form& f) {
  const ui::Control& list = f["Drive1"];
  // value indexes items; at() throws if the index is out of range.
  return list.items.at(static_cast<size_t>(list.value));
}

int DriveIndex(const ui::Form& f, const std::string& item) {
  const auto& items = f["Drive1"].items;
  // Returns items.size() when the item is absent.
  return static_cast<int>(std::find(items.begin(), items.end(), item) - items.begin());
}

void ChooseDrive(ui::Form& f, ui::FormEvents& e, const std::string& item) {
  HeadlessHost::Choose(f, e, "Drive1", DriveIndex(f, item));
}

TEST(FolderBrowse, TextsAndFontsFollowTheLanguage) {
  // English has the window's own words; the others take messages 9, 15, 11
  // and 23. Cancel is smaller where its word is long; the languages with a
  // font of their own get it everywhere, and Restore Default size 12.
  struct Case {
    Language languageBase;
    std::string caption, restore, cancel, ok;
    double cancelPoints;
  };
  // Spanish, Italian and Portuguese have long Cancel words and get 10 points; the others keep 12.
  const Case cases[] = {
      {Language::English, "Select Folder", "Restore Default", "Cancel", "OK", 12},
      {Language::German, "Ausgewählter Ordner:", "Standardwerte", "Abbrechen", "OK", 12},
      {Language::Spanish, "Carpeta seleccionada:", "Restaurar valores", "Cancelar", "Aceptar", 10},
      {Language::Italian, "Cartella selezionata:", "Ripristina predefiniti", "Annulla", "OK", 10},
      {Language::Portuguese, "Pasta selecionada:", "Restaurar padrões", "Cancelar", "OK", 10},
      {Language::Japanese, "選択したフォルダー:", "既定値に戻す", "キャンセル", "OK", 12},
      {Language::Russian, "Выбранная папка:", "По умолчанию", "Отмена", "ОК", 12},
  };
  for (const auto& c : cases) {
    BrowseRun run(c.languageBase);
    const ui::Form& f = run.window->form();
    EXPECT_EQ(f.caption, c.caption) << c.languageBase;
    EXPECT_EQ(f["cmdRestDefault"].text, c.restore) << c.languageBase;
    EXPECT_EQ(f["Command2"].text, c.cancel) << c.languageBase;
    EXPECT_EQ(f["Command1"].text, c.ok) << c.languageBase;
    ui::Font plain = ui::SansSerif(8.25);
    ui::Font cancel = ui::SansSerif(c.cancelPoints, true);
    ui::Font ok = ui::SansSerif(12, true);
    ui::Font restore = ui::SansSerif(9.75);
    if (NeedsLanguageFont(c.languageBase)) {
      // Languages with a font of their own keep each control's size (passed as 0), except Restore
      // Default, which is set to 12.
      for (ui::Font* font : {&plain, &cancel, &ok}) ApplyLanguageFont(c.languageBase, *font, 0);
      ApplyLanguageFont(c.languageBase, restore, 12);
    }
    const std::pair<const char*, const ui::Font*> expected[] = {
        {"Drive1", &plain},    {"picCapture", &plain}, {"Text1", &plain},
        {"Command2", &cancel}, {"Command1", &ok},      {"cmdRestDefault", &restore},
    };
    for (const auto& [name, font] : expected) {
      EXPECT_EQ(f[name].font.face, font->face) << c.languageBase << " " << name;
      EXPECT_EQ(f[name].font.points, font->points) << c.languageBase << " " << name;
      EXPECT_EQ(f[name].font.bold, font->bold) << c.languageBase << " " << name;
      EXPECT_EQ(f[name].font.charset, font->charset) << c.languageBase << " " << name;
    }
  }
}

TEST(FolderBrowse, FirstActivationShowsTheDefaultFolderAndIgnoresEarlierReports) {
  BrowseRun run;
  ui::Form& f = run.window->form();
  ui::FormEvents& e = run.window->events();
  // Before Show, the tree already stands at the start folder.
  EXPECT_EQ(f["picCapture"].text, kFolderList);
  // The tree reports its start folder before the window is active.
  SelectInTree(f, e, "D:\\Data");
  // The report came before activation and was ignored, so the text box is still empty.
  EXPECT_EQ(f["Text1"].text, "");
  run.host.interact = [](ui::Form& form, ui::FormEvents& events) {
    HeadlessHost::Activate(events);
    EXPECT_EQ(form["Drive1"].items, (std::vector<std::string>{"A:", "C:", "D:"}));
    EXPECT_EQ(ListedDrive(form), "C:");
    EXPECT_EQ(form["Text1"].text, kDefault);
    EXPECT_FALSE(form["cmdRestDefault"].visible);
    // The tests read picCapture's value as the number of times the tree has been reloaded; 0 means
    // it was never reloaded.
    EXPECT_EQ(form["picCapture"].value, 0) << "the tree was not reloaded";
    EXPECT_FALSE(form.TimerNamed("Timer1").enabled);
    HeadlessHost::Click(form, events, "Command1");
  };
  run.window->Show();
  EXPECT_FALSE(run.window->fields().Cancelled);
  // OK sets ChangeTheFolder and clears Cancelled.
  EXPECT_TRUE(run.window->fields().ChangeTheFolder);
  EXPECT_EQ(run.window->fields().SelectedFolder, kDefault);
}

TEST(FolderBrowse, TreeSelectionFillsTheTextAndFollowsWithTheDriveListOnly) {
  // A folder on another drive switches the drive list; the tree is not
  // reloaded for that, and the next drive choice works as usual.
  struct Case {
    std::string folder, drive;
  };
  // The drive letter is matched without regard to case: "d:\data" selects D:. A UNC path has no
  // letter, so C: stays.
  const Case cases[] = {
      {"C:\\Tools", "C:"},
      {"D:\\Data\\Apps", "D:"},
      {"d:\\data", "D:"},
      {"\\\\server\\share", "C:"},  // no drive letter: the list stays
  };
  for (const auto& c : cases) {
    BrowseRun run;
    const auto& fields = run.Show([&](ui::Form& f, ui::FormEvents& e) {
      SelectInTree(f, e, c.folder);
      EXPECT_EQ(f["Text1"].text, c.folder);
      EXPECT_EQ(ListedDrive(f), c.drive) << c.folder;
      EXPECT_EQ(f["picCapture"].value, 0) << c.folder;
      EXPECT_EQ(f["picCapture"].text, c.folder) << c.folder;
      EXPECT_TRUE(f["cmdRestDefault"].visible) << c.folder;
      // The switch caused by the tree leaves no flag behind, which is why the drive choice that
      // follows reloads the tree, taking value to 1.
      EXPECT_FALSE(run.window->fields().dontrefire) << c.folder;
      ChooseDrive(f, e, c.drive == "D:" ? "C:" : "D:");
      EXPECT_EQ(f["picCapture"].value, 1) << c.folder;
      HeadlessHost::Click(f, e, "Command2");
    });
    EXPECT_TRUE(fields.Cancelled) << c.folder;
  }
}

TEST(FolderBrowse, AnotherDriveReloadsTheTreeAtItsRoot) {
  BrowseRun run;
  const auto& fields = run.Show([](ui::Form& f, ui::FormEvents& e) {
    // Choosing a drive other than the default one reloads the tree at that drive's root and fills
    // the text with it. It starts no Timer1.
    ChooseDrive(f, e, "D:");
    EXPECT_EQ(f["picCapture"].text, "D:\\");
    EXPECT_EQ(f["picCapture"].value, 1);
    EXPECT_EQ(f["Text1"].text, "D:\\");
    EXPECT_EQ(ListedDrive(f), "D:");
    EXPECT_FALSE(f.TimerNamed("Timer1").enabled);
    SelectInTree(f, e, "D:\\Data");
    HeadlessHost::Click(f, e, "Command1");
  });
  EXPECT_FALSE(fields.Cancelled);
  EXPECT_EQ(fields.SelectedFolder, "D:\\Data");
}

TEST(FolderBrowse, DefaultDriveRestoresTheDefaultAndIgnoresTheTreeUntilTimer1) {
  BrowseRun run;
  const auto& fields = run.Show([](ui::Form& f, ui::FormEvents& e) {
    SelectInTree(f, e, "D:\\Data");
    // Choosing the default drive restores both the default text and the start folder, and reloads
    // the tree. It also starts the 4000 ms Timer1, during which tree reports are ignored.
    ChooseDrive(f, e, "C:");
    EXPECT_EQ(f["Text1"].text, kDefault);
    EXPECT_EQ(f["picCapture"].text, kFolderList);
    EXPECT_EQ(f["picCapture"].value, 1);
    EXPECT_TRUE(f.TimerNamed("Timer1").enabled);
    EXPECT_EQ(f.TimerNamed("Timer1").interval, 4000);
    SelectInTree(f, e, "C:\\Windows");
    EXPECT_EQ(f["Text1"].text, kDefault) << "a report within the 4 seconds";
    HeadlessHost::Tick(f, e, "Timer1");
    EXPECT_FALSE(f.TimerNamed("Timer1").enabled);
    SelectInTree(f, e, "C:\\Windows");
    EXPECT_EQ(f["Text1"].text, "C:\\Windows");
    HeadlessHost::Click(f, e, "Command1");
  });
  EXPECT_EQ(fields.SelectedFolder, "C:\\Windows");
}

TEST(FolderBrowse, RestoreDefaultGoesBackAndSwallowsTheNextDriveChoice) {
  BrowseRun run;
  const auto& fields = run.Show([&](ui::Form& f, ui::FormEvents& e) {
    SelectInTree(f, e, "D:\\Data");
    // Restore Default returns the list, the text and the tree to their start state, reloads once
    // and starts Timer1.
    HeadlessHost::Click(f, e, "cmdRestDefault");
    EXPECT_EQ(ListedDrive(f), "C:");
    EXPECT_EQ(f["Text1"].text, kDefault);
    EXPECT_EQ(run.window->fields().SelectedFolder, kDefault);
    EXPECT_EQ(f["picCapture"].text, kFolderList);
    EXPECT_EQ(f["picCapture"].value, 1);
    EXPECT_TRUE(f.TimerNamed("Timer1").enabled);
    SelectInTree(f, e, "D:\\Data");
    EXPECT_EQ(f["Text1"].text, kDefault);
    // Within the restore phase a drive choice does not move the tree.
    ChooseDrive(f, e, "D:");
    EXPECT_EQ(f["picCapture"].value, 1);
    HeadlessHost::Tick(f, e, "Timer1");
    // After the tick, choosing C reloads the tree again and, as the default drive, restarts
    // Timer1. That is why a second tick is needed before D reloads at its root.
    ChooseDrive(f, e, "C:");
    EXPECT_EQ(f["picCapture"].value, 2);
    HeadlessHost::Tick(f, e, "Timer1");
    ChooseDrive(f, e, "D:");
    EXPECT_EQ(f["picCapture"].text, "D:\\");
    EXPECT_EQ(f["picCapture"].value, 3);
    HeadlessHost::Click(f, e, "Command1");
  });
  EXPECT_EQ(fields.SelectedFolder, "D:\\");
}

TEST(FolderBrowse, RestoreDefaultAppearsWhenTheTextLeavesTheDefault) {
  struct Case {
    const char* name;
    std::string initText1, typed;
    bool visible;
  };
  // The comparison is case sensitive, so a lower-case default still shows the button. With an
  // empty starting text there is nothing to restore, so the button stays hidden.
  const Case cases[] = {
      {"another folder", kDefault, "C:\\Other", true},
      {"the default again", kDefault, kDefault, false},
      {"case counts", kDefault, "c:\\program files\\app", true},
      {"no default to restore", "", "C:\\Other", false},
  };
  for (const auto& c : cases) {
    BrowseRun run(Language::English, c.initText1);
    const auto& fields = run.Show([&](ui::Form& f, ui::FormEvents& e) {
      EXPECT_FALSE(f["cmdRestDefault"].visible) << c.name;
      HeadlessHost::Type(f, e, "Text1", c.typed);
      EXPECT_EQ(f["cmdRestDefault"].visible, c.visible) << c.name;
      HeadlessHost::Click(f, e, "Command1");
    });
    EXPECT_EQ(fields.SelectedFolder, c.typed) << c.name;
  }
}

TEST(FolderBrowse, OkWithABlankFolderShowsTheNoticeAndStays) {
  BrowseRun run;
  const auto& fields = run.Show([&](ui::Form& f, ui::FormEvents& e) {
    // Blanks alone count as no folder. Cancelled stays true until an OK is accepted.
    HeadlessHost::Type(f, e, "Text1", "   ");
    HeadlessHost::Click(f, e, "Command1");
    EXPECT_FALSE(e.close);
    EXPECT_TRUE(run.window->fields().Cancelled);
    EXPECT_EQ(run.NoticeTexts().back(), kNoFolderNotice);
    // Back from the notice the window is active again; the first
    // activation's work is not repeated.
    HeadlessHost::Activate(e);
    EXPECT_EQ(f["Text1"].text, "   ");
    HeadlessHost::Type(f, e, "Text1", "E:\\Typed");
    HeadlessHost::Click(f, e, "Command1");
    EXPECT_TRUE(e.close);
  });
  EXPECT_EQ(run.NoticeTexts(), (std::vector<std::string>{kNoFolderNotice}));
  EXPECT_FALSE(fields.Cancelled);
  EXPECT_EQ(fields.SelectedFolder, "E:\\Typed");
}

TEST(FolderBrowse, OkThatStaysEndsTheRestorePhase) {
  // Without a default folder, choosing its drive empties the text; OK stops
  // Timer1 and stays, and the tree must not stay ignored for good.
  BrowseRun run(Language::English, "");
  const auto& fields = run.Show([](ui::Form& f, ui::FormEvents& e) {
    SelectInTree(f, e, "D:\\Data");
    ChooseDrive(f, e, "C:");
    EXPECT_EQ(f["Text1"].text, "");
    EXPECT_TRUE(f.TimerNamed("Timer1").enabled);
    HeadlessHost::Click(f, e, "Command1");
    EXPECT_FALSE(e.close);
    EXPECT_FALSE(f.TimerNamed("Timer1").enabled);
    SelectInTree(f, e, "D:\\Data\\Apps");
    EXPECT_EQ(f["Text1"].text, "D:\\Data\\Apps");
    HeadlessHost::Click(f, e, "Command1");
  });
  EXPECT_FALSE(fields.Cancelled);
  EXPECT_EQ(fields.SelectedFolder, "D:\\Data\\Apps");
}

TEST(FolderBrowse, CancelAndAltF4KeepCancelledEvenAfterTyping) {
  // The close box and Cancel are played in turn.
  for (bool closeBox : {false, true}) {
    BrowseRun run;
    const auto& fields = run.Show([&](ui::Form& f, ui::FormEvents& e) {
      HeadlessHost::Type(f, e, "Text1", "D:\\Typed");
      // Restore Default starts Timer1, so the check after closing shows that closing also stops
      // it.
      HeadlessHost::Click(f, e, "cmdRestDefault");
      HeadlessHost::Type(f, e, "Text1", "D:\\Typed");
      if (closeBox)
        HeadlessHost::CloseBox(e);
      else
        HeadlessHost::Click(f, e, "Command2");
      EXPECT_TRUE(e.close);
      EXPECT_FALSE(f.TimerNamed("Timer1").enabled) << closeBox;
    });
    // Cancel keeps the last typed text in SelectedFolder but marks the result cancelled, and
    // ChangeTheFolder stays false.
    EXPECT_TRUE(fields.Cancelled) << closeBox;
    EXPECT_FALSE(fields.ChangeTheFolder) << closeBox;
    EXPECT_EQ(fields.SelectedFolder, "D:\\Typed") << closeBox;
    EXPECT_TRUE(run.NoticeTexts().empty()) << closeBox;
  }
}

TEST(FolderBrowse, DriveThatCannotBeReadShowsTheNoticeAndTheListGoesBack) {
  struct Case {
    Language languageBase;
    std::string notice;
  };
  const Case cases[] = {
      {Language::English, "There is no disk in the drive / device unavailable."},
      {Language::German, "Ungültig"},
  };
  for (const auto& c : cases) {
    BrowseRun run(c.languageBase);
    run.Show([&](ui::Form& f, ui::FormEvents& e) {
      SelectInTree(f, e, "D:\\Data");
      // Drive A has no folder, so reading it fails. The list goes back to D, where the tree
      // selection had moved it, and neither the tree nor the text changes.
      ChooseDrive(f, e, "A:");
      EXPECT_EQ(ListedDrive(f), "D:") << c.languageBase;
      EXPECT_EQ(f["picCapture"].value, 0) << c.languageBase;
      EXPECT_EQ(f["Text1"].text, "D:\\Data") << c.languageBase;
      // The list works as before.
      ChooseDrive(f, e, "C:");
      EXPECT_EQ(f["Text1"].text, kDefault) << c.languageBase;
      HeadlessHost::Click(f, e, "Command2");
    });
    EXPECT_EQ(run.NoticeTexts(), (std::vector<std::string>{c.notice}));
  }
}

TEST(FolderBrowse, BrowseForInstallFolderReportsBothResults) {
  TestRun run;
  run.ctx.Language = Language::English;
  run.ctx.State.InitText1 = "D:\\Apps\\App";
  run.windows.AddFolder("D:\\Apps");
  // No ListDrives hook is set here, so the list holds only the drive passed to
  // BrowseForInstallFolder.
  run.host.interact = [](ui::Form& f, ui::FormEvents& e) {
    HeadlessHost::Activate(e);
    // Without a drive lister the list holds the classic window's drive.
    EXPECT_EQ(f["Drive1"].items, (std::vector<std::string>{"D:"}));
    EXPECT_EQ(f["picCapture"].text, "D:\\Apps");
    SelectInTree(f, e, "D:\\Apps\\Other");
    HeadlessHost::Click(f, e, "Command1");
  };
  // The tree starts at D:\Apps, and the lower-case drive "d" is listed as "D:".
  const ui::FolderChoice choice = ui::BrowseForInstallFolder(run.ctx, "D:\\Apps", "d");
  EXPECT_FALSE(choice.cancelled);
  EXPECT_EQ(choice.selectedFolder, "D:\\Apps\\Other");
  // host.shown keeps the shown forms in order, so the first entry is the folder window itself.
  const ui::Form& shown = run.host.shown.at(0);
  EXPECT_EQ(shown.name, "frmFolderBrowse");
  EXPECT_FALSE(shown.controlBox);
  EXPECT_FALSE(shown.showInTaskbar);
}

}  // namespace
}  // namespace nyx
