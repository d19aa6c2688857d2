// Links: the LINKS section's lines, the link-scope check of
// SHOWLINKCHANGEOPTION:, and the creation of shell links (.lnk) and internet
// shortcuts (.url) after the files are copied.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/setup_settings.h"
#include "platform/shell.h"

namespace nyx {

struct RunContext;

// One LINKS line as an entry; nullopt for a line that is not a link (no
// "<LOCATION>", no "<NAME>", or "<NAME>" before "<LOCATION>").
std::optional<LinkEntry> ParseLinkLine(const std::string& line);

// The LINKS section into ctx.Settings.Links, in file order; other lines are
// ignored without a message.
void ReadLinksSection(RunContext& ctx);

// True when the target is a web address ("HTTP..." or "WWW...." in any case).
bool IsWebAddress(const std::string& target);

// SHOWLINKCHANGEOPTION:: sets ctx.State.Links from the location keywords the
// links use (after the load's "/CURRENTUSER" or "/ALLUSERS" switch). Both
// scopes, or neither, end the run with their notice.
void CheckLinkScope(RunContext& ctx);

// What a link of `linkPath` to `target` holds: the description is the link's
// file name without ".lnk", the working folder (when none is given) the
// target's folder; the icon index and show command are read as numbers.
ShellLinkSpec MakeShellLinkSpec(const std::string& linkPath, const std::string& target,
                                const std::string& workingFolder, const std::string& arguments,
                                const std::string& iconFile, const std::string& iconIndex,
                                const std::string& showCommand);

// Writes a shell link through the platform; false without a link path or a
// target, or when it was not saved.
bool CreateShellLink(RunContext& ctx, const ShellLinkSpec& link);

// Writes a .url file: [InternetShortcut], URL=, and IconIndex= / IconFile=
// when given, each line ended by CR LF. False when it cannot be written.
bool WriteInternetShortcut(RunContext& ctx, const std::string& linkPath,
                           const std::string& target, const std::string& iconFile,
                           const std::string& iconIndex);

// Where one link goes and whether it can be made, decided without making
// anything; the link step and the dry run's plan share it. `targetExists`
// answers for the link's target (the plan counts the files it would copy).
struct LinkPlace {
  enum class Outcome { Create, TargetMissing, Refused, LocationNotFound, NotFullPath, NameTaken };
  Outcome outcome = Outcome::Create;
  LinkEntry entry;  // an uninstall link pointed at the installed uninstaller
  bool internetShortcut = false;
  std::string folder;  // where the link goes
  std::string path;    // the link file (for a refused link its location and name)
  // The link step's log lines of the decision, in order.
  std::vector<std::string> logLines;
};
LinkPlace PlaceLink(RunContext& ctx, const LinkEntry& written,
                    const std::function<bool(const std::string&)>& targetExists);

// The install driver's link step: every link of this attempt's copy
// (ctx.Run.Links), each logged and recorded for removal; failures are
// logged and told once at the end, and never stop the install.
void CreateLinks(RunContext& ctx);

}  // namespace nyx
