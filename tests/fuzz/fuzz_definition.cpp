// Feeds arbitrary bytes to the definition loader as resource 17 and as
// NYXset.dat, then indexes the result. Every input must end either in a
// loaded, indexed definition or in the run ending through its notice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fake/test_context.h"
#include "startup/definition_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool asFile = data[0] & 1;
  const bool withSwitches = data[0] & 2;
  const nyx::Bytes body(reinterpret_cast<const char*>(data + 1), size - 1);

  nyx::test::TestRun run;
  run.windows.SetCurrentFolder("C:\\dist");
  run.ctx.Folders.TempFolder = "C:\\TEMP";
  if (asFile) {
    run.windows.AddFile("C:\\dist\\NYXset.dat", body);
    run.windows.AddFile("C:\\dist\\bp-nyxsetflag.dat", "");
  } else {
    run.windows.rcData[17] = body;
  }
  if (withSwitches) run.ctx.CommandLine = "/DATDIAG";
  try {
    nyx::LoadDefinition(run.ctx);
    if (run.ctx.Definition.LineCount() > nyx::kMaxDefinitionLines) abort();
    nyx::IndexSections(run.ctx);
    for (const auto& range : run.ctx.Definition.Index)
      if (range.Open > run.ctx.Definition.LineCount() || range.Close > run.ctx.Definition.LineCount())
        abort();
  } catch (const nyx::test::ProcessExited& e) {
    if (e.exitCode != 1603 || run.NoticeTexts().size() != 1) abort();
  }
  return 0;
}
