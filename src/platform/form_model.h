// A small model of a window and its controls. Window logic (what each control
// shows, where, and what a click does) is written against this model; a host
// turns it into real windows (win32) or keeps it headless (tests).
// Geometry is in twips (1440 per inch), as the window designs give it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// The design face of the setup's windows at a size.
inline Font SansSerif(double points, bool bold = false) {
  Font f;
  f.face = "MS Sans Serif";
  f.points = points;
  f.bold = bold;
  return f;
}

// TextBox: multi-line and read-only, with a vertical scroll bar.
// Shape: a rectangle frame drawn by the form itself.
// OptionButton: one choice of its `group`; choosing it clears the others.
// Frame: a captioned group box drawn by the form; the controls inside it are
//   placed in form coordinates like any other.
// Picture: an icon or bitmap resource, or an image file, scaled into its
//   rectangle.
// ProgressBar: shows `value` of `maximum`.
// ComboBox: a drop-down list of `items`; `value` is the chosen index.
// ListBox: a list of `items`; `value` is the chosen index.
// Animation: plays the animated GIF `pictureFile` in its rectangle while
//   `value` is 1; stopped (0) it shows nothing.
// FolderTree: the folders of the computer as a tree. `text` is the selected
//   folder; the user's choice updates it and raises onChange. To show the
//   tree at another folder, the logic sets `text` and increases `value` (a
//   reload counter).
enum class ControlKind {
  Label,
  Button,
  CheckBox,
  Picture,
  TextBox,
  Shape,
  OptionButton,
  Frame,
  ProgressBar,
  ComboBox,
  ListBox,
  Animation,
  FolderTree,
};

constexpr int kNoSelection = -1;  // combo and list box: nothing chosen

enum class Alignment { Left, Centre, Right };

// How a button looks. Standard: the system's push button (with its picture
// left of the caption when it has one). Themed: drawn by the host with the
// visual style's button parts (or owner-drawn without them), the picture
// placed by `picturePlace`, hot while `hot` is set.
enum class ButtonLook { Standard, Themed };
enum class PicturePlace { Left = 0, Right = 1, Above = 2 };

// Pixels made by the program (a resized picture): rows top-down, three bytes
// per pixel in the order red, green, blue.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// A picture as the display keeps it (a device-dependent bitmap): rows top-down,
// each padded to a whole number of 16-bit words. 8 bits index `palette`;
// 16 bits are 5-6-5 unless `fiveFiveFive`; 24 and 32 bits are blue, green,
// red (and one unused byte).
struct DeviceBitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  bool fiveFiveFive = false;
  std::vector<uint8_t> bits;
  std::vector<Colour> palette;
};

struct Control {
  Control() = default;
  Control(std::string n, ControlKind k) : name(std::move(n)), kind(k) {}

  std::string name;
  ControlKind kind = ControlKind::Label;
  std::string text;
  // The name a screen reader gives a control that shows no caption (a
  // button with a picture only); not shown.
  std::string accessibleName;
  Rect rect;
  Font font;
  bool visible = true;
  bool enabled = true;
  // Check box and option button: 0 clear, 1 set. Progress bar: the position.
  // Combo and list box: the chosen index, or kNoSelection.
  int value = 0;
  int maximum = 100;        // progress bar: the value of a full bar
  std::vector<std::string> items;  // combo and list box
  std::string group;        // option button: the choices that exclude each other
  bool autoSize = false;    // label: height follows the text
  bool wordWrap = false;    // label: wraps within its width
  bool isDefault = false;   // button: answers Enter
  std::string picture;      // picture: name of an icon or bitmap resource
  std::string pictureFile;  // picture: an image file (BMP, ICO, PNG, JPEG, GIF); wins over `picture`
  Colour foreColour = kDefaultColour;
  Colour backColour = kDefaultColour;
  Alignment alignment = Alignment::Left;  // label
  bool transparent = false;  // label: drawn on the form's background, over shapes
  int borderWidth = 1;       // shape: pixels
  // Button: its look, where its picture goes, and whether it is drawn hot.
  ButtonLook look = ButtonLook::Standard;
  PicturePlace picturePlace = PicturePlace::Left;
  bool hot = false;
  bool handPointer = false;  // label: the pointer over it is a hand (a link)
  bool readOnly = true;      // text box: the user cannot type
  bool multiLine = true;     // text box
  bool stretch = true;       // picture: scaled into its rectangle (else centred)
  bool border = false;       // picture and progress bar: a thin frame around it
  // Picture: pixels that win over `pictureFile` and `picture`.
  std::shared_ptr<const RgbImage> image;
  // Progress bar: `text` is drawn centred over the bar; the visual style's
  // progress parts draw it when `themed` is set.
  bool themed = false;
};

// A timer of a form: while enabled, raises onTimer every `interval` ms.
struct Timer {
  std::string name;
  int interval = 0;
  bool enabled = false;
};

enum class Border { FixedSingle, None };

struct Form {
  std::string name;
  std::string caption;
  std::string icon;         // icon resource name; empty for none
  int width = 0;            // outer size, borders and caption included
  int height = 0;
  // The inside size, as a window design gives it; when set (> 0) it wins
  // over the outer width or height, and the host adds its frame.
  int clientWidth = 0;
  int clientHeight = 0;
  Border border = Border::FixedSingle;
  bool movable = true;
  bool showInTaskbar = false;
  // Without a control box and with an empty caption the window has no title
  // bar at all.
  bool controlBox = true;
  bool hourglass = false;   // the pointer over the window is the hourglass
  Colour backColour = kDefaultColour;
  // The control that has the keyboard focus when the host shows the form or
  // refreshes it; empty leaves the focus to the host.
  std::string focus;
  std::vector<Control> controls;
  std::vector<Timer> timers;

  Control& operator[](const std::string& controlName);
  const Control& operator[](const std::string& controlName) const;
  Timer& TimerNamed(const std::string& timerName);
  const Timer& TimerNamed(const std::string& timerName) const;
};

// Sets option button `name` and clears the others of its group, as a click
// on it does.
void ChooseOption(Form& form, const std::string& name);

// A key pressed while the window is active. `key` is the Windows virtual-key
// number (0x7A F11, 0x7B F12); the window sees it before its controls.
struct KeyPress {
  int key = 0;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
};
constexpr int kKeyF11 = 0x7A;
constexpr int kKeyF12 = 0x7B;

// Events of a window. The logic changes the form in its handlers (the host
// shows the changes afterwards) and sets `close` to end a modal loop.
struct FormEvents {
  std::function<void(const std::string& control)> onClick;
  std::function<void(const std::string& timer)> onTimer;
  // The user chose another entry of a combo or list box (`value` is updated).
  std::function<void(const std::string& control)> onChange;
  // A double click on a list box entry (after its onChange).
  std::function<void(const std::string& control)> onDoubleClick;
  // The close box or Alt+F4; the handler decides what happens.
  std::function<void()> onCloseRequest;
  std::function<void(const KeyPress&)> onKeyDown;
  // The mouse moved over a control, or over the form itself ("").
  std::function<void(const std::string& control)> onMouseMove;
  // The window became the active window.
  std::function<void()> onActivate;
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
  // Shows the form centred on the screen and returns at once; the form and
  // its events must stay alive until Unload.
  virtual void ShowModeless(Form& form, FormEvents& events) = 0;
  // Shows changes that the logic made to a modeless form outside its events.
  virtual void Refresh(Form& form) = 0;
  // Hides a modeless form, keeping it loaded.
  virtual void Hide(Form& form) = 0;
  // Destroys a modeless form's window; the form may then go.
  virtual void Unload(Form& form) = 0;
  // Lets pending window messages run.
  virtual void DoEvents() = 0;
  // Width of the primary screen in pixels.
  virtual int ScreenWidthPixels() = 0;
  // The picture of a picture control at its natural size, as the display
  // keeps it; nullopt when it cannot be loaded.
  virtual std::optional<DeviceBitmap> PictureBits(const Control& picture) = 0;
};

// An auto-sized, word-wrapped label keeps its width and takes the height of
// its text.
void AutoSizeLabel(WindowHost& host, Control& label);

// Shows a question with two buttons modally: true when `yes` was clicked,
// false for `no` or the close box.
bool AskModal(WindowHost& host, Form& form, const std::string& yes, const std::string& no);

}  // namespace nyx::ui
