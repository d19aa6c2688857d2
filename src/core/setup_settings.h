// Every value the setup reads from its definition, filled by ParseSettings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nyx {

enum class ParsePass { Early, Full };

enum class SetupType { Application, Patch, ApplicationWithUpgradeSupport, UpgradeOnly };

const char* SetupTypeName(SetupType type);

// An earlier program that this setup patches or upgrades.
struct UpgradeTarget {
  std::string ProgramName;
  std::string ProgramToRun;  // UPGRADETHIS: ... <RUN> program
};

struct FileTypeAssociation {
  std::string Extension;  // with its leading period
  std::string Program;
  std::string Icon;
};

// The condition of a SETKEYVALUE: statement without "<IF>".
constexpr char kNoCondition[] = "9P9P9P9P9P9P9P9P9P9P9P9P9P9P9P9PLLLLKJGB";

// One DELETEVALUE: statement of the REGISTRY section.
struct DeleteValueStatement {
  std::string Key;        // as written, with its root name
  std::string ValueName;  // "(DEFAULT)" in any case names the default value
};

// One SETKEYVALUE: statement of the REGISTRY section.
struct SetKeyValueStatement {
  std::string Key;
  std::string ValueName;
  std::string Data;
  std::string Type = "STRING";  // upper-cased: STRING or DWORD; anything else is refused
  std::string Condition = kNoCondition;
  std::string UsingFile;        // blank: the data is used as written
  int16_t LineNumber = 1;       // the line of UsingFile that replaces the data
  std::string Line;             // the statement as the log shows it
};

// The REGISTRY section's statements by kind, each list in file order.
struct RegistryStatements {
  std::vector<DeleteValueStatement> DeleteValues;
  std::vector<std::string> DeleteKeys;  // keys as written
  std::vector<std::string> CreateKeys;
  std::vector<SetKeyValueStatement> SetKeyValues;
};

// One file line of the INSTALL section, or a support entry of the driver.
struct InstallEntry {
  std::string Source;
  std::string Destination;
  int16_t ErrorMode = 1;
  int16_t OverwriteMode = 0;
  bool IsUninstaller = false;  // the reserved first entry with uninstall support
};

// One UPGRADEFILES entry: a file (or pattern) of the earlier version and
// where it goes in the new one.
struct UpgradeFileEntry {
  std::string OldPath;
  std::string NewPath;
};

// One RUNPROGRAMS command, in file order.
struct RunEntry {
  std::string Command;  // a program or document path, optionally with arguments
  bool Wait = true;     // false: start it and go on ("<NOWAIT>")
};

// One line of the LINKS section; every field is text as the line gives it.
struct LinkEntry {
  std::string Target;       // a path, a web address or "<UNINSTALLPROGRAM>"
  std::string Location;     // a location keyword with a subfolder, or a folder
  std::string Name;         // the link's file name without extension
  std::string Arguments;
  std::string IconFile;     // the Target unless given; empty for a web address
  std::string IconIndex;    // "0" unless given; empty for a web address
  std::string ShowCommand = "5";  // "3" maximised, "7" minimised, "5" normal
};

// How many entries of each list of a custom prerequisite count.
constexpr size_t kMaxPrerequisiteEntries = 18;

// One REGISTRY: check of a custom prerequisite; the parts are cut as
// SETKEYVALUE: statements are, and kept untrimmed.
struct RegistryCheck {
  std::string Key;                     // with its root name
  std::string ValueName = kNoCondition;  // the marker: only the key is tested
  std::string Type = "STRING";
  std::string Condition = kNoCondition;
};

// What to do about a custom prerequisite that fails (ACTIONTOTAKE:).
namespace prerequisite_action {
constexpr int16_t End = 0;            // nothing can be done: the setup ends
constexpr int16_t UpdaterOnLan = 1;   // the internet updater, on a LAN only
constexpr int16_t WebPage = 2;        // send the user to the download page
constexpr int16_t Updater = 3;        // the internet updater
constexpr int16_t RunFiles = 4;       // run the installers that ship with the setup
}  // namespace prerequisite_action

// One block of the PREREQUISITES section, in file order.
struct Prerequisite {
  std::string Name;
  int16_t Mode = 0;              // 0 every check must pass, 1 one check suffices
  int16_t SpecialFlag = 0;       // 1 needs Windows Installer 3.0 on Windows 5.x
  std::string WindowsExclusions;
  int16_t RegistryView = 0;      // 0 both views, 1 64-bit, 2 32-bit
  int16_t SystemFolderMode = 1;  // 1 the other system folder stands in
  int16_t Action = prerequisite_action::End;
  std::string UpdaterName;
  std::string UpdaterName64;
  std::string UpdaterFile;
  bool LongerWait = false;
  std::string WebPage;
  std::string WebPage64;
  std::string RunFiles;          // commands joined by "<RUN>"
  bool RunNow = false;
  std::vector<std::string> Requires;
  std::vector<std::string> CheckPrograms;
  std::vector<std::string> FileChecks;
  std::vector<RegistryCheck> RegistryChecks;
};

// GUITYPE:, as the windows use it; WIZARD4 to WIZARD6 are the third style
// with the variants below. Another value shows no window at all.
enum class WizardStyle { Wizard1, Wizard2, Wizard3, Classic, Unknown };

constexpr int kMaxUpgradeTargets = 100;
constexpr int kUseLanguageAutomatic = 0;
constexpr int kUseLanguageChoose = 999;
constexpr int kDisclaimerDefaultCell = 29;

struct SetupSettings {
  // --- PROGRAMINFO ---
  std::string Name;
  std::string Version;  // with one trailing blank when set
  std::string InitialFolder;
  std::string InitialBasePath;
  int16_t UninstallSupport = 1;
  SetupType DeclaredType = SetupType::Application;  // TYPE: as written
  std::string PatchInfo;
  std::vector<UpgradeTarget> UpgradeTargets;
  int UpgradeTargetCount = 0;
  bool PatchNoUninstallLink = false;
  std::string NoInstall;  // Windows versions excluded (NOINSTALL: and NOINSTALLOS:)
  bool UpgradeLeaveOld = false;
  bool UpgradeLeaveOldRegistry = false;
  int16_t UpgradeFolderMode = 1;
  bool InstallAs64Bit = false;
  bool ProcessRegistryAs64Bit = false;
  bool Patch5xFormatFlag = false;

  // --- PREREQUISITES: requirements ---
  bool BypassAdminCheck = false;
  bool AllowNonAdmin = false;
  bool RequiresElevatedAdmin = false;
  std::string Hd;   // upper-cased, e.g. "500MB"
  std::string Ram;
  std::string Cpu;
  int16_t VideoResWidth = 0;
  int16_t VideoResHeight = 0;
  int16_t VideoBit = 0;
  bool NoLimitOs = true;
  std::vector<Prerequisite> Prerequisites;  // the custom prerequisites, in file order

  // --- GUI ---
  WizardStyle Style = WizardStyle::Wizard1;  // GUITYPE:, fixed by the early pass
  std::string GuiType = "WIZARD1";           // GUITYPE: as the log names it
  bool Wizard4 = false;
  bool Wizard5 = false;
  bool Wizard6 = false;
  std::string LeftImage;
  std::string SmallImage;
  bool ProgramsCheckVisible = true;
  bool ProgramsCheckValue = true;
  bool DesktopCheckVisible = true;
  bool DesktopCheckValue = true;
  bool StartMenuCheckVisible = false;
  bool StartMenuCheckValue = true;
  bool ShowLinkChangeOption = false;
  bool ShowWelcome = false;
  bool WelcomeVersion = false;
  int16_t HiResolutionScale = 1;
  int UseLanguage = kUseLanguageAutomatic;  // 1-12, or 999 for CHOOSE
  bool ShowProgressBar = true;
  std::string DisableLanguage;
  std::string MessageOnStartup;
  std::string MessageOnFolderChange;
  std::string MessageOnSuccess;

  // --- DISCLAIMER ---
  std::string DisclaimerText;
  std::array<std::string, kDisclaimerDefaultCell + 1> DisclaimerFiles;  // by language number
  int16_t DisclaimerType = 0;

  // --- MISCELLANEOUS ---
  bool AudioPlay = false;
  bool AudioLoop = false;
  std::string ProgramToOpen;
  bool OpenProgramChecked = true;
  std::string ReadmeToOpen;
  bool OpenReadmeChecked = true;
  std::string OpenUrlInstall;
  std::string OpenUrlUninstall;
  std::string SetInstalledPatch;
  std::string SetInstalledPatchIfExist;
  bool KeepLogFile = false;
  bool ShowSuccessful = true;
  int16_t AutoKeepExtraFiles = 0;
  int16_t Reboot = 0;
  bool ForceShellUpdate = true;
  std::string ArpIcon;
  int16_t UninstallShellRefresh = 0;
  bool NoVirtualStoreProcess = false;
  bool NoSystemRestore = false;
  bool InstallIU = false;
  std::vector<FileTypeAssociation> FileTypeAssociations;

  // --- PUBLISHERINFO ---
  std::string Publisher;
  std::string PublisherUrl;
  std::string SupportUrl;

  // --- sections read by the full pass ---
  std::vector<InstallEntry> InstallEntries;
  std::vector<UpgradeFileEntry> UpgradeFiles;
  std::vector<LinkEntry> Links;                // LINKS lines, in file order
  std::vector<std::string> UninstallFiles;     // UNINSTALLFILES lines
  std::vector<std::string> UninstallRegistry;  // UNINSTALLREGISTRY statements
  std::vector<std::string> UninstallRunPrograms;  // UNINSTALLRUNPROGRAMS lines
  std::vector<RunEntry> RunEntries;            // RUNPROGRAMS commands
  RegistryStatements Registry;                 // REGISTRY statements

  // --- derived ---
  std::string ProgramFileStem;
  std::string UninstallerFileName;  // "Uninstall-" & stem & ".exe" with uninstall support
};

}  // namespace nyx
