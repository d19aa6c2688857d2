// Test program for the end-to-end tests: shows one window of the setup, or a
// form with every kind of control, through the real window host, so that a
// test can look at it and drive it.
//   nyxgallery success LANGUAGEBASE PROGRAM README REBOOT   the completion window
//   nyxgallery controls [IMAGEFILE]                         the control gallery
//   nyxgallery features [GIFFILE]    drawn buttons, link, editable text, progress
//                                    text, animation, pictures from pixels
//   nyxgallery wizard [photo]        the wizard's pictures and drawn buttons
// "-" stands for an empty value. The completion window's finishing actions,
// and the events of the features and wizard pages, write lines to
// nyxgallery-actions.txt in the current folder.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_window_host.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "ui/inst_success.h"

namespace {

// Returns an empty string both when argument i is absent and when it is "-". For example, with the
// arguments nyxgallery success - app.exe, Arg(args, 2) is "", Arg(args, 3) is "app.exe" and
// Arg(args, 9) is "".
std::string Arg(const std::vector<std::string>& args, size_t i) {
  return i < args.size() && args[i] != "-" ? args[i] : "";
}

// Opens the file in append mode on every call and closes it again, so each line is on disk as soon
// as Record returns and lines from earlier runs are kept. If the file cannot be opened, the line
// is silently dropped.
void Record(const std::string& action) {
  if (FILE* f = _wfopen(L"nyxgallery-actions.txt", L"a")) {
    std::fputs((action + "\n").c_str(), f);
    std::fclose(f);
  }
}

// Because this is declared noreturn, wWinMain never reaches its other pages after taking the
// success branch.
[[noreturn]] void ShowSuccess(nyx::RunContext& ctx, const std::vector<std::string>& args) {
  // A missing or non-numeric LANGUAGEBASE makes atoi return 0. Whatever number comes out, a result
  // equal to NotChosen is replaced by English so the window always has a language.
  ctx.Language = static_cast<nyx::Language>(std::atoi(Arg(args, 2).c_str()));
  if (ctx.Language == nyx::Language::NotChosen) ctx.Language = nyx::Language::English;
  ctx.Settings.Name = "Gallery App";
  ctx.Settings.Version = "2.0 ";
  ctx.Settings.ProgramToOpen = Arg(args, 3);
  ctx.Settings.ReadmeToOpen = Arg(args, 4);
  // REBOOT is parsed the same way and narrowed to int16_t, so an empty value gives 0.
  ctx.Settings.Reboot = static_cast<int16_t>(std::atoi(Arg(args, 5).c_str()));
  // Each finishing action is replaced by a lambda that only writes "restart", "program" or
  // "readme" to the actions file. Pressing the buttons therefore leaves a trace for the test
  // instead of acting.
  auto& a = ctx.finishingActions;
  a.RestartComputer = [](nyx::RunContext&) { Record("restart"); };
  a.OpenProgram = [](nyx::RunContext&) { Record("program"); };
  a.OpenReadme = [](nyx::RunContext&) { Record("readme"); };
  nyx::RecordInstallComplete(ctx);  // the window follows a complete install
  nyx::ui::ShowInstSuccess(ctx);
}

nyx::ui::Control Make(const char* name, nyx::ui::ControlKind kind, nyx::ui::Rect rect,
                      const std::string& text = "") {
  // Every other field keeps the Control's default, so each caller sets only what differs.
  nyx::ui::Control c{name, kind};
  c.rect = rect;
  c.text = text;
  return c;
}

// The event handlers below capture f and events by reference. This is valid because ShowModal runs
// to its end before either of them goes out of scope.
void ShowControls(nyx::RunContext& ctx, const std::vector<std::string>& args) {
  using nyx::ui::ControlKind;
  nyx::ui::Form f;
  f.name = "Gallery";
  f.caption = "Control gallery";
  f.width = 7200;
  f.height = 5400;
  f.showInTaskbar = true;
  auto frame = Make("fraKind", ControlKind::Frame, {120, 120, 3000, 1500}, "Kind of install");
  auto full = Make("optFull", ControlKind::OptionButton, {300, 420, 2600, 300}, "Full");
  auto custom = Make("optCustom", ControlKind::OptionButton, {300, 780, 2600, 300}, "Custom");
  auto minimal = Make("optMinimal", ControlKind::OptionButton, {300, 1140, 2600, 300}, "Minimal");
  // All three option buttons share the group "kind". Only optCustom starts with value 1.
  for (auto* o : {&full, &custom, &minimal}) o->group = "kind";
  custom.value = 1;
  auto icon = Make("imgIcon", ControlKind::Picture, {3360, 120, 720, 720});
  icon.picture = "APPICON";
  auto image = Make("imgFile", ControlKind::Picture, {4320, 120, 2640, 1500});
  image.pictureFile = Arg(args, 2);
  auto progress = Make("prgCopy", ControlKind::ProgressBar, {120, 1800, 6840, 300});
  progress.maximum = 200;
  progress.value = 120;
  auto combo = Make("cboLanguage", ControlKind::ComboBox, {120, 2280, 3000, 315});
  combo.items = {"English", "Deutsch", "Français"};
  combo.value = 1;
  auto list = Make("lstFolders", ControlKind::ListBox, {3360, 2280, 3600, 1800});
  list.items = {"C:\\Program Files", "C:\\Tools", "D:\\Apps", "E:\\Games"};
  list.value = 2;
  auto chosen = Make("lblChosen", ControlKind::Label, {120, 2800, 3000, 600});
  auto ok = Make("cmdOK", ControlKind::Button, {2700, 4320, 1800, 500}, "OK");
  ok.isDefault = true;
  // The vector takes copies of the local controls, so changing full, combo or any other local
  // after this line would not reach the form. The handlers therefore reach controls through
  // f[name].
  f.controls = {frame, full, custom, minimal, icon, image, progress, combo, list, chosen, ok};
  nyx::ui::FormEvents events;
  // Reads the form's own combo and list values, so the label reflects whatever they hold when it
  // runs. On the first call the combo holds 1 and the list holds 2, which gives "Language 1,
  // folder 2".
  auto describe = [&] {
    f["lblChosen"].text = "Language " + std::to_string(f["cboLanguage"].value) + ", folder " +
                          std::to_string(f["lstFolders"].value);
  };
  // Called once before showing, so the label is filled from the start and not only after the first
  // change.
  describe();
  events.onChange = [&](const std::string&) { describe(); };
  events.onDoubleClick = [&](const std::string& name) {
    Record("double " + name + " " + std::to_string(f[name].value));
  };
  events.onClick = [&](const std::string& name) {
    // Setting events.close is how every page here ends its form: cmdOK, the close request and the
    // close buttons on the other pages all do it.
    if (name == "cmdOK") events.close = true;
    // Looks up the clicked control by name whatever its kind, but only option buttons are
    // recorded.
    if (f[name].kind == ControlKind::OptionButton) Record("option " + name);
  };
  events.onCloseRequest = [&] { events.close = true; };
  ctx.host.ShowModal(f, events);
}

// A button drawn by the host with the visual style's parts and a picture.
nyx::ui::Control Drawn(const char* name, nyx::ui::Rect rect, const std::string& text,
                       const char* picture, nyx::ui::PicturePlace place) {
  // Gives the button the themed look, the named picture at the given place and a 9.75-point
  // sans-serif font, on top of what Make sets.
  auto b = Make(name, nyx::ui::ControlKind::Button, rect, text);
  b.look = nyx::ui::ButtonLook::Themed;
  b.picture = picture;
  b.picturePlace = place;
  b.font = nyx::ui::SansSerif(9.75);
  return b;
}

// Pixels made by the program: a diagonal blend with a soft light disc,
// small, so that the host's stretching shows.
std::shared_ptr<const nyx::ui::RgbImage> MadeImage() {
  // The pixels are stored as three bytes per pixel, row by row, so rgb ends up with 48 × 30 × 3 =
  // 4320 bytes.
  auto image = std::make_shared<nyx::ui::RgbImage>();
  image->width = 48;
  image->height = 30;
  const auto mix = [](double a, double b, double t) {
    return static_cast<uint8_t>(a + (b - a) * t);
  };
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // The disc is centred at (30, 12). Its weight is 1 up to distance 7.5, falls linearly to 0
      // at distance 8.5 and is 0 beyond that.
      const double distance = std::hypot(x + 0.5 - 30, y + 0.5 - 12);
      const double disc = std::clamp(8.5 - distance, 0.0, 1.0);  // one pixel of soft edge
      // Pixel (0, 0) lies about 31.7 away from the centre, so its weight is 0 and it stays (40,
      // 90, 200). Pixel (29, 11) is about 0.7 away, so it takes the disc colour (250, 236, 180).
      // The largest blend values are 181, 177 and 200, which all fit in a byte.
      image->rgb.push_back(mix(40 + x * 3, 250, disc));
      image->rgb.push_back(mix(90 + y * 3, 236, disc));
      image->rgb.push_back(mix(200 - x, 180, disc));
    }
  }
  return image;
}

// Makes the themed buttons hot as the mouse moves over them, and records
// each change of the control under the mouse.
void TrackHover(nyx::ui::Form& f, std::string& lastHover, const std::string& name) {
  // Only an enabled themed control that is under the mouse becomes hot. Every other themed control
  // loses hot, so a control set hot at start stays hot only until the mouse moves elsewhere, and a
  // disabled one never becomes hot.
  for (auto& c : f.controls)
    if (c.look == nyx::ui::ButtonLook::Themed) c.hot = c.name == name && c.enabled;
  // Records only changes of the control under the mouse. An empty name stands for the form itself.
  if (name != lastHover) Record("hover " + (name.empty() ? std::string("form") : name));
  lastHover = name;
}

void RecordKey(const nyx::ui::KeyPress& k) {
  // Modifiers are always written in the order alt, ctrl, shift. For example, key 65 with Ctrl and
  // Shift held gives "key 65 ctrl shift".
  Record("key " + std::to_string(k.key) + (k.alt ? " alt" : "") + (k.ctrl ? " ctrl" : "") +
         (k.shift ? " shift" : ""));
}

void ShowFeatures(nyx::RunContext& ctx, const std::vector<std::string>& args) {
  using nyx::ui::ControlKind;
  using nyx::ui::PicturePlace;
  nyx::ui::Form f;
  f.name = "Features";
  f.caption = "Control features";
  f.width = 9840;
  f.height = 6900;
  f.showInTaskbar = true;
  f.focus = "txtName";
  auto left = Drawn("cmdLeft", {120, 120, 1500, 495}, "Back", "BTNBACK", PicturePlace::Left);
  auto right = Drawn("cmdRight", {1740, 120, 1500, 495}, "Next", "BTNNEXT", PicturePlace::Right);
  auto above = Drawn("cmdAbove", {3360, 120, 1215, 735}, "OK", "BTNOK", PicturePlace::Above);
  auto hot = Drawn("cmdHot", {4695, 120, 1500, 495}, "Cancel", "BTNCANCEL", PicturePlace::Left);
  // cmdHot starts hot, but TrackHover clears this at the first mouse move that is not over it.
  hot.hot = true;
  auto off = Drawn("cmdOff", {6315, 120, 1500, 495}, "Next", "BTNNEXT", PicturePlace::Right);
  // cmdOff is disabled, so TrackHover never makes it hot.
  off.enabled = false;
  auto standard = Make("cmdStandard", ControlKind::Button, {7935, 120, 1680, 495}, "Cancel");
  // A standard button with a picture, shown beside the themed ones for comparison.
  standard.picture = "BTNCANCEL";
  auto plain = Drawn("cmdPlain", {7935, 735, 1680, 495}, "Next >", "", PicturePlace::Above);
  // Picture buttons without a caption, as the wizard's first two styles have them.
  auto pictureOnly = Make("cmdPictureOnly", ControlKind::Button, {5760, 1080, 1000, 555});
  pictureOnly.picture = "BTNNEXT";
  auto drawnPictureOnly =
      Drawn("cmdDrawnPictureOnly", {6840, 1080, 1000, 555}, "", "BTNNEXT", PicturePlace::Above);

  auto path =
      Make("lblPath", ControlKind::Label, {120, 1080, 5520, 255}, "C:\\Program Files\\Gallery App");
  path.backColour = nyx::ui::Rgb(216, 228, 248);
  path.font = nyx::ui::SansSerif(9.75);
  auto link = Make("lblLink", ControlKind::Label, {4245, 1335, 1395, 390}, "Change");
  link.alignment = nyx::ui::Alignment::Right;
  link.handPointer = true;
  link.foreColour = nyx::ui::Rgb(0, 0, 255);
  link.font = nyx::ui::SansSerif(9.75);
  link.font.underline = true;

  auto nameLabel = Make("lblName", ControlKind::Label, {120, 1800, 1200, 300}, "Name:");
  nameLabel.font = nyx::ui::SansSerif(9.75);
  auto name = Make("txtName", ControlKind::TextBox, {1320, 1740, 3000, 375}, "Gallery");
  name.readOnly = false;
  name.multiLine = false;
  name.foreColour = nyx::ui::Rgb(0, 0, 128);
  name.font = nyx::ui::SansSerif(9.75);
  auto echo = Make("lblEcho", ControlKind::Label, {4440, 1800, 3000, 300}, "Typed: Gallery");
  echo.font = nyx::ui::SansSerif(9.75);
  auto reset = Make("cmdReset", ControlKind::Button, {7935, 1740, 1680, 375}, "Reset");

  auto themedBar = Make("prgThemed", ControlKind::ProgressBar, {120, 2400, 4500, 375}, "45%");
  themedBar.value = 45;
  themedBar.themed = true;
  themedBar.font = nyx::ui::SansSerif(9.75, true);
  // plainBar and overBar start as copies of themedBar, so they keep its font, value 45 and text
  // "45%" except where they are changed below.
  auto plainBar = themedBar;
  plainBar.name = "prgPlain";
  plainBar.rect = {4800, 2400, 4500, 375};
  plainBar.themed = false;
  plainBar.border = true;
  auto overBar = themedBar;
  overBar.name = "prgOver";
  overBar.rect = {120, 2880, 4500, 375};
  overBar.value = 150;
  overBar.text = "150%";

  auto animation = Make("aniBusy", ControlKind::Animation, {120, 3420, 5835, 585});
  animation.pictureFile = Arg(args, 2);
  // A value of 1 matches the button's first caption "Stop". cmdPlay flips the value between 0 and
  // 1 and sets the caption to match: 1 gives "Stop", 0 gives "Play".
  animation.value = 1;
  auto play = Make("cmdPlay", ControlKind::Button, {6120, 3480, 1500, 375}, "Stop");

  auto image = Make("imgMade", ControlKind::Picture, {120, 4200, 2400, 1500});
  image.image = MadeImage();
  image.border = true;
  auto centred = Make("imgCentred", ControlKind::Picture, {2640, 4200, 1500, 1500});
  centred.picture = "MODERNSMALL25";
  centred.stretch = false;
  centred.border = true;
  auto close = Make("cmdClose", ControlKind::Button, {7935, 5640, 1680, 495}, "Close");
  close.isDefault = true;
  f.controls = {left,      right,     above, hot,     off,   standard,    plain,           path,
                link,      nameLabel, name,  echo,    reset, themedBar,   plainBar,        overBar,
                animation, play,      image, centred, close, pictureOnly, drawnPictureOnly};

  nyx::ui::FormEvents events;
  std::string lastHover;
  events.onClick = [&](const std::string& control) {
    Record("click " + control);
    if (control == "cmdClose") events.close = true;
    // Changes the text box's text from the handler. The form reads it back through f["txtName"].
    if (control == "cmdReset") f["txtName"].text = "reset";
    if (control == "cmdPlay") {
      auto& a = f["aniBusy"];
      a.value = a.value ? 0 : 1;
      f["cmdPlay"].text = a.value ? "Stop" : "Play";
    }
    // Once clicked, the link stays purple for the rest of the run.
    if (control == "lblLink") f["lblLink"].foreColour = nyx::ui::Rgb(192, 0, 192);
  };
  // Records the changed control's current text and mirrors it in lblEcho. For example, typing
  // "Gallery2" into txtName records "change txtName Gallery2" and shows "Typed: Gallery2".
  events.onChange = [&](const std::string& control) {
    Record("change " + control + " " + f[control].text);
    f["lblEcho"].text = "Typed: " + f[control].text;
  };
  events.onKeyDown = RecordKey;
  events.onMouseMove = [&](const std::string& control) { TrackHover(f, lastHover, control); };
  events.onActivate = [] { Record("activate"); };
  events.onCloseRequest = [&] {
    Record("close request");
    events.close = true;
  };
  ctx.host.ShowModal(f, events);
}

// The wizard's pictures and drawn buttons as the wizard places them (design
// geometry): the left picture, the white page, the small picture, a title,
// the path with its link, and Cancel and Next at the bottom.
void ShowWizardLook(nyx::RunContext& ctx, const std::vector<std::string>& args) {
  using nyx::ui::ControlKind;
  // The photo pictures are used only when the third argument is exactly "photo". A missing
  // argument or "-" gives the default pictures.
  const bool photo = Arg(args, 2) == "photo";
  nyx::ui::Form f;
  f.name = "WizardLook";
  f.caption = photo ? "Wizard pictures (photo)" : "Wizard pictures";
  f.width = 8250;
  f.height = 5340;
  f.showInTaskbar = true;
  auto left = Make("imgLeft", ControlKind::Picture, {0, 0, 2400, 4692});
  left.picture = photo ? "#14:WIZARD2IMAGE" : "MODERN05";
  left.border = true;
  auto page = Make("Shape1", ControlKind::Shape, {2400, 0, 5895, 4695});
  page.backColour = nyx::ui::Rgb(255, 255, 255);
  page.borderWidth = 0;
  auto small = Make("imgSmall", ControlKind::Picture, {7320, 120, 825, 825});
  small.picture = photo ? "MODERNSMALL16" : "MODERNSMALL25";
  small.stretch = false;
  auto title = Make("lblMainTitle", ControlKind::Label, {2640, 120, 4575, 1335},
                    "Welcome to the install wizard for Gallery App 2.0");
  title.font.face = "Arial";
  title.font.points = 13.5;
  title.font.bold = true;
  title.transparent = true;
  title.wordWrap = true;
  auto instructions = Make("lblMainInstructions", ControlKind::Label, {2640, 1080, 4650, 735},
                           "The wizard will install Gallery App 2.0 on your computer in the "
                           "following folder:");
  instructions.font.face = "Arial";
  instructions.font.points = 9.75;
  instructions.transparent = true;
  instructions.wordWrap = true;
  auto path = Make("lblInstallPath", ControlKind::Label, {2640, 1800, 5520, 255},
                   "C:\\Program Files\\Gallery App");
  path.backColour = nyx::ui::Rgb(216, 228, 248);
  path.font = nyx::ui::SansSerif(9.75);
  auto link = Make("lblChangeSelFolder", ControlKind::Label, {6750, 2055, 1395, 390}, "Change");
  link.alignment = nyx::ui::Alignment::Right;
  link.handPointer = true;
  link.foreColour = nyx::ui::Rgb(0, 0, 255);
  link.font = nyx::ui::SansSerif(9.75);
  link.font.underline = true;
  auto cancel = Drawn("cmdGoEnd2", {5640, 4775, 1215, 495}, "Cancel", "BTNCANCEL",
                      nyx::ui::PicturePlace::Left);
  auto next =
      Drawn("cmdGoNext2", {6960, 4775, 1215, 495}, "Next", "BTNNEXT", nyx::ui::PicturePlace::Right);
  next.isDefault = true;
  f.focus = "cmdGoNext2";
  // next comes before cancel in the list, while focus starts on next through f.focus.
  f.controls = {left, page, small, title, instructions, path, link, next, cancel};
  // The pictures as loaded, as the display keeps them.
  for (const char* name : {"imgLeft", "imgSmall"}) {
    // An empty result is recorded as "bits NAME none", and the loop moves on to the next picture.
    const auto bits = ctx.host.PictureBits(f[name]);
    if (!bits) {
      Record(std::string("bits ") + name + " none");
      continue;
    }
    // The bytes per row are derived from the total size. For example, 14400 bytes over a height of
    // 100 give 144 per row. A zero height gives 0 instead of dividing by zero.
    const size_t stride = bits->height ? bits->bits.size() / static_cast<size_t>(bits->height) : 0;
    std::string first = "-";
    // Bytes 2, 1 and 0 are printed in that order, so a first pixel stored blue, green, red, as
    // Windows bitmaps keep it, reads as red,green,blue. Below 24 bits per pixel, or with fewer
    // than 3 bytes, "-" is printed.
    if (bits->bitsPerPixel >= 24 && bits->bits.size() >= 3)
      first = std::to_string(bits->bits[2]) + "," + std::to_string(bits->bits[1]) + "," +
              std::to_string(bits->bits[0]);
    Record(std::string("bits ") + name + " " + std::to_string(bits->width) + "x" +
           std::to_string(bits->height) + " " + std::to_string(bits->bitsPerPixel) + " bits " +
           std::to_string(stride) + " per row, first " + first);
  }
  nyx::ui::FormEvents events;
  std::string lastHover;
  events.onClick = [&](const std::string& control) {
    Record("click " + control);
    if (control == "cmdGoEnd2" || control == "cmdGoNext2") events.close = true;
  };
  events.onMouseMove = [&](const std::string& control) {
    TrackHover(f, lastHover, control);
    // Set on every mouse move: purple while the mouse is over the link, blue everywhere else.
    f["lblChangeSelFolder"].foreColour =
        control == "lblChangeSelFolder" ? nyx::ui::Rgb(192, 0, 192) : nyx::ui::Rgb(0, 0, 255);
  };
  events.onKeyDown = RecordKey;
  events.onCloseRequest = [&] { events.close = true; };
  ctx.host.ShowModal(f, events);
}

}  // namespace

// Converts every argument to UTF-8 once, so the pages compare and store plain strings.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(nyx::win32::Utf8(argv[i]));
  nyx::win32::Win32Platform platform;
  nyx::win32::Win32WindowHost host;
  // ctx is built on platform and host. Because both are declared before it, they outlive it.
  nyx::RunContext ctx(platform, host);
  // Common controls are initialised before any page creates a window.
  platform.InitCommonControls();
  // The success page never returns. Any first argument other than success, features or wizard,
  // including none at all, shows the control gallery.
  if (Arg(args, 1) == "success") ShowSuccess(ctx, args);
  if (Arg(args, 1) == "features")
    ShowFeatures(ctx, args);
  else if (Arg(args, 1) == "wizard")
    ShowWizardLook(ctx, args);
  else
    ShowControls(ctx, args);
  return 0;
}
