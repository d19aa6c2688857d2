// The REGISTRY section of an uninstall definition file: the publisher's
// statements, then the undo records of the install's changes in the order
// they were made, then the removal of the Add/Remove Programs entry. Each
// line is one statement in the syntax of the setup's REGISTRY section.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/registry_key.h"
#include "platform/registry.h"

namespace nyx::uninstall {

enum class StatementKind { CreateKey, DeleteKey, DeleteValue, SetValue };

struct RegistryStatement {
  StatementKind Kind = StatementKind::CreateKey;
  std::string Line;  // as written, for the log
  RegistryKeyPath Key;
  std::string ValueName;  // "(DEFAULT)" already turned into the default value's empty name
  // SETKEYVALUE: the value; the condition (empty without "<IF>").
  RegistryValue Value;
  bool BadNumber = false;  // a DWORD whose data is no number: it fails when run
  std::string Condition;
};

// The statement of one line, by the keyword it begins with (any case);
// nullopt for a line that is no statement, or a DELETEVALUE: or SETKEYVALUE:
// without its "<VALUE>" (and "<TO>"). Only the keyword at the start counts:
// a keyword inside a value's data stays data.
std::optional<RegistryStatement> ReadStatement(const std::string& line);

// The result of carrying out the statements.
struct RegistryOutcome {
  std::vector<std::string> Log;
  std::vector<std::string> NotUndone;  // lines that failed in every pass
  bool ClassesRootChanged = false;     // a statement named HKEY_CLASSES_ROOT
};

// Carries out the statements in `view`, the newest change first (the
// reverse of the list), so that a value set twice gets its first old value
// back and a value deleted and set again comes back. Then the statements
// that failed are tried again, pass after pass, until a pass changes
// nothing: a key whose subkey is removed later in the list still goes. A
// statement that finds the registry as it should be (a key or value already
// gone) counts as done. Keys are never deleted with their subkeys.
RegistryOutcome CarryOutStatements(Registry& registry,
                                   const std::vector<RegistryStatement>& statements,
                                   RegistryView view);

}  // namespace nyx::uninstall
