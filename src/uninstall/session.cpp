/*
 * Turns the survey and the removal's outcome into what the run shows and returns at its end: the
 * language and caption of its windows, a report with text, icon and exit code for a refused or a
 * finished removal, the log kept when files wait for a restart or problems remain, and the web
 * page to open. The functions only read the definition, survey and outcome; the log file is the
 * one thing written. RemovalReport names whatever log path it is given, such as the one
 * KeepLogWhenNeeded returns.
 */
#include "uninstall/session.h"

#include "base/text.h"
#include "core/languages.h"
#include "uninstall/uninstall_messages.h"

namespace nyx::uninstall {

namespace {

// The end line's title holds name and version together; it is trimmed here.
std::string ProgramName(const UninstallDefinition& definition) { return Trim(definition.Title); }

// A program name as part of a file name.
std::string FileNamePart(const std::string& text) {
  // Each of the nine characters a Windows file name cannot hold becomes an underscore, and the
  // result is trimmed; e.g. "A/B: C" gives "A_B_ C".
  std::string out;
  for (char c : text) out += (std::string("\\/:*?\"<>|").find(c) != std::string::npos ? '_' : c);
  return Trim(out);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  // A newline goes between lines and none after the last; an empty first line adds no separator,
  // since the output is still empty when the next line comes.
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

}  // namespace

Language MessagesLanguage(Platform& platform, const SurveyResult& survey) {
  // A definition that was read decides. Otherwise the system's default language id is mapped to a
  // language number, and 0 (no id, or no match) falls back to English.
  if (survey.DefinitionRead) return survey.Inputs.Definition.Language;
  const auto id = platform.SystemDefaultLanguageId();
  const int number = id ? LanguageForLanguageId(*id, "") : 0;
  return number > 0 ? LanguageWithNumber(number) : Language::English;
}

std::string Caption(Platform& platform, Language language, const SurveyResult& survey) {
  if (!survey.DefinitionRead) return Text(platform, language, text::UninstallerTitle);
  return Text(platform, language, text::Caption, {ProgramName(survey.Inputs.Definition)});
}

Report RefusalReport(Platform& platform, Language language, const SurveyResult& survey,
                     const std::string& definitionFile) {
  Report r;
  // Starts as failure with an error icon; only Refusal::None turns the code to success, leaving
  // the text empty.
  r.ExitCode = kExitNotRemoved;
  r.Icon = MessageBoxIcon::Error;
  switch (survey.Refusal) {
    case Refusal::None: r.ExitCode = kExitRemoved; break;
    case Refusal::Unreadable:
      // With no file name there is nothing to quote, so a separate message is used.
      r.Text = definitionFile.empty()
                   ? Text(platform, language, text::NoFileNamed)
                   : Text(platform, language, text::Unreadable, {definitionFile});
      break;
    case Refusal::Damaged:
      r.Text = Text(platform, language, text::Damaged, {definitionFile, survey.Detail});
      break;
    case Refusal::OutsideInstall:
      r.Text = Text(platform, language, text::Outside, {definitionFile, survey.Detail});
      break;
  }
  return r;
}

Report RemovalReport(Platform& platform, const UninstallDefinition& definition,
                     const RemovalOutcome& outcome, const std::string& logFile) {
  const Language language = definition.Language;
  const std::string program = ProgramName(definition);
  Report r;
  // Problems decide first: even when a restart is needed, they give exit code 2 and the warning
  // that points to the log.
  if (!outcome.Problems.empty()) {
    r.ExitCode = kExitNotRemoved;
    r.Icon = MessageBoxIcon::Warning;
    r.Text = Text(platform, language, text::Incomplete, {program, logFile});
  } else {
    r.Text = Text(platform, language,
                  outcome.RestartNeeded() ? text::RemovedAtRestart : text::Removed, {program});
  }
  // Kept folders are added after a blank line in every case, one folder a line.
  if (!outcome.KeptFolders.empty())
    r.Text += "\n\n" + Text(platform, language, text::KeptFolders, {program}) + "\n" +
              Lines(outcome.KeptFolders);
  return r;
}

std::string KeepLogWhenNeeded(Platform& platform, const UninstallDefinition& definition,
                              const RemovalOutcome& outcome) {
  // Nothing scheduled and no problems: no file is made and the empty path tells that no log
  // exists.
  if (outcome.Scheduled.empty() && outcome.Problems.empty()) return "";
  // E.g. a temporary folder "C:\Temp\" and the program "My App" give "C:\Temp\Uninstall Log-My
  // App.txt".
  const std::string path = WithoutTrailingBackslash(platform.TempFolder()) + "\\Uninstall Log-" +
                           FileNamePart(ProgramName(definition)) + ".txt";
  auto file = platform.CreateFileForWriting(path);
  if (!file) return "";
  std::string text =
      "UNINSTALL LOG FOR " + ProgramName(definition) + "\r\n" + platform.NowText() + "\r\n\r\n";
  for (const std::string& line : outcome.Log) text += line + "\r\n";
  // The UTF-8 text is converted to ANSI before writing, with CR LF line ends; the file is closed
  // even when writing failed, and then the empty path is returned.
  const bool written = file->Write(platform.Utf8ToAnsi(text));
  file->Close();
  return written ? path : "";
}

std::string WebPageToOpen(const UninstallDefinition& definition) {
  const std::string url = Trim(definition.OpenUrl);
  const std::string upper = Upper(url);
  if (upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0) return url;
  if (upper.rfind("WWW.", 0) == 0) return "http://" + url;
  return "";
}

}  // namespace nyx::uninstall
