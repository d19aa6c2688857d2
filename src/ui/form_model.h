// A small model of a window and its controls. Window logic (what each control
// shows, where, and what a click does) is written against this model; a host
// turns it into real windows (win32) or keeps it headless (tests).
// Geometry is in twips (1440 per inch), as the window designs give it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nyx::ui {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

// Colour as 0x00BBGGRR, the Windows order.
using Colour = uint32_t;
constexpr Colour Rgb(int r, int g, int b) {
  return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}
constexpr Colour kDefaultColour = 0xFF000000;  // the system's colour for the control

struct Font {
  std::string face = "MS Sans Serif";
  double points = 8.25;
  bool bold = false;
  bool underline = false;
  int charset = 1;  // 1 = default character set
};

enum class ControlKind { Label, Button, CheckBox, Picture, TextBox };

struct Control {
  Control() = default;
  Control(std::string n, ControlKind k) : name(std::move(n)), kind(k) {}

  std::string name;
  ControlKind kind = ControlKind::Label;
  std::string text;
  Rect rect;
  Font font;
  bool visible = true;
  bool enabled = true;
  int value = 0;            // check box: 0 unticked, 1 ticked
  bool autoSize = false;    // label: height follows the text
  bool wordWrap = false;    // label: wraps within its width
  bool isDefault = false;   // button: answers Enter
  std::string picture;      // picture: name of an icon resource
  Colour foreColour = kDefaultColour;
  Colour backColour = kDefaultColour;
};

enum class Border { FixedSingle, None };

struct Form {
  std::string name;
  std::string caption;
  std::string icon;         // icon resource name; empty for none
  int width = 0;            // outer size, borders and caption included
  int height = 0;
  Border border = Border::FixedSingle;
  bool movable = true;
  bool showInTaskbar = false;
  std::vector<Control> controls;

  Control& operator[](const std::string& controlName);
  const Control& operator[](const std::string& controlName) const;
};

// Events of a modal window. The logic changes the form in its handlers and
// sets `close` to end the modal loop.
struct FormEvents {
  std::function<void(const std::string& control)> onClick;
  // The close box or Alt+F4; the handler decides what happens.
  std::function<void()> onCloseRequest;
  bool close = false;
};

// What the window logic needs of a host.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Height and width (twips) of `text` in `font`, wrapped at `wrapWidth` twips
  // when wrapWidth > 0.
  virtual Size MeasureText(const Font& font, const std::string& text, int wrapWidth) = 0;
  // True when `font` (as the system realises it) has a glyph for every
  // character of `text`, so that the text can be shown as written.
  virtual bool CanShowText(const Font& font, const std::string& text) = 0;
  // Shows the form centred on the screen and runs its modal loop until the
  // handlers set events.close.
  virtual void ShowModal(Form& form, FormEvents& events) = 0;
  // Lets pending window messages run.
  virtual void DoEvents() = 0;
};

}  // namespace nyx::ui
