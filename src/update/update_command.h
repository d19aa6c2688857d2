// The updater's command line: "/URL:" the component list's address, one
// "/DL:" per component to install, and "/RMODE" when the names after the
// first are components the ones before them require (a setup chains them
// that way), so they install from the last named to the first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nyx::update {

struct UpdateRequest {
  std::string listAddress;
  std::vector<std::string> names;  // in the order they install, each once
  std::string error;               // set when the command line cannot be used
  bool ok() const { return error.empty(); }
};

// Reads the whole command line. What comes before the first switch is the
// program's own path, quoted or not (a setup may start it unquoted from a
// folder with blanks). Switches are found without case at the start of a
// word; a value runs to the next switch, so names may hold blanks.
UpdateRequest ParseUpdateCommand(std::string_view commandLine);

}  // namespace nyx::update
