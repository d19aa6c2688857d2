// Finds the setup definition (resource 17 or NYXset.dat beside the setup),
// deciphers it and indexes its sections.
#pragma once

#include <optional>
#include <string>

namespace nyx {

struct RunContext;

constexpr int kDefinitionResourceId = 17;
constexpr char kDefinitionFileName[] = "NYXset.dat";
constexpr char kBuilderFlagFileName[] = "bp-nyxsetflag.dat";
constexpr char kPlainCopyFileName[] = "NYXset-noenc.dat";
constexpr char kBuilderKey[] = "SOFTWARE\\NYX Setup";
constexpr char kMissingSectionsText[] =
    "Setup Error: The Setup definition file is missing the <PROGRAMINFO> and/or <INSTALL> "
    "sections.  Setup aborted.";

enum class DefinitionSource { None, Resource, File, Fail };

// Which source the definition comes from, given what exists.
DefinitionSource ChooseDefinitionSource(bool resourcePresent, bool filePresent,
                                        bool builderKeyPresent, bool builderFlagPresent,
                                        bool patchStub);

// Fills ctx.Definition.Lines, or shows message 34 and ends the run.
void LoadDefinition(RunContext& ctx);

// Fills ctx.Definition.Index, or shows the missing-sections notice and ends
// the run when PROGRAMINFO or INSTALL is missing.
void IndexSections(RunContext& ctx);

}  // namespace nyx
