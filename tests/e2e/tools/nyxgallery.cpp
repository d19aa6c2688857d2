// Test program for the end-to-end tests: shows one window of the setup, or a
// form with every kind of control, through the real window host, so that a
// test can look at it and drive it.
//   nyxgallery success LANGUAGEBASE PROGRAM README REBOOT   the completion window
//   nyxgallery controls [IMAGEFILE]                         the control gallery
// "-" stands for an empty value. The completion window's finishing actions
// write their names to nyxgallery-actions.txt in the current folder.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_window_host.h"
#include "startup/run_context.h"
#include "ui/inst_success.h"

namespace {

std::string Arg(const std::vector<std::string>& args, size_t i) {
  return i < args.size() && args[i] != "-" ? args[i] : "";
}

void Record(const std::string& action) {
  if (FILE* f = _wfopen(L"nyxgallery-actions.txt", L"a")) {
    std::fputs((action + "\n").c_str(), f);
    std::fclose(f);
  }
}

[[noreturn]] void ShowSuccess(nyx::RunContext& ctx, const std::vector<std::string>& args) {
  ctx.LanguageBase = std::atoi(Arg(args, 2).c_str());
  if (ctx.LanguageBase == 0) ctx.LanguageBase = 100;
  ctx.Settings.Name = "Gallery App";
  ctx.Settings.Version = "2.0 ";
  ctx.Settings.ProgramToOpen = Arg(args, 3);
  ctx.Settings.ReadmeToOpen = Arg(args, 4);
  ctx.Settings.Reboot = static_cast<int16_t>(std::atoi(Arg(args, 5).c_str()));
  auto& a = ctx.finishingActions;
  a.RestartComputer = [](nyx::RunContext&) { Record("restart"); };
  a.OpenProgram = [](nyx::RunContext&) { Record("program"); };
  a.OpenReadme = [](nyx::RunContext&) { Record("readme"); };
  nyx::ui::ShowInstSuccess(ctx);
}

nyx::ui::Control Make(const char* name, nyx::ui::ControlKind kind, nyx::ui::Rect rect,
                      const std::string& text = "") {
  nyx::ui::Control c{name, kind};
  c.rect = rect;
  c.text = text;
  return c;
}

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
  f.controls = {frame, full, custom, minimal, icon, image, progress, combo, list, chosen, ok};
  nyx::ui::FormEvents events;
  auto describe = [&] {
    f["lblChosen"].text = "Language " + std::to_string(f["cboLanguage"].value) + ", folder " +
                          std::to_string(f["lstFolders"].value);
  };
  describe();
  events.onChange = [&](const std::string&) { describe(); };
  events.onDoubleClick = [&](const std::string& name) {
    Record("double " + name + " " + std::to_string(f[name].value));
  };
  events.onClick = [&](const std::string& name) {
    if (name == "cmdOK") events.close = true;
    if (f[name].kind == ControlKind::OptionButton) Record("option " + name);
  };
  events.onCloseRequest = [&] { events.close = true; };
  ctx.host.ShowModal(f, events);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(nyx::win32::Utf8(argv[i]));
  nyx::win32::Win32Platform platform;
  nyx::win32::Win32WindowHost host;
  nyx::RunContext ctx(platform, host);
  platform.InitCommonControls();
  if (Arg(args, 1) == "success") ShowSuccess(ctx, args);
  ShowControls(ctx, args);
  return 0;
}
