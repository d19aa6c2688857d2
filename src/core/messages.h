// The message table: message m of the current language is string
// MessageBase(language) + m of the program's string table.
#pragma once

#include <optional>
#include <string>

namespace nyx {

struct RunContext;

// Message ids used by the start-up and the windows.
namespace msg {
constexpr int Welcome = 1;
constexpr int SetupProgram = 2;
constexpr int Setup = 3;
constexpr int SelectFolder = 4;
constexpr int DriveLabel = 7;
constexpr int FolderLabel = 8;
constexpr int SelectedFolder = 9;
constexpr int InstallNow = 10;
constexpr int Cancel = 11;
constexpr int ProgramsLink = 12;
constexpr int StartMenuLink = 13;
constexpr int DesktopLink = 14;
constexpr int RestoreDefaults = 15;
constexpr int CreateFolderCaption = 16;
constexpr int CreateFolderQuestion = 17;
constexpr int Yes = 18;
constexpr int No = 19;
constexpr int Installing = 20;
constexpr int PleaseWait = 21;
constexpr int Notice = 22;
constexpr int Ok = 23;
constexpr int KeepLog = 24;
constexpr int Information = 25;
constexpr int DisclaimerAgreement = 27;
constexpr int CancelSetup = 28;
constexpr int Install = 29;
constexpr int InstallSuccessful = 30;
constexpr int SuccessfullyInstalled = 31;
constexpr int OpenProgramOnOk = 32;
constexpr int SuccessOk = 33;
constexpr int FilesMissing = 34;
constexpr int NoUninstaller = 35;
constexpr int FilesExist = 36;
constexpr int InstallFailed = 37;
constexpr int NotValid = 40;
constexpr int NoRestartNow = 41;
constexpr int WizardInstallsIn = 42;
constexpr int ReadyToInstall = 43;
constexpr int ChangeFolder = 44;
constexpr int InfoAgree = 45;
constexpr int InfoDisagree = 46;
constexpr int RestartNeeded = 47;
constexpr int UpgradeFound = 48;
constexpr int UpgradeFoundIn = 49;
constexpr int WillBeUpgraded = 50;
constexpr int UpgradeFolderTaken = 51;
constexpr int NoEarlierInstallation = 52;
constexpr int NotCompatible = 53;
constexpr int Next = 61;
constexpr int Back = 62;
constexpr int OpenReadmeOnOk = 63;
constexpr int NotAdministrator = 64;
constexpr int RequirementMissing = 66;
constexpr int DisplayResolution = 67;
constexpr int UserCancelled = 72;
constexpr int CurrentUserOnly = 81;
constexpr int AllUsers = 82;
constexpr int CloseProgramsFirst = 83;
constexpr int CloseProgramsAdvice = 84;
constexpr int CloseProgramsQuestion = 85;
}  // namespace msg

// The text of message `id` in the current language (English before a
// language is chosen); nullopt when the table lacks it.
std::optional<std::string> FindMessage(RunContext& ctx, int id);

// As FindMessage, empty when the table lacks the message.
std::string Message(RunContext& ctx, int id);

}  // namespace nyx
