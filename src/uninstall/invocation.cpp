/*
 * Splits the uninstaller's command line into the program and its arguments, reads those arguments
 * into an Invocation, and writes them back for the next start. ReadInvocation first checks for the
 * second-phase layout, a fixed order of words. Otherwise it takes a "/PROCREG:" word with the rest
 * of the line, removes every unquoted slash word, and keeps what remains as the definition file.
 * The kSwitches table serves both directions, so RemovalArguments writes, in table order, exactly
 * the flags ReadSwitch sets.
 */
#include "uninstall/invocation.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace nyx::uninstall {

namespace {

constexpr char kRegisterLater[] = "/PROCREG:";

// Ties an upper-case switch word to the Invocation flag it sets; the member pointer lets one loop
// both set and test the flags.
struct Switch {
  const char* word;
  bool Invocation::*flag;
};

constexpr Switch kSwitches[] = {
    {"/AUTO", &Invocation::Auto},
    {"/NS", &Invocation::Silent},
    {"/NR", &Invocation::KeepRegistry},
    {kElevatedSwitch, &Invocation::Elevated},
};

// A blank-separated word of the arguments; a quoted part keeps its blanks.
struct Word {
  size_t begin = 0;
  size_t end = 0;    // one after its last character
  std::string text;  // without the quotes
};

// Splits on blanks and tabs. A quote toggles whether blanks split and is itself left out of text,
// while begin and end still span it. For example, a "b c"d gives "a" at 0..1 and "b cd" at 2..8. A
// quote that is never closed runs to the end.
std::vector<Word> Words(const std::string& text) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) break;
    Word w;
    w.begin = i;
    bool quoted = false;
    for (; i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t')); ++i) {
      if (text[i] == '"')
        quoted = !quoted;
      else
        w.text += text[i];
    }
    w.end = i;
    words.push_back(std::move(w));
  }
  return words;
}

std::string Unquoted(std::string text) {
  text = Trim(text);
  // Only a pair enclosing the whole text is removed; the second trim drops blanks inside the
  // quotes.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return Trim(text);
}

// True when `part` (the start of a command line), or `part` with ".exe"
// added, is the program file's path or its last components.
bool NamesModule(std::string_view part, std::string_view modulePath) {
  const auto names = [&](std::string_view extension) {
    const size_t length = part.size() + extension.size();
    if (length > modulePath.size()) return false;
    const std::string_view tail = modulePath.substr(modulePath.size() - length);
    return EqualNoCase(tail.substr(0, part.size()), part) &&
           EqualNoCase(tail.substr(part.size()), extension) &&
           (length == modulePath.size() || modulePath[modulePath.size() - length - 1] == '\\');
  };
  return names("") || names(".exe");
}

std::optional<uint64_t> Number(const std::string& text) {
  // Only plain decimal digits count; empty text, a sign or any other character gives nullopt.
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

void ReadSwitch(Invocation& invocation, const std::string& upperWord) {
  for (const Switch& s : kSwitches)
    if (upperWord == s.word) invocation.*s.flag = true;
}

// "/NYXSECONDPHASE process pipe "launcher" "definition" switches..."
Invocation ReadSecondPhase(const std::vector<Word>& words) {
  Invocation invocation;
  // Too few words, or a handle below that is not a number, leaves SecondPhase false.
  if (words.size() < 5) return invocation;
  const auto process = Number(words[1].text);
  const auto pipe = Number(words[2].text);
  if (!process || !pipe) return invocation;
  invocation.SecondPhase = true;
  invocation.LauncherProcess = *process;
  invocation.ResultPipe = *pipe;
  invocation.LauncherFile = words[3].text;
  invocation.DefinitionFile = words[4].text;
  // Every later word is tried as a switch, whether it starts with a slash or not.
  for (size_t i = 5; i < words.size(); ++i) ReadSwitch(invocation, Upper(words[i].text));
  return invocation;
}

}  // namespace

std::string ArgumentsAfterProgram(const std::string& commandLine, const std::string& modulePath) {
  size_t end = 0;
  // A quoted program ends at its closing quote; with none, the whole line is the program and no
  // arguments remain.
  if (!commandLine.empty() && commandLine[0] == '"') {
    const size_t close = commandLine.find('"', 1);
    end = close == std::string::npos ? commandLine.size() : close + 1;
  } else {
    const size_t firstBlank = commandLine.find_first_of(" \t");
    end = firstBlank == std::string::npos ? commandLine.size() : firstBlank;
    // A start longer than the program's path cannot name it.
    for (size_t at = firstBlank; at != std::string::npos && at <= modulePath.size();
         at = commandLine.find(' ', at + 1)) {
      if (NamesModule(std::string_view(commandLine).substr(0, at), modulePath)) {
        end = at;
        break;
      }
    }
  }
  return Trim(commandLine.substr(end));
}

Invocation ReadInvocation(const std::string& arguments) {
  std::vector<Word> words = Words(arguments);
  if (!words.empty() && Upper(words[0].text) == kSecondPhaseSwitch) return ReadSecondPhase(words);

  Invocation invocation;
  std::string rest = arguments;
  // "/PROCREG:" takes the rest of the line: its folder may hold blanks.
  for (size_t i = 0; i < words.size(); ++i) {
    // Testing the raw character passes over a quoted word: its text loses the quotes, but
    // arguments[begin] is then the quote.
    if (Upper(words[i].text).rfind(kRegisterLater, 0) != 0 || arguments[words[i].begin] != '/')
      continue;
    invocation.RegisterLater = true;
    invocation.RegisterLaterFolder =
        Unquoted(arguments.substr(words[i].begin + std::char_traits<char>::length(kRegisterLater)));
    // Cutting both rest and words keeps the switch loop below out of the folder text.
    rest.erase(words[i].begin);
    words.resize(i);
    break;
  }
  // From the last word back, so that the positions of the earlier ones hold.
  for (auto w = words.rbegin(); w != words.rend(); ++w) {
    if (arguments[w->begin] != '/') continue;
    ReadSwitch(invocation, Upper(w->text));
    rest.erase(w->begin, w->end - w->begin);  // unknown switches are passed over too
  }
  // For example, "C:\a b\x.dat" /AUTO leaves the quoted path, which becomes C:\a b\x.dat.
  invocation.DefinitionFile = Unquoted(rest);
  return invocation;
}

std::string AbsolutePath(const std::string& path, const std::string& currentFolder) {
  if (path.empty()) return path;
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (drive || path.rfind("\\\\", 0) == 0) return path;
  // A path from the drive root takes the first two characters of currentFolder, so "\x.dat" with
  // "C:\Work" gives "C:\x.dat". A path with a drive letter, "C:x" included, is returned as it
  // stands.
  if (path[0] == '\\') return currentFolder.substr(0, 2) + path;
  return WithoutTrailingBackslash(currentFolder) + "\\" + path;
}

// RegisterLater and the second-phase fields are not written; only the table's flags are.
std::string RemovalArguments(const Invocation& invocation) {
  std::string text = "\"" + invocation.DefinitionFile + "\"";
  for (const Switch& s : kSwitches)
    if (invocation.*s.flag) text += std::string(" ") + s.word;
  return text;
}

std::string SecondPhaseArguments(const Invocation& invocation, uint64_t launcherProcess,
                                 uint64_t resultPipe, const std::string& launcherFile) {
  // The order matches ReadSecondPhase: words 1 and 2 are the handles in decimal, 3 the launcher, 4
  // the definition file, then the switches.
  return std::string(kSecondPhaseSwitch) + " " + std::to_string(launcherProcess) + " " +
         std::to_string(resultPipe) + " \"" + launcherFile + "\" " + RemovalArguments(invocation);
}

}  // namespace nyx::uninstall
