// A window host without windows: text is measured with a fixed-width model,
// modal windows are recorded and driven by the test.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <set>
#include <vector>

#include "platform/form_model.h"

namespace nyx::test {

class HeadlessHost : public ui::WindowHost {
 public:
  // Character width and line height in twips for a font of `points`: a
  // fixed-width model, so layouts in tests are exact.
  static int CharWidth(double points) { return static_cast<int>(points * 10); }
  static int LineHeight(double points) { return static_cast<int>(points * 24); }

  ui::Size MeasureText(const ui::Font& font, const std::string& text, int wrapWidth) override;
  // Plays a system without fonts for some character sets: text with other
  // than ASCII characters in a font of such a set cannot be shown.
  bool CanShowText(const ui::Font& font, const std::string& text) override;
  std::set<int> missingCharsets;
  void ShowModal(ui::Form& form, ui::FormEvents& events) override;
  void DoEvents() override { ++doEventsCalls; }
  int ScreenWidthPixels() override { return screenWidth; }
  int screenWidth = 1024;
  // PictureBits answers from `pictures` by the control's pictureFile, else
  // its picture resource name.
  std::optional<ui::DeviceBitmap> PictureBits(const ui::Control& picture) override;
  std::map<std::string, ui::DeviceBitmap> pictures;
  void ShowModeless(ui::Form& form, ui::FormEvents& events) override;
  void Refresh(ui::Form& form) override;
  void Hide(ui::Form& form) override;
  void Unload(ui::Form& form) override;

  // A modeless window that is loaded: what the test can still act on.
  struct Open {
    ui::Form* form;
    ui::FormEvents* events;
    bool visible;
  };
  std::vector<Open> open;
  // The open modeless window named `name`; nullptr when none is.
  Open* Find(const std::string& name);

  // Acts on a shown window; by default clicks its default button.
  std::function<void(ui::Form&, ui::FormEvents&)> interact;
  // The windows as they were when shown (before the interaction).
  std::vector<ui::Form> shown;
  // The modal windows being shown, innermost last; Refresh accepts them.
  std::vector<ui::Form*> modal;
  int refreshCalls = 0;
  int doEventsCalls = 0;

  // Helpers for `interact`: a click toggles a check box or chooses an option
  // button, then raises onClick.
  static void Click(ui::Form& form, ui::FormEvents& events, const std::string& control);
  // Chooses entry `index` of a combo or list box; raises onChange when the
  // choice changed, as the system's selection notice does.
  static void Choose(ui::Form& form, ui::FormEvents& events, const std::string& control,
                     int index);
  // A double click on entry `index` of a list box: chooses it, then raises
  // onDoubleClick.
  static void DoubleClick(ui::Form& form, ui::FormEvents& events, const std::string& control,
                          int index);
  static void CloseBox(ui::FormEvents& events);
  static void KeyDown(ui::FormEvents& events, ui::KeyPress key);
  static void MouseMove(ui::FormEvents& events, const std::string& control);
  static void Activate(ui::FormEvents& events);
  // Types `text` into an editable text box, raising onChange.
  static void Type(ui::Form& form, ui::FormEvents& events, const std::string& control,
                   const std::string& text);
  // One tick of an enabled timer, as the host raises it.
  static void Tick(ui::Form& form, ui::FormEvents& events, const std::string& timer);
};

}  // namespace nyx::test
