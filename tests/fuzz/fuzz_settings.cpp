// Feeds arbitrary definitions to both passes of the settings parser, the
// folder keyword passes, the INSTALL, LINKS, REGISTRY, RUNPROGRAMS and
// custom prerequisite readers, and the prerequisites' evaluation. Every input must either parse or end the run through its notice or
// error box.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actions/links.h"
#include "fake/test_context.h"
#include "actions/run_programs.h"
#include "engine/folders.h"
#include "actions/registry_section.h"
#include "engine/install_section.h"
#include "core/languages.h"
#include "core/settings_parser.h"
#include "requirements/prerequisites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  nyx::test::TestRun run;
  run.ctx.SetupFolder = "C:\\dist";
  run.ctx.CommandLine = (data[0] & 1) ? "/VERYSILENT" : "";
  run.ctx.Flags.AnimationUnavailable = data[0] & 2;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  run.ctx.Definition.Lines = nyx::SplitFileLines(run.windows.AnsiToUtf8(text));
  if (run.ctx.Definition.LineCount() > nyx::kMaxDefinitionLines) return 0;
  nyx::BuildSectionIndex(run.ctx.Definition);
  run.ctx.sectionReaders.Install = nyx::ReadInstallSection;
  run.ctx.sectionReaders.RunPrograms = nyx::ReadRunProgramsSection;
  run.ctx.sectionReaders.Registry = nyx::ReadRegistrySection;
  run.ctx.sectionReaders.Links = nyx::ReadLinksSection;
  run.ctx.sectionReaders.Prerequisites = nyx::ReadPrerequisitesSection;
  run.ctx.State.InitCurrentDir = "C:\\dist";
  run.windows.specialFolders[0x1A] = "C:\\Users\\me\\AppData\\Roaming";
  try {
    nyx::ParseSettings(run.ctx, nyx::ParsePass::Early);
    nyx::ChooseLanguage(run.ctx);
    nyx::ResolveSystemFolders(run.ctx);
    nyx::ReplaceFolderKeywords(run.ctx);
    nyx::ParseSettings(run.ctx, nyx::ParsePass::Full);
    run.ctx.State.ProgramPath = "C:\\Program Files\\App";
    nyx::InsertProgramFolder(run.ctx);
    const auto& s = run.ctx.Settings;
    if (s.UpgradeTargets.size() > nyx::kMaxUpgradeTargets) abort();
    if (s.UpgradeFolderMode < 1 || s.UpgradeFolderMode > 3) abort();
    if (run.ctx.Language < nyx::Language::English || run.ctx.Language > nyx::Language::Russian)
      abort();
    for (const nyx::Prerequisite& p : s.Prerequisites) {
      if (p.Name.empty() || p.Action < 0 || p.Action > 4) abort();
      if (p.FileChecks.size() > nyx::kMaxPrerequisiteEntries ||
          p.RegistryChecks.size() > nyx::kMaxPrerequisiteEntries ||
          p.CheckPrograms.size() > nyx::kMaxPrerequisiteEntries ||
          p.Requires.size() > nyx::kMaxPrerequisiteEntries)
        abort();
    }
    nyx::EvaluatePrerequisites(run.ctx, 0);
  } catch (const nyx::test::ProcessExited& e) {
    if (e.exitCode != 1603) abort();
    // A failure reaches the user as a notice or an error box, or a calling
    // program through the return-error file of a very silent run.
    if (run.NoticeTexts().empty() && run.windows.messageBoxes.empty() &&
        !run.windows.HasFile(run.windows.tempFolder + "\\nyxreturnerror.dat"))
      abort();
  }
  return 0;
}
