// The demo's sample setup: its definition, read the way the demo's setup.exe
// reads it (enciphered in resource 17), loads, parses without a notice and
// installs the sample distribution on a 64-bit Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/text.h"
#include "actions/run_programs.h"
#include "actions/registry_section.h"
#include "actions/links.h"
#include "engine/install_section.h"
#include "fake/test_context.h"
#include "format/definition_cipher.h"
#include "startup/definition_loader.h"
#include "core/settings_parser.h"
#include "flow/install_flow.h"
#include "ui/install_window.h"

namespace nyx {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const fs::path kSample = fs::path(NYX_SOURCE_DIR) / "samples" / "demo";
constexpr char kDist[] = "C:\\NYX Demo";
constexpr char kTarget[] = "C:\\Program Files\\NYX Demo Notes";
// The program comes from the build tree; any bytes stand in for it here.
constexpr char kProgram[] = "nyxnotes.exe";

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sample files by their path below the distribution folder.
std::map<std::string, std::string> SampleFiles() {
  std::map<std::string, std::string> files;
  const fs::path root = kSample / "files";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = entry.path().lexically_relative(root).generic_string();
    for (char& c : relative)
      if (c == '/') c = '\\';
    files[relative] = ReadHostFile(entry.path());
  }
  return files;
}

// resource 17 as the builder stores it: the cipher marker, then every line
// enciphered, each ended by CR LF.
std::string EncipheredDefinition() {
  const std::string plain = ReadHostFile(kSample / "NYXset.dat");
  clsRCL cipher;
  std::string stored = std::string(kCipherMarker) + "\r\n";
  size_t at = 0;
  while (at < plain.size()) {
    size_t end = plain.find("\r\n", at);
    if (end == std::string::npos) end = plain.size();
    stored += cipher.EncipherDefinitionLine(plain.substr(at, end - at)) + "\r\n";
    at = end + 2;
  }
  return stored;
}

// The x64 setup.exe on 64-bit Windows, started from the distribution folder:
// the shell names "Program Files (x86)" to it, the 64-bit registry view the
// 64-bit folder.
struct DemoSetup : test::TestRun {
  InstallFlow flow{ctx};  // the create-folder question is answered Yes

  DemoSetup() {
    windows.SetCurrentFolder(kDist);
    windows.rcData[kDefinitionResourceId] = EncipheredDefinition();
    // The builder embeds the uninstaller, which the uninstall link points to.
    windows.rcData[kUninstallerResourceId] = "MZ uninstaller stand-in";
    windows.AddFile(std::string(kDist) + "\\" + kProgram, "MZ stand-in");
    for (const auto& [path, content] : SampleFiles())
      windows.AddFile(std::string(kDist) + "\\" + path, content);
    windows.specialFolders[0x26] = "C:\\Program Files (x86)";
    windows.AddFolder("C:\\Program Files (x86)");
    windows.AddFolder("C:\\Program Files");
    windows.AddFolder("C:\\TEMP");
    windows.AddRegistryString(RegistryRoot::LocalMachine,
                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                              "C:\\Program Files", RegistryView::Bits64);
    ctx.SetupFolder = kDist;
    ctx.Os.PlatformId = 2;
    ctx.Os.MajorVersion = 5;  // a Windows the load's checks accept
    ctx.Os.Is64Bit = true;
    windows.runsOn64Bit = true;
    ctx.Language = Language::English;
    ctx.Folders.WindowsFolder = "C:\\WINDOWS";
    ctx.Folders.SystemFolder = "C:\\WINDOWS\\system32";
    ctx.Folders.TempFolder = "C:\\TEMP";
    ctx.sectionReaders.Install = ReadInstallSection;
    ctx.sectionReaders.RunPrograms = ReadRunProgramsSection;
    ctx.sectionReaders.Registry = ReadRegistrySection;
    ctx.sectionReaders.Links = ReadLinksSection;
    ctx.installWindowHooks.ListDrives = [](RunContext&) { return Lines{"C"}; };
  }

  // Start-up: the definition and the early pass.
  void StartUp() {
    LoadDefinition(ctx);
    IndexSections(ctx);
    ParseSettings(ctx, ParsePass::Early);
  }
  // The main window's load: folders, keywords, the full pass, the default
  // folder.
  void LoadMainWindow() { flow.Load(); }
  // The folder confirmation and the install, as the wizard's Next runs them.
  RunResult Install() {
    EXPECT_TRUE(flow.ConfirmFolder(ctx.State.InitText1));
    uint32_t elapsed = 0;
    return flow.Run(elapsed);
  }
  // A path of the definition with the program folder put in.
  std::string Installed(std::string path) const {
    const std::string keyword = "<PROGRAMFOLDER>";
    for (size_t at; (at = path.find(keyword)) != std::string::npos;)
      path.replace(at, keyword.size(), ctx.State.ProgramPath);
    return path;
  }

  // The lines strictly inside a section of the definition.
  Lines SectionLines(const std::string& tag) const {
    Lines inside;
    bool in = false;
    for (const std::string& line : ctx.Definition.Lines) {
      const std::string upper = Upper(Trim(line));
      if (upper == "</" + tag + ">") in = false;
      if (in && !upper.empty()) inside.push_back(Trim(line));
      if (upper == "<" + tag + ">") in = true;
    }
    return inside;
  }
};

TEST(DemoDefinition, StartsAsAWizardWithItsSplash) {
  DemoSetup setup;
  ASSERT_EQ(setup.ExpectExit([&] { setup.StartUp(); }), -1);
  const SetupSettings& s = setup.ctx.Settings;
  EXPECT_EQ(setup.ctx.Definition.Lines.front(), "") << "the cipher marker line is emptied";
  EXPECT_EQ(s.Name, "NYX Demo Notes");
  // Name and version are joined as they stand: "NYX Demo Notes 1.0 ".
  EXPECT_EQ(s.Name + s.Version, "NYX Demo Notes 1.0 ");
  EXPECT_EQ(s.Style, WizardStyle::Wizard2);
  EXPECT_TRUE(s.ShowWelcome);
  EXPECT_TRUE(s.WelcomeVersion);
  EXPECT_TRUE(s.InstallAs64Bit);
  EXPECT_TRUE(setup.NoticeTexts().empty());
}

TEST(DemoDefinition, MainWindowLoadOffersTheDocumentedFolder) {
  DemoSetup setup;
  ASSERT_EQ(setup.ExpectExit([&] {
    setup.StartUp();
    setup.LoadMainWindow();
  }), -1);
  const SetupSettings& s = setup.ctx.Settings;
  EXPECT_EQ(setup.ctx.State.InitText1, kTarget);
  EXPECT_EQ(s.Publisher, "NYX Demo Publisher");
  EXPECT_EQ(s.UninstallerFileName, "Uninstall-NYXDemoNotes.exe");
  EXPECT_EQ(s.ProgramToOpen, "<PROGRAMFOLDER>\\nyxnotes.exe");
  EXPECT_EQ(s.ReadmeToOpen, "<PROGRAMFOLDER>\\README.txt");
  EXPECT_TRUE(s.OpenProgramChecked);
  EXPECT_TRUE(s.OpenReadmeChecked);
  EXPECT_TRUE(s.KeepLogFile);
  // An inline licence of several paragraphs, shown for agreement.
  EXPECT_EQ(s.DisclaimerText.rfind("NYX Demo Notes 1.0 - Licence Agreement\r\n\r\n", 0), 0u);
  EXPECT_NE(s.DisclaimerText.find("without any warranty"), std::string::npos);
  EXPECT_TRUE(s.DisclaimerFiles[kDisclaimerDefaultCell].empty());
  // The uninstaller's reserved entry, then the three copy lines.
  ASSERT_EQ(setup.ctx.Settings.InstallEntries.size(), 4u);
  EXPECT_TRUE(setup.ctx.Settings.InstallEntries[0].IsUninstaller);
  EXPECT_TRUE(setup.NoticeTexts().empty());
}

TEST(DemoDefinition, InstallsTheSampleAndEveryPathItNamesExists) {
  DemoSetup setup;
  RunResult result = RunResult::Stopped;
  ASSERT_EQ(setup.ExpectExit([&] {
    setup.StartUp();
    setup.LoadMainWindow();
    result = setup.Install();
  }), -1);
  ASSERT_EQ(result, RunResult::Installed);
  ASSERT_EQ(setup.ctx.State.ProgramPath, kTarget);

  const std::string target = std::string(kTarget) + "\\";
  EXPECT_EQ(setup.windows.FileContent(target + kProgram), "MZ stand-in");
  const auto sample = SampleFiles();
  EXPECT_GE(sample.size(), 3u) << "a README and notes";
  for (const auto& [path, content] : sample)
    EXPECT_EQ(setup.windows.FileContent(target + path), content) << path;

  // What the end of the install opens and what the links point to are
  // installed files; a misspelt name would fail only on the user's computer.
  const SetupSettings& s = setup.ctx.Settings;
  EXPECT_TRUE(setup.windows.HasFile(setup.Installed(s.ProgramToOpen))) << s.ProgramToOpen;
  EXPECT_TRUE(setup.windows.HasFile(setup.Installed(s.ReadmeToOpen))) << s.ReadmeToOpen;
  const Lines links = setup.SectionLines("LINKS");
  EXPECT_FALSE(links.empty());
  for (const std::string& link : links) {
    const std::string upper = Upper(link);
    const size_t location = upper.find("<LOCATION>"), name = upper.find("<NAME>");
    ASSERT_NE(location, std::string::npos) << link;
    ASSERT_NE(name, std::string::npos) << link;
    EXPECT_LT(location, name) << "a link names its location first: " << link;
    const std::string linkTarget = Trim(link.substr(0, location));
    if (Upper(linkTarget) != "<UNINSTALLPROGRAM>") {
      EXPECT_TRUE(setup.windows.HasFile(setup.Installed(linkTarget))) << link;
    }
  }
  EXPECT_EQ(setup.windows.shellLinks.size(), links.size()) << "every link is made";
  // The program finds its folder in the user's registry.
  const auto folder = setup.windows.StoredRegistryValue(
      RegistryRoot::CurrentUser, "Software\\NYX Demo Publisher\\NYX Demo Notes", "InstallFolder");
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->text, kTarget);
  EXPECT_TRUE(setup.NoticeTexts().empty());
}

}  // namespace
}  // namespace nyx
