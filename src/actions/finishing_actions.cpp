#include "actions/finishing_actions.h"

#include "base/text.h"
#include "core/install_log.h"
#include "core/run_context.h"
#include "format/definition_format.h"

namespace nyx {

namespace {

constexpr const char* kRunnableExtensions[] = {".EXE", ".COM", ".BAT", ".PIF"};
constexpr char kLauncherFile[] = "NYXBSreturn.dat";
constexpr char kBrowserProbeFile[] = "nyxiurpa.html";
constexpr int kFirstVistaMajorVersion = 6;
constexpr size_t kEmbeddedManifestMax = 64000;

// A manifest as text for the keyword search: UTF-16 text (with its byte
// order mark) keeps only its low bytes, which carry the ASCII keywords.
std::string ManifestText(const Bytes& bytes) {
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return bytes;
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
  return text;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return WithoutTrailingBackslash(folder) + "\\" + name;
}

// The program's folder: when the character four places after the command's
// first "." is a blank, the path ends three characters after that "."; the
// folder is the text before the path's file name.
std::string ProgramFolder(const std::string& command) {
  std::string path = command;
  const size_t dot = command.find('.');
  if (dot != std::string::npos && dot + 4 < command.size() && command[dot + 4] == ' ')
    path = command.substr(0, dot + 4);
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Starts `command` with the setup's own rights in `folder`: as a command line
// when it names a program, else through the shell's default verb; the setup
// folder is current again afterwards.
void StartElevated(RunContext& ctx, const std::string& command) {
  const ProgramCommand split = SplitProgramCommand(command);
  Platform& p = ctx.platform;
  p.SetCurrentFolder(ctx.SetupFolder);
  if (!split.folder.empty()) p.SetCurrentFolder(split.folder);
  if (split.runnable)
    p.StartProgram(command);
  else
    p.OpenDocument(command, split.folder);
  p.SetCurrentFolder(ctx.SetupFolder);
}

std::string TempFolder(RunContext& ctx) {
  return ctx.Folders.TempFolder.empty() ? ctx.platform.TempFolder() : ctx.Folders.TempFolder;
}

// The non-elevated launcher library of the builder's installation, when it is
// there: AppPath of the builder's key & "\Internal\vlib\VL64C.dll" (VL32C.dll
// on 32-bit Windows).
std::string NonElevatedLauncher(RunContext& ctx) {
  const auto appPath = ctx.platform.RegistryString(RegistryRoot::LocalMachine, kBuilderKey,
                                                   "AppPath", RegistryView::Bits32);
  if (!appPath || Trim(*appPath).empty()) return {};
  const std::string library = InFolder(*appPath, ctx.Os.Is64Bit ? "Internal\\vlib\\VL64C.dll"
                                                                : "Internal\\vlib\\VL32C.dll");
  return ctx.platform.FileExists(library) ? library : std::string();
}

}  // namespace

ProgramCommand SplitProgramCommand(const std::string& command) {
  ProgramCommand out;
  const std::string upper = Upper(command);
  for (const char* extension : kRunnableExtensions) {
    const size_t at = upper.find(extension);
    if (at == std::string::npos) continue;
    const size_t end = at + 4;
    out.program = command.substr(0, end);
    const std::string rest = Trim(command.substr(end));
    out.arguments = rest.empty() ? rest : " " + rest;
    out.runnable = true;
  }
  if (!out.runnable) out.program = command;
  out.folder = ProgramFolder(command);
  return out;
}

std::string RequestedExecutionLevel(const std::string& manifest) {
  const std::string upper = Upper(manifest);
  const size_t key = upper.find("REQUESTEDEXECUTIONLEVEL");
  if (key == std::string::npos) return {};
  const size_t close = upper.find('>', key);
  const std::string element =
      upper.substr(key, close == std::string::npos ? std::string::npos : close - key);
  if (Contains(element, "ASINVOKER")) return "asInvoker";
  if (Contains(element, "HIGHESTAVAILABLE")) return "highestAvailable";
  if (Contains(element, "REQUIREADMINISTRATOR")) return "requireAdministrator";
  return {};
}

ElevationCheck CheckOpenProgramElevation(RunContext& ctx) {
  ElevationCheck check;
  const std::string command = Trim(ctx.Run.ProgramToOpen);
  if (command.empty()) return check;
  const std::string program = SplitProgramCommand(command).program;
  Platform& p = ctx.platform;
  if (const auto file = p.ReadWholeFile(program + ".manifest"))
    check.level = RequestedExecutionLevel(ManifestText(*file));
  if (check.level.empty()) {
    if (const auto embedded = p.EmbeddedManifest(program, kEmbeddedManifestMax))
      check.level = RequestedExecutionLevel(ManifestText(*embedded));
  }
  const std::string level = Upper(check.level);
  if (!ctx.State.RunElevated &&
      (level == "REQUIREADMINISTRATOR" || level == "HIGHESTAVAILABLE")) {
    ctx.State.RunElevated = true;
    check.elevated = true;
  }
  return check;
}

void OpenProgram(RunContext& ctx) {
  const std::string command = Trim(ctx.Run.ProgramToOpen);
  if (command.empty()) return;
  if (ctx.State.RunElevated) return StartElevated(ctx, command);
  if (ctx.Os.MajorVersion >= kFirstVistaMajorVersion) {
    const std::string library = NonElevatedLauncher(ctx);
    if (!library.empty()) {
      const ProgramCommand split = SplitProgramCommand(command);
      ctx.platform.StartProgram("Rundll32 \"" + library + "\",RunNonElevated \"" + split.program +
                                "\"" + split.arguments + "^" + split.folder);
      return;
    }
  }
  // The launcher that started the setup runs it after the setup has ended.
  WriteLauncherFile(ctx, command, "");
}

void OpenReadme(RunContext& ctx) {
  std::string command = Trim(ctx.Run.ReadmeToOpen);
  if (command.empty()) return;
  if (Contains(Upper(command), ".TXT"))
    command = CommandLineWord(InFolder(ctx.Folders.WindowsFolder, "notepad.exe")) + " " +
              CommandLineWord(command);
  if (ctx.State.RunElevated) return StartElevated(ctx, command);
  const std::string launcherFile = InFolder(TempFolder(ctx), kLauncherFile);
  auto file = Upper(ctx.Run.LauncherFileWritten) == Upper(launcherFile)
                  ? ctx.platform.OpenFileForAppend(launcherFile)
                  : ctx.platform.CreateFileForWriting(launcherFile);
  if (file) {
    file->Write(ctx.platform.Utf8ToAnsi(command) + "\r\n");
    file->Close();
  }
}

void OpenWebPage(RunContext& ctx, const std::string& url, bool checkOnline) {
  if (Trim(url).empty()) return;
  Platform& p = ctx.platform;
  if (checkOnline && !p.IsConnected()) return;
  // The default browser is the program that opens an .html file.
  const std::string probe = InFolder(TempFolder(ctx), kBrowserProbeFile);
  auto file = p.CreateFileForWriting(probe);
  if (!file) return;
  file->Write("<HTML>\r\n");
  file->Close();
  const auto browser = p.FindExecutableFor(probe);
  p.DeleteOneFile(probe);
  if (!browser || browser->empty()) return;
  p.StartProgram(CommandLineWord(*browser) + " " + url);
}

void RestartComputer(RunContext& ctx) { ctx.platform.RestartWindows(); }

void RefreshShell(RunContext& ctx) {
  if (ctx.Settings.ForceShellUpdate || ctx.Flags.ShellRefreshRequest) ctx.platform.NotifyAssociationsChanged();
}

void WireFinishingActions(RunContext& ctx) {
  auto& a = ctx.finishingActions;
  a.OpenProgram = OpenProgram;
  a.OpenReadme = OpenReadme;
  a.OpenWebPage = OpenWebPage;
  a.RestartComputer = RestartComputer;
}

}  // namespace nyx
