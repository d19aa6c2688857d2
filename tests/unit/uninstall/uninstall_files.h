// Uninstall definition files for the tests, written as the setup writes them
// (header box, sections, end line, CR LF), from parts a test can change.
#pragma once

#include <string>
#include <vector>

namespace nyx::uninstall::test {

// With only the defaults, this gives a file the reader accepts; each test changes only the parts
// it is about.
struct DefinitionText {
  std::string name = "Notes";
  std::string version = "2.1";
  // These lines follow the NAME: and VERSION: lines that Lines() puts first.
  std::vector<std::string> programInfo = {"TYPE:Application", "MANUALUNINSTALLSUPPORT:YES",
                                          "REMPROGFOLDER:1", "ADMINREQ:1", "64BITMODE:0"};
  std::vector<std::string> miscellaneous = {"LANGUAGE:100", "REQUIRESELEVATEDADMIN:0",
                                            "UNINSTALLSHELLREFRESH:0"};
  // An empty list still gives an open and a close tag for UNINSTALLFILES and REGISTRY, but it
  // leaves RUNPROGRAMS and REMOVEPROGRAMFOLDERS out entirely.
  std::vector<std::string> files;
  std::vector<std::string> createdFolders;
  std::vector<std::string> registry;
  std::vector<std::string> runPrograms;
  std::vector<std::string> parents;

  // NAME & VERSION as the setup joins them: the version with a blank before
  // and after it.
  std::string Title() const { return name + (version.empty() ? "" : " " + version + " "); }

  // The box lines are 64 stars wide, and the title line fills the same width. The "*For" line is
  // not padded or closed with a star.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out = {
        std::string(64, '*'), "*UNINSTALL DEFINITION FILE" + std::string(37, ' ') + "*",
        "*For " + Title(), "*(Created with NYX Setup 1.0.0 - nyxsetup.org)               *",
        std::string(64, '*'), ""};
    // always=false skips an empty section completely. Each section that is written is followed by
    // one blank line.
    auto section = [&](const char* tag, std::vector<std::string> lines, bool always) {
      if (!always && lines.empty()) return;
      out.push_back(std::string("<") + tag + ">");
      out.insert(out.end(), lines.begin(), lines.end());
      out.push_back(std::string("</") + tag + ">");
      out.push_back("");
    };
    std::vector<std::string> info = {"NAME:" + name, "VERSION:" + version};
    info.insert(info.end(), programInfo.begin(), programInfo.end());
    section("PROGRAMINFO", info, true);
    section("MISCELLANEOUS", miscellaneous, true);
    std::vector<std::string> all = files;
    // The flag line appears only when there are created folders, and they come after the files in
    // the same section.
    if (!createdFolders.empty()) {
      all.push_back("--SETUPCREATEDFOLDERSFLAG--");
      all.insert(all.end(), createdFolders.begin(), createdFolders.end());
    }
    section("UNINSTALLFILES", all, true);
    section("REGISTRY", registry, true);
    section("RUNPROGRAMS", runPrograms, false);
    section("REMOVEPROGRAMFOLDERS", parents, false);
    // The title's trailing blank sits just before the stars, for example "...FOR Notes 2.1 *****".
    out.push_back("*****END OF UNINSTALL DEFINITION FILE FOR " + Title() + "*****");
    return out;
  }

  // Every line ends in CR LF, the end line included, which the "without" helper in the tests
  // relies on when it finds a line.
  std::string Text() const {
    std::string text;
    for (const std::string& line : Lines()) text += line + "\r\n";
    return text;
  }
};

}  // namespace nyx::uninstall::test
