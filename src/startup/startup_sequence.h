// The start-up sequence: from process start to the hand-off to the window
// the user works with.
#pragma once

#include <string>

#include "core/language.h"
#include "platform/form_model.h"

namespace nyx {

struct RunContext;
struct SetupSettings;

constexpr char kUnknownErrorText[] =
    "ERROR: An unknown serious error occurred which prevents Setup from launching.  This program "
    "cannot be installed on your computer. Error #: ";

// The program title from the own file's description; empty when the
// description is blank or names the builder (the default title then stays).
std::string ProgramTitle(const std::string& fileDescription);

// The font of the splash window's labels (Arial 24 bold, or the language's).
ui::Font SplashLabelFont(const RunContext& ctx);

// Point size of both splash labels for the name line `label1`: long names
// shrink the design's 24 points, except in the East Asian languages and
// Russian.
double SplashFontSize(Language language, const std::string& label1);

// The run goes on in English when the welcome text of the chosen language
// cannot be shown: the splash label's font, as the system realises it, lacks
// glyphs for it (the system has no font for that script).
void CheckLanguageCanBeShown(RunContext& ctx);

// Runs the start-up steps in their order. Ends the run itself on every
// early exit. With the splash (RunContext::showSplash) the splash's hand-off
// continues and ends the run; otherwise (a silent run, or no splash wanted)
// the caller hands over when this returns.
void RunStartup(RunContext& ctx);

// The animated picture the support program left in the run's private
// folder ("NYXTEMP.GIF"); empty when the run has no private folder.
std::string AnimationPicturePath(const RunContext& ctx);

// The name of the lock that one setup of a program holds while it runs,
// taken from the program's name, so that every version's setup meets it.
std::string SetupMutexName(const SetupSettings& settings);

// The diagnostic run ("/DIAG" as the whole command line): the log with the
// diagnostic header, shown in Notepad (not waited for), then EndSetup.
// Nothing is installed.
[[noreturn]] void RunDiagnostic(RunContext& ctx);

// The notice for an unexpected error during start-up, then EndSetup.
[[noreturn]] void UnknownStartupError(RunContext& ctx, int errorNumber);

}  // namespace nyx
