// FadeWelcome: the splash window of the start-up. Its background fades from
// a warm grey to blue, then it waits a moment and hands the run over.
#pragma once

#include <functional>

#include "platform/form_model.h"

namespace nyx {
struct RunContext;
}

namespace nyx::ui {

// The fade's colour channels, stepped once per Timer1 tick.
struct SplashFade {
  int red = 231;
  int green = 228;
  int blue = 215;

  // One tick: red falls by 15 while above 110, green by 10 while 160 or
  // more, blue rises by 2 while above 214 and red is below 238.
  void Step();
  // The end colour is reached: red 110 or less, green below 160, blue above 236.
  bool Done() const;
  Colour Current() const { return Rgb(red, green, blue); }
};

// The splash as the start-up prepares it: the welcome text above the
// program's name (and version), both shrunk for long names.
Form LoadFadeWelcome(RunContext& ctx);

// The timers' work: Timer1 fades and then starts Timer2; Timer2 stops itself
// and calls `handOff` while the splash is still shown, then closes it.
void OnFadeWelcomeTimer(RunContext& ctx, Form& form, SplashFade& fade, FormEvents& events,
                        const std::string& timer,
                        const std::function<void(RunContext&)>& handOff);

// Shows the splash and lets window messages run until its hand-off has run.
// While it is shown, RunContext::unloadSplash takes it off the screen (the
// main window calls it at its first activation).
void ShowFadeWelcome(RunContext& ctx, const std::function<void(RunContext&)>& handOff);

}  // namespace nyx::ui
