// File type associations as registry statements on HKEY_CLASSES_ROOT, which
// then run with the REGISTRY section's (logged, undone at uninstall).
#pragma once

#include <string>

namespace nyx {

struct RunContext;

// Inputs: ctx.Settings.FileTypeAssociations. Outputs: three CREATEKEY: and
// three SETKEYVALUE: statements per association appended to
// ctx.Run.Registry; an extension containing EXE, DLL, COM or CHM is skipped.
void AddFileTypeStatements(RunContext& ctx);

// The command that opens a file of the type: the program as written when it
// holds "%1"; otherwise the program in quotation marks followed by "%1" in
// quotation marks.
std::string OpenCommand(const std::string& program);

}  // namespace nyx
