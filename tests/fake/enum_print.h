// Test messages show the run context's enums by their numbers: a language by
// its message base, the others by their place in the enum.
#pragma once

#include <ostream>

#include "core/run_context.h"

namespace nyx {

inline std::ostream& operator<<(std::ostream& out, Language language) {
  return out << MessageBase(language);
}

inline std::ostream& operator<<(std::ostream& out, SilentLevel level) {
  return out << static_cast<int>(level);
}

inline std::ostream& operator<<(std::ostream& out, AudioState state) {
  return out << static_cast<int>(state);
}

}  // namespace nyx
