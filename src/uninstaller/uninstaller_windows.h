// The uninstaller's windows: plain Win32 message boxes for its questions and
// its result, and a small progress window while the removal runs on a worker
// thread (the window thread keeps painting and answers the worker's
// questions).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "uninstall/removal.h"

namespace nyx::uninstaller {

// A question with Yes and No; `defaultNo` makes No the default button.
bool AskYesNo(const std::string& caption, const std::string& text, bool defaultNo);
// A question with Retry and Cancel: true for Retry.
bool AskRetry(const std::string& caption, const std::string& text);
void Tell(const std::string& caption, const std::string& text, MessageBoxIcon icon);

// The text of the question whether the files that the install did not put
// into `folders` may be deleted too.
using ForeignFilesQuestion = std::function<std::string(const std::vector<std::string>& folders)>;

// Runs `work` on a worker thread. Unless `silent`, a progress window with
// `caption` and `heading` shows meanwhile; the RemovalHost given to the work
// moves its bar and asks its question through it, with No as the default
// (silent: nothing is asked, the answer is No).
struct ProgressRun {
  std::string Caption;
  std::string Heading;
  ForeignFilesQuestion Question;
  bool Silent = false;
};
void RunWithProgress(const ProgressRun& run,
                     const std::function<void(uninstall::RemovalHost&)>& work);

}  // namespace nyx::uninstaller
