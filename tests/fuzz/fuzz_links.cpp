// Feeds arbitrary LINKS sections to the LINKS reader, the link-scope check
// and the link step. The first byte picks the link choices, the scope
// switch and whether the shell names its folders. Every line must read as a
// well-formed entry or none; the scope check must find a scope or end the
// run with its notice; the link step must never end the run and must record
// only .lnk and .url paths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actions/links.h"
#include "base/text.h"
#include "core/install_log.h"
#include "core/settings_parser.h"
#include "engine/folders.h"
#include "engine/install_section.h"
#include "fake/test_context.h"

namespace {

bool EndsWith(const std::string& text, const char* tail) {
  const std::string t = tail;
  return text.size() >= t.size() && nyx::Upper(text.substr(text.size() - t.size())) == t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  nyx::test::TestRun run;
  nyx::RunContext& ctx = run.ctx;
  std::vector<std::string> lines = {"<PROGRAMINFO>", "NAME:App", "VERSION:1.0",
                                    "UNINSTALLSUPPORT:0", "</PROGRAMINFO>", "<GUI>",
                                    "STARTMENUCHECKVISIBLE:1", "</GUI>", "<LINKS>"};
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const std::string& line : nyx::SplitFileLines(run.windows.AnsiToUtf8(text))) {
    // Section tags inside would end the section early; they are not links.
    if (nyx::Contains(nyx::Upper(line), "LINKS>")) continue;
    lines.push_back(line);
  }
  lines.push_back("</LINKS>");
  if (lines.size() > nyx::kMaxDefinitionLines) return 0;
  ctx.Definition.Lines = lines;
  nyx::BuildSectionIndex(ctx.Definition);
  ctx.SetupFolder = ctx.State.InitCurrentDir = "C:\\dist";
  ctx.Folders.WindowsFolder = "C:\\WINDOWS";
  ctx.Folders.TempFolder = "C:\\TEMP";
  ctx.Language = nyx::Language::English;
  ctx.sectionReaders.Links = nyx::ReadLinksSection;
  run.windows.AddFolder("C:\\WINDOWS");
  run.windows.AddFolder("C:\\Program Files\\App");
  run.windows.AddFile("C:\\Program Files\\App\\app.exe", "MZ");
  if (choice & 1) {
    const int ids[] = {0x00, 0x19, 0x0B, 0x16, 0x02, 0x17, 0x07, 0x18};
    for (int id : ids) {
      const std::string folder = "C:\\Shell\\" + std::to_string(id);
      run.windows.specialFolders[id] = folder;
      run.windows.AddFolder(folder);
    }
  }
  try {
    nyx::ParseSettings(ctx, nyx::ParsePass::Full);
  } catch (const nyx::test::ProcessExited&) {
    return 0;  // an input the parser refuses ends the run through its notice
  }

  for (const nyx::LinkEntry& e : ctx.Settings.Links) {
    if (e.Name.find('<') != std::string::npos) abort();
    if (e.Arguments.find('<') != std::string::npos) abort();
    if (e.IconIndex.find('<') != std::string::npos) abort();
    if (e.ShowCommand != "3" && e.ShowCommand != "5" && e.ShowCommand != "7") abort();
    if (nyx::Trim(e.Location) != e.Location || nyx::Trim(e.Target) != e.Target) abort();
  }

  const size_t noticesBefore = run.NoticeTexts().size();
  try {
    ctx.Settings.ShowLinkChangeOption = true;
    nyx::CheckLinkScope(ctx);
    if (ctx.State.Links == nyx::LinkScope::None) abort();
  } catch (const nyx::test::ProcessExited& e) {
    if (e.exitCode != 1603 || run.NoticeTexts().size() != noticesBefore + 1) abort();
  }

  ctx.State.ProgramPath = "C:\\Program Files\\App";
  ctx.State.Choices.ProgramsLink = choice & 2;
  ctx.State.Choices.StartMenuLink = choice & 4;
  ctx.State.Choices.DesktopLink = choice & 8;
  ctx.SilentLevel = static_cast<nyx::SilentLevel>((choice >> 6) % 3);
  ctx.Run.Links = ctx.Settings.Links;
  if (const int mode = (choice >> 4) & 3) nyx::SwitchLinkScope(ctx, mode);
  nyx::InsertProgramFolder(ctx);
  ctx.Log.File = run.windows.CreateFileForWriting("C:\\dist\\links.log");
  try {
    nyx::CreateLinks(ctx);
  } catch (const nyx::test::ProcessExited&) {
    abort();  // link failures never end the run
  }
  for (const std::string& path : ctx.Run.UninstallFileList)
    if (!EndsWith(path, ".LNK") && !EndsWith(path, ".URL")) abort();
  for (const nyx::ShellLinkSpec& link : run.windows.shellLinks)
    if (link.Target.empty() || link.LinkPath.empty()) abort();
  return 0;
}
