/*
 * Turns a parsed setup definition and the stub's processor into SetupFacts, then prints those
 * facts for deployment tools in two forms. FactsOf copies and derives the fields once, and
 * FactsJson and WingetYaml only read them. Both writers share the switch constants and the
 * exit-code table. They also share one rule: setups other than Application get /SILENT and
 * /VERYSILENT. Both build their text by hand, so each free text goes through Json or Yaml for
 * quoting.
 */
#include "setup_facts.h"

#include <cstdio>
#include <sstream>

#include "base/text.h"
#include "core/settings_parser.h"
#include "setup_image.h"

namespace nyxbuild {

namespace {

// The switches and exit codes of every setup this tool builds. The silent
// switches of the definition's own kind act only on upgrade and patch setups.
constexpr char kQuiet[] = "/QUIET";
// A placeholder printed as it stands, not a filled-in switch; FactsJson builds its own filled /DIR
// from the default folder for the example line.
constexpr char kFolder[] = "/DIR=<folder>";
constexpr char kAcceptLicence[] = "/ACCEPTLICENSE";
constexpr char kSilent[] = "/SILENT";
constexpr char kVerySilent[] = "/VERYSILENT";
constexpr char kUninstallerQuiet[] = "/AUTO /NS";  // remove without asking, show nothing

// One row for each code the setup returns; the JSON lists every row, the manifest only rows whose
// wingetResponse is not empty.
struct ExitCode {
  int code;
  const char* meaning;
  const char* wingetResponse;  // empty: not listed as an expected code
};
// Five rows: in the manifest 3010, 1602 and 1618 come out as expected return codes, while 0 and
// 1603 do not.
constexpr ExitCode kExitCodes[] = {
    {0, "installed", ""},
    {3010, "installed; Windows must restart to finish", "rebootRequiredToFinish"},
    {1602, "cancelled by the user", "cancelledByUser"},
    {1603, "the install failed and was rolled back", ""},
    {1618, "another setup is running", "installInProgress"},
};

std::string Json(const std::string& text) {
  std::string out = "\"";
  // Unsigned so that bytes above 0x7F compare as large values and are not taken for control
  // characters.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

// A YAML scalar in single quotes (a quote is written twice).
std::string Yaml(const std::string& text) {
  std::string out = "'";
  // Example: It's becomes 'It''s'.
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// True for every setup type but Application, e.g. UpgradeOnly or Patch; both writers use it to
// choose between the /SILENT family and /QUIET.
bool SilentKinds(const SetupFacts& f) { return f.setupType != "Application"; }

}  // namespace

// Fills every field from the definition and the stub's processor. The version is trimmed, but
// addRemoveKey joins the untrimmed name and version with no separator: Tool and 2.0 give Tool2.0.
SetupFacts FactsOf(const nyx::SetupSettings& s, Machine machine) {
  SetupFacts f;
  f.productName = s.Name;
  f.version = nyx::Trim(s.Version);
  f.publisher = s.Publisher;
  f.setupType = nyx::SetupTypeName(s.DeclaredType);
  f.addRemoveKey = s.Name + s.Version;
  f.perUserWithoutAdmin = s.AllowNonAdmin;
  f.installs64Bit = s.InstallAs64Bit;
  // Only the value 1 counts as having an uninstaller; its file name is then Uninstall- plus the
  // stem made from the product name, otherwise empty.
  f.hasUninstaller = s.UninstallSupport == 1;
  f.uninstallerFileName = f.hasUninstaller ? "Uninstall-" + nyx::MakeProgramFileStem(s.Name) + ".exe" : "";
  // A base path counts only when it holds more than blanks, and it is then used untrimmed. Without
  // one, a 64-bit install or an x86 stub gets %ProgramFiles%, while an x64 stub installing 32-bit
  // files gets %ProgramFiles(x86)%. With InitialFolder Acme the second case gives
  // %ProgramFiles(x86)%\Acme.
  const std::string base = !nyx::Trim(s.InitialBasePath).empty()
                               ? s.InitialBasePath
                               : (s.InstallAs64Bit || machine == Machine::X86 ? "%ProgramFiles%"
                                                                              : "%ProgramFiles(x86)%");
  f.defaultFolder = s.InitialFolder.empty() ? base : base + "\\" + s.InitialFolder;
  f.machine = machine;
  return f;
}

// Writes one JSON object line by line; each comma is written by hand, so a new member needs one
// unless it ends its object.
std::string FactsJson(const SetupFacts& f) {
  std::ostringstream o;
  // The default folder in double quotes for the example line; Json later escapes those quotes.
  const std::string folderSwitch = std::string("/DIR=\"") + f.defaultFolder + "\"";
  o << "{\n";
  o << "  \"productName\": " << Json(f.productName) << ",\n";
  o << "  \"version\": " << Json(f.version) << ",\n";
  o << "  \"publisher\": " << Json(f.publisher) << ",\n";
  o << "  \"architecture\": " << Json(MachineName(f.machine)) << ",\n";
  o << "  \"setupType\": " << Json(f.setupType) << ",\n";
  o << "  \"addRemoveKey\": " << Json(f.addRemoveKey) << ",\n";
  o << "  \"addRemoveKeyPath\": "
    << Json("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + f.addRemoveKey) << ",\n";
  // Always perMachine here; the per-user case appears only in the next two members.
  o << "  \"scope\": " << Json("perMachine") << ",\n";
  o << "  \"perUserWithoutAdministrator\": " << (f.perUserWithoutAdmin ? "true" : "false") << ",\n";
  o << "  \"registryRoot\": "
    << Json(f.perUserWithoutAdmin ? "HKEY_LOCAL_MACHINE (HKEY_CURRENT_USER when a user without administrator rights installs)"
                                  : "HKEY_LOCAL_MACHINE")
    << ",\n";
  o << "  \"installs64Bit\": " << (f.installs64Bit ? "true" : "false") << ",\n";
  o << "  \"defaultInstallFolder\": " << Json(f.defaultFolder) << ",\n";
  o << "  \"switches\": {\n";
  o << "    \"unattendedInstall\": " << Json(std::string(kQuiet) + " " + kAcceptLicence) << ",\n";
  o << "    \"installFolder\": " << Json(kFolder) << ",\n";
  o << "    \"acceptLicence\": " << Json(kAcceptLicence) << ",\n";
  // For Application setups the upgrade switches equal the install ones, and other kinds use
  // /VERYSILENT alone.
  o << "    \"unattendedUpgrade\": "
    << Json(SilentKinds(f) ? std::string(kVerySilent) : std::string(kQuiet) + " " + kAcceptLicence) << ",\n";
  o << "    \"silentWithProgress\": " << Json(SilentKinds(f) ? kSilent : kQuiet) << ",\n";
  // Written as empty text, not left out, when the setup has no uninstaller.
  o << "    \"unattendedUninstall\": "
    << Json(f.hasUninstaller ? "the UninstallString of the Add/Remove entry, followed by " +
                                   std::string(kUninstallerQuiet)
                             : "")
    << "\n";
  o << "  },\n";
  o << "  \"exampleUnattendedInstall\": " << Json(std::string("setup.exe ") + kQuiet + " " + kAcceptLicence + " " + folderSwitch) << ",\n";
  o << "  \"uninstaller\": " << Json(f.uninstallerFileName) << ",\n";
  o << "  \"exitCodes\": [\n";
  // The row count comes from the array size; each row but the last ends with a comma.
  for (size_t i = 0; i < sizeof kExitCodes / sizeof kExitCodes[0]; ++i)
    o << "    {\"code\": " << kExitCodes[i].code << ", \"meaning\": " << Json(kExitCodes[i].meaning) << "}"
      << (i + 1 < sizeof kExitCodes / sizeof kExitCodes[0] ? ",\n" : "\n");
  o << "  ]\n";
  o << "}\n";
  return o.str();
}

// Writes a fixed-shape winget manifest fragment; the URL and hash lines keep angle-bracket
// placeholders for the publisher to fill in.
std::string WingetYaml(const SetupFacts& f) {
  std::ostringstream o;
  o << "# Installer manifest fragment (winget form), written by nyxbuild describe.\n";
  o << "PackageVersion: " << Yaml(f.version) << "\n";
  o << "InstallerType: exe\n";
  o << "Scope: machine\n";
  o << "InstallModes:\n  - interactive\n  - silent\n  - silentWithProgress\n";
  o << "InstallerSwitches:\n";
  o << "  Silent: " << Yaml(std::string(kQuiet) + " " + kAcceptLicence) << "\n";
  // Unlike the JSON silentWithProgress member, this switch also carries /ACCEPTLICENSE.
  o << "  SilentWithProgress: " << Yaml(std::string(SilentKinds(f) ? kSilent : kQuiet) + " " + kAcceptLicence) << "\n";
  o << "  InstallLocation: " << Yaml("/DIR=\"<INSTALLPATH>\"") << "\n";
  o << "UpgradeBehavior: install\n";
  o << "InstallerSuccessCodes:\n  - 3010\n";
  o << "ExpectedReturnCodes:\n";
  // Tests for an empty C string, so rows without a response are skipped.
  for (const ExitCode& e : kExitCodes)
    if (*e.wingetResponse)
      o << "  - InstallerReturnCode: " << e.code << "\n    ReturnResponse: " << e.wingetResponse << "\n";
  o << "AppsAndFeaturesEntries:\n";
  // DisplayName and ProductCode both carry the Add/Remove key name.
  o << "  - DisplayName: " << Yaml(f.addRemoveKey) << "\n";
  if (!f.publisher.empty()) o << "    Publisher: " << Yaml(f.publisher) << "\n";
  o << "    DisplayVersion: " << Yaml(f.version) << "\n";
  o << "    ProductCode: " << Yaml(f.addRemoveKey) << "\n";
  o << "Installers:\n";
  o << "  - Architecture: " << MachineName(f.machine) << "\n";
  o << "    InstallerUrl: <URL of setup.exe>\n";
  o << "    InstallerSha256: <SHA-256 of setup.exe>\n";
  return o.str();
}

}  // namespace nyxbuild
