/*
 * Adapts the wizard's look to the screen, the language and the style family. DecideResolutionScale
 * picks the scale and may hide the Programs box; sethiresscalemode applies that choice to the
 * context. EnlargeLayout then moves the design controls for scales 2 and 3. InitBP places the
 * drawn buttons with the widths from UILangChangeFor and the Drawn*Left helpers, and it overwrites
 * their top. MouseMoved keeps the hover colours, and ActivityBar bounces a progress bar.
 * StartImageResize chains DeviceBitmapToRgb, BilinearResize and DesignPixels to fit the left
 * picture to the enlarged area.
 */
#include "ui/wizard_appearance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/text.h"
#include "core/messages.h"
#include "core/run_context.h"

namespace nyx::ui {

namespace {

// Below 1024 pixels the design layout is forced, whatever scale was asked.
constexpr int kNarrowScreen = 1024;    // pixels; below it the design layout
constexpr int kRoomForEveryBox = 775;  // pixels; above it the enlarged layout helps

constexpr Colour kLinkBlue = Rgb(0, 0, 255);
constexpr Colour kLinkHover = Rgb(192, 0, 192);

constexpr int kTwipsPerDesignPixel = 15;

// The longest path label in characters, by scale.
int PathLabelLimit(int scale) {
  // The label takes 56 characters at scale 2, 48 at scale 3 and 52 otherwise.
  if (scale == kScaleEnlarged) return 56;
  if (scale == kScaleLargeFonts) return 48;
  return 52;
}

// The three folder names of a long path that give up characters, in
// order: the minimum length that makes a name a candidate, the excess
// below which the name gives up just the excess, and the cut otherwise.
struct ShorteningRule {
  size_t longerThan;
  size_t threshold;
  size_t cut;
};
// The three rules look for names of more than 30, 20 and 10 characters, each time in the order of
// the path.
constexpr ShorteningRule kShorteningRules[] = {{30, 27, 26}, {20, 17, 16}, {10, 7, 6}};

// Splits on backslashes: "C:\A\B" gives {"C:", "A", "B"}. A leading backslash gives an empty first
// segment and a trailing one an empty last segment.
std::vector<std::u32string> Segments(const std::u32string& path) {
  std::vector<std::u32string> out(1);
  for (char32_t c : path) {
    if (c == U'\\')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// UILangChange by language: {at scale 3, at scales 0 to 2}. English has its
// own rule at the lower scales.
struct LanguageWidth {
  Language language;
  int largeFonts;
  int other;
};
// Traced for French: 500 extra twips at scale 3 and 300 at scales 0 to 2.
constexpr LanguageWidth kLanguageWidths[] = {
    {Language::English, 200, 200},           {Language::French, 500, 300},
    {Language::Spanish, 500, 300},           {Language::German, 400, 200},
    {Language::Italian, 900, 700},           {Language::Dutch, 500, 300},
    {Language::Portuguese, 500, 300},        {Language::Japanese, 600, 400},
    {Language::Korean, 1200, 1000},          {Language::ChineseTraditional, 600, 400},
    {Language::ChineseSimplified, 600, 400}, {Language::Russian, 400, 400},
};

constexpr int kDrawnTop = 4775;
constexpr int kDrawnHeight = 495;
constexpr int kDrawnWidth = 1215;

// One drawn button: its picture, caption message, font size, picture place
// when it has a picture, and whether it takes Next's place (else Cancel's).
struct DrawnButton {
  const char* name;
  const char* picture;
  int message;
  double points;
  PicturePlace place;
  bool nextPlace;
};
constexpr DrawnButton kDrawnButtonSpecs[] = {
    {"cmdGoEnd2", "BTNCANCEL", msg::Cancel, 10, PicturePlace::Left, false},
    {"cmdGoBack2", "BTNBACK", msg::Back, 10, PicturePlace::Left, false},
    {"cmdGoNext2", "BTNNEXT", msg::Next, 10, PicturePlace::Right, true},
    {"cmdFinish2", "BTNOK", msg::SuccessOk, 12, PicturePlace::Right, true},
};

constexpr const char* kPictureButtons[] = {"cmdGoEnd", "cmdGoBack", "cmdGoNext", "cmdFinish"};

// Copies the top bits into the low bits so the full range maps onto 0 to 255: 31 gives 248|7 =
// 255, 16 gives 132, and 0 stays 0.
uint8_t Widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// The same for six bits: 63 gives 252|3 = 255.
uint8_t Widen6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

uint8_t NearestByte(double v) {
  // Rounds to the nearest integer and clamps it, so interpolation error can never wrap around a
  // byte.
  return static_cast<uint8_t>(std::clamp<long>(std::lround(v), 0, 255));
}

}  // namespace

const char* const kDrawnButtons[4] = {"cmdGoBack2", "cmdFinish2", "cmdGoEnd2", "cmdGoNext2"};

// --- resolution scale ---------------------------------------------------------------

ScaleDecision DecideResolutionScale(int scale, int screenWidthPixels, bool scopeBox,
                                    bool threeLinkBoxes) {
  // Values outside the four known ones: below 0 is the design layout, above
  // 3 the automatic choice.
  if (scale < kScaleDesign) scale = kScaleDesign;
  // Traced: -2 becomes 0 and 7 becomes the automatic choice 1.
  if (scale > kScaleLargeFonts) scale = kScaleAutomatic;
  ScaleDecision d;
  // This overrides even an explicit scale of 2 or 3.
  if (screenWidthPixels < kNarrowScreen) scale = kScaleDesign;
  if (scale == kScaleAutomatic)
    scale = screenWidthPixels == kNarrowScreen ? kScaleEnlarged : kScaleLargeFonts;
  d.scale = scale;
  // Only the design scale with a scope box and three link boxes needs the check below. A screen of
  // 800 pixels then gets scale 2 after all, while one of 640 keeps scale 0 and loses the Programs
  // box.
  if (scale != kScaleDesign || !scopeBox || !threeLinkBoxes) return d;
  // The design layout has no room for a scope box above three link boxes.
  if (screenWidthPixels > kRoomForEveryBox)
    d.scale = kScaleEnlarged;
  else
    d.hidePrograms = true;
  return d;
}

int sethiresscalemode(RunContext& ctx, int scale) {
  const SetupSettings& s = ctx.Settings;
  bool& hidden = ctx.State.ProgramsLinkBoxHidden;
  const ScaleDecision d = DecideResolutionScale(
      scale, ctx.host.ScreenWidthPixels(), ctx.State.Links != LinkScope::None,
      s.ProgramsCheckVisible && !hidden && s.StartMenuCheckVisible && s.DesktopCheckVisible);
  // The flag is only ever set here, never cleared.
  if (d.hidePrograms) hidden = true;
  return d.scale;
}

// --- enlarged layouts ---------------------------------------------------------------

void EnlargeLayout(Form& f, int scale, Language language) {
  if (scale != kScaleEnlarged && scale != kScaleLargeFonts) return;
  const bool large = scale == kScaleLargeFonts;
  // The enlarged design gives the outer width and height and the inside
  // height.
  f.clientWidth = 0;
  f.width = 9840;
  f.height = 6815;
  f.clientHeight = 6330;
  Rect& shape = f["Shape1"].rect;
  shape.left = 3000;
  shape.width = 6795;
  shape.height = 5595;
  f["imgLeft"].rect.width = kEnlargedLeftWidth;
  f["imgLeft"].rect.height = kEnlargedLeftHeight;
  f["imgSmall"].rect.left = 8420;
  for (const char* name :
       {"lblMainTitle", "lblMoreInstructions", "lblRestart", "chkAllUsers", "chkCurrentUser",
        "chkPrograms", "chkStartMenu", "chkDesktop", "chkFinish", "chkReadme", "chkReboot",
        "InfoAgree", "InfoDisagree", "txtInfoText"})
    f[name].rect.left = 3240;

  Control& instructions = f["lblMainInstructions"];
  instructions.rect.left = 3240;
  instructions.rect.width = 5650;
  Control& path = f["lblInstallPath"];
  path.rect.left = 3240;
  path.rect.width = 5920;
  path.rect.height = 255;
  Control& change = f["lblChangeSelFolder"];
  change.rect.left = 7750;
  Control& info = f["txtInfoText"];
  info.rect.width = 5920;
  info.rect.height = large ? 3075 : 3175;
  for (const char* name : {"InfoAgree", "InfoDisagree"}) f[name].rect.width = large ? 6315 : 5915;
  f["InfoAgree"].rect.top = 4280;
  f["InfoDisagree"].rect.top = 4880;
  for (const char* name : {"chkReadme", "chkFinish", "chkReboot"}) f[name].rect.width = 5935;
  for (const char* name : kPictureButtons) f[name].rect.top = 5700;
  f["cmdGoEnd"].rect.left = 7180;
  f["cmdGoNext"].rect.left = f["cmdFinish"].rect.left = 8480;
  for (const DrawnButton& b : kDrawnButtonSpecs) f[b.name].rect.top = 5725;
  Control& bar = f["picProgress(0)"];
  bar.rect.left = 3240;
  bar.rect.width = 5175;
  // Everything below applies only to scale 3.
  if (!large) return;

  instructions.font.points = 12;
  path.rect.top = 1900;
  path.rect.height = 335;
  path.font.points = 12;
  change.rect.top = 2250;
  change.font.points = 12;
  Control& more = f["lblMoreInstructions"];
  more.rect.top = 2790;
  more.rect.height = 595;
  more.font.points = 12;
  for (const char* name : {"InfoAgree", "InfoDisagree"}) f[name].font.points = 12;
  // At scale 3 Dutch moves the Disagree option 100 twips lower.
  if (language == Language::Dutch) f["InfoDisagree"].rect.top = 4980;
  // This move is relative, so a second call would shift the box again; that is why the layout must
  // be applied only once.
  f["chkReadme"].rect.top += 70;
  for (Control& c : f.controls)
    if (c.kind == ControlKind::CheckBox) c.font.points = 12;
  for (const char* name : {"cmdGoEnd2", "cmdGoNext2", "cmdGoBack2"}) f[name].font.points = 12;
}

// --- the path label -------------------------------------------------------------------

std::string MakeSureLocLabelFits(const std::string& text, Language language, int scale) {
  if (!IsLatinScript(language)) return text;
  // Counts code points, so a character of several UTF-8 bytes counts as one character toward the
  // limit.
  std::u32string path = CodePoints(text);
  const size_t limit = static_cast<size_t>(PathLabelLimit(scale));
  if (path.size() <= limit) return text;
  // Traced: a 60-character path at scale 0 has a limit of 52, so the excess is 8.
  size_t excess = path.size() - limit;

  // The candidates A, B, C: the first name longer than each rule's minimum
  // that is none of the names chosen before it.
  const std::vector<std::u32string> segments = Segments(path);
  std::vector<std::optional<std::u32string>> chosen;
  for (const ShorteningRule& rule : kShorteningRules) {
    std::optional<std::u32string> found;
    for (const std::u32string& s : segments) {
      if (s.size() <= rule.longerThan) continue;
      // Names are compared by value, so two equal folder names count as one candidate. A name of
      // 35 characters fits all three rules, but only the first rule takes it.
      if (std::find(chosen.begin(), chosen.end(), std::optional<std::u32string>(s)) != chosen.end())
        continue;
      found = s;
      break;
    }
    chosen.push_back(found);
  }

  for (size_t i = 0; i < chosen.size(); ++i) {
    if (!chosen[i] || excess == 0) continue;
    const std::u32string& name = *chosen[i];
    // Searches the path as shortened so far, for the first backslash followed by the name.
    const size_t at = path.find(U"\\" + name);
    if (at == std::u32string::npos) continue;  // the first name has no backslash before it
    const ShorteningRule& rule = kShorteningRules[i];
    // Traced with a 35-character first candidate and excess 8: since 8 < 27, the name's last 8
    // characters become "..." and the excess drops to 0, so the later candidates are left alone.
    // With excess 40, the cut of 26 leaves 14, and the next candidate loses those 14 because 14 <
    // 17.
    const size_t removed = excess < rule.threshold ? excess : rule.cut;
    const size_t end = at + 1 + name.size();
    // The cut comes off the end of the name; the rest of the path after it is kept, starting at
    // its backslash.
    path = path.substr(0, end - removed) + U"..." + path.substr(end);
    excess -= removed;
  }
  return Utf8Of(path);
}

// --- drawn buttons ----------------------------------------------------------------------

int UILangChangeFor(Language language, int scale) {
  // A language missing from the table falls back to the English row.
  const LanguageWidth* row = &kLanguageWidths[0];
  for (const LanguageWidth& w : kLanguageWidths)
    if (w.language == language) row = &w;
  if (scale == kScaleLargeFonts) return row->largeFonts;
  // English gets 0 at scale 0 and 200 at scales 1 and 2.
  if (row->language == Language::English && scale <= kScaleDesign) return 0;
  return row->other;
}

int DrawnNextLeft(int scale, int uiLangChange) {
  // Traced for French at scale 0: Next is at 6960 - 300 = 6660. Cancel is at 5640 - 600 = 5040
  // and, 1515 wide, ends at 6555. That leaves a 105-twip gap, the same gap English has with no
  // extra width.
  return (scale <= kScaleDesign ? 6960 : 8400) - uiLangChange;
}

int DrawnCancelLeft(int scale, int uiLangChange) {
  return (scale <= kScaleDesign ? 5640 : 7000) - 2 * uiLangChange;
}

int DrawnInfoCancelLeft(int scale, int uiLangChange) {
  // Above the design scale Cancel sits 185 twips left of Back; at the design
  // scale Back and Cancel would share a place, so Cancel keeps the gap that
  // lies between Back and Next there (105 twips).
  if (scale > kScaleDesign) return 5600 - 3 * uiLangChange;
  // Traced for French at scale 0: 5040 - 105 - 1515 = 3420.
  return DrawnCancelLeft(scale, uiLangChange) - 105 - (kDrawnWidth + uiLangChange);
}

int InitBP(RunContext& ctx, Form& form, int scale, bool plainButtons) {
  const int change = UILangChangeFor(ctx.Language, scale);
  const bool design = scale <= kScaleDesign;
  for (const DrawnButton& spec : kDrawnButtonSpecs) {
    Control& b = form[spec.name];
    // This sets the whole rect, so the top becomes 4775 and replaces the 5725 that EnlargeLayout
    // gives.
    b.rect = {spec.nextPlace ? DrawnNextLeft(scale, change) : DrawnCancelLeft(scale, change),
              kDrawnTop, kDrawnWidth + change, kDrawnHeight};
    b.font.points = spec.points;
    b.look = ButtonLook::Themed;
    const std::string caption = Message(ctx, spec.message);
    if (plainButtons) {
      b.picture.clear();
      b.picturePlace = PicturePlace::Above;
      b.text = caption;
      // Scale 0 uses "<-" and "->"; higher scales use "<" and ">".
      if (spec.message == msg::Back) b.text = (design ? "<- " : "< ") + caption;
      if (spec.message == msg::Next) b.text = caption + (design ? " ->" : " >");
    } else {
      b.picture = spec.picture;
      b.picturePlace = spec.place;
      // With pictures shown, the OK caption starts with two spaces.
      b.text = spec.message == msg::SuccessOk ? "  " + caption : caption;
    }
  }
  // Back and OK keep whatever visibility they had; only Cancel and Next are shown here.
  form["cmdGoEnd2"].visible = form["cmdGoNext2"].visible = true;
  return change;
}

void ThemePictureButtons(Form& form) {
  for (const char* name : kPictureButtons) {
    form[name].look = ButtonLook::Themed;
    form[name].picturePlace = PicturePlace::Above;
  }
}

void MouseMoved(Form& form, const std::string& control) {
  Control& link = form["lblChangeSelFolder"];
  // Hovering the link changes only its colour; the drawn buttons keep their hot state.
  if (control == link.name) {
    link.foreColour = kLinkHover;
    return;
  }
  // An empty name stands for the window itself: the link and every drawn button return to normal.
  if (control.empty()) {
    link.foreColour = kLinkBlue;
    for (const char* name : kDrawnButtons) form[name].hot = false;
    return;
  }
  if (std::find_if(std::begin(kDrawnButtons), std::end(kDrawnButtons),
                   [&](const char* n) { return control == n; }) == std::end(kDrawnButtons))
    return;
  for (const char* name : kDrawnButtons) {
    Control& b = form[name];
    // A disabled or hidden button never turns hot, even under the mouse.
    b.hot = b.name == control && b.enabled && b.visible;
  }
}

// --- activity bar --------------------------------------------------------------------------

void ActivityBar::Create(Control& bar) {
  bar.maximum = 100;
  bar.value = 0;
  bar.themed = true;
  // Create always starts the bar moving upward.
  step_ = kStep;
  ShowPosition(bar);
}

void ActivityBar::Update(Control& bar) {
  bar.value += step_;
  ShowPosition(bar);
}

void ActivityBar::Reset(Control& bar) {
  bar.value = 0;
  ShowPosition(bar);
}

void ActivityBar::ShowPosition(Control& bar) {
  // A maximum of 0 shows "0%" and avoids the division.
  const int percent = bar.maximum > 0 ? std::clamp(bar.value * 100 / bar.maximum, 0, 100) : 0;
  bar.text = std::to_string(percent) + "%";
  // Traced with a maximum of 100: at 95 the next step reaches 100 and the step turns to -5, so the
  // values after it are 95, 90 and so on down to 0, where the step turns back to +5.
  if (bar.value >= bar.maximum) step_ = -std::abs(step_);
  if (bar.value <= 0) step_ = std::abs(step_);
}

// --- pixels ----------------------------------------------------------------------------------

RgbImage DeviceBitmapToRgb(const DeviceBitmap& bitmap) {
  const int depth = bitmap.bitsPerPixel;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
    throw PixelFormatError("Invalid number of bits per pixel: " + std::to_string(depth));
  if (bitmap.width < 0 || bitmap.height < 0) throw PixelFormatError("Invalid bitmap size");
  const size_t width = static_cast<size_t>(bitmap.width);
  const size_t height = static_cast<size_t>(bitmap.height);
  // 15-bit pixels are stored in 16 bits.
  const size_t stored = depth == 15 ? 16 : static_cast<size_t>(depth);
  // Traced: 3 pixels at 24 bits are 72 bits, which gives (72 + 15) / 16 = 5 words, or 10 bytes a
  // row.
  const size_t stride = (width * stored + 15) / 16 * 2;  // rows padded to 16-bit words
  if (bitmap.bits.size() < stride * height) throw PixelFormatError("Bitmap data too short");
  // A 16-bit bitmap is read as 5-5-5 only when the bitmap says so; otherwise it is 5-6-5.
  const bool fiveFiveFive = depth == 15 || bitmap.fiveFiveFive;

  RgbImage out;
  out.width = bitmap.width;
  out.height = bitmap.height;
  out.rgb.resize(width * height * 3);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = bitmap.bits.data() + y * stride;
    for (size_t x = 0; x < width; ++x) {
      uint8_t* px = &out.rgb[(y * width + x) * 3];
      if (depth == 8) {
        const size_t index = row[x];
        // An index beyond the palette gives black. The palette's low byte is red, the next green,
        // then blue.
        const Colour c = index < bitmap.palette.size() ? bitmap.palette[index] : 0;
        px[0] = c & 0xFF;
        px[1] = (c >> 8) & 0xFF;
        px[2] = (c >> 16) & 0xFF;
      } else if (stored == 16) {
        // The two bytes are read little-endian.
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        if (fiveFiveFive) {
          px[0] = Widen5((v >> 10) & 0x1F);
          px[1] = Widen5((v >> 5) & 0x1F);
        } else {
          px[0] = Widen5((v >> 11) & 0x1F);
          px[1] = Widen6((v >> 5) & 0x3F);
        }
        px[2] = Widen5(v & 0x1F);
      } else {
        // 32-bit pixels take 4 bytes each, and the fourth byte is skipped.
        const uint8_t* p = row + x * (stored / 8);
        px[0] = p[2];
        px[1] = p[1];
        px[2] = p[0];
      }
    }
  }
  return out;
}

RgbImage BilinearResize(const RgbImage& source, int width, int height) {
  RgbImage out;
  if (width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  // Starts all white, so every target pixel skipped below stays white.
  out.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 255);
  const int W = source.width;
  const int H = source.height;
  auto at = [&](int x, int y, int channel) {
    return static_cast<double>(source.rgb[(static_cast<size_t>(y) * W + x) * 3 + channel]);
  };
  for (int i = 0; i < height; ++i) {
    // i * (H - 1) / height stays below H - 1, so y0 never exceeds H - 2 when H is at least 2. A
    // source of height 1 gives y0 = 0 > -1, so every row is skipped.
    const double y = static_cast<double>(i) * (H - 1) / height;
    const int y0 = static_cast<int>(std::floor(y));
    const double fy = y - y0;
    for (int j = 0; j < width; ++j) {
      const double x = static_cast<double>(j) * (W - 1) / width;
      const int x0 = static_cast<int>(std::floor(x));
      const double fx = x - x0;
      // For sources of 2 or more pixels each way this never triggers; a source one pixel wide or
      // high comes out all white.
      if (x0 < 0 || y0 < 0 || x0 > W - 2 || y0 > H - 2) continue;  // stays white
      uint8_t* px = &out.rgb[(static_cast<size_t>(i) * width + j) * 3];
      for (int c = 0; c < 3; ++c) {
        px[c] =
            NearestByte(at(x0, y0, c) * (1 - fx) * (1 - fy) + at(x0, y0 + 1, c) * (1 - fx) * fy +
                        at(x0 + 1, y0, c) * fx * (1 - fy) + at(x0 + 1, y0 + 1, c) * fx * fy);
      }
    }
  }
  return out;
}

int DesignPixels(int twips) {
  // Traced: 2999 twips give 200 pixels and 5592 give 373.
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerDesignPixel));
}

bool StartImageResize(WindowHost& host, Control& imgLeft) {
  const std::optional<DeviceBitmap> bits = host.PictureBits(imgLeft);
  // No readable bits leaves the picture as it was.
  if (!bits) return false;
  RgbImage pixels;
  try {
    pixels = DeviceBitmapToRgb(*bits);
  } catch (const PixelFormatError&) {
    return false;
  }
  // An empty picture would make the resize read outside the pixel array, so it is rejected here.
  if (pixels.width == 0 || pixels.height == 0) return false;
  // The resized pixels replace the control's image through a shared pointer to a const image.
  imgLeft.image = std::make_shared<const RgbImage>(
      BilinearResize(pixels, DesignPixels(kEnlargedLeftWidth), DesignPixels(kEnlargedLeftHeight)));
  return true;
}

}  // namespace nyx::ui
