/*
 * Runs the setup's own reading of a definition on an imagined clean computer and turns what it
 * would show into findings with line numbers. CheckDefinition first stops on binary or enciphered
 * input, then repeats rounds of RunPasses, each with a fresh PassRun whose platform, host and
 * context capture the notices. When a round ends on a fatal message, the line it names is blanked
 * so that the next round gets past it, and findings are kept once per line and text. The settings
 * of a round that finishes feed DistributionCheck, which compares them with an index of the
 * distribution folder; at the end all findings are sorted by line.
 */
#include "definition_check.h"

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "actions/links.h"
#include "base/text.h"
#include "check_platform.h"
#include "core/messages.h"
#include "core/os_info.h"
#include "core/run_context.h"
#include "core/settings_parser.h"
#include "definition_text.h"
#include "distribution_index.h"
#include "engine/folders.h"
#include "flow/install_driver.h"
#include "startup/definition_loader.h"

namespace nyxbuild {

namespace {

using nyx::Section;

// A definition with this many fatal messages is more broken than a list helps.
constexpr int kMaxFatalMessages = 50;
// Compared against upper-cased text, so these must stay upper case.
constexpr char kProgramFolder[] = "<PROGRAMFOLDER>";
constexpr char kRecursive[] = "<RECURSIVE>";

// One run of the setup's passes over the lines: the notices it showed, and
// the fatal one it ended with.
struct PassRun {
  std::vector<Finding> notices;
  bool ended = false;
  Finding fatal;
  // ctx is declared after platform and host because it is built from them; members are destroyed
  // in reverse order, so the context goes before the objects it uses.
  std::unique_ptr<CheckPlatform> platform = std::make_unique<CheckPlatform>();
  std::unique_ptr<CheckHost> host = std::make_unique<CheckHost>();
  std::unique_ptr<nyx::RunContext> ctx;
};

// The folders of the imagined computer, as the start-up would find them.
void SetFolders(nyx::RunContext& ctx) {
  nyx::KnownFolders& f = ctx.Folders;
  f.WindowsFolder = "C:\\Windows";
  f.SystemFolder = "C:\\Windows\\system32";
  f.SysWow64Folder = "C:\\Windows\\SysWOW64";
  f.TempFolder = CheckPlatform::kTempFolder;
  f.ProgramFilesFolder = "C:\\Program Files";
  f.CommonFilesFolder = "C:\\Program Files\\Common Files";
}

// Returns the last line inside the section whose upper-cased text holds key, or else the section's
// open tag. For example, with the section open on 10 and closed on 20 and the key on 12 and 15,
// the result is 15. When the section is absent (Open is 0), the loop does not run and 0 comes
// back.
int LineOfKey(const nyx::SetupDefinition& def, Section section, const char* key) {
  const nyx::SectionRange& r = def.Range(section);
  int found = 0;
  for (int i = r.Open + 1; r.Open && i < r.Close && i <= def.LineCount(); ++i)
    if (nyx::Contains(nyx::Upper(def.Lines[static_cast<size_t>(i - 1)]), key)) found = i;
  return found ? found : r.Open;
}

// The setup's start-up and load, as far as they read the definition: the
// section index, the early pass, the folder keywords, the full pass and the
// link scope check.
void RunPasses(PassRun& run, const std::vector<std::string>& lines, bool seedName,
               std::vector<Finding>& ownFindings) {
  // The context is rebuilt for each round, so no state from an earlier round's passes carries
  // over.
  run.ctx = std::make_unique<nyx::RunContext>(*run.platform, *run.host);
  nyx::RunContext& ctx = *run.ctx;
  ctx.Os = nyx::ReadOsInfo(*run.platform, "");
  ctx.SetupFolder = ctx.ExeFolder = CheckPlatform::kSetupFolder;
  ctx.State.InitCurrentDir = CheckPlatform::kSetupFolder;
  SetFolders(ctx);
  ctx.Definition.Lines = lines;
  nyx::WireSectionReaders(ctx);
  // A name from an earlier round: the NAME: check passes, so that the
  // sections read after it are checked too (neither pass resets the name).
  if (seedName) ctx.Settings.Name = "?";
  // Each notice takes the line being read when it appeared; this is the only link from a message
  // to its line.
  auto note = [&run, &ctx](const std::string& text) {
    run.notices.push_back({ctx.Definition.LastLineRead, false, text});
  };
  ctx.showNotice = [note](nyx::RunContext&, const nyx::Notice& n) { note(n.text); };
  run.platform->onMessageBox = note;
  try {
    nyx::IndexSections(ctx);
    nyx::ParseSettings(ctx, nyx::ParsePass::Early);
    // Checked between the two passes, right after the early pass has set the style.
    if (ctx.Settings.Style == nyx::WizardStyle::Unknown)
      ownFindings.push_back({LineOfKey(ctx.Definition, Section::Gui, "GUITYPE:"), true,
                             "GUITYPE: " + ctx.Settings.GuiType +
                                 " is not a window style of the setup (WIZARD, WIZARD1 to WIZARD6, "
                                 "CLASSIC); the setup would end without showing a window"});
    nyx::ReplaceFolderKeywords(ctx);
    nyx::ParseSettings(ctx, nyx::ParsePass::Full);
    if (ctx.Settings.ShowLinkChangeOption) {
      // Points LastLineRead at the option's line, so that any notice from CheckLinkScope is
      // attributed there rather than to the last line parsed.
      ctx.Definition.LastLineRead = LineOfKey(ctx.Definition, Section::Gui, "SHOWLINKCHANGEOPTION:");
      nyx::CheckLinkScope(ctx);
    }
    return;
  } catch (const CheckRunEnded&) {
    // The setup shows its fatal message and then ends, so the last notice is that message. It is
    // promoted to an error and removed from the notices, so that it is not reported twice.
    run.ended = true;
    if (run.notices.empty()) {
      run.fatal = {ctx.Definition.LastLineRead, true, "the setup would end here without a message"};
    } else {
      run.fatal = run.notices.back();
      run.fatal.error = true;
      run.notices.pop_back();
    }
  } catch (const std::exception& e) {
    run.ended = true;
    run.fatal = {ctx.Definition.LastLineRead, true,
                 std::string("the setup would end with an unknown error here (") + e.what() + ")"};
  }
}

// True when the line opens or closes any indexed section; the round loop stops on such a line
// instead of blanking it.
bool IsTagLine(const nyx::SetupDefinition& def, int line) {
  for (const nyx::SectionRange& r : def.Index)
    if (r.Open == line || r.Close == line) return true;
  return false;
}

// ---- the distribution ----------------------------------------------------------

class DistributionCheck {
 public:
  // Holds references to the context and the output list, so both must outlive the check.
  DistributionCheck(const nyx::RunContext& ctx, const std::string& folder, std::vector<Finding>& out)
      : ctx_(ctx), def_(ctx.Definition), index_(folder), out_(out) {}

  void Run() {
    // Must run first: Links, Offers and RunPrograms ask installed_ what Install recorded.
    Install();
    Disclaimer();
    Pictures();
    Links();
    Offers();
    RunPrograms();
  }

 private:
  // The part of a setup-folder path below the setup folder; empty when the
  // path lies elsewhere or holds a keyword the check cannot place.
  std::string InDistribution(const std::string& path) const {
    // For example, "<setup folder>\Files\a.exe" gives "Files\a.exe"; paths holding ':' or '<'
    // after the base are left out because the check cannot place them.
    const std::string base = std::string(CheckPlatform::kSetupFolder) + "\\";
    if (nyx::Upper(path).compare(0, base.size(), nyx::Upper(base)) != 0) return "";
    const std::string rest = path.substr(base.size());
    if (rest.find(':') != std::string::npos || rest.find('<') != std::string::npos) return "";
    return rest;
  }

  // The lines of a section that hold `marker`, in order.
  std::vector<int> LinesWith(Section section, const char* marker) const {
    std::vector<int> out;
    const nyx::SectionRange& r = def_.Range(section);
    for (int i = r.Open + 1; r.Open && i < r.Close; ++i)
      if (nyx::Contains(nyx::Upper(def_.Lines[static_cast<size_t>(i - 1)]), marker)) out.push_back(i);
    return out;
  }

  void Add(int line, bool error, const std::string& text) { out_.push_back({line, error, text}); }

  // What the INSTALL entries put under the program folder, upper-cased.
  void Install() {
    // INSTALL entries are paired with the section's <TO> lines by order, skipping lines that name
    // NYXINTERNETUPDATER.EXE; an entry beyond the last such line falls back to the open tag.
    std::vector<int> lines;
    for (int i : LinesWith(Section::Install, "<TO>"))
      if (!nyx::Contains(nyx::Upper(def_.Lines[static_cast<size_t>(i - 1)]), "NYXINTERNETUPDATER.EXE"))
        lines.push_back(i);
    size_t n = 0;
    for (const nyx::InstallEntry& e : ctx_.Settings.InstallEntries) {
      if (e.IsUninstaller) continue;
      const int line = n < lines.size() ? lines[n] : def_.Range(Section::Install).Open;
      ++n;
      std::string source = InDistribution(e.Source);
      const size_t recursiveAt = nyx::Upper(e.Source).find(kRecursive);
      const bool recursive = recursiveAt != std::string::npos;
      // The part before <RECURSIVE> is the folder and pattern; the recursive flag lets Match look
      // into subfolders.
      if (recursive) source = InDistribution(e.Source.substr(0, recursiveAt));
      if (source.empty()) continue;
      const size_t slash = source.find_last_of('\\');
      const std::string folder = slash == std::string::npos ? "" : source.substr(0, slash);
      const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
      const bool pattern = name.find_first_of("*?") != std::string::npos;
      const std::string destination = nyx::Upper(e.Destination);
      if (!pattern) {
        if (!index_.HasFile(source))
          Add(line, true, "\"" + source + "\" is missing from the distribution folder");
        // A single file records its destination as it stands; a pattern instead records every
        // matched name under the destination's folder.
        installed_.insert(NormalPath(destination));
        continue;
      }
      if (!index_.HasFolder(folder)) {
        Add(line, true, "folder \"" + folder + "\" is missing from the distribution folder");
        continue;
      }
      const std::vector<std::string> matches = index_.Match(folder, name, recursive);
      if (matches.empty())
        Add(line, false, "no file of the distribution folder matches \"" + source + "\"");
      const size_t destSlash = destination.find_last_of('\\');
      // With no backslash, the whole destination is taken as the folder.
      const std::string destFolder = destSlash == std::string::npos ? destination : destination.substr(0, destSlash);
      for (const std::string& m : matches) installed_.insert(NormalPath(destFolder + "\\" + m));
    }
  }

  bool Installed(const std::string& path) const { return installed_.count(NormalPath(path)) != 0; }

  bool UnderProgramFolder(const std::string& path) const {
    // sizeof minus 1 leaves out the terminating NUL of the keyword.
    return nyx::Upper(nyx::Trim(path)).compare(0, sizeof kProgramFolder - 1, kProgramFolder) == 0;
  }

  void Disclaimer() {
    const auto& files = ctx_.Settings.DisclaimerFiles;
    for (int line : LinesWith(Section::Disclaimer, "<USE>")) {
      const std::string text = nyx::Trim(def_.Lines[static_cast<size_t>(line - 1)]);
      // The file name is what follows "<USE>", which is 5 characters long. It is only checked when
      // the parsed settings list it as a disclaimer file.
      const std::string file = text.substr(nyx::Upper(text).find("<USE>") + 5);
      const bool used = std::find(files.begin(), files.end(), file) != files.end();
      if (used && !file.empty() && !index_.HasFile(file))
        Add(line, true, "disclaimer file \"" + file +
                            "\" is missing from the distribution folder; the setup would refuse to "
                            "install");
    }
  }

  void Pictures() {
    const struct {
      const std::string& path;
      const char* key;
    } pictures[] = {{ctx_.Settings.LeftImage, "WIZARDLEFTIMAGE:"},
                    {ctx_.Settings.SmallImage, "WIZARDSMALLIMAGE:"}};
    for (const auto& p : pictures) {
      if (p.path.empty()) continue;
      std::string relative = InDistribution(p.path);
      // A path under the setup folder that InDistribution rejected still gets the text after the
      // folder name, so a picture is looked up even with an odd separator.
      if (relative.empty() && nyx::Upper(p.path).rfind(nyx::Upper(CheckPlatform::kSetupFolder), 0) == 0)
        relative = p.path.substr(std::string(CheckPlatform::kSetupFolder).size());
      if (!relative.empty() && !index_.HasFile(relative))
        Add(LineOfKey(def_, Section::Gui, p.key), false,
            "picture \"" + relative + "\" is missing from the distribution folder");
    }
  }

  void Links() {
    for (const nyx::LinkEntry& link : ctx_.Settings.Links) {
      if (!UnderProgramFolder(link.Target) || Installed(link.Target)) continue;
      int line = def_.Range(Section::Links).Open;
      // The link is placed on the first <LOCATION> line that mentions its target, or else on the
      // section's open tag.
      for (int i : LinesWith(Section::Links, "<LOCATION>"))
        if (nyx::Contains(nyx::Upper(def_.Lines[static_cast<size_t>(i - 1)]), nyx::Upper(link.Target))) {
          line = i;
          break;
        }
      Add(line, false, "the link \"" + link.Name + "\" points to " + link.Target + ", which nothing installs");
    }
  }

  void Offers() {
    const struct {
      const std::string& path;
      const char* key;
    } offers[] = {{ctx_.Settings.ProgramToOpen, "OPENPROGRAM:"},
                  {ctx_.Settings.ReadmeToOpen, "OPENREADME:"},
                  {ctx_.Settings.ArpIcon, "ARPICON:"}};
    for (const auto& o : offers)
      if (UnderProgramFolder(o.path) && !Installed(o.path))
        Add(LineOfKey(def_, Section::Miscellaneous, o.key), false,
            std::string(o.key) + " names " + o.path + ", which nothing installs");
  }

  // A relative program lies in the setup folder; one in the program folder
  // must be installed.
  void RunPrograms() {
    std::vector<int> lines;
    const nyx::SectionRange& r = def_.Range(Section::RunPrograms);
    // RUNPROGRAMS entries are paired with the section's non-blank lines by order.
    for (int i = r.Open + 1; r.Open && i < r.Close; ++i)
      if (!nyx::Trim(def_.Lines[static_cast<size_t>(i - 1)]).empty()) lines.push_back(i);
    size_t n = 0;
    for (const nyx::RunEntry& e : ctx_.Settings.RunEntries) {
      const int line = n < lines.size() ? lines[n] : r.Open;
      ++n;
      std::string program = e.Command;
      const size_t dot = program.find('.');
      // Cuts the arguments after a three-letter extension. For "SETUP.EXE /S" the dot is at 5 and
      // index 9 is a space, so the program becomes "SETUP.EXE".
      if (dot != std::string::npos && dot + 4 < program.size() && program[dot + 4] == ' ')
        program = program.substr(0, dot + 4);
      if (UnderProgramFolder(program)) {
        if (!Installed(program)) Add(line, false, "runs " + program + ", which nothing installs");
        continue;
      }
      // Relative means it starts neither with a backslash nor with a drive letter and colon; such
      // a program must be present in the distribution folder itself.
      const bool relative = !program.empty() && program[0] != '\\' && (program.size() < 2 || program[1] != ':');
      if (!relative || program.find('<') != std::string::npos) continue;
      if (!index_.HasFile(program))
        Add(line, true, "\"" + program + "\" is missing from the distribution folder");
    }
  }

  const nyx::RunContext& ctx_;
  const nyx::SetupDefinition& def_;
  DistributionIndex index_;
  std::vector<Finding>& out_;
  std::set<std::string> installed_;
};

}  // namespace

bool CheckReport::HasErrors() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

// 2 when any finding is an error, 1 when there are only warnings, 0 when there are none.
int CheckReport::ExitCode() const { return HasErrors() ? 2 : findings.empty() ? 0 : 1; }

std::string CheckReport::Text(const std::string& fileName) const {
  std::ostringstream out;
  for (const Finding& f : findings)
    out << fileName << ':' << std::max(f.line, 1) << (f.error ? ": error: " : ": warning: ") << f.text << '\n';
  return out.str();
}

CheckReport CheckDefinition(const Bytes& file, const std::string& distFolder) {
  CheckReport report;
  std::vector<Finding>& found = report.findings;
  // Binary input ends the check at once, with a single finding.
  if (const int binary = FirstBinaryLine(file)) {
    found.push_back({binary, true,
                     "the definition is not text (a control character or NUL byte); save it as "
                     "plain Windows text (ANSI, code page 1252)"});
    return report;
  }
  const std::vector<Bytes> raw = SplitDefinitionLines(file);
  if (IsEnciphered(raw)) {
    found.push_back({1, true, "the definition is enciphered; check the plain text (nyxbuild decipher)"});
    return report;
  }
  // Too many lines is reported, but the check goes on so that the other findings show too.
  if (static_cast<int>(raw.size()) > MaxPlainLines())
    found.push_back({MaxPlainLines() + 1, true,
                     "the definition has " + std::to_string(raw.size()) + " lines; a setup reads " +
                         std::to_string(MaxPlainLines()) +
                         " at most (8000 with the cipher marker) and would not start"});

  std::vector<std::string> lines;
  lines.reserve(raw.size());
  for (const Bytes& line : raw) lines.push_back(Windows1252ToUtf8(line));

  // Each round runs the passes; a fatal message ends a round, its line is
  // taken out, and the next round finds what lies behind it.
  std::set<std::pair<int, std::string>> seen;
  // Later rounds parse the same lines again and repeat the earlier notices; the set keeps each
  // line and text pair once.
  auto add = [&](Finding f) {
    if (seen.insert({f.line, f.text}).second) found.push_back(std::move(f));
  };
  bool seedName = false;
  const std::string noUninstaller = EnglishMessage(nyx::msg::NoUninstaller);
  std::unique_ptr<PassRun> last;
  for (int fatalCount = 0;;) {
    auto run = std::make_unique<PassRun>();
    std::vector<Finding> own;
    RunPasses(*run, lines, seedName, own);
    const nyx::SetupDefinition& def = run->ctx->Definition;
    for (Finding& f : own) add(f);
    for (Finding f : run->notices) {
      // The setup's notice about the uninstaller is recognised by its English text and moved to
      // the UNINSTALLSUPPORT: line.
      if (f.text == noUninstaller) f.line = LineOfKey(def, Section::ProgramInfo, "UNINSTALLSUPPORT:");
      add(f);
    }
    if (!run->ended) {
      last = std::move(run);
      break;
    }
    Finding fatal = run->fatal;
    const bool wholeDefinition = fatal.text == nyx::kMissingSectionsText;
    if (wholeDefinition) fatal.line = 1;
    add(fatal);
    if (wholeDefinition) break;
    if (++fatalCount >= kMaxFatalMessages) {
      add({fatal.line, true, "too many errors; the check stops here"});
      break;
    }
    // A missing name is handled once by seeding a name and rerunning, instead of blanking a line.
    if (fatal.text == nyx::kMissingNameError && !seedName) {
      seedName = true;
      continue;
    }
    const int line = fatal.line;
    // The rounds stop when the fatal line cannot be blanked: it lies out of range, is a section
    // tag, or is already empty. Blanking the same line again would repeat the round forever.
    if (line < 1 || line > static_cast<int>(lines.size()) || IsTagLine(def, line) || lines[line - 1].empty())
      break;
    lines[static_cast<size_t>(line - 1)].clear();
  }

  // last is set only by a round without a fatal message; otherwise there are no settings to report
  // and the distribution is not checked.
  if (last) {
    report.parsed = true;
    report.settings = last->ctx->Settings;
    if (!distFolder.empty()) {
      std::vector<Finding> dist;
      DistributionCheck(*last->ctx, distFolder, dist).Run();
      for (Finding& f : dist) add(f);
    }
  }
  // A stable sort keeps findings on the same line in the order they were found.
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return report;
}

}  // namespace nyxbuild
