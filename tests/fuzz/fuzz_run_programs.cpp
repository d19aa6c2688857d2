// Feeds arbitrary RUNPROGRAMS sections to the section reader and runs the
// commands against the fake Windows. Every input must either be read or end
// the run through the upgrader notice; every command read is logged with its
// outcome, and the setup folder is current again at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actions/run_programs.h"
#include "core/run_context.h"
#include "fake/test_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  nyx::test::TestRun run;
  auto& w = run.windows;
  auto& ctx = run.ctx;
  w.AddFolder("C:\\Tools");
  w.AddFile("C:\\dist\\readme.txt", "read me");
  // The first byte picks the answers of the programs: exit codes, and
  // programs that cannot start.
  const uint8_t mode = data[0];
  w.waitsBeforeEnd = mode & 3;
  w.runAndWait = [mode](const std::string& line) -> std::optional<uint32_t> {
    if ((mode & 4) && line.size() % 2) return std::nullopt;
    return (mode & 8) ? nyx::kRestartExitCode : 0u;
  };
  ctx.State.InitCurrentDir = (mode & 16) ? "C:\\" : "C:\\dist";
  w.SetCurrentFolder(ctx.State.InitCurrentDir);
  ctx.Log.File = w.CreateFileForWriting("C:\\TEMP\\log.txt");

  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> lines = {"<RUNPROGRAMS>"};
  for (const std::string& line : nyx::SplitFileLines(w.AnsiToUtf8(text))) lines.push_back(line);
  lines.push_back("</RUNPROGRAMS>");
  if (lines.size() > static_cast<size_t>(nyx::kMaxDefinitionLines)) return 0;
  ctx.Definition.Lines = lines;
  nyx::BuildSectionIndex(ctx.Definition);
  try {
    nyx::ReadRunProgramsSection(ctx);
  } catch (const nyx::test::ProcessExited&) {
    if (run.NoticeTexts() != std::vector<std::string>{nyx::kUpgraderNotice}) abort();
    return 0;
  }
  ctx.Run.RunEntries = ctx.Settings.RunEntries;
  nyx::RunPrograms(ctx);
  // Two log lines per command: what ran, and how it went.
  const std::string log = w.FileContent("C:\\TEMP\\log.txt");
  size_t outcomes = 0;
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = log.substr(at, end - at);
    if (line == w.now + " - RUN PROGRAM SUCCESSFUL" || line == w.now + " - RUN PROGRAM FAILED!")
      ++outcomes;
  }
  if (outcomes != ctx.Run.RunEntries.size()) abort();
  if (w.launches.size() > ctx.Run.RunEntries.size()) abort();
  if (w.CurrentFolder() != ctx.State.InitCurrentDir) abort();
  return 0;
}
