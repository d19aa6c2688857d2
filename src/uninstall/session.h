// What a removal run tells at its end and how it ends: the message, its
// exit code for a calling program, and the log kept when something stays
// behind.
#pragma once

#include <string>

#include "platform/platform.h"
#include "uninstall/removal.h"
#include "uninstall/survey.h"

namespace nyx::uninstall {

// Exit codes: a setup that removes an earlier version reads 2 as failure.
// A user who answers No to the uninstaller's question (or declines what it
// needs to go on) ends it with the code deployment tools know for a
// cancelled run; a run without questions ("/AUTO", "/NS") never ends so.
constexpr int kExitRemoved = 0;
constexpr int kExitNotRemoved = 2;
constexpr int kExitDeclined = 1602;

struct Report {
  int ExitCode = kExitRemoved;
  std::string Text;
  MessageBoxIcon Icon = MessageBoxIcon::Information;
};

// The language of the windows: the file's when it was read, else the one
// the setup would choose for the system's language, else English.
Language MessagesLanguage(Platform& platform, const SurveyResult& survey);

// The title of the windows ("Uninstall <program>"); for a file that could
// not be read, the uninstaller's own.
std::string Caption(Platform& platform, Language language, const SurveyResult& survey);

// Why nothing was removed.
Report RefusalReport(Platform& platform, Language language, const SurveyResult& survey,
                     const std::string& definitionFile);

// How the removal ended: removed; removed with files left for the restart
// and folders kept because of files the install did not put there; or not
// completely, pointing to the log.
Report RemovalReport(Platform& platform, const UninstallDefinition& definition,
                     const RemovalOutcome& outcome, const std::string& logFile);

// The log is kept in the temporary folder ("Uninstall Log-<program>.txt")
// only when something stays behind: files left for the restart or
// problems. Returns its path, empty when none was written.
std::string KeepLogWhenNeeded(Platform& platform, const UninstallDefinition& definition,
                              const RemovalOutcome& outcome);

// The web page of OPENURLUNINSTALL: when it is one ("http://", "https://"
// or "www."); empty otherwise, so that no file or program is ever started
// from it.
std::string WebPageToOpen(const UninstallDefinition& definition);

}  // namespace nyx::uninstall
