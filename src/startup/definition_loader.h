// Finds the setup definition (resource 17 or NYXset.dat beside the setup),
// deciphers it and indexes its sections.
#pragma once

#include <optional>
#include <string>

#include "format/definition_format.h"

namespace nyx {

struct RunContext;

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
