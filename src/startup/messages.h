// The message table: message m of the current language is string
// LanguageBase + m of the program's string table.
#pragma once

#include <optional>
#include <string>

namespace nyx {

struct RunContext;

// Message ids used by the start-up and the notice window.
namespace msg {
constexpr int Welcome = 1;
constexpr int Notice = 22;
constexpr int Ok = 23;
constexpr int KeepLog = 24;
constexpr int FilesMissing = 34;
constexpr int NoUninstaller = 35;
constexpr int FilesExist = 36;
constexpr int InstallFailed = 37;
constexpr int NoRestartNow = 41;
}  // namespace msg

// The text of message `id` in the current language (English before a
// language is chosen); nullopt when the table lacks it.
std::optional<std::string> FindMessage(RunContext& ctx, int id);

// As FindMessage, empty when the table lacks the message.
std::string Message(RunContext& ctx, int id);

}  // namespace nyx
