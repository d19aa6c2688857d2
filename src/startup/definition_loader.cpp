/*
 * Picks where the setup definition comes from, reads its lines into ctx.Definition.Lines,
 * deciphers them when the first line is the cipher marker, then indexes the sections.
 * LoadDefinition must run before IndexSections, which works on those lines; each failure ends the
 * run through a fatal notice.
 */
#include "startup/definition_loader.h"

#include "core/command_line.h"
#include "format/definition_cipher.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"

namespace nyx {

namespace {

// Clears the splash-timer flag before the notice. Every load failure shows the same FilesMissing
// message.
[[noreturn]] void FailLoad(RunContext& ctx) {
  ctx.Flags.Timer1Running = false;
  FatalNotice(ctx, Message(ctx, msg::FilesMissing));
}

bool ReadResourceLines(RunContext& ctx, const Bytes& data, std::vector<std::string>& lines) {
  // The text ends at the first NUL byte; without one, find gives npos and the whole resource is
  // kept.
  const Bytes text = data.substr(0, data.find('\0'));
  lines = SplitResourceLines(ctx.platform.AnsiToUtf8(text));
  return true;
}

bool ReadFileLines(RunContext& ctx, std::vector<std::string>& lines) {
  const auto data = ctx.platform.ReadWholeFile(kDefinitionFileName);
  if (!data) return false;
  lines = SplitFileLines(ctx.platform.AnsiToUtf8(*data));
  return true;
}

void WritePlainCopy(RunContext& ctx) {
  // A copy file that cannot be created is skipped without a message.
  auto file = ctx.platform.CreateFileForWriting(kPlainCopyFileName);
  if (!file) return;
  Bytes out;
  for (const std::string& line : ctx.Definition.Lines)
    out += ctx.platform.Utf8ToAnsi(line) + "\r\n";
  file->Write(out);
  file->Close();
}

}  // namespace

DefinitionSource ChooseDefinitionSource(bool resourcePresent, bool filePresent,
                                        bool builderKeyPresent, bool builderFlagPresent,
                                        bool patchStub) {
  // Example: file and resource both present, no builder key, no patch stub: the resource wins and
  // the file is ignored.
  if (filePresent) {
    if (resourcePresent)
      return builderKeyPresent || patchStub ? DefinitionSource::File : DefinitionSource::Resource;
    return builderKeyPresent || builderFlagPresent ? DefinitionSource::File
                                                   : DefinitionSource::Fail;
  }
  // A patch stub with neither file nor resource goes on with no lines.
  if (patchStub) return DefinitionSource::None;
  return resourcePresent ? DefinitionSource::Resource : DefinitionSource::Fail;
}

void LoadDefinition(RunContext& ctx) {
  Platform& p = ctx.platform;
  const auto resource = p.OwnRcData(kDefinitionResourceId);
  const bool filePresent = p.FileExists(kDefinitionFileName);
  bool builderKey = false;
  bool builderFlag = false;
  if (filePresent) {
    // The builder key and flag file are looked up only when the file exists, the only case where
    // they change the choice.
    builderKey = p.RegistryKeyExists(RegistryRoot::LocalMachine, kBuilderKey, RegistryView::Bits32);
    builderFlag = p.FileExists(kBuilderFlagFileName);
  }
  const DefinitionSource source =
      ChooseDefinitionSource(resource.has_value(), filePresent, builderKey, builderFlag,
                             HasSwitch(ctx.CommandLine, Switch::PatchStub));

  std::vector<std::string> lines;
  switch (source) {
    case DefinitionSource::Fail:
      // FailLoad does not return, so this case never falls through into None.
      FailLoad(ctx);
    case DefinitionSource::None:
      break;
    case DefinitionSource::Resource:
      ReadResourceLines(ctx, *resource, lines);
      break;
    case DefinitionSource::File:
      if (!ReadFileLines(ctx, lines)) FailLoad(ctx);
      break;
  }
  if (lines.size() > static_cast<size_t>(kMaxDefinitionLines)) FailLoad(ctx);

  ctx.Definition.Lines = std::move(lines);
  if (!ctx.Definition.Lines.empty() && ctx.Definition.Lines[0] == kCipherMarker) {
    clsRCL cipher;
    // Deciphering works in place from index 1, after the line-count limit was checked.
    cipher.DecFullArrToArr(1, ctx.Definition.Lines,
                           [&p](const Bytes& b) { return p.AnsiToUtf8(b); });
    ctx.host.DoEvents();
  }

  // Written after deciphering, so the copy holds the readable lines.
  if (HasSwitch(ctx.CommandLine, Switch::DatDiag)) WritePlainCopy(ctx);
}

void IndexSections(RunContext& ctx) {
  BuildSectionIndex(ctx.Definition);
  if (!HasRequiredSections(ctx.Definition)) {
    ctx.Flags.Timer1Running = false;
    FatalNotice(ctx, kMissingSectionsText);
  }
}

}  // namespace nyx
