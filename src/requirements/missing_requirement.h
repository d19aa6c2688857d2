// The offer of a missing component and what the missing-requirement window
// does with it: run the installers that ship with the setup, run the
// internet updater, open the download page, or end. The window itself lives
// in ui/; it calls these actions.
#pragma once

#include <string>

#include "core/run_context.h"

namespace nyx {

// The maker's web site, where "NYX SETUP" in a prerequisite's fields points
// (a build setting), and the component list there.
std::string MakerSite();
std::string MakerComponentList();  // MakerSite() & "/reqlinks2.dat"

// The computer's internet connection as the system reports it: connected,
// and the kind "Offline", "LAN", "Modem", "Proxy" or empty.
struct Connection {
  bool connected = false;
  std::string state;
};
Connection ConnectionState(RunContext& ctx);

// Fills ctx.State.Offer for prerequisite `index` (from 1). A prerequisite
// that can be supplied neither by the updater nor by a web page nor by its
// own installers ends the run (EndForMissingComponent).
void PrepareOffer(RunContext& ctx, int index);

// The kind the window shows: the updater only where its working copy exists
// and a connection does (a LAN one for kind 1), else the web page.
OfferKind AdjustedOfferKind(RunContext& ctx);

// The command line of the updater for the offer: the working copy with
// "/URL:" and "/DL:" (" /RMODE /DL:" for chained components).
std::string UpdaterCommand(RunContext& ctx);

// The window's download button. True when the component is now present
// (the window closes and the setup goes on); every other outcome shows its
// notice and ends the run, through the web-page step where a connection
// exists.
bool RunIncludedInstallers(RunContext& ctx);
bool RunUpdater(RunContext& ctx);

// Opens the offer's download page (the 64-bit one on 64-bit Windows when
// set), if it has one.
void OpenDownloadPage(RunContext& ctx);

// Opens the offer's download page and ends the run.
[[noreturn]] void OpenDownloadPageAndEnd(RunContext& ctx);

// The window's end (cancel, close box, every dead end): a new log with its
// header and the line that says why, then EndSetup.
[[noreturn]] void EndMissingRequirement(RunContext& ctx);

}  // namespace nyx
