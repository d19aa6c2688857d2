/*
 * Tests the install-success window. SuccessRun builds a context at the end of a succeeded English
 * install of App 2.0 and replaces each finishing action with a recorder that appends a name to
 * `actions`, so each test can compare the exact order of what ran. Some tests call LoadInstSuccess
 * directly to check texts, fonts and layout without showing anything. Others go through Show,
 * which gives the headless host a callback that clicks on the form and returns the exit code the
 * run ended with.
 */
#include "ui/inst_success.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/shutdown.h"
#include "fake/test_context.h"
#include "core/languages.h"

namespace nyx {
namespace {

using test::HeadlessHost;
using test::TestRun;

// A run at the end of a successful install of "App" 2.0, with the finishing
// actions recorded in the order they ran.
struct SuccessRun : TestRun {
  // Finishing actions in the order they ran. Some tests also push "notice" here, so the notice's
  // place among the actions can be checked.
  std::vector<std::string> actions;

  SuccessRun() {
    // The window follows a complete install.
    ctx.End = RunEnd::Succeeded;
    ctx.Language = Language::English;
    ctx.Settings.Name = "App";
    // The trailing space is deliberate. The sentence joins name and version with no separator, and
    // the message's own space follows, so "App" + "2.0 " + " has been..." gives "App2.0  has
    // been...", with two spaces.
    ctx.Settings.Version = "2.0 ";
    // Each recorder keeps only the name pointer. It comes from a string literal, so it stays valid
    // after the helper returns.
    auto record = [this](const char* name) {
      return [this, name](RunContext&) { actions.push_back(name); };
    };
    ctx.finishingActions.RestartComputer = record("restart");
    ctx.finishingActions.OpenProgram = record("program");
    ctx.finishingActions.OpenReadme = record("readme");
    // " when online" is added only when the window passes online as true. Every expected web entry
    // below has it, so the install URL is always opened that way.
    ctx.finishingActions.OpenWebPage = [this](RunContext&, const std::string& url, bool online) {
      actions.push_back("web " + url + (online ? " when online" : ""));
    };
  }

  // Shows the window, lets `act` work on it, and returns the exit code.
  int Show(std::function<void(ui::Form&, ui::FormEvents&)> act) {
    // The callback runs once the window is shown; it does the clicks that must end the run.
    host.interact = std::move(act);
    return ExpectExit([&] { ui::ShowInstSuccess(ctx); });
  }
};

TEST(InstSuccess, TextsFollowTheLanguage) {
  // English names the program in its box; other languages use message 32.
  // Russian puts the name where its message holds "...".
  struct Case {
    Language languageBase;
    std::string caption, sentence, openProgram, readme, ok;
  };
  // German and Russian come from their message tables. Only English builds its sentence from the
  // name and version in place.
  const Case cases[] = {
      {Language::English, "Install Successful",
       "App2.0  has been successfully installed on your computer!",
       "Open the App program when you click OK", "Open the README file when you click OK", "OK"},
      {Language::German, "Installation erfolgreich",
       "App2.0  wurde erfolgreich auf Ihrem Computer installiert!",
       "Programm nach Klick auf OK öffnen", "README-Datei nach Klick auf OK öffnen", "OK"},
      {Language::Russian, "Установка завершена",
       "Программа App2.0  успешно установлена на ваш компьютер!",
       "Открыть программу после нажатия ОК", "Открыть файл README после нажатия ОК", "ОК"},
  };
  for (const auto& c : cases) {
    SuccessRun run;
    run.ctx.Language = c.languageBase;
    const ui::Form f = ui::LoadInstSuccess(run.ctx);
    EXPECT_EQ(f.caption, c.caption) << c.languageBase;
    EXPECT_EQ(f["lblInstallSuccess"].text, c.sentence) << c.languageBase;
    EXPECT_EQ(f["chkOpenProgram"].text, c.openProgram) << c.languageBase;
    EXPECT_EQ(f["chkReadme"].text, c.readme) << c.languageBase;
    EXPECT_EQ(f["cmdOK"].text, c.ok) << c.languageBase;
    EXPECT_TRUE(run.windows.messageBoxes.empty()) << c.languageBase;
  }
  // A fresh English run after the loop. The restart texts are checked on the loaded form whether
  // or not they are visible.
  SuccessRun run;
  const ui::Form f = ui::LoadInstSuccess(run.ctx);
  EXPECT_EQ(f["lblRestartTitle"].text,
            "Your computer must be restarted in order for this program to work correctly. When "
            "you click OK, your computer will restart. Please save any open documents before "
            "clicking OK.");
  EXPECT_EQ(f["chkRestartNo"].text, "Do not restart now - I will restart later");
}

TEST(InstSuccess, RussianPlacesTheNameOrComplains) {
  struct Case {
    std::string message, sentence;
    bool complains;
  };
  // The first three cases give "A App2.0  B" whether or not "..." has spaces round it. A message
  // with no "..." gets the name put in front and raises one box containing "Error!!".
  const Case cases[] = {
      {"A ... B", "A App2.0  B", false},
      {"A...B", "A App2.0  B", false},
      {"... B", " App2.0  B", false},
      {"Without a place", "App2.0  Without a place", true},
  };
  for (const auto& c : cases) {
    SuccessRun run;
    run.ctx.Language = Language::Russian;
    // Replaces the string that the Russian sentence is built from. This lets each case control
    // where, or whether, the "..." appears.
    run.windows.strings[1231] = c.message;
    EXPECT_EQ(ui::SuccessSentence(run.ctx), c.sentence) << c.message;
    EXPECT_EQ(run.windows.messageBoxes.size(), c.complains ? 1u : 0u) << c.message;
    if (c.complains) {
      EXPECT_NE(run.windows.messageBoxes[0].find("Error!!"), std::string::npos);
    }
  }
}

TEST(InstSuccess, LanguageFontsKeepTheDesignSizesExceptTheSentence) {
  for (Language languageBase :
       {Language::English, Language::Portuguese, Language::Japanese, Language::Korean,
        Language::ChineseTraditional, Language::ChineseSimplified, Language::Russian}) {
    SuccessRun run;
    run.ctx.Language = languageBase;
    const ui::Form f = ui::LoadInstSuccess(run.ctx);
    // Design fonts of the four kinds of control. The three check boxes share one 8.25-point font.
    ui::Font sentence = ui::SansSerif(12, true);
    ui::Font ok = ui::SansSerif(12, true);
    ui::Font box = ui::SansSerif(8.25);
    ui::Font restart = ui::SansSerif(9.75, true);
    if (NeedsLanguageFont(languageBase)) {
      // The sentence is passed 12 and the others 0. Per the test's name, this keeps their design
      // sizes. Only face, points and charset are compared.
      ApplyLanguageFont(languageBase, sentence, 12);
      for (ui::Font* font : {&ok, &box, &restart}) ApplyLanguageFont(languageBase, *font, 0);
    }
    const std::pair<const char*, const ui::Font*> expected[] = {
        {"lblInstallSuccess", &sentence}, {"cmdOK", &ok},         {"chkOpenProgram", &box},
        {"chkReadme", &box},              {"chkRestartNo", &box}, {"lblRestartTitle", &restart},
    };
    for (const auto& [name, font] : expected) {
      EXPECT_EQ(f[name].font.face, font->face) << languageBase << " " << name;
      EXPECT_EQ(f[name].font.points, font->points) << languageBase << " " << name;
      EXPECT_EQ(f[name].font.charset, font->charset) << languageBase << " " << name;
    }
  }
}

TEST(InstSuccess, LayoutFollowsTheOffersAndTheRestart) {
  // A restart (REBOOT: 1 or one the run asked for) replaces the offers; with
  // neither offer nor restart OK moves up and the window shrinks. Other
  // REBOOT: values count as 0.
  struct Case {
    const char* name;
    std::string program, readme;
    bool programChecked, readmeChecked;
    int reboot;
    bool restartRequested;
    // -1 hidden, 0 unticked, 1 ticked
    int programBox, readmeBox;
    bool restartShown;
    // okTop and height come in two pairs. With any offer or restart, OK sits at 2520 and the
    // inside height is 3240. With neither, OK moves up to 1320 and the outer height becomes 2580.
    int okTop, height;
  };
  const Case cases[] = {
      {"both offers", "C:\\App\\app.exe", "C:\\App\\readme.txt", true, true, 0, false, 1, 1,
       false, 2520, 3240},
      {"unchecked offers", "C:\\App\\app.exe", "C:\\App\\readme.txt", false, false, 0, false, 0,
       0, false, 2520, 3240},
      {"program only", "C:\\App\\app.exe", "", true, true, 0, false, 1, -1, false, 2520, 3240},
      {"readme only, unchecked", "", "C:\\App\\readme.txt", true, false, 0, false, -1, 0, false,
       2520, 3240},
      {"nothing to offer", "", "", true, true, 0, false, -1, -1, false, 1320, 2580},
      {"REBOOT: 2", "", "", true, true, 2, false, -1, -1, false, 1320, 2580},
      {"REBOOT: 1 hides the offers", "C:\\App\\app.exe", "C:\\App\\readme.txt", true, true, 1,
       false, -1, -1, true, 2520, 3240},
      {"restart asked by the run", "C:\\App\\app.exe", "", true, true, 0, true, -1, -1, true,
       2520, 3240},
  };
  for (const auto& c : cases) {
    SuccessRun run;
    auto& s = run.ctx.Settings;
    s.ProgramToOpen = c.program;
    s.ReadmeToOpen = c.readme;
    s.OpenProgramChecked = c.programChecked;
    s.OpenReadmeChecked = c.readmeChecked;
    // Reboot is a 16-bit field, so the case's int is narrowed. Values 0 to 2 fit.
    s.Reboot = static_cast<int16_t>(c.reboot);
    run.ctx.Flags.RestartRequest = c.restartRequested;
    const ui::Form f = ui::LoadInstSuccess(run.ctx);
    // Folds visibility and tick into one number: -1 when hidden, otherwise the box's value. One
    // comparison then covers both.
    auto state = [&](const char* box) {
      return f[box].visible ? f[box].value : -1;
    };
    EXPECT_EQ(state("chkOpenProgram"), c.programBox) << c.name;
    EXPECT_EQ(state("chkReadme"), c.readmeBox) << c.name;
    EXPECT_EQ(f["lblRestartTitle"].visible, c.restartShown) << c.name;
    EXPECT_EQ(state("chkRestartNo"), c.restartShown ? 0 : -1) << c.name;
    EXPECT_EQ(f["cmdOK"].rect.top, c.okTop) << c.name;
    // The design size is the inside; without offers the window takes an
    // outer height.
    EXPECT_EQ(c.height == 2580 ? f.height : f.clientHeight, c.height) << c.name;
    EXPECT_EQ(f.clientHeight, c.height == 2580 ? 0 : 3240) << c.name;
    EXPECT_EQ(f.clientWidth, 5895) << c.name;
    EXPECT_TRUE(f["cmdOK"].visible && f["cmdOK"].isDefault) << c.name;
  }
}

TEST(InstSuccess, OkRunsTheChosenActionsInOrderThenEnds) {
  struct Case {
    const char* name;
    bool reboot;
    std::vector<const char*> clicks;  // boxes the user clicks before OK
    std::vector<std::string> actions;
  };
  // The order checked is restart, program, readme, web. A restart hides the offers, so the program
  // is not opened in the restart cases. The web page follows every time.
  const Case cases[] = {
      {"offers as given", false, {}, {"program", "web http://example.test when online"}},
      {"user ticks the README", false, {"chkReadme"},
       {"program", "readme", "web http://example.test when online"}},
      {"user clears the program", false, {"chkOpenProgram"},
       {"web http://example.test when online"}},
      {"restart now", true, {}, {"restart", "web http://example.test when online"}},
      {"restart later", true, {"chkRestartNo"}, {"web http://example.test when online"}},
  };
  for (const auto& c : cases) {
    SuccessRun run;
    run.ctx.Settings.ProgramToOpen = "C:\\App\\app.exe";
    run.ctx.Settings.ReadmeToOpen = "C:\\App\\readme.txt";
    run.ctx.Settings.OpenReadmeChecked = false;
    run.ctx.Settings.OpenUrlInstall = "http://example.test";
    run.ctx.Settings.Reboot = c.reboot ? 1 : 0;
    bool hourglass = false;
    const int exit = run.Show([&](ui::Form& f, ui::FormEvents& e) {
      for (const char* box : c.clicks) HeadlessHost::Click(f, e, box);
      HeadlessHost::Click(f, e, "cmdOK");
      hourglass = f.hourglass;
    });
    EXPECT_EQ(exit, 0) << c.name;
    EXPECT_EQ(run.actions, c.actions) << c.name;
    // The hourglass shows while the window waits for the end, unless a
    // restart box was offered.
    EXPECT_EQ(hourglass, !c.reboot) << c.name;
    EXPECT_TRUE(run.NoticeTexts().empty()) << c.name;
  }
}

TEST(InstSuccess, TheSuccessMessageComesFirstWhenNotBlank) {
  // Blank and whitespace-only messages are skipped. Only "Thanks!" reaches showNotice, and it
  // comes before the program opens.
  for (const std::string& message : {std::string("Thanks!"), std::string("   "), std::string()}) {
    SuccessRun run;
    run.ctx.Settings.ProgramToOpen = "C:\\App\\app.exe";
    run.ctx.Settings.MessageOnSuccess = message;
    std::vector<std::string> seen;
    run.ctx.showNotice = [&](RunContext&, const Notice& notice) {
      seen.push_back(notice.text);
      run.actions.push_back("notice");
    };
    EXPECT_EQ(run.Show([](ui::Form& f, ui::FormEvents& e) { HeadlessHost::Click(f, e, "cmdOK"); }),
              0);
    const bool shown = message == "Thanks!";
    EXPECT_EQ(seen, shown ? std::vector<std::string>{"Thanks!"} : std::vector<std::string>{})
        << message;
    const std::vector<std::string> expected =
        shown ? std::vector<std::string>{"notice", "program"} : std::vector<std::string>{"program"};
    EXPECT_EQ(run.actions, expected) << message;
  }
}

TEST(InstSuccess, FinishesOnceWhateverCloses) {
  // A second OK while the success message is open does nothing; the close box
  // is refused and does what OK does.
  for (bool viaCloseBox : {false, true}) {
    SuccessRun run;
    run.ctx.Settings.ProgramToOpen = "C:\\App\\app.exe";
    run.ctx.Settings.MessageOnSuccess = "Thanks!";
    ui::Form* window = nullptr;
    ui::FormEvents* events = nullptr;
    // Runs while the success notice is open. A second OK and a close box arrive there. The close
    // flag must stay false, and neither may start the actions again.
    run.ctx.showNotice = [&](RunContext&, const Notice&) {
      HeadlessHost::Click(*window, *events, "cmdOK");
      HeadlessHost::CloseBox(*events);
      EXPECT_FALSE(events->close);
    };
    const int exit = run.Show([&](ui::Form& f, ui::FormEvents& e) {
      window = &f;
      events = &e;
      // Whichever way the first close comes, the program opens exactly once and the exit code is
      // 0.
      if (viaCloseBox)
        HeadlessHost::CloseBox(e);
      else
        HeadlessHost::Click(f, e, "cmdOK");
    });
    EXPECT_EQ(exit, 0) << viaCloseBox;
    EXPECT_EQ(run.actions, std::vector<std::string>{"program"}) << viaCloseBox;
  }
}

TEST(InstSuccess, AFailingActionDoesNotStopTheNext) {
  for (bool reboot : {false, true}) {
    SuccessRun run;
    run.ctx.Settings.ProgramToOpen = "C:\\App\\app.exe";
    run.ctx.Settings.ReadmeToOpen = "C:\\App\\readme.txt";
    run.ctx.Settings.OpenUrlInstall = "http://example.test";
    run.ctx.Settings.Reboot = reboot ? 1 : 0;
    // A throwing action is skipped and the rest still run. With a restart, restart fails and only
    // the web page follows. Without one, the program fails and readme and web follow. The exit
    // code stays 0 in both cases.
    auto fail = [](RunContext&) { throw std::runtime_error("cannot"); };
    run.ctx.finishingActions.RestartComputer = fail;
    run.ctx.finishingActions.OpenProgram = fail;
    EXPECT_EQ(
        run.Show([](ui::Form& f, ui::FormEvents& e) { HeadlessHost::Click(f, e, "cmdOK"); }), 0);
    const std::vector<std::string> expected =
        reboot ? std::vector<std::string>{"web http://example.test when online"}
               : std::vector<std::string>{"readme", "web http://example.test when online"};
    EXPECT_EQ(run.actions, expected) << reboot;
  }
}

TEST(InstSuccess, UnsetActionsAreSkipped) {
  SuccessRun run;
  run.ctx.Settings.ProgramToOpen = "C:\\App\\app.exe";
  run.ctx.Settings.OpenUrlInstall = "http://example.test";
  // Clears every action hook. The window must still show once, in the taskbar, and end with 0
  // without calling any of them.
  run.ctx.finishingActions = {};
  EXPECT_EQ(run.Show([](ui::Form& f, ui::FormEvents& e) { HeadlessHost::Click(f, e, "cmdOK"); }),
            0);
  EXPECT_EQ(run.host.shown.size(), 1u);
  EXPECT_EQ(run.host.shown[0].name, "InstSuccess");
  EXPECT_TRUE(run.host.shown[0].showInTaskbar);
}

}  // namespace
}  // namespace nyx
