// The services of Windows that the setup uses, in the setup's own terms, one
// small interface per concern. win32/ implements them for real; the tests
// implement them with a fake Windows. Nothing outside platform/win32
// includes windows.h. The window host and its control model are beside
// these, in form_model.h.
#pragma once

#include "platform/files.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system.h"

namespace nyx {

// All of them, as one object that the run context holds.
class Platform : public FileSystem,
                 public Registry,
                 public Processes,
                 public Shell,
                 public SystemServices {
 public:
  ~Platform() override = default;
};

}  // namespace nyx
