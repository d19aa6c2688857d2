// The definition as the builder stores and reads it, the facts it gives a
// deployment tool, and its output files, which are whole or absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/settings_parser.h"
#include "definition_text.h"
#include "file_io.h"
#include "format/definition_cipher.h"
#include "format/setup_definition.h"
#include "setup_facts.h"

namespace nyxbuild {
namespace {

TEST(DefinitionText, StoredFormIsWhatTheSetupDeciphers) {
  const std::vector<Bytes> lines = SplitDefinitionLines("<PROGRAMINFO>\r\nNAME:Caf\xE9\n\nVERSION:1\r</PROGRAMINFO>");
  ASSERT_EQ(lines, (std::vector<Bytes>{"<PROGRAMINFO>", "NAME:Caf\xE9", "", "VERSION:1", "</PROGRAMINFO>"}));
  const Bytes stored = EncipherLines(lines);
  EXPECT_EQ(stored.find("NAME"), std::string::npos);
  // The setup splits its resource at line feeds and deciphers from line 2.
  std::vector<std::string> setupLines = nyx::SplitResourceLines(stored);
  nyx::clsRCL().DecFullArrToArr(1, setupLines, [](const nyx::Bytes& b) { return b; });
  EXPECT_EQ(std::vector<Bytes>(setupLines.begin() + 1, setupLines.end()), lines);
  std::vector<int> bad;
  EXPECT_EQ(DecipherLines(SplitDefinitionLines(stored), &bad), lines);
  EXPECT_TRUE(bad.empty());
  EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80"), "Café €");
  EXPECT_EQ(Utf8ToWindows1252("Café € ☃"), "Caf\xE9 \x80 ?");
}

TEST(SetupFacts, NameTheEntryTheSwitchesAndTheFolder) {
  nyx::SetupSettings s;
  s.Name = "Demo \"Notes\"";
  s.Version = " 1.0 ";
  s.Publisher = "O'Brien Ltd";
  s.InitialFolder = "Demo Notes";
  s.DeclaredType = nyx::SetupType::ApplicationWithUpgradeSupport;
  const SetupFacts f = FactsOf(s, Machine::X64);
  EXPECT_EQ(f.addRemoveKey, "Demo \"Notes\" 1.0 ");
  EXPECT_EQ(f.version, "1.0");
  EXPECT_EQ(f.defaultFolder, "%ProgramFiles(x86)%\\Demo Notes");
  const std::string json = FactsJson(f);
  EXPECT_NE(json.find("\"productName\": \"Demo \\\"Notes\\\"\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"unattendedUpgrade\": \"/VERYSILENT\""), std::string::npos) << json;
  EXPECT_NE(json.find("{\"code\": 1618"), std::string::npos) << json;
  const std::string yaml = WingetYaml(f);
  EXPECT_NE(yaml.find("Publisher: 'O''Brien Ltd'"), std::string::npos) << yaml;
  EXPECT_NE(yaml.find("InstallerReturnCode: 1602\n    ReturnResponse: cancelledByUser"), std::string::npos);
  s.InstallAs64Bit = true;
  EXPECT_EQ(FactsOf(s, Machine::X64).defaultFolder, "%ProgramFiles%\\Demo Notes");
}

TEST(OutputFile, IsWholeOrAbsent) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "nyxbuild-output-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string target = (folder / "setup.exe").string();
  ASSERT_EQ(WriteFileAtomically(target, "first"), "");
  ASSERT_EQ(WriteFileAtomically(target, "second"), "");
  EXPECT_EQ(ReadWholeFile(target, 100).bytes, "second");
  // Into a folder that does not exist: an error, and nothing is left.
  EXPECT_NE(WriteFileAtomically((folder / "no" / "setup.exe").string(), "x"), "");
  // A target that is a folder cannot be replaced; no temporary file stays.
  fs::create_directories(folder / "taken.exe");
  EXPECT_NE(WriteFileAtomically((folder / "taken.exe").string(), "x"), "");
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(folder)) entries += e.path().filename() != "setup.exe" && e.path().filename() != "taken.exe";
  EXPECT_EQ(entries, 0u);
  const ReadResult big = ReadWholeFile(target, 3);
  EXPECT_FALSE(big.bytes);
  EXPECT_NE(big.error.find("too large"), std::string::npos);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace nyxbuild
