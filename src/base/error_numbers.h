// The run-time error numbers that failure blocks and error notices report
// when an unexpected exception ends a step.
#pragma once

#include <cstdint>

namespace nyx::error {

constexpr uint32_t kOutOfMemory = 7;
constexpr uint32_t kInternalError = 51;
constexpr uint32_t kPathFileAccess = 75;

}  // namespace nyx::error
