// A run context over the fake Windows and the headless host, with the
// English message table of the real resources and the real notice window.
#pragma once

#include "fake/fake_windows.h"
#include "fake/headless_host.h"
#include "startup/run_context.h"
#include "ui/notice_window.h"

namespace nyx::test {

struct TestRun {
  FakeWindows windows;
  HeadlessHost host;
  RunContext ctx{windows, host};

  TestRun() {
    windows.LoadStringTable(NYX_SOURCE_DIR "/resources/messages/english.rc");
    ctx.showNotice = ui::ShowNotice1;
  }

  // Runs `step`, which must end the process; returns its exit code.
  template <typename Step>
  int ExpectExit(Step step) {
    try {
      step();
    } catch (const ProcessExited& e) {
      return e.exitCode;
    }
    return -1;
  }

  // The label texts of the notices shown so far.
  std::vector<std::string> NoticeTexts() const {
    std::vector<std::string> texts;
    for (const auto& f : host.shown)
      if (f.name == "Notice1") texts.push_back(f["Label1"].text);
    return texts;
  }
};

}  // namespace nyx::test
