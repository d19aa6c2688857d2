// Feeds arbitrary REGISTRY sections to the section reader and runs what it
// read against the fake registry. Lines starting with "#" seed a value first
// ("#subkey|name|text" under HKEY_CURRENT_USER, "\n" in the text for a line
// break). Every input must either be read or end the run as a failure with
// its notice; every statement is logged with an outcome, and every undo
// record is one statement line that reads back as exactly one statement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actions/registry_section.h"
#include "actions/registry_statements.h"
#include "base/text.h"
#include "core/registry_helpers.h"
#include "fake/test_context.h"

namespace {

// A seeded value: subkey, name and text of a "#" line.
void Seed(nyx::test::FakeWindows& w, const std::string& line) {
  const size_t bar1 = line.find('|', 1);
  const size_t bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
  if (bar2 == std::string::npos) return;
  std::string text = line.substr(bar2 + 1);
  for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
  w.AddRegistryString(nyx::RegistryRoot::CurrentUser, line.substr(1, bar1 - 1),
                      line.substr(bar1 + 1, bar2 - bar1 - 1), text);
}

bool HasMarker(const std::string& text) {
  const std::string upper = nyx::Upper(text);
  for (const char* m : {"<TYPE>", "<IF>", "<USING>", "<LINENUM>", "<VALUE>", "<TO>", "CREATEKEY:",
                        "DELETEKEY:", "DELETEVALUE:", "SETKEYVALUE:"})
    if (nyx::Contains(upper, m)) return true;
  return text.find_first_of("\r\n") != std::string::npos;
}

size_t Count(const nyx::RegistryStatements& s) {
  return s.DeleteValues.size() + s.DeleteKeys.size() + s.CreateKeys.size() + s.SetKeyValues.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  nyx::test::TestRun run;
  nyx::RunContext& ctx = run.ctx;
  run.windows.runsOn64Bit = ctx.Os.Is64Bit = data[0] & 1;
  ctx.Settings.InstallAs64Bit = data[0] & 2;
  ctx.Settings.ProcessRegistryAs64Bit = data[0] & 4;
  if (data[0] & 8) {
    ctx.State.Type = nyx::SetupType::Patch;
    ctx.State.OldInstallFolder = "C:\\Old";
  }
  run.windows.now = "";
  run.windows.AddFile("C:\\f.txt", "one\r\ntwo\r\n&H10\r\n");
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> lines = {"<REGISTRY>"};
  for (const std::string& line : nyx::SplitFileLines(run.windows.AnsiToUtf8(text))) {
    if (!line.empty() && line[0] == '#')
      Seed(run.windows, line);
    else
      lines.push_back(line);
  }
  lines.push_back("</REGISTRY>");
  if (lines.size() > 2000) return 0;
  ctx.Definition.Lines = lines;
  nyx::BuildSectionIndex(ctx.Definition);
  try {
    nyx::ReadRegistrySection(ctx);
  } catch (const nyx::test::ProcessExited& e) {
    if (e.exitCode != 1603 || run.NoticeTexts().empty()) abort();
    return 0;
  }
  const nyx::RegistryStatements& read = ctx.Settings.Registry;
  for (const auto& s : read.SetKeyValues)
    if (s.Type != nyx::Upper(s.Type) || s.Line.empty()) abort();

  ctx.Run.Registry = read;
  ctx.Log.File = run.windows.CreateFileForWriting("C:\\log.txt");
  nyx::SelectRegistryView(ctx, nyx::RegistryViewRule::Statements);
  nyx::RunDeleteValueStatements(ctx);
  nyx::RunDeleteKeyStatements(ctx);
  nyx::RunCreateKeyStatements(ctx);
  nyx::RunSetKeyValueStatements(ctx);

  // Two lines per statement: the statement, then its outcome.
  const std::string log = run.windows.FileContent("C:\\log.txt");
  size_t outcomes = 0;
  for (size_t at = 0; (at = log.find("\r\n - ", at)) != std::string::npos; ++at) {
    const size_t end = log.find("\r\n", at + 2);
    const std::string line = log.substr(at + 2, end - at - 2);
    if (line == " - Success" || line == " - Failed" || line == " - Failed/key already exists")
      ++outcomes;
  }
  if (outcomes != Count(read)) abort();

  // Statements whose key and value name hold no marker leave undo records
  // that read back as exactly one statement each.
  bool plain = true;
  for (const auto& s : read.DeleteValues) plain = plain && !HasMarker(s.Key) && !HasMarker(s.ValueName);
  for (const auto& s : read.SetKeyValues) plain = plain && !HasMarker(s.Key) && !HasMarker(s.ValueName);
  for (const auto& k : read.DeleteKeys) plain = plain && !HasMarker(k);
  for (const auto& k : read.CreateKeys) plain = plain && !HasMarker(k);
  for (const std::string& record : ctx.Run.UninstallRegistryList) {
    if (record.find_first_of("\r\n") != std::string::npos && plain) abort();
    nyx::RegistryStatements back;
    const auto result = nyx::ReadRegistryLine(record, back);
    if (plain && (result != nyx::RegistryLineResult::Read || Count(back) != 1)) abort();
  }
  return 0;
}
