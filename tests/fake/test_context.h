// A run context over the fake Windows and the headless host, with the
// message table of the real resources and the real notice window.
#pragma once

#include "fake/enum_print.h"
#include "fake/fake_windows.h"
#include "fake/headless_host.h"
#include "core/run_context.h"
#include "ui/notice_window.h"

namespace nyx::test {

struct TestRun {
  FakeWindows windows;
  HeadlessHost host;
  RunContext ctx{windows, host};

  TestRun() {
    windows.sharedStrings = &MessageTable();
    ctx.showNotice = ui::ShowNotice1;
  }

  // The string table of all twelve languages, read once.
  static const std::map<int, std::string>& MessageTable() {
    static const std::map<int, std::string> table = [] {
      FakeWindows w;
      for (const char* language : {"english", "french", "spanish", "german", "italian", "dutch",
                                   "portuguese", "japanese", "korean", "chinese_traditional",
                                   "chinese_simplified", "russian"})
        w.LoadStringTable(std::string(NYX_SOURCE_DIR "/resources/messages/") + language + ".rc");
      return w.strings;
    }();
    return table;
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
