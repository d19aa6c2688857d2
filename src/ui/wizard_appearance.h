// How the wizard window looks and adapts: the resolution scale and the
// enlarged layouts, the shortened install path, the drawn buttons of the
// third style family and their hover look, the activity bar, and the
// bilinear resize of the left picture to the enlarged window.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/language.h"
#include "core/setup_settings.h"
#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// The wizard's style family, from GUITYPE: (WIZARD4 to WIZARD6 are the third
// family with flags) and the Windows version.
struct WizardLook {
  WizardStyle style = WizardStyle::Wizard1;  // Wizard1, Wizard2 or Wizard3
  bool plainButtons = false;    // WIZARD4, WIZARD6: drawn buttons without pictures
  bool photoLeftImage = false;  // WIZARD5, WIZARD6: the photo as the left picture
  bool Drawn() const { return style == WizardStyle::Wizard3; }
  bool Themed() const { return style == WizardStyle::Wizard2; }
};

// Resolution scales: the design layout, automatic, enlarged, enlarged with
// larger fonts.
constexpr int kScaleDesign = 0;
constexpr int kScaleAutomatic = 1;
constexpr int kScaleEnlarged = 2;
constexpr int kScaleLargeFonts = 3;

// What sethiresscalemode decides for a screen: the scale, and whether the
// Programs box must go because the design layout cannot hold every box.
struct ScaleDecision {
  int scale = kScaleDesign;
  bool hidePrograms = false;
};
// `scopeBox`: the links have a user scope, so a scope box is shown;
// `threeLinkBoxes`: all three link boxes are set visible.
ScaleDecision DecideResolutionScale(int scale, int screenWidthPixels, bool scopeBox,
                                    bool threeLinkBoxes);

// Decides the scale for this screen from `scale` (at first the
// HIRESOLUTIONSCALE: value); may hide the Programs box
// (State.ProgramsLinkBoxHidden).
int sethiresscalemode(RunContext& ctx, int scale);

// Moves and enlarges the wizard's design for scale 2 or 3, once.
void EnlargeLayout(Form& form, int scale, Language language);

// The install path as the path label can show it: a long path loses
// characters inside its long folder names, marked by "...". Only for the
// languages up to Portuguese; the caller applies it twice.
std::string MakeSureLocLabelFits(const std::string& text, Language language, int scale);

// --- the drawn buttons of the third style family ---------------------------------

// Extra width in twips of each drawn button for the language's captions.
int UILangChangeFor(Language language, int scale);
// Left edges of the drawn buttons: Next and OK share one place, Cancel and
// Back another.
int DrawnNextLeft(int scale, int uiLangChange);
int DrawnCancelLeft(int scale, int uiLangChange);
// Cancel on the information screen, left of Back.
int DrawnInfoCancelLeft(int scale, int uiLangChange);

// InitBP: places, sizes and captions the four drawn buttons, gives them the
// themed look with their picture places, and shows Cancel and Next.
// Returns UILangChange.
int InitBP(RunContext& ctx, Form& form, int scale, bool plainButtons);

// The second style's picture buttons: themed, picture above the caption.
void ThemePictureButtons(Form& form);

// Hover: the Change link turns purple under the mouse; a drawn button under
// the mouse is hot and every other one normal; over the window itself the
// link is blue again and no drawn button is hot.
void MouseMoved(Form& form, const std::string& control);
// The drawn buttons in their hover order: Back, OK, Cancel, Next.
extern const char* const kDrawnButtons[4];

// --- the activity bar ----------------------------------------------------------

// Moves back and forth between 0 and the maximum in steps of 5 and shows
// the position as "NN%"; it tells that work goes on, not how much is done.
class ActivityBar {
 public:
  static constexpr int kStep = 5;
  // Prepares `bar` (a progress bar) for the bar: 0 of 100, themed, "0%".
  void Create(Control& bar);
  // UpdateProgBar: one step, turning at either end.
  void Update(Control& bar);
  // ResetProgBar: back to 0.
  void Reset(Control& bar);
  int step() const { return step_; }

 private:
  void ShowPosition(Control& bar);
  int step_ = kStep;
};

// --- the left picture's resize -------------------------------------------------------

// A picture whose pixels cannot be read.
class PixelFormatError : public std::runtime_error {
 public:
  static constexpr uint32_t kNumber = 0x800403E9;
  explicit PixelFormatError(const std::string& description) : std::runtime_error(description) {}
  uint32_t number() const { return kNumber; }
  const char* source() const { return "DDBHelper.GetBitmapPixels"; }
};

// The pixels of a device bitmap as red, green, blue bytes. 8 bits go
// through the palette; 15 and 16 bits (5-5-5 or 5-6-5) are widened to 8
// bits a channel; 24 and 32 bits are blue, green, red. Any other depth, or
// too few bytes for the size, throws PixelFormatError.
RgbImage DeviceBitmapToRgb(const DeviceBitmap& bitmap);

// Bilinear resize to `width` x `height`. A target pixel whose four source
// neighbours do not all lie inside the picture is white.
RgbImage BilinearResize(const RgbImage& source, int width, int height);

// The left area of the enlarged window, in twips.
constexpr int kEnlargedLeftWidth = 2999;
constexpr int kEnlargedLeftHeight = 5592;
// Pixels of a design length in twips. The resize targets the design's
// 96 dots per inch (15 twips a pixel), whatever the screen's; the host
// scales the finished picture into the control like any other.
int DesignPixels(int twips);

// StartImageResize: reads the left picture at its natural size, resizes it
// to the enlarged left area and puts the pixels into `imgLeft`. Returns
// false, leaving the picture as it is, when its pixels cannot be read.
bool StartImageResize(WindowHost& host, Control& imgLeft);

}  // namespace nyx::ui
