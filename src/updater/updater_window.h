// The updater's window: the component at work over a progress bar, the
// bytes and the time left under it, and Cancel. The work runs on a thread of
// its own, so the window answers while a download waits on the network; a
// failure stays in the window until the user closes it.
#pragma once

#include <functional>

#include "update/update_run.h"
#include "updater/win32_network.h"

namespace nyx::updater {

using UpdateWork = std::function<update::UpdateResult(update::UpdateView&)>;

// Runs `work` behind the window and returns its result. Cancel asks the work
// to stop and ends the download under way through `network`.
update::UpdateResult RunInWindow(const UpdateWork& work, WinHttpNetwork& network);

}  // namespace nyx::updater
