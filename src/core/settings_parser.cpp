/*
 * Reads the definition's settings sections into ctx.Settings, in an early or a full pass.
 * ParseSettings resets defaults, then walks each section with a table of keys whose handlers each
 * fill a setting; WalkSection tests every key against every line, so one line can fire several
 * handlers and a later line overwrites an earlier one. The early pass stops after the GUI keys,
 * message blocks and audio keys. The full pass goes on to check the name and uninstall support,
 * read the miscellaneous keys, call the readers of the other sections in a fixed order, and end
 * with PUBLISHERINFO. A bad value ends the run through FailParse or FailWithMessageBox.
 */
#include "core/settings_parser.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/text.h"
#include "core/command_line.h"
#include "core/install_log.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/run_context.h"
#include "core/shutdown.h"
#include "core/value_reading.h"

namespace nyx {

namespace {

// One key line of a section, as the handlers see it.
struct KeyLine {
  std::string value;  // the rest of the trimmed line after the key, as written
  std::string upper;  // the whole trimmed line, upper-cased
  // Handlers subtract afterKey from a position found in `upper` to index into `value`, since both
  // begin at the same point of the trimmed line.
  size_t afterKey;    // position in `upper` just after the key
};

using Handler = std::function<void(RunContext&, const KeyLine&)>;

struct Key {
  const char* text;
  Handler handle;
  bool atLineStart = false;  // NAME: and VERSION: count only at the start
};

// Tests every line strictly inside the section against every key, in table
// order; a key found anywhere in the line (or at its start) applies.
void WalkSection(RunContext& ctx, Section section, const std::vector<Key>& keys) {
  const SectionRange& range = ctx.Definition.Range(section);
  // Open 0 means the definition has no such section; nothing is read and the settings keep their
  // values.
  if (range.Open == 0) return;
  bool inPrerequisite = false;
  // Open and Close are the section's own marker lines, so only the lines between them are tested.
  for (int i = range.Open + 1; i < range.Close; ++i) {
    const std::string trimmed = Trim(ctx.Definition.Line(i));
    const std::string upper = Upper(trimmed);
    // A custom prerequisite's lines, its closing line included, are its
    // own: a NOINSTALLOS: there excludes Windows for that block alone.
    if (section == Section::Prerequisites) {
      if (inPrerequisite) {
        if (upper.find("/CUSTOMPREREQUISITE") != std::string::npos) inPrerequisite = false;
        continue;
      }
      // From the opening line on, every line up to and including the one holding
      // "/CUSTOMPREREQUISITE" is left out of the key walk.
      if (upper.find("CUSTOMPREREQUISITE:") != std::string::npos) {
        inPrerequisite = true;
        continue;
      }
    }
    // Every matching key fires, not just the first, each with the text after its own match.
    for (const Key& key : keys) {
      const size_t pos = upper.find(key.text);
      if (pos == std::string::npos || (key.atLineStart && pos != 0)) continue;
      const size_t after = pos + std::char_traits<char>::length(key.text);
      key.handle(ctx, KeyLine{trimmed.substr(after), upper, after});
    }
  }
}

// The fatal messages that the builder's user sees in a message box.
[[noreturn]] void FailWithMessageBox(RunContext& ctx, const std::string& text) {
  ctx.Flags.Timer1Running = false;
  // A quiet run shows no window, so the message goes to the return-error file instead of a box.
  if (ctx.Quiet)
    WriteReturnError(ctx, text);
  else
    ctx.platform.ShowMessageBox(text, "Error", MessageBoxIcon::Error);
  EndSetup(ctx);
}

int16_t Whole(RunContext& ctx, const std::string& value) {
  const auto n = ReadWholeNumber(value);
  // Text that ReadWholeNumber rejects goes to FailParse before the value is used.
  if (!n) FailParse(ctx);
  return *n;
}

SetupSettings& S(RunContext& ctx) { return ctx.Settings; }

// ---- PROGRAMINFO ------------------------------------------------------------

void AddUpgradeTarget(RunContext& ctx, UpgradeTarget target) {
  // The list is capped at kMaxUpgradeTargets; one more PATCHTHIS: or UPGRADETHIS: line fails the
  // parse instead of being dropped.
  if (S(ctx).UpgradeTargets.size() >= static_cast<size_t>(kMaxUpgradeTargets)) FailParse(ctx);
  S(ctx).UpgradeTargets.push_back(std::move(target));
}

void ReadUpgradeThis(RunContext& ctx, const KeyLine& l) {
  // Searched in the upper-cased line from the key on, so "<run>" in any case counts.
  const size_t run = l.upper.find("<RUN>", l.afterKey);
  if (run == std::string::npos) {
    AddUpgradeTarget(ctx, {Trim(l.value), ""});
    return;
  }
  // For "UPGRADETHIS:App<RUN>x.exe", afterKey is 12 and "<RUN>" is at 15, so the name is "App" and
  // the program starts 5 characters later, "x.exe".
  const size_t nameLength = run - l.afterKey;
  UpgradeTarget t{Trim(l.value.substr(0, nameLength)), Trim(l.value.substr(nameLength + 5))};
  // One leading backslash is dropped unless the program starts with two: "\bin\x.exe" becomes
  // "bin\x.exe", "\\srv\x.exe" stays.
  if (t.ProgramToRun.rfind("\\\\", 0) != 0 && !t.ProgramToRun.empty() &&
      t.ProgramToRun[0] == '\\')
    t.ProgramToRun.erase(0, 1);
  AddUpgradeTarget(ctx, std::move(t));
}

void ReadType(RunContext& ctx, const KeyLine& l) {
  struct Name {
    const char* text;
    SetupType type;
  };
  static const Name kTypes[] = {{"PATCH", SetupType::Patch},
                                {"APPLICATION", SetupType::Application},
                                {"APPWITHUPGRADE", SetupType::ApplicationWithUpgradeSupport},
                                {"UPGRADEONLY", SetupType::UpgradeOnly}};
  // The match is exact after upper-casing; an unknown name leaves DeclaredType as it was,
  // Application after ResetDefaults.
  const std::string v = Upper(l.value);
  for (const Name& n : kTypes)
    if (v == n.text) S(ctx).DeclaredType = n.type;
}

const std::vector<Key>& ProgramInfoKeys() {
  static const std::vector<Key> keys = {
      {"NAME:", [](RunContext& c, const KeyLine& l) { S(c).Name = l.value; }, true},
      {"VERSION:",
       [](RunContext& c, const KeyLine& l) {
         // A blank version stays empty; any other keeps its untrimmed text plus a space, so "1.2"
         // becomes "1.2 ".
         S(c).Version = Trim(l.value).empty() ? "" : l.value + " ";
       },
       true},
      {"INITIALFOLDER:",
       [](RunContext& c, const KeyLine& l) {
         std::string v = l.value;
         if (!v.empty() && v[0] == '\\') v.erase(0, 1);
         S(c).InitialFolder = v;
       }},
      {"INITIALBASEPATH:",
       [](RunContext& c, const KeyLine& l) { S(c).InitialBasePath = WithoutTrailingBackslash(l.value); }},
      {"UNINSTALLSUPPORT:",
       [](RunContext& c, const KeyLine& l) { S(c).UninstallSupport = Whole(c, l.value); }},
      {"TYPE:", ReadType},
      {"PATCHINFO:", [](RunContext& c, const KeyLine& l) { S(c).PatchInfo = l.value; }},
      {"PATCHTHIS:",
       [](RunContext& c, const KeyLine& l) { AddUpgradeTarget(c, {Trim(l.value), ""}); }},
      {"PATCHNOUNINSTALLLINK:",
       [](RunContext& c, const KeyLine& l) { S(c).PatchNoUninstallLink = ReadFlag(l.value); }},
      {"NOINSTALL:", [](RunContext& c, const KeyLine& l) { S(c).NoInstall = l.value; }},
      {"UPGRADETHIS:", ReadUpgradeThis},
      {"UPGRADELEAVEOLD:",
       [](RunContext& c, const KeyLine& l) { S(c).UpgradeLeaveOld = ReadFlag(l.value); }},
      {"UPGRADELEAVEOLDREGISTRY:",
       [](RunContext& c, const KeyLine& l) { S(c).UpgradeLeaveOldRegistry = ReadFlag(l.value); }},
      {"UPGRADEFOLDERMODE:",
       [](RunContext& c, const KeyLine& l) {
         const int16_t mode = Whole(c, l.value);
         // Whole numbers outside 1 to 3 fall back to 1 rather than failing: 0 or 7 gives 1.
         S(c).UpgradeFolderMode = mode >= 1 && mode <= 3 ? mode : 1;
       }},
      {"INSTALLAS64BIT:",
       [](RunContext& c, const KeyLine& l) {
         S(c).InstallAs64Bit = ReadFlag(l.value);
         // A later PROCESSREGISTRYAS64BIT: line can turn the registry view off again; one on an
         // earlier line is overridden by this.
         if (S(c).InstallAs64Bit) S(c).ProcessRegistryAs64Bit = true;
       }},
      {"PROCESSREGISTRYAS64BIT:",
       [](RunContext& c, const KeyLine& l) { S(c).ProcessRegistryAs64Bit = ReadFlag(l.value); }},
      {"PATCH5XFORMATFLAG:",
       [](RunContext& c, const KeyLine& l) { S(c).Patch5xFormatFlag = ReadFlag(l.value); }},
  };
  return keys;
}

// ---- PREREQUISITES: the requirement keys -----------------------------------

void ReadSizeRequirement(RunContext& ctx, const KeyLine& l, std::string& field, const char* units,
                         const std::string& message) {
  // Stored upper-cased; only one unit letter anywhere is required, so "512MB" passes and "512"
  // ends the run with the message.
  field = Upper(l.value);
  if (field.find_first_of(units) == std::string::npos) FailWithMessageBox(ctx, message);
}

void ReadVideoRes(RunContext& ctx, const KeyLine& l) {
  const std::string v = Upper(l.value);
  // The first X splits width from height: "800x600" gives 800 and 600, and both sides must be
  // whole numbers.
  const size_t x = v.find('X');
  if (x == std::string::npos)
    FailWithMessageBox(ctx, "VIDEORES: setting must be in format like 800x600, etc.");
  S(ctx).VideoResWidth = Whole(ctx, Trim(v.substr(0, x)));
  S(ctx).VideoResHeight = Whole(ctx, Trim(v.substr(x + 1)));
}

Handler Obsolete(const char* key) {
  // The handler keeps the key's name for its message; any line holding the key ends the run,
  // whatever its value.
  return [key](RunContext& c, const KeyLine&) {
    FailWithMessageBox(c, std::string(key) +
                              " is no longer supported in NYX Setup. Its functionality is "
                              "implemented elsewhere. Please read the Version Changes section of "
                              "NYX Setup Help for v6.0.");
  };
}

const std::vector<Key>& RequirementKeys() {
  static const std::string kBytes =
      " setting must specify B,K,M, or G (for bytes, kilobytes, megabytes, gigabytes) after number";
  static const std::vector<Key> keys = {
      {"BYPASSADMINCHECK:",
       [](RunContext& c, const KeyLine& l) { S(c).BypassAdminCheck = ReadFlag(l.value); }},
      {"ALLOWNONADMIN:",
       [](RunContext& c, const KeyLine& l) { S(c).AllowNonAdmin = ReadFlag(l.value); }},
      {"REQUIRESELEVATEDADMIN:",
       [](RunContext& c, const KeyLine& l) { S(c).RequiresElevatedAdmin = ReadFlag(l.value); }},
      {"NOINSTALLOS:", [](RunContext& c, const KeyLine& l) { S(c).NoInstall = l.value; }},
      {"HD:", [](RunContext& c, const KeyLine& l) {
         ReadSizeRequirement(c, l, S(c).Hd, "BKMG", "HD:" + kBytes);
       }},
      {"RAM:", [](RunContext& c, const KeyLine& l) {
         ReadSizeRequirement(c, l, S(c).Ram, "BKMG", "RAM:" + kBytes);
       }},
      {"CPU:", [](RunContext& c, const KeyLine& l) {
         ReadSizeRequirement(c, l, S(c).Cpu, "MG",
                             "CPU: setting must specify M or G (for megahertz or gigahertz) after "
                             "number");
       }},
      {"VIDEORES:", ReadVideoRes},
      {"VIDEOBIT:", [](RunContext& c, const KeyLine& l) { S(c).VideoBit = Whole(c, l.value); }},
      {"NOLIMITOS:", [](RunContext& c, const KeyLine& l) { S(c).NoLimitOs = ReadFlag(l.value); }},
      {"DOTNETVERSION:", Obsolete("DOTNETVERSION")},
      {"IEVERSION:", Obsolete("IEVERSION")},
      {"FLASHOCXVERSION:", Obsolete("FLASHOCXVERSION")},
  };
  return keys;
}

// ---- GUI -----------------------------------------------------------------------

void ReadGuiType(RunContext& ctx, const KeyLine& l, ParsePass pass) {
  // Only the early pass reads the style; ResetDefaults does not reset it, so the full pass keeps
  // the early pass's result.
  if (pass != ParsePass::Early) return;
  struct Name {
    const char* text;
    WizardStyle style;
  };
  static const Name kStyles[] = {
      {"WIZARD1", WizardStyle::Wizard1}, {"WIZARD2", WizardStyle::Wizard2},
      {"WIZARD3", WizardStyle::Wizard3}, {"WIZARD4", WizardStyle::Wizard3},
      {"WIZARD5", WizardStyle::Wizard3}, {"WIZARD6", WizardStyle::Wizard3},
      {"CLASSIC", WizardStyle::Classic}};
  std::string v = Upper(l.value);
  if (v == "WIZARD") v = "WIZARD1";
  SetupSettings& s = S(ctx);
  // WIZARD4 to WIZARD6 share the Wizard3 style and differ only in these flags, which nothing here
  // clears.
  if (v == "WIZARD4") s.Wizard4 = true;
  if (v == "WIZARD5") s.Wizard5 = true;
  if (v == "WIZARD6") s.Wizard6 = true;
  s.GuiType = v;
  // A name not in the table, such as "WIZARD7", leaves Style Unknown while GuiType keeps the text.
  s.Style = WizardStyle::Unknown;
  for (const Name& n : kStyles)
    if (v == n.text) s.Style = n.style;
}

// A picture named relative to the setup folder.
std::string SetupRelativePath(const RunContext& ctx, const std::string& value) {
  const std::string v = Upper(value);
  if (Trim(v).empty()) return "";
  // The upper-cased value is joined to the setup folder with one backslash: "pics\a.bmp" gives
  // SetupFolder + "\PICS\A.BMP"; a blank value gives an empty path.
  return Trim(v)[0] == '\\' ? ctx.SetupFolder + v : ctx.SetupFolder + "\\" + v;
}

void ReadUseLanguage(RunContext& ctx, const KeyLine& l) {
  const std::string v = Upper(l.value);
  if (v == "CHOOSE") {
    S(ctx).UseLanguage = kUseLanguageChoose;
    return;
  }
  // A name for which LanguageNumberOf gives 0 leaves UseLanguage unchanged.
  if (const int number = LanguageNumberOf(v)) S(ctx).UseLanguage = number;
}

void ReadShowAnimation(RunContext& ctx, const KeyLine& l) {
  // Without animation support the key is ignored, so AnimationOff keeps its value.
  if (ctx.Flags.AnimationUnavailable) return;
  const auto number = WholeTextNumber(l.value);
  if (!number) FailParse(ctx);
  // Only exactly 1 switches the animation on; 0 or 2 switch it off.
  ctx.Flags.AnimationOff = *number != 1.0;
}

std::vector<Key> GuiKeys(ParsePass pass) {
  using L = const KeyLine&;
  // Built on each call because the GUITYPE: handler captures the pass.
  return {
      {"GUITYPE:", [pass](RunContext& c, L l) { ReadGuiType(c, l, pass); }},
      {"WIZARDLEFTIMAGE:", [](RunContext& c, L l) { S(c).LeftImage = SetupRelativePath(c, l.value); }},
      {"WIZARDSMALLIMAGE:", [](RunContext& c, L l) { S(c).SmallImage = SetupRelativePath(c, l.value); }},
      {"PROGRAMSCHECKVISIBLE:", [](RunContext& c, L l) { S(c).ProgramsCheckVisible = ReadFlag(l.value); }},
      {"PROGRAMSCHECKVALUE:", [](RunContext& c, L l) { S(c).ProgramsCheckValue = ReadFlag(l.value); }},
      {"DESKTOPCHECKVISIBLE:", [](RunContext& c, L l) { S(c).DesktopCheckVisible = ReadFlag(l.value); }},
      {"DESKTOPCHECKVALUE:", [](RunContext& c, L l) { S(c).DesktopCheckValue = ReadFlag(l.value); }},
      {"STARTMENUCHECKVISIBLE:", [](RunContext& c, L l) { S(c).StartMenuCheckVisible = ReadFlag(l.value); }},
      {"STARTMENUCHECKVALUE:", [](RunContext& c, L l) { S(c).StartMenuCheckValue = ReadFlag(l.value); }},
      {"SHOWLINKCHANGEOPTION:", [](RunContext& c, L l) { S(c).ShowLinkChangeOption = ReadFlag(l.value); }},
      {"SHOWWELCOME:", [](RunContext& c, L l) { S(c).ShowWelcome = ReadFlag(l.value); }},
      {"WELCOMEVERSION:", [](RunContext& c, L l) { S(c).WelcomeVersion = ReadFlag(l.value); }},
      {"HIRESOLUTIONSCALE:", [](RunContext& c, L l) { S(c).HiResolutionScale = Whole(c, l.value); }},
      {"USELANGUAGE:", ReadUseLanguage},
      {"SHOWANIMATION:", ReadShowAnimation},
      {"SHOWPROGRESSBAR:",
       [](RunContext& c, L l) {
         const auto v = ReadTruthValue(l.value);
         // Unlike the ReadFlag keys, a value ReadTruthValue cannot read fails the parse.
         if (!v) FailParse(c);
         S(c).ShowProgressBar = *v;
       }},
      {"DISABLELANGUAGE:", [](RunContext& c, L l) { S(c).DisableLanguage = l.value; }},
      {"MSGONSTARTUP:", [](RunContext& c, L l) { S(c).MessageOnStartup = l.value; }},
      {"MSGONFOLDERCHANGE:", [](RunContext& c, L l) { S(c).MessageOnFolderChange = l.value; }},
      {"MSGONSUCCESSEND:", [](RunContext& c, L l) { S(c).MessageOnSuccess = l.value; }},
  };
}

// A message written over several lines between its key and closing line.
void AssembleMessageBlock(RunContext& ctx, Section section, const char* key, std::string& field) {
  const SectionRange& r = ctx.Definition.Range(section);
  // Both marker lines must exist; without them the single-line value from the GUI section stays.
  if (r.Open == 0 || r.Close == 0) return;
  // Starts at the opening line itself, which holds the key, unlike WalkSection.
  for (int i = r.Open; i < r.Close; ++i) {
    const std::string trimmed = Trim(ctx.Definition.Line(i));
    const size_t pos = Upper(trimmed).find(key);
    const bool last = i == r.Close - 1;
    if (pos != std::string::npos) {
      // Finding the key restarts the field, replacing what the GUI key stored.
      field = trimmed.substr(pos + std::char_traits<char>::length(key));
    } else {
      field += trimmed;
    }
    if (!last) field += "\r\n";
  }
}

void ReadMessageBlocks(RunContext& ctx) {
  AssembleMessageBlock(ctx, Section::MsgOnStartup, "MSGONSTARTUP:", S(ctx).MessageOnStartup);
  AssembleMessageBlock(ctx, Section::MsgOnFolderChange, "MSGONFOLDERCHANGE:",
                       S(ctx).MessageOnFolderChange);
  AssembleMessageBlock(ctx, Section::MsgOnSuccessEnd, "MSGONSUCCESSEND:",
                       S(ctx).MessageOnSuccess);
}

// ---- DISCLAIMER ------------------------------------------------------------------

void ReadDisclaimer(RunContext& ctx) {
  // Every call starts empty with type -1, so a definition without the section ends with
  // DisclaimerType -1, not ResetDefaults' 0.
  S(ctx).DisclaimerText.clear();
  S(ctx).DisclaimerType = -1;
  const SectionRange& r = ctx.Definition.Range(Section::Disclaimer);
  if (r.Open == 0) return;
  for (int i = r.Open + 1; i < r.Close; ++i) {
    const std::string line = Trim(ctx.Definition.Line(i));
    const std::string upper = Upper(line);
    const size_t use = upper.find("<USE>");
    if (use != std::string::npos) {
      // The language part is upper-cased, the file name after "<USE>" (5 characters) keeps its
      // case; "DEFAULT<USE>eula.txt" fills the default cell and unknown languages are dropped.
      const std::string language = upper.substr(0, use);
      const std::string file = line.substr(use + 5);
      if (language == "DEFAULT")
        S(ctx).DisclaimerFiles[kDisclaimerDefaultCell] = file;
      else if (const int number = LanguageNumberOf(language))
        S(ctx).DisclaimerFiles[static_cast<size_t>(number)] = file;
      continue;
    }
    const size_t type = upper.find("DISCLAIMERTYPE:");
    if (type != std::string::npos) {
      // 15 is the length of "DISCLAIMERTYPE:".
      S(ctx).DisclaimerType = Whole(ctx, line.substr(type + 15));
      continue;
    }
    // Every other line, blank ones too, joins the text with a CR LF after it.
    S(ctx).DisclaimerText += line + "\r\n";
  }
}

// ---- MISCELLANEOUS -----------------------------------------------------------------

// OPENPROGRAM: and OPENREADME: with their optional "<UNCHECKED>" marker.
void ReadOpenOffer(const KeyLine& l, std::string& field, bool& checked) {
  const size_t mark = l.upper.find("<UNCHECKED>", l.afterKey);
  // Without the marker the checked state keeps its value, true after ResetDefaults.
  if (mark == std::string::npos) {
    field = Trim(l.value);
    return;
  }
  // "app.exe<UNCHECKED>" gives the path "app.exe" and a cleared box.
  field = Trim(l.value.substr(0, mark - l.afterKey));
  checked = false;
}

// Simple generator for "<RANDOM>", seeded from the clock.
double ClockRandom(RunContext& ctx) {
  // Mixes the tick count with multiply and xor-shift steps; the top 24 bits divided by 2^24 give a
  // value in [0, 1).
  uint32_t x = ctx.platform.TickCount() * 2654435761u + 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  return (x >> 8) / 16777216.0;
}

void ReadOpenUrlInstall(RunContext& ctx, const KeyLine& l) {
  const size_t mark = l.upper.find("<RANDOM>", l.afterKey);
  if (mark == std::string::npos) {
    S(ctx).OpenUrlInstall = l.value;
    return;
  }
  S(ctx).OpenUrlInstall = l.value.substr(0, mark - l.afterKey);
  // 8 is the length of "<RANDOM>"; the number after it must be whole or the parse fails.
  const int16_t n = Whole(ctx, l.value.substr(mark - l.afterKey + 8));
  // floor(n*r+1) lies in 1..n, and the URL survives only at 1, a chance of 1 in n: for n=4 and
  // r=0.6 it gives 3 and clears the URL. An n of 0 or below always keeps it.
  if (n > 0 && static_cast<int>(std::floor(n * ClockRandom(ctx) + 1)) != 1)
    S(ctx).OpenUrlInstall.clear();
}

void ReadFileTypeAssociation(RunContext& ctx, const KeyLine& l) {
  const size_t with = l.upper.find("<WITH>", l.afterKey);
  // A line without "<WITH>" adds no association.
  if (with == std::string::npos) return;
  const size_t base = l.afterKey;
  FileTypeAssociation a;
  a.Extension = Trim(l.value.substr(0, with - base));
  // An extension lacking a dot gets one: "txt<WITH>notepad.exe" gives ".txt".
  if (a.Extension.find('.') == std::string::npos) a.Extension = "." + a.Extension;
  // The icon marker counts only after "<WITH>"; 6 is the length of both markers.
  const size_t icon = l.upper.find("<ICON>", with);
  if (icon == std::string::npos) {
    a.Program = Trim(l.value.substr(with + 6 - base));
    // Without "<ICON>" the program also serves as the icon.
    a.Icon = a.Program;
  } else {
    // The length icon - with - 6 takes just the text between the two markers.
    a.Program = Trim(l.value.substr(with + 6 - base, icon - with - 6));
    a.Icon = Trim(l.value.substr(icon + 6 - base));
  }
  S(ctx).FileTypeAssociations.push_back(std::move(a));
}

// The early pass reads only these two keys of the section.
std::vector<Key> AudioKeys() {
  using L = const KeyLine&;
  return {{"AUDIOPLAY:", [](RunContext& c, L l) { S(c).AudioPlay = ReadFlag(l.value); }},
          {"AUDIOLOOP:", [](RunContext& c, L l) { S(c).AudioLoop = ReadFlag(l.value); }}};
}

std::vector<Key> MiscellaneousKeys() {
  using L = const KeyLine&;
  return {
      {"OPENPROGRAM:", [](RunContext& c, L l) { ReadOpenOffer(l, S(c).ProgramToOpen, S(c).OpenProgramChecked); }},
      {"OPENREADME:", [](RunContext& c, L l) { ReadOpenOffer(l, S(c).ReadmeToOpen, S(c).OpenReadmeChecked); }},
      {"OPENURLINSTALL:", ReadOpenUrlInstall},
      {"OPENURLUNINSTALL:", [](RunContext& c, L l) { S(c).OpenUrlUninstall = l.value; }},
      {"SETINSTALLEDPATCH:", [](RunContext& c, L l) { S(c).SetInstalledPatch = l.value; }},
      {"SETINSTALLEDPATCHIFEXIST:", [](RunContext& c, L l) { S(c).SetInstalledPatchIfExist = l.value; }},
      {"KEEPLOGFILE:", [](RunContext& c, L l) { S(c).KeepLogFile = ReadFlag(l.value); }},
      {"SHOWSUCCESSFUL:", [](RunContext& c, L l) { S(c).ShowSuccessful = ReadFlag(l.value); }},
      {"AUTOKEEPEXTRAFILES:",
       [](RunContext& c, L l) {
         const auto n = WholeTextNumber(l.value);
         // A number RoundToInt16 cannot turn into a 16-bit whole value fails the parse like
         // non-numeric text.
         const auto whole = n ? RoundToInt16(*n) : std::nullopt;
         if (!whole) FailParse(c);
         S(c).AutoKeepExtraFiles = *whole;
       }},
      {"REBOOT:", [](RunContext& c, L l) { S(c).Reboot = Whole(c, l.value); }},
      {"FORCESHELLUPDATE:", [](RunContext& c, L l) { S(c).ForceShellUpdate = ReadFlag(l.value); }},
      {"ARPICON:", [](RunContext& c, L l) { S(c).ArpIcon = l.value; }},
      {"UNINSTALLSHELLREFRESH:", [](RunContext& c, L l) { S(c).UninstallShellRefresh = Whole(c, l.value); }},
      {"NOVIRTUALSTOREPROCESS:", [](RunContext& c, L l) { S(c).NoVirtualStoreProcess = ReadFlag(l.value); }},
      {"NOSYSTEMRESTORE:", [](RunContext& c, L l) { S(c).NoSystemRestore = ReadFlag(l.value); }},
      {"INSTALLIU:", [](RunContext& c, L l) { S(c).InstallIU = ReadFlag(l.value); }},
      {"FILETYPEASSOCIATE:", ReadFileTypeAssociation},
  };
}

// ---- PUBLISHERINFO ---------------------------------------------------------------

// Sample addresses of the builder's definition template; a definition that
// still carries them names no real publisher site.
const char* const kPlaceholderUrls[] = {"www.yourcompany.com", "www.example.com"};

std::string WithoutPlaceholderUrl(const std::string& value) {
  std::string lower = value;
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  for (const char* url : kPlaceholderUrls)
    if (Contains(lower, url)) return "";
  return value;
}

std::vector<Key> PublisherKeys() {
  using L = const KeyLine&;
  return {
      {"PUBLISHER:",
       [](RunContext& c, L l) {
         const std::string u = Upper(l.value);
         // Template names in any case count as no publisher.
         S(c).Publisher = u == "SOMEBODY" || u == "MY COMPANY" ? "" : l.value;
       }},
      {"PUBLISHERURL:", [](RunContext& c, L l) { S(c).PublisherUrl = WithoutPlaceholderUrl(l.value); }},
      {"SUPPORTURL:", [](RunContext& c, L l) { S(c).SupportUrl = WithoutPlaceholderUrl(l.value); }},
  };
}

// ---- the passes --------------------------------------------------------------------

void ResetDefaults(RunContext& ctx) {
  // Only these settings are reset; others, such as Style, keep what an earlier pass stored.
  SetupSettings& s = S(ctx);
  s.DeclaredType = SetupType::Application;
  s.ProgramsCheckVisible = s.ProgramsCheckValue = true;
  s.DesktopCheckVisible = s.DesktopCheckValue = true;
  s.StartMenuCheckVisible = false;
  s.StartMenuCheckValue = true;
  s.LeftImage.clear();
  s.SmallImage.clear();
  s.KeepLogFile = false;
  s.ShowSuccessful = true;
  s.DisclaimerType = 0;
  s.UseLanguage = kUseLanguageAutomatic;
  s.AutoKeepExtraFiles = 0;
  s.ShowProgressBar = true;
  s.ForceShellUpdate = true;
  s.HiResolutionScale = 1;
  s.NoLimitOs = true;
  s.DisableLanguage.clear();
  s.UpgradeFolderMode = 1;
  s.UninstallerFileName.clear();
  s.UninstallSupport = 1;
  s.OpenProgramChecked = s.OpenReadmeChecked = true;
  // Each pass reads PROGRAMINFO again; its list starts empty every time.
  s.UpgradeTargets.clear();
  // Animation starts off; the full pass turns it on for the classic style, and SHOWANIMATION: can
  // change it.
  ctx.Flags.AnimationOff = true;
}

void ReadSilentSwitches(RunContext& ctx) {
  // "/QUIET" is for every setup type, and shows no window at all.
  if (ctx.Quiet) {
    ctx.SilentLevel = SilentLevel::VerySilent;
    return;
  }
  // A dry run shows no window, whatever the setup type: a question takes
  // the answer an unattended run gives, a message goes to the return-error
  // file.
  if (HasSwitch(ctx.CommandLine, Switch::Plan)) ctx.SilentLevel = SilentLevel::VerySilent;
  const SetupType t = S(ctx).DeclaredType;
  // An Application setup ignores /SILENT and /VERYSILENT; only /QUIET or the dry-run switch make
  // it silent.
  if (t == SetupType::Application) return;
  if (HasSwitch(ctx.CommandLine, Switch::Silent))
    ctx.SilentLevel = std::max(ctx.SilentLevel, SilentLevel::Silent);
  if (HasSwitch(ctx.CommandLine, Switch::VerySilent)) ctx.SilentLevel = SilentLevel::VerySilent;
}

void AfterProgramInfo(RunContext& ctx) {
  SetupSettings& s = S(ctx);
  // Counted after the whole section, so it includes every PATCHTHIS: and UPGRADETHIS: line.
  s.UpgradeTargetCount = static_cast<int>(s.UpgradeTargets.size());
  if (s.Patch5xFormatFlag && s.DeclaredType == SetupType::Patch) {
    // With the flag, a patch's VERSION: text becomes its name, trimmed of the added space: "MyApp
    // " gives "MyApp" and no version.
    s.Name = Trim(s.Version);
    s.Version.clear();
  }
}

void CheckNameAndUninstallSupport(RunContext& ctx) {
  SetupSettings& s = S(ctx);
  // Both messages are about the PROGRAMINFO section as a whole.
  ctx.Definition.LastLineRead = ctx.Definition.Range(Section::ProgramInfo).Open;
  if (s.Name.empty()) {
    ctx.Flags.Timer1Running = false;
    // An empty name is fatal, with the splash timer stopped first.
    FatalNotice(ctx, kMissingNameError);
  }
  s.ProgramFileStem = MakeProgramFileStem(s.Name);
  if (s.UninstallSupport == 1) {
    // Name "My App 2.0" gives stem "MyApp20" and "Uninstall-MyApp20.exe".
    s.UninstallerFileName = "Uninstall-" + s.ProgramFileStem + ".exe";
    return;
  }
  s.UninstallerFileName.clear();
  // Any value but 1 means no uninstaller; every type but a patch warns, with the splash timer
  // paused during the notice and then restored.
  if (s.DeclaredType != SetupType::Patch) {
    const bool timerWasRunning = ctx.Flags.Timer1Running;
    ctx.Flags.Timer1Running = false;
    ShowNotice(ctx, Message(ctx, msg::NoUninstaller));
    ctx.Flags.Timer1Running = timerWasRunning;
  }
}

void CallReader(RunContext& ctx, const std::function<void(RunContext&)>& reader) {
  // An unset reader is skipped.
  if (reader) reader(ctx);
}

}  // namespace

const char* SetupTypeName(SetupType type) {
  switch (type) {
    case SetupType::Application: return "Application";
    case SetupType::Patch: return "Patch";
    case SetupType::ApplicationWithUpgradeSupport: return "ApplicationWithUpgradeSupport";
    case SetupType::UpgradeOnly: return "UpgradeOnly";
  }
  // Reached only for a value outside the four named cases.
  return "Application";
}

std::string MakeProgramFileStem(const std::string& name) {
  static const std::string kRemoved = " .<>}{[]()!@#$%^&*;:,?/\\'+~`\"";
  std::string stem;
  // Each listed character is removed, spaces and dots included; a name made of them alone gives an
  // empty stem.
  for (char c : name)
    if (kRemoved.find(c) == std::string::npos) stem += c;
  return stem;
}

void FailParse(RunContext& ctx) {
  // Stops the splash fade timer before the fatal notice.
  ctx.Flags.Timer1Running = false;
  FatalNotice(ctx, kGenericParseError);
}

void ParseSettings(RunContext& ctx, ParsePass pass) {
  ResetDefaults(ctx);
  WalkSection(ctx, Section::ProgramInfo, ProgramInfoKeys());
  AfterProgramInfo(ctx);
  ReadSilentSwitches(ctx);
  // Both passes read the requirement keys, then hand the section to its reader with the pass.
  WalkSection(ctx, Section::Prerequisites, RequirementKeys());
  if (ctx.sectionReaders.Prerequisites) ctx.sectionReaders.Prerequisites(ctx, pass);

  // Classic style turns animation on before the GUI walk, so SHOWANIMATION: can still turn it off.
  if (pass == ParsePass::Full && S(ctx).Style == WizardStyle::Classic &&
      !ctx.Flags.AnimationUnavailable)
    ctx.Flags.AnimationOff = false;
  WalkSection(ctx, Section::Gui, GuiKeys(pass));
  // After the GUI walk, so a multi-line message replaces the single-line value.
  ReadMessageBlocks(ctx);

  if (pass == ParsePass::Early) {
    WalkSection(ctx, Section::Miscellaneous, AudioKeys());
    return;
  }

  // Runs first in the full pass; a missing name ends the run before anything else is read.
  CheckNameAndUninstallSupport(ctx);
  S(ctx).ProgramToOpen.clear();
  S(ctx).ReadmeToOpen.clear();
  S(ctx).InstallIU = true;
  // Cleared because FILETYPEASSOCIATE: lines append, so each pass starts the list afresh;
  // INSTALLIU: defaults to true.
  S(ctx).FileTypeAssociations.clear();
  WalkSection(ctx, Section::Miscellaneous, MiscellaneousKeys());
  const auto& r = ctx.sectionReaders;
  CallReader(ctx, r.Install);
  CallReader(ctx, r.UpgradeFiles);
  CallReader(ctx, r.Links);
  CallReader(ctx, r.Registry);
  CallReader(ctx, r.UninstallFiles);
  CallReader(ctx, r.UninstallRegistry);
  // The disclaimer is read between the uninstall registry and the run programs readers.
  ReadDisclaimer(ctx);
  CallReader(ctx, r.RunPrograms);
  CallReader(ctx, r.UninstallRunPrograms);
  WalkSection(ctx, Section::PublisherInfo, PublisherKeys());
}

}  // namespace nyx
