// The check of a definition before it ships: the setup's own parser passes
// run over it on an imagined clean computer, so every fatal message and
// warning is the one the setup would give, with the line it is about; then
// what only the user's computer would show: files missing from the
// distribution folder, links and programs that name files nothing installs,
// a definition too long for a setup.
#pragma once

#include <string>
#include <vector>

#include "core/setup_settings.h"

namespace nyxbuild {

using Bytes = std::string;

struct Finding {
  int line = 0;  // from 1
  bool error = false;
  std::string text;
};

struct CheckReport {
  std::vector<Finding> findings;  // in line order
  // The settings of the last full pass that ended without a fatal message.
  bool parsed = false;
  nyx::SetupSettings settings;

  bool HasErrors() const;
  // 0 clean, 1 warnings only, 2 errors.
  int ExitCode() const;
  // One finding a line, "file:line: error: text", as compilers write them.
  std::string Text(const std::string& fileName) const;
};

// `distFolder` empty: the distribution is not checked.
CheckReport CheckDefinition(const Bytes& file, const std::string& distFolder);

}  // namespace nyxbuild
