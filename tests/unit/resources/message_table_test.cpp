// The message table as it is written in resources/messages/*.rc: one file
// per language, each holding exactly its block of ids; the texts that are
// joined with program names keep their blanks and sentence stops; the fixed
// welcome and install rows; valid UTF-8 that stays inside each language's
// Windows code page. The uninstaller's own table
// (resources/uninstaller/messages/*.rc) keeps the same rules.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fake/fake_windows.h"

namespace nyx {
namespace {

namespace fs = std::filesystem;

const std::string kMessagesDir = NYX_SOURCE_DIR "/resources/messages";

struct Language {
  const char* file;      // resources/messages/<file>.rc
  int base;              // message base: message m has the id base + m
  bool hasMessage86;     // Korean and Simplified Chinese lack message 86
  const char* welcome;   // message 1
  const char* install;   // message 10
  // Messages 5 and 21 continue a sentence that ends with a program name, so
  // they begin with the sentence stop and a blank. Japanese and Chinese use
  // the ideographic full stop there; the other languages the period.
  const char* stop;
  // The ANSI code page of the language (iconv name); the font that the setup
  // picks by character set for the language covers this code page.
  const char* codePage;
};

const Language kLanguages[] = {
    {"english", 100, true, "Welcome to", "Install Now!", ".", "CP1252"},
    {"french", 200, true, "Bienvenue dans", "Suivant", ".", "CP1252"},
    {"spanish", 300, true, "Bienvenido a", "¡Instalar!", ".", "CP1252"},
    {"german", 400, true, "Willkommen bei", "Installation!", ".", "CP1252"},
    {"italian", 500, true, "Benvenuto in", "Installa!", ".", "CP1252"},
    {"dutch", 600, true, "Welkom bij", "Installeer nu!", ".", "CP1252"},
    {"portuguese", 700, true, "Bem vindo ao", "Instalar Agora!", ".", "CP1252"},
    {"japanese", 800, true, "ようこそ", "インストール開始", "。", "CP932"},
    {"korean", 900, false, "여보세요", "지금 설치하십시요!", ".", "CP949"},
    {"chinese_traditional", 1000, true, "歡迎", "現在安裝!", "。", "CP950"},
    {"chinese_simplified", 1100, false, "欢迎", "现在安装!", "。", "CP936"},
    {"russian", 1200, true, "Добро пожаловать в программу", "Установить сейчас!", ".",
     "CP1251"},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string PathOf(const Language& l) { return kMessagesDir + "/" + l.file + ".rc"; }

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// --- a reader for the string-table scripts as this project writes them ---

struct RcFile {
  std::vector<std::pair<int, std::string>> entries;  // in file order
  std::vector<std::string> errors;                   // "line N: problem"
  bool languageNeutral = false;                      // LANGUAGE 0, 0 before the table
};

// Accepts comment lines, LANGUAGE, STRINGTABLE, BEGIN, END, blank lines and
// one `  id "text"` line per message. Inside the text "" is one quote and
// \\ one backslash; any other escape, and anything else on a line, is an
// error, because windres and the fake string table would read it differently.
RcFile ParseRc(const std::string& content) {
  RcFile rc;
  std::istringstream in(content);
  std::string line;
  bool inTable = false;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto fail = [&](const std::string& why) {
      rc.errors.push_back("line " + std::to_string(number) + ": " + why + ": " + line);
    };
    const size_t first = line.find_first_not_of(' ');
    const std::string trimmed =
        first == std::string::npos
            ? ""
            : line.substr(first, line.find_last_not_of(' ') - first + 1);
    if (trimmed.empty() || StartsWith(trimmed, "//")) continue;
    if (StartsWith(trimmed, "LANGUAGE")) {
      if (trimmed == "LANGUAGE 0, 0" && !inTable)
        rc.languageNeutral = true;
      else
        fail("not the language-neutral LANGUAGE before the table");
      continue;
    }
    if (trimmed == "STRINGTABLE" || trimmed == "BEGIN") {
      inTable = true;
      continue;
    }
    if (trimmed == "END") continue;
    if (first == 0 || !std::isdigit(static_cast<unsigned char>(line[first]))) {
      fail("unexpected line");
      continue;
    }
    size_t i = first;
    int id = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
      id = id * 10 + (line[i++] - '0');
    const size_t open = line.find_first_not_of(' ', i);
    if (open == i || open == std::string::npos || line[open] != '"') {
      fail("no quoted text after the id");
      continue;
    }
    std::string text;
    bool closed = false, bad = false;
    for (i = open + 1; i < line.size() && !closed && !bad; ++i) {
      const char c = line[i];
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        text += '"';
        ++i;
      } else if (c == '"') {
        closed = true;
      } else if (c == '\\') {
        if (i + 1 < line.size() && line[i + 1] == '\\') {
          text += '\\';
          ++i;
        } else {
          bad = true;
        }
      } else {
        text += c;
      }
    }
    if (bad)
      fail("backslash escape other than \\\\");
    else if (!closed)
      fail("unterminated text");
    else if (line.find_first_not_of(' ', i) != std::string::npos)
      fail("text after the closing quote");
    else
      rc.entries.emplace_back(id, text);
  }
  return rc;
}

// All language files, parsed once.
const std::map<std::string, RcFile>& Files() {
  static const std::map<std::string, RcFile> files = [] {
    std::map<std::string, RcFile> m;
    for (const auto& l : kLanguages) m[l.file] = ParseRc(ReadFile(PathOf(l)));
    return m;
  }();
  return files;
}

// Message `m` of a language ("" when missing; other tests report missing ids).
std::string Text(const Language& l, int m) {
  for (const auto& [id, text] : Files().at(l.file).entries)
    if (id == l.base + m) return text;
  return "";
}

std::set<int> ExpectedMessages(const Language& l) {
  std::set<int> ids;
  for (int m = 1; m <= 86; ++m)
    if ((m < 69 || m > 71) && (m != 86 || l.hasMessage86)) ids.insert(m);
  return ids;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF);
// returns the offset of the first bad byte, or npos.
size_t FirstInvalidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = s[i];
    int len = 0;
    unsigned min = 0, cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return i;
    }
    if (i + len > s.size()) return i;
    for (int k = 1; k < len; ++k) {
      const unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return std::string::npos;
}

TEST(MessageTableReader, ReadsQuotesBackslashesAndRejectsWhatWindresReadsOtherwise) {
  struct Case {
    const char* line;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {"  5 \"plain\"", true, "plain"},
      {"  6 \"say \"\"hi\"\"\"", true, "say \"hi\""},
      {"  7 \"C:\\\\dir\"", true, "C:\\dir"},
      {"  8 \" lead and trail \"", true, " lead and trail "},
      {"  9 \"\"", true, ""},
      {"  10 \"tab\\tx\"", false, ""},
      {"  11 \"open", false, ""},
      {"  12 \"x\" y", false, ""},
      {"  13\"x\"", false, ""},
      {"13 \"no indent\"", false, ""},
      {"  14 \"a\" \"b\"", false, ""},
  };
  for (const auto& c : cases) {
    const RcFile rc =
        ParseRc(std::string("LANGUAGE 0, 0\nSTRINGTABLE\nBEGIN\n") + c.line + "\nEND\n");
    EXPECT_TRUE(rc.languageNeutral) << c.line;
    if (c.ok) {
      EXPECT_TRUE(rc.errors.empty()) << c.line;
      ASSERT_EQ(rc.entries.size(), 1u) << c.line;
      EXPECT_EQ(rc.entries[0].second, c.text) << c.line;
    } else {
      EXPECT_EQ(rc.errors.size(), 1u) << c.line;
      EXPECT_TRUE(rc.entries.empty()) << c.line;
    }
  }
  EXPECT_FALSE(ParseRc("STRINGTABLE\nBEGIN\n  1 \"x\"\nEND\n").languageNeutral);
  EXPECT_FALSE(ParseRc("LANGUAGE 9, 1\nSTRINGTABLE\nBEGIN\nEND\n").errors.empty());
}

// --- the files ---

TEST(MessageTableFiles, OneFilePerLanguageAllIncludedBySetupRc) {
  std::set<std::string> expected, found;
  for (const auto& l : kLanguages) expected.insert(std::string(l.file) + ".rc");
  for (const auto& entry : fs::directory_iterator(kMessagesDir))
    if (entry.path().extension() == ".rc") found.insert(entry.path().filename().string());
  EXPECT_EQ(found, expected);

  const std::string setupRc = ReadFile(NYX_SOURCE_DIR "/resources/setup.rc");
  for (const auto& l : kLanguages) {
    const std::string include = std::string("#include \"messages/") + l.file + ".rc\"";
    size_t count = 0;
    for (size_t at = setupRc.find(include); at != std::string::npos;
         at = setupRc.find(include, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << include;
  }
}

TEST(MessageTableFiles, AreValidUtf8WithoutByteOrderMark) {
  for (const auto& l : kLanguages) {
    const std::string content = ReadFile(PathOf(l));
    ASSERT_FALSE(content.empty()) << l.file;
    EXPECT_FALSE(StartsWith(content, "\xEF\xBB\xBF")) << l.file;
    const size_t bad = FirstInvalidUtf8(content);
    EXPECT_EQ(bad, std::string::npos) << l.file << " at byte " << bad;
  }
}

TEST(MessageTableFiles, ParseCleanlyIntoTheLanguageNeutralTable) {
  for (const auto& l : kLanguages) {
    const RcFile& rc = Files().at(l.file);
    EXPECT_TRUE(rc.languageNeutral) << l.file;
    for (const auto& e : rc.errors) ADD_FAILURE() << l.file << ".rc " << e;
  }
}

// --- the blocks ---

TEST(MessageTable, EachFileHoldsExactlyItsBlock) {
  for (const auto& l : kLanguages) {
    std::set<int> messages;
    for (const auto& [id, text] : Files().at(l.file).entries) {
      const int m = id - l.base;
      EXPECT_TRUE(messages.insert(m).second) << l.file << ": id " << id << " twice";
      EXPECT_FALSE(text.empty()) << l.file << ": id " << id << " is empty";
      EXPECT_TRUE(m >= 1 && m <= 86) << l.file << ": id " << id << " outside its block";
    }
    EXPECT_EQ(messages, ExpectedMessages(l)) << l.file;
  }
}

TEST(MessageTable, EnglishTextsAreExact) {
  const Language& english = kLanguages[0];
  const std::map<int, std::string> exact = {
      {1, "Welcome to"},
      {5, ".  When you are ready, click the 'Install Now' button and "},
      {6, " will be installed."},
      {21, ".  Please wait..."},
      {24, "Don't remove Installation LOG file"},
      {34,
       "Setup Error! Did you extract your files?  This setup program could not access one or "
       "more of the files it needed.  If you received this program as a .ZIP file, make sure "
       "you EXTRACT all of the files to the same folder before running Setup."},
      {55, "Nothing found to update/patch."},
      {64,
       "ERROR: It appears that you are not an administrator.  In order to install this program, "
       "you must have administrator-level rights.  To install it, run this program as an "
       "administrator.  If you right-click on this .EXE and you see an option that says \"Run "
       "as\" you can use the window that appears to run this program as an administrator as "
       "long as you know the administrator password."},
      {84,
       "It is recommended that you allow this setup program to close them for you, but if you "
       "need to save anything in any open program, please do so now before clicking \"Yes.\""},
      {86, "To start installation of this missing component, click the button below."},
  };
  for (const auto& [m, text] : exact) EXPECT_EQ(Text(english, m), text) << "message " << m;
}

TEST(MessageTable, WelcomeAndInstallRowsAreTheFixedOnes) {
  for (const auto& l : kLanguages) {
    EXPECT_EQ(Text(l, 1), l.welcome) << l.file;
    EXPECT_EQ(Text(l, 10), l.install) << l.file;
  }
}

// --- texts joined with other text ---

TEST(MessageTable, OnlyJoinedMessagesBeginOrEndWithABlank) {
  // Message 5 is followed by a program name, message 6 follows one.
  const std::set<int> leadingBlank = {6};
  const std::set<int> trailingBlank = {5};
  for (const auto& l : kLanguages) {
    for (int m : ExpectedMessages(l)) {
      const std::string text = Text(l, m);
      if (text.empty()) continue;
      EXPECT_EQ(text.front() == ' ', leadingBlank.count(m) == 1) << l.file << " message " << m;
      EXPECT_EQ(text.back() == ' ', trailingBlank.count(m) == 1) << l.file << " message " << m;
    }
  }
}

TEST(MessageTable, ContinuationsBeginWithTheSentenceStopAndABlank) {
  // "Installing" + " " + name + message 21 closes the name's sentence; the
  // wizard shows message 21 from its third character on, after a line break.
  for (const auto& l : kLanguages) {
    const std::string lead = std::string(l.stop) + " ";
    for (int m : {5, 21}) {
      const std::string text = Text(l, m);
      EXPECT_TRUE(StartsWith(text, lead)) << l.file << " message " << m << ": " << text;
      EXPECT_NE(text.find_first_not_of(' ', lead.size()), std::string::npos)
          << l.file << " message " << m << " has nothing after the stop";
    }
  }
}

TEST(MessageTable, RussianSuccessSentenceHoldsTheNamePlaceholder) {
  // The completion window puts the program name where " ... " stands.
  const std::string text = Text(kLanguages[11], 31);
  const size_t at = text.find(" ... ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_GT(at, 0u);
  EXPECT_LT(at + 5, text.size());
  EXPECT_EQ(text.find(" ... ", at + 1), std::string::npos) << "more than one placeholder";
}

TEST(MessageTable, TextsNameButtonsByTheirOwnCaptions) {
  struct Reference {
    int message;  // the text that tells the user to click a button
    int button;   // the message that is the button's caption
  };
  const Reference references[] = {
      {5, 10},   // the install button
      {58, 61},  // Next
      {84, 18},  // Yes
      {79, 23},  // OK of the notice
      {32, 33},  // OK of the completion window
      {47, 33},
      {63, 33},
  };
  for (const auto& l : kLanguages) {
    for (const auto& r : references) {
      std::string caption = Text(l, r.button);
      if (!caption.empty() && caption.back() == '!') caption.pop_back();
      EXPECT_NE(Text(l, r.message).find(caption), std::string::npos)
          << l.file << " message " << r.message << " does not name \"" << caption << "\"";
    }
  }
}

// --- what reads the texts ---

TEST(MessageTable, TextsFitTheLanguageCodePage) {
  std::vector<std::string> unavailable;
  for (const auto& l : kLanguages) {
    iconv_t cd = iconv_open(l.codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      unavailable.push_back(l.codePage);
      continue;
    }
    for (const auto& [id, text] : Files().at(l.file).entries) {
      std::string in = text;
      std::string out(in.size() * 2 + 8, '\0');
      char* inPtr = in.data();
      size_t inLeft = in.size();
      char* outPtr = out.data();
      size_t outLeft = out.size();
      const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
      EXPECT_NE(r, static_cast<size_t>(-1))
          << l.file << ": id " << id << " has a character outside " << l.codePage << " at \""
          << std::string(inPtr, std::min<size_t>(inLeft, 12)) << "\"";
    }
    iconv_close(cd);
  }
  if (!unavailable.empty()) {
    std::string names;
    for (const auto& n : unavailable) names += n + " ";
    GTEST_SKIP() << "no converter for " << names;
  }
}

TEST(MessageTable, FakeStringTableReadsTheSameTexts) {
  // The other unit tests read the real table through the fake.
  for (const auto& l : kLanguages) {
    test::FakeWindows windows;
    windows.LoadStringTable(PathOf(l));
    for (const auto& [id, text] : Files().at(l.file).entries) {
      const auto loaded = windows.OwnString(id);
      ASSERT_TRUE(loaded.has_value()) << l.file << ": id " << id;
      EXPECT_EQ(*loaded, text) << l.file << ": id " << id;
    }
    EXPECT_EQ(windows.strings.size(), Files().at(l.file).entries.size()) << l.file;
  }
}

// --- the uninstaller's table ---

const std::string kUninstallerMessagesDir = NYX_SOURCE_DIR "/resources/uninstaller/messages";
constexpr int kUninstallerMessages = 14;

// "%1" to "%9" and "%n" (a line break) in the order they stand.
std::vector<std::string> Placeholders(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == 'n'))
      out.push_back(text.substr(i, 2));
  return out;
}

TEST(UninstallerMessages, EachLanguageHoldsEveryTextWithTheEnglishPlaceholders) {
  std::map<int, std::vector<std::string>> english;
  const std::string uninstallerRc = ReadFile(NYX_SOURCE_DIR "/resources/uninstaller/uninstaller.rc");
  for (const auto& l : kLanguages) {
    SCOPED_TRACE(l.file);
    const std::string content = ReadFile(kUninstallerMessagesDir + "/" + l.file + ".rc");
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(FirstInvalidUtf8(content), std::string::npos);
    EXPECT_FALSE(StartsWith(content, "\xEF\xBB\xBF"));
    const RcFile rc = ParseRc(content);
    EXPECT_TRUE(rc.languageNeutral);
    for (const auto& e : rc.errors) ADD_FAILURE() << e;
    std::set<int> messages;
    for (const auto& [id, text] : rc.entries) {
      const int m = id - l.base;
      EXPECT_TRUE(m >= 1 && m <= kUninstallerMessages) << "id " << id << " outside its block";
      EXPECT_TRUE(messages.insert(m).second) << "id " << id << " twice";
      EXPECT_FALSE(text.empty() || text.front() == ' ' || text.back() == ' ') << "id " << id;
      if (l.base == 100) english[m] = Placeholders(text);
      else EXPECT_EQ(Placeholders(text), english[m]) << "id " << id << ": " << text;
    }
    EXPECT_EQ(messages.size(), static_cast<size_t>(kUninstallerMessages));
    EXPECT_NE(uninstallerRc.find(std::string("#include \"messages/") + l.file + ".rc\""),
              std::string::npos);
  }
}

TEST(UninstallerMessages, TextsFitTheLanguageCodePage) {
  for (const auto& l : kLanguages) {
    iconv_t cd = iconv_open(l.codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no converter for " << l.codePage;
    for (const auto& [id, text] :
         ParseRc(ReadFile(kUninstallerMessagesDir + "/" + l.file + ".rc")).entries) {
      std::string in = text;
      std::string out(in.size() * 2 + 8, '\0');
      char* inPtr = in.data();
      size_t inLeft = in.size();
      char* outPtr = out.data();
      size_t outLeft = out.size();
      EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1))
          << l.file << ": id " << id << " has a character outside " << l.codePage;
    }
    iconv_close(cd);
  }
}

}  // namespace
}  // namespace nyx
