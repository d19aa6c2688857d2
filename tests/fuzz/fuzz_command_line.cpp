// Feeds arbitrary command lines to the three command-line readers: the
// setup's (where the distribution lies, switches and their values), the
// uninstaller's and the updater's. Properties (a violation aborts):
//  - the setup's switch values and its own command line are parts of the text;
//  - the arguments after the uninstaller's program are part of the line; an
//    invocation read, written back as the arguments of a removal or of the
//    second phase, reads back the same;
//  - an accepted updater command names a list and distinct component names,
//    and written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "core/command_line.h"
#include "uninstall/invocation.h"
#include "update/component_list.h"
#include "update/update_command.h"

namespace {

void Require(bool property) {
  if (!property) std::abort();
}

bool Within(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void CheckSetup(const std::string& line) {
  const nyx::SetupLocation loc = nyx::LocateSetup("C:\\dist\\setup.exe", line);
  Require(Within(line, loc.CommandLine));
  Require(loc.SetupFolder.empty() || loc.SetupFolder.back() != '\\');
  const auto folder = nyx::FolderSwitchValue(loc.CommandLine);
  Require(folder.has_value() == nyx::HasSwitch(loc.CommandLine, nyx::Switch::Dir));
  if (folder) Require(Within(loc.CommandLine, *folder));
  const std::string plan = nyx::SwitchArgument(loc.CommandLine, nyx::Switch::Plan);
  Require(Within(loc.CommandLine, plan));
  if (!nyx::HasSwitch(loc.CommandLine, nyx::Switch::Plan)) Require(plan.empty());
}

bool SameSwitches(const nyx::uninstall::Invocation& a, const nyx::uninstall::Invocation& b) {
  return a.Auto == b.Auto && a.Silent == b.Silent && a.KeepRegistry == b.KeepRegistry &&
         a.Elevated == b.Elevated;
}

void CheckUninstaller(const std::string& line) {
  using namespace nyx::uninstall;
  const std::string arguments =
      ArgumentsAfterProgram(line, "C:\\Program Files\\App\\Uninstall-App.exe");
  Require(Within(line, arguments));
  const Invocation read = ReadInvocation(arguments);
  // A file name holds no quotation mark; one that does cannot be quoted.
  if (read.SecondPhase || Within(read.DefinitionFile, "\"")) return;

  const Invocation removal = ReadInvocation(RemovalArguments(read));
  Require(!removal.SecondPhase && !removal.RegisterLater);
  Require(removal.DefinitionFile == read.DefinitionFile && SameSwitches(removal, read));

  const uint64_t process = line.size() * 7919u;
  const Invocation second =
      ReadInvocation(SecondPhaseArguments(read, process, 42, "C:\\TEMP\\a b\\u.exe"));
  Require(second.SecondPhase && second.LauncherProcess == process && second.ResultPipe == 42);
  Require(second.LauncherFile == "C:\\TEMP\\a b\\u.exe");
  Require(second.DefinitionFile == read.DefinitionFile && SameSwitches(second, read));
}

void CheckUpdater(const std::string& line) {
  using namespace nyx::update;
  const UpdateRequest request = ParseUpdateCommand(line);
  if (!request.ok()) return;
  Require(!request.listAddress.empty() && !request.names.empty());
  for (size_t i = 0; i < request.names.size(); ++i) {
    Require(IsComponentName(request.names[i]));
    for (size_t j = 0; j < i; ++j) Require(nyx::Upper(request.names[i]) != nyx::Upper(request.names[j]));
  }
  // Written back with the address quoted; an address with a quotation mark
  // or blanks at its ends cannot be written so.
  const std::string& address = request.listAddress;
  if (Within(address, "\"") || address.front() == ' ' || address.front() == '\t' ||
      address.back() == ' ' || address.back() == '\t')
    return;
  std::string again = "\"C:\\Program Files\\App\\updater.exe\" \"/URL:" + address + "\"";
  for (const std::string& name : request.names) again += " /DL:" + name;
  const UpdateRequest reread = ParseUpdateCommand(again);
  Require(reread.ok() && reread.listAddress == address && reread.names == request.names);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  CheckSetup(line);
  CheckUninstaller(line);
  CheckUpdater(line);
  return 0;
}
