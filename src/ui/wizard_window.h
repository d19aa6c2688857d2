// frmWizard1: the main window of an interactive install in a wizard style.
// Its first screen shows the install folder, the link options and the user
// scope of the links; an optional information screen makes the user agree
// to a text; then it installs, showing an animation and an activity bar,
// and turns into the finish screen that offers to open the program, the
// README, or restart the computer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "flow/install_flow.h"
#include "platform/form_model.h"
#include "ui/folder_browse.h"
#include "ui/wizard_appearance.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// The steps of the wizard that reach beyond the window (the flow's steps,
// the folder selection window), replaceable so that a test can follow the
// screens without a real install.
struct WizardSteps : InstallSteps {
  std::function<FolderChoice(RunContext&, const std::string& folderListPath,
                             const std::string& drive)>
      browseFolder;
  // After a stopped install: the flow computes its defaults anew.
  std::function<void(RunContext&)> reload;

  // The real ones over `flow`.
  static WizardSteps Standard(InstallFlow& flow);
};

class WizardWindow {
 public:
  // `flow` is loaded: it holds the default folder and takes the choices.
  WizardWindow(InstallFlow& flow, WizardSteps steps);
  explicit WizardWindow(InstallFlow& flow);
  ~WizardWindow();
  WizardWindow(const WizardWindow&) = delete;
  WizardWindow& operator=(const WizardWindow&) = delete;

  // The load sequence: scale, animation, activity bar, style and pictures,
  // texts, path, check boxes, the enlarged layout and the picture resize.
  void Load();
  // All captions of the first screen, in the run's language.
  void SetWizardCaptions();
  // Shows, places and presets the link and user-scope check boxes.
  void SetCheckBoxes();
  // Back to the first screen with its texts, boxes and buttons.
  void ResetObjectsToFirstScreen();
  // The activity bar: one step, or back to 0 (nothing without the bar).
  void UpdateProgBar();
  void ResetProgBar();

  // The handlers of the window.
  void Next();
  void Back();
  void Cancel();
  void InfoAgreeClick();
  void InfoDisagreeClick();
  void ChangeFolder();
  // The close box: a Cancel click.
  void QueryUnload();
  void KeyDown(const KeyPress& key);
  void MouseMove(const std::string& control);
  void Activate();
  // OK of the finish screen: the success message, the ticked offers, the
  // restart, the web page, then the end of the run.
  void FinishOk();

  // Shows the window modally; its handlers end the run.
  void Show();

  Form& form() { return form_; }
  const Form& form() const { return form_; }
  FormEvents& events() { return events_; }
  int WhichScreen() const { return whichScreen_; }
  bool NextLocked() const { return nextLocked_; }
  const std::string& RealCaption() const { return realCaption_; }
  int ResolutionScale() const { return scale_; }
  int UILangChange() const { return uiLangChange_; }
  const WizardLook& Look() const { return look_; }
  bool FinishInProgress() const { return finishInProgress_; }
  int CountTest() const { return countTest_; }

  // The style's buttons: the drawn ones of the third family, else the
  // picture buttons.
  std::string NextButton() const;
  std::string BackButton() const;
  std::string CancelButton() const;
  std::string FinishButton() const;

 private:
  void WireEvents();
  void AddAnimation();
  void LoadPictures();
  bool ResizeWanted() const;
  void SetPathLabel(const std::string& path);
  void ApplyUpgradeVariant();
  void TakeLinkChoices();
  void TakeScopeChoice();
  void ShowInformationScreen();
  void StartInstall();
  void ShowBusyState();
  void ShowInstallingTitle();
  void StopAnimation();
  void ShowFinishScreen();
  void CancelInstall();
  bool OnFinishScreen() const;
  bool ProgressBarOn() const;
  void Repaint();

  InstallFlow& flow_;
  RunContext& ctx_;
  WizardSteps steps_;
  Form form_;
  FormEvents events_;
  WizardLook look_;
  ActivityBar bar_;
  int whichScreen_ = 1;
  bool nextLocked_ = false;
  std::string realCaption_;
  int uiLangChange_ = 0;
  int countTest_ = 0;
  bool finishInProgress_ = false;
  int scale_ = 0;
  bool animation_ = false;   // the animation control was added
  bool barCreated_ = false;  // the activity bar was made on picProgress(0)
  bool cancelling_ = false;  // a cancel of the install is under way
  bool shown_ = false;
  bool progressHookSet_ = false;
};

// Loads the wizard over the loaded flow and shows it; the run ends inside
// its handlers.
[[noreturn]] void ShowWizard(InstallFlow& flow);

// The design of the window, before the load gives it texts.
Form DesignWizard();

}  // namespace nyx::ui
