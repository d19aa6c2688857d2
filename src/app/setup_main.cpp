// setup.exe: wires the real Windows to the start-up sequence.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "actions/finishing_actions.h"
#include "base/error_numbers.h"
#include "engine/upgrades.h"
#include "flow/install_driver.h"
#include "platform/win32/dll_loading.h"
#include "platform/win32/packed_resources.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_window_host.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "startup/startup_sequence.h"
#include "ui/fade_welcome.h"
#include "ui/hand_off.h"
#include "ui/install_question.h"
#include "ui/missing_requirement_window.h"
#include "ui/notice_window.h"

namespace {

// Runs `step`; an unexpected error ends the run with the unknown-error
// notice. Also used inside window events, which no exception may leave.
template <typename Step>
void Guarded(nyx::RunContext& ctx, Step step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    nyx::UnknownStartupError(ctx, nyx::error::kOutOfMemory);
  } catch (...) {
    nyx::UnknownStartupError(ctx, nyx::error::kInternalError);
  }
}

// The hand-off after the start-up, or from the splash's second timer. It ends
// the run itself; the EndSetup after it is only the guard's way out.
[[noreturn]] void HandOff(nyx::RunContext& ctx) {
  Guarded(ctx, [&] { nyx::ui::HandOff(ctx); });
  nyx::EndSetup(ctx);
}

void ShowSplash(nyx::RunContext& ctx) { nyx::ui::ShowFadeWelcome(ctx, HandOff); }

}  // namespace

// The runtime's default handler for an escaped exception prints a demangled
// type name, which links the whole demangler into the program. The setup
// catches everything at its entry, so a plain abort is enough here.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  nyx::win32::LimitDllLoadingToSystemFolder();
  // The texts, bitmaps and icons of the windows are in the resource pack.
  nyx::win32::UseOwnResourcePack();
  nyx::win32::Win32Platform platform;
  nyx::win32::Win32WindowHost host;
  nyx::RunContext ctx(platform, host);
  ctx.showNotice = nyx::ui::ShowNotice1;
  ctx.engineHooks.AskToClosePrograms = nyx::ui::AskToClosePrograms;
  ctx.showSplash = ShowSplash;
  ctx.showMissingRequirement = nyx::ui::ShowMissingRequirement;
  ctx.engineHooks.Sleep = [](nyx::RunContext&, uint32_t ms) { ::Sleep(ms); };
  nyx::WireSectionReaders(ctx);
  ctx.installWindowHooks.FindEarlierInstallation = nyx::FindEarlierInstallation;
  ctx.installWindowHooks.CheckAlreadyInstalled = nyx::CheckAlreadyInstalled;
  nyx::WireFinishingActions(ctx);
  Guarded(ctx, [&] { nyx::RunStartup(ctx); });
  // Back here without the splash: a silent run, or SHOWWELCOME: off.
  HandOff(ctx);
}
