// nyxbuild: checks a setup definition, builds a finished setup.exe from it
// and describes a built one, on Linux or Windows, with the setup's own
// definition reader and parser.
// <cstdio> only: iostreams would add about 700 KB to the Windows program.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "definition_check.h"
#include "definition_text.h"
#include "file_io.h"
#include "format/definition_format.h"
#include "setup_facts.h"
#include "setup_image.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace nyxbuild {
namespace {

// Exit statuses. Build reports kWarnings when it wrote its output but the check report had
// warnings.
constexpr int kOk = 0;
constexpr int kWarnings = 1;
constexpr int kFailed = 2;

// A definition holds 8000 lines; this is room for long ones, not for a file
// that is something else.
constexpr uint64_t kMaxDefinitionBytes = 8u << 20;
// The ceiling for stubs, companion programs and setup images, each read whole into memory: 512
// MiB.
constexpr uint64_t kMaxProgramBytes = 512u << 20;

const char* const kUsage =
    "usage: nyxbuild check NYXset.dat [--dist FOLDER]\n"
    "       nyxbuild build NYXset.dat --dist FOLDER -o setup.exe [--arch x86|x64] [--stub STUB.exe]\n"
    "                      [--uninstaller FILE] [--updater FILE]\n"
    "       nyxbuild describe setup.exe [--winget]\n"
    "       nyxbuild encipher PLAIN_DEFINITION ENCIPHERED_OUT\n"
    "       nyxbuild decipher ENCIPHERED_DEFINITION PLAIN_OUT\n"
    "       nyxbuild embed SETUP.EXE PLAIN_DEFINITION   (stores it as resource 17, nothing else)\n"
    "Exit status: 0 done, 1 done with warnings, 2 errors (nothing written).\n";

// Prints to stderr with the tool's prefix and returns kFailed, so a caller can write return
// Fail(...).
int Fail(const std::string& text) {
  std::fprintf(stderr, "nyxbuild: %s\n", text.c_str());
  return kFailed;
}

// With no problem text, only the usage text is printed.
int Usage(const std::string& problem = "") {
  if (!problem.empty()) std::fprintf(stderr, "nyxbuild: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kFailed;
}

// The command line after the command word: plain words in order, and options keyed by their
// spelling.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // "--dist" -> value; flags -> ""
};

// Options that take a value, and flags.
bool ParseArguments(const std::vector<std::string>& args, Arguments& out, std::string& problem) {
  // A valued option takes the next argument as it stands, even one that begins with '-'. A
  // repeated option keeps its last value, because the map entry is overwritten.
  static const char* const kValued[] = {"--dist", "-o", "--arch", "--stub", "--uninstaller", "--updater"};
  static const char* const kFlags[] = {"--winget"};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool known = false;
    for (const char* v : kValued)
      if (a == v) {
        if (i + 1 >= args.size()) {
          problem = a + " needs a value";
          return false;
        }
        out.options[a] = args[++i];
        known = true;
      }
    for (const char* f : kFlags)
      if (a == f) {
        out.options[a] = "";
        known = true;
      }
    if (known) continue;
    // A lone "-" counts as a positional argument; any other word beginning with '-' that is not
    // listed above is refused.
    if (a.size() > 1 && a[0] == '-') {
      problem = "unknown option " + a;
      return false;
    }
    out.positional.push_back(a);
  }
  return true;
}

// Prints the read error itself, so callers only need to return kFailed.
bool Read(const std::string& path, uint64_t limit, Bytes& bytes) {
  ReadResult r = ReadWholeFile(path, limit);
  if (!r.bytes) {
    Fail(r.error);
    return false;
  }
  bytes = std::move(*r.bytes);
  return true;
}

// Gives "" both for an absent option and for a flag; Has tells the two apart.
std::string Option(const Arguments& a, const char* name) {
  const auto it = a.options.find(name);
  return it == a.options.end() ? "" : it->second;
}

bool Has(const Arguments& a, const char* name) { return a.options.count(name) != 0; }

// Splits on either separator, so "C:\\out/setup.exe" gives "setup.exe".
std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- check ------------------------------------------------------------------------

int Check(const Arguments& a) {
  // --dist is optional here; when it is absent, CheckDefinition receives "" as the folder.
  if (a.positional.size() != 1) return Usage("check takes one definition file");
  const std::string dist = Option(a, "--dist");
  if (!dist.empty() && !IsFolder(dist)) return Fail("the distribution folder " + dist + " does not exist");
  Bytes file;
  if (!Read(a.positional[0], kMaxDefinitionBytes, file)) return kFailed;
  const CheckReport report = CheckDefinition(file, dist);
  // The report is printed whatever it says; the exit status comes from the report.
  std::fputs(report.Text(a.positional[0]).c_str(), stdout);
  return report.ExitCode();
}

// ---- build --------------------------------------------------------------------------

std::string DefaultStub(const std::string& toolFolder, Machine machine) {
  // Candidates are tried in order. On Windows the first is setup.exe beside the tool, but only
  // when the tool's own pointer width matches the requested machine; then ..\win32 or ..\win64.
  // Elsewhere only ../win32 or ../win64 is tried. The first regular file wins, and "" means none
  // was found.
  std::vector<std::string> candidates;
  const char* tree = machine == Machine::X86 ? "win32" : "win64";
#ifdef _WIN32
  const Machine own = sizeof(void*) == 4 ? Machine::X86 : Machine::X64;
  if (machine == own) candidates.push_back(toolFolder + "\\setup.exe");
  candidates.push_back(toolFolder + "\\..\\" + tree + "\\setup.exe");
#else
  candidates.push_back(toolFolder + "/../" + tree + "/setup.exe");
#endif
  for (const std::string& c : candidates)
    if (IsRegularFile(c)) return c;
  return "";
}

// The internet updater of the stub's build, when that build made one; it
// goes into a stub that carries none.
std::string UpdaterBeside(const std::string& stub) {
  const size_t slash = stub.find_last_of("/\\");
  // A stub path with no separator means the current folder. The name list gives
  // NYXInternetUpdater.exe priority over nyxupdater.exe.
  const std::string folder = slash == std::string::npos ? "." : stub.substr(0, slash);
  for (const char* name : {"NYXInternetUpdater.exe", "nyxupdater.exe"}) {
    const std::string path = folder + "/" + name;
    if (IsRegularFile(path)) return path;
  }
  return "";
}

int Build(const Arguments& a, const std::string& toolFolder) {
  if (a.positional.size() != 1) return Usage("build takes one definition file");
  const std::string dist = Option(a, "--dist");
  const std::string output = Option(a, "-o");
  if (dist.empty()) return Usage("build needs --dist FOLDER");
  if (output.empty()) return Usage("build needs -o setup.exe");
  if (!IsFolder(dist)) return Fail("the distribution folder " + dist + " does not exist");
  // The default is X64, except that a 32-bit Windows build of the tool defaults to X86; --arch
  // overrides either.
  Machine machine = Machine::X64;
#ifdef _WIN32
  if (sizeof(void*) == 4) machine = Machine::X86;
#endif
  if (Has(a, "--arch")) {
    const std::string arch = Option(a, "--arch");
    if (arch == "x86")
      machine = Machine::X86;
    else if (arch == "x64")
      machine = Machine::X64;
    else
      return Usage("--arch is x86 or x64");
  }
  // The stub is resolved before the definition is read, so a missing stub fails without any check
  // output.
  std::string stubPath = Option(a, "--stub");
  if (stubPath.empty()) stubPath = DefaultStub(toolFolder, machine);
  if (stubPath.empty())
    return Fail(std::string("no setup.exe for ") + MachineName(machine) +
                " was built with this tool; give one with --stub");

  Bytes file;
  if (!Read(a.positional[0], kMaxDefinitionBytes, file)) return kFailed;
  const CheckReport report = CheckDefinition(file, dist);
  std::fputs(report.Text(a.positional[0]).c_str(), stdout);
  // Errors, or a definition that did not parse, stop the build; warnings alone do not.
  if (report.HasErrors() || !report.parsed)
    return Fail("the definition has errors; nothing was written");

  SetupParts parts;
  parts.plainLines = SplitDefinitionLines(file);
  parts.machine = machine;
  if (!Read(stubPath, kMaxProgramBytes, parts.stub)) return kFailed;
  // Each entry pairs a path with the optional it fills, and an empty path leaves that optional
  // unset. When --updater is given at all, the folder beside the stub is not searched, so
  // --updater "" sets neither the updater nor the fallback.
  const std::pair<std::string, std::optional<Bytes>*> companions[] = {
      {Option(a, "--uninstaller"), &parts.uninstaller},
      {Option(a, "--updater"), &parts.updater},
      {Has(a, "--updater") ? "" : UpdaterBeside(stubPath), &parts.updaterIfMissing}};
  for (const auto& [path, target] : companions) {
    if (path.empty()) continue;
    Bytes bytes;
    if (!Read(path, kMaxProgramBytes, bytes)) return kFailed;
    *target = std::move(bytes);
  }
  BuiltSetup built;
  try {
    // A FormatError here is reported against the stub's file name, because its layout is what the
    // image builder rejects.
    built = BuildSetupImage(parts, report.settings);
  } catch (const FormatError& e) {
    return Fail(FileName(stubPath) + ": " + e.what() + "; nothing was written");
  }
  // Notes from the image builder are printed before the write, so they still appear if the write
  // then fails.
  for (const std::string& note : built.notes) std::fprintf(stderr, "nyxbuild: %s\n", note.c_str());
  const std::string error = WriteFileAtomically(output, built.image);
  if (!error.empty()) return Fail(error);
  std::fprintf(stderr, "nyxbuild: wrote %s (%s, %zu bytes)\n", output.c_str(), MachineName(machine),
               built.image.size());
  // The build succeeded; the status is 1 only when the check report carried warnings.
  return report.ExitCode() == 0 ? kOk : kWarnings;
}

// ---- describe -----------------------------------------------------------------------

int Describe(const Arguments& a) {
  if (a.positional.size() != 1) return Usage("describe takes one setup.exe");
  Bytes image;
  if (!Read(a.positional[0], kMaxProgramBytes, image)) return kFailed;
  std::vector<Bytes> lines;
  Machine machine = Machine::X64;
  try {
    // ReadCarriedDefinition also sets the machine found in the image; X64 is only the initial
    // value.
    lines = ReadCarriedDefinition(image, &machine);
  } catch (const FormatError& e) {
    return Fail(a.positional[0] + ": " + e.what());
  }
  Bytes text;
  // The lines are joined with CRLF so the same CheckDefinition parses them as it would a file. The
  // folder is empty, so no distribution files are checked.
  for (const Bytes& line : lines) text += line + "\r\n";
  const CheckReport report = CheckDefinition(text, "");
  if (!report.parsed || report.HasErrors()) {
    std::fputs(report.Text("(carried definition)").c_str(), stderr);
    return Fail("the carried definition does not parse");
  }
  const SetupFacts facts = FactsOf(report.settings, machine);
  // --winget selects YAML output; otherwise the output is JSON.
  std::fputs((Has(a, "--winget") ? WingetYaml(facts) : FactsJson(facts)).c_str(), stdout);
  return kOk;
}

// ---- encipher, decipher ------------------------------------------------------------

int Encipher(const Arguments& a) {
  if (a.positional.size() != 2) return Usage("encipher takes an input and an output file");
  Bytes plain;
  if (!Read(a.positional[0], kMaxDefinitionBytes, plain)) return kFailed;
  const std::vector<Bytes> lines = SplitDefinitionLines(plain);
  // An input that is already enciphered, or that is longer than a setup reads, is refused before
  // anything is written.
  if (IsEnciphered(lines)) return Fail(a.positional[0] + " is already enciphered");
  if (static_cast<int>(lines.size()) > MaxPlainLines())
    return Fail(a.positional[0] + " has " + std::to_string(lines.size()) + " lines; a setup reads " +
                std::to_string(MaxPlainLines()) + " at most");
  const std::string error = WriteFileAtomically(a.positional[1], EncipherLines(lines));
  return error.empty() ? kOk : Fail(error);
}

int Decipher(const Arguments& a) {
  if (a.positional.size() != 2) return Usage("decipher takes an input and an output file");
  Bytes stored;
  if (!Read(a.positional[0], kMaxDefinitionBytes, stored)) return kFailed;
  const std::vector<Bytes> lines = SplitDefinitionLines(stored);
  if (!IsEnciphered(lines)) return Fail(a.positional[0] + " is not enciphered (line 1 is not the marker)");
  std::vector<int> bad;
  Bytes plain;
  // DecipherLines collects the numbers of lines it could not decipher into bad and keeps those
  // lines as they are. Any such line makes the exit status 1.
  for (const Bytes& line : DecipherLines(lines, &bad)) plain += line + "\r\n";
  for (int line : bad)
    std::fprintf(stderr, "nyxbuild: %s:%d: cannot be deciphered, kept as it is\n", a.positional[0].c_str(), line);
  const std::string error = WriteFileAtomically(a.positional[1], plain);
  if (!error.empty()) return Fail(error);
  return bad.empty() ? kOk : kWarnings;
}

// Stores the enciphered definition as resource 17 of an existing program,
// unchecked and without touching anything else: the test runs' quick way.
int Embed(const Arguments& a) {
  // The program given is overwritten in place, through the same atomic write.
  if (a.positional.size() != 2) return Usage("embed takes a setup.exe and a definition");
  Bytes image, plain;
  if (!Read(a.positional[0], kMaxProgramBytes, image) || !Read(a.positional[1], kMaxDefinitionBytes, plain))
    return kFailed;
  const std::vector<Bytes> lines = SplitDefinitionLines(plain);
  if (IsEnciphered(lines)) return Fail(a.positional[1] + " is already enciphered");
  if (static_cast<int>(lines.size()) > MaxPlainLines())
    return Fail(a.positional[1] + " has " + std::to_string(lines.size()) + " lines; a setup reads " +
                std::to_string(MaxPlainLines()) + " at most");
  Bytes out;
  try {
    const PeImage pe(image);
    ResourceTable resources = pe.Resources();
    // Put replaces the data of the matching type and id in every language, or adds a new entry
    // when none matches.
    resources.Put(kRcDataType, nyx::kDefinitionResourceId, EncipherLines(lines));
    out = pe.WithResources(resources);
  } catch (const FormatError& e) {
    return Fail(a.positional[0] + ": " + e.what() + "; nothing was written");
  }
  const std::string error = WriteFileAtomically(a.positional[0], out);
  return error.empty() ? kOk : Fail(error);
}

// Options are parsed before the command word is looked at, so "nyxbuild frob --x" reports the
// unknown option rather than the unknown command.
int Run(const std::vector<std::string>& args, const std::string& toolFolder) {
  if (args.empty()) return Usage();
  const std::string command = args[0];
  Arguments a;
  std::string problem;
  if (!ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), a, problem)) return Usage(problem);
  if (command == "check") return Check(a);
  if (command == "build") return Build(a, toolFolder);
  if (command == "describe") return Describe(a);
  if (command == "encipher") return Encipher(a);
  if (command == "decipher") return Decipher(a);
  if (command == "embed") return Embed(a);
  return Usage("unknown command " + command);
}

}  // namespace
}  // namespace nyxbuild

#ifdef _WIN32
// Arguments as UTF-8, so that paths keep every character.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // The same two-call conversion as Wide in file_io: ask for the length with its null, fill the
    // buffer, then drop the null.
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? static_cast<size_t>(n) : 1u, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, &s[0], n, nullptr, nullptr);
    s.resize(s.size() - 1);
    args.push_back(s);
  }
  std::string self(MAX_PATH, '\0');
  char module[MAX_PATH];
  // GetModuleFileNameA returns 0 on failure, which leaves self empty, and OwnFolder then answers
  // ".".
  const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
  self.assign(module, length);
  return nyxbuild::Run(args, nyxbuild::OwnFolder(self.c_str()));
}
#else
int main(int argc, char** argv) {
  // OwnFolder prefers /proc/self/exe and uses argv[0] only when that cannot be read.
  return nyxbuild::Run(std::vector<std::string>(argv + 1, argv + argc), nyxbuild::OwnFolder(argv[0]));
}
#endif
