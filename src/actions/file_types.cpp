#include "actions/file_types.h"

#include "base/text.h"
#include "core/run_context.h"

namespace nyx {

namespace {

constexpr char kClassesRoot[] = "HKEY_CLASSES_ROOT\\";

// Programs and their libraries and help files keep the associations that
// Windows gives them.
bool IsProtectedExtension(const std::string& extension) {
  const std::string upper = Upper(extension);
  for (const char* part : {"EXE", "DLL", "COM", "CHM"})
    if (Contains(upper, part)) return true;
  return false;
}

// A CREATEKEY: statement and a SETKEYVALUE: of the key's default value.
void AddKeyWithDefault(RegistryStatements& statements, const std::string& key,
                       const std::string& data) {
  statements.CreateKeys.push_back(key);
  SetKeyValueStatement s;
  s.Key = key;
  s.Data = data;
  s.Line = key + "<VALUE><TO>" + data;
  statements.SetKeyValues.push_back(std::move(s));
}

}  // namespace

std::string OpenCommand(const std::string& program) {
  if (Contains(program, "%1")) return program;
  // Quoted whole, so that a path with blanks names one program; quotation
  // marks the definition already wrote around it are not doubled.
  std::string path = program;
  if (!path.empty() && path.front() == '"') path.erase(0, 1);
  if (!path.empty() && path.back() == '"') path.pop_back();
  return "\"" + path + "\" \"%1\"";
}

void AddFileTypeStatements(RunContext& ctx) {
  for (const FileTypeAssociation& a : ctx.Settings.FileTypeAssociations) {
    if (IsProtectedExtension(a.Extension)) continue;
    const std::string className = "file" + a.Extension.substr(a.Extension.find('.') + 1);
    RegistryStatements& statements = ctx.Run.Registry;
    AddKeyWithDefault(statements, kClassesRoot + a.Extension, className);
    AddKeyWithDefault(statements, kClassesRoot + className + "\\shell\\open\\command",
                      OpenCommand(a.Program));
    AddKeyWithDefault(statements, kClassesRoot + className + "\\DefaultIcon", a.Icon);
  }
}

}  // namespace nyx
