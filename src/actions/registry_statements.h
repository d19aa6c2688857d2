// The REGISTRY section's statements carried out, by kind. Each statement is
// logged with its outcome; each change that succeeds appends its undo record
// to ctx.Run.UninstallRegistryList. A failing statement is skipped; nothing
// here stops the installation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nyx {

struct RunContext;

// Inputs: ctx.Run.Registry, the registry view in force (the driver selects
// the statement rule). Outputs: the log, ctx.Run.UninstallRegistryList,
// ctx.Flags.ShellRefreshRequest for any statement on HKEY_CLASSES_ROOT.
void RunDeleteValueStatements(RunContext& ctx);
void RunDeleteKeyStatements(RunContext& ctx);
void RunCreateKeyStatements(RunContext& ctx);
void RunSetKeyValueStatements(RunContext& ctx);

// What the statements would do, in the order the runners take them, without
// changing the registry: the record's action and key of each, and the outcome
// its checks foresee ("done", "skipped" for a key that is there, "failed").
// The view of the statement rule is asked; the view in force is kept.
struct ForeseenStatement {
  const char* action;
  std::string key;
  const char* outcome;
  std::string type;  // SETKEYVALUE: STRING or DWORD, and the data it writes
  std::string data;
};
std::vector<ForeseenStatement> ForeseeRegistryStatements(RunContext& ctx);

// A DWORD's data or condition as a number: the number at the start of the
// text (blanks skipped; "&H" marks hexadecimal), rounded half to even. Blank
// text is 0. Numbers from 2147483648 to 4294967295 keep their 32 bits.
// nullopt when the text starts with no number or the number does not fit in
// 32 bits.
std::optional<int32_t> ReadRegistryNumber(const std::string& text);

}  // namespace nyx
