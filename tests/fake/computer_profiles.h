// Computers the fake plays below what a definition may require, one
// shortage at a time: the rest stays as FakeWindows starts (an administrator,
// 2 GB of memory, a 1024x768 display in 32 bits, 10 GB free).
#pragma once

#include <string>

#include "fake/fake_windows.h"

namespace nyx::test {

enum class Shortage {
  None,
  NotAdministrator,  // the token lacks the Administrators group
  LittleMemory,      // 255 MB, which reads as a 256 MB module
  SlowProcessor,     // one processor of 733 MHz
  SmallDisplay,      // 800x600
  ShallowDisplay,    // 8 bits per pixel
  FullDisk,          // 300 KB free
};

constexpr uint64_t kMegabyte = 1024 * 1024;

inline void PlayShortage(FakeWindows& fake, Shortage s) {
  switch (s) {
    case Shortage::None: break;
    case Shortage::NotAdministrator: fake.administrator = false; break;
    case Shortage::LittleMemory: fake.memory = MemoryStatus{255 * kMegabyte, 40 * kMegabyte}; break;
    case Shortage::SlowProcessor:
      fake.AddRegistryNumber(RegistryRoot::LocalMachine,
                             "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", 733);
      break;
    case Shortage::SmallDisplay: fake.display = DisplaySize{800, 600}; break;
    case Shortage::ShallowDisplay: fake.displayBits = 8; break;
    case Shortage::FullDisk: fake.diskFree = 300 * 1024; break;
  }
}

}  // namespace nyx::test
