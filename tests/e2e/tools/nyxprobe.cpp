// nyxprobe: runs services of the setup's real Win32 platform for the
// end-to-end tests and prints what they answer. The arguments are a list of
// steps, run in order in one process (so a redirection switch holds for the
// steps after it). Each step prints one UTF-8 line: its name, its arguments
// and its answer, separated by tabs.
//
//   redirection off|on           -> true|false
//   version FILE                 -> a.b.c.d | none
//   copy SOURCE TARGET           -> the error number (0: copied)
//   current-folder PATH          -> true|false
//   exists PATH                  -> file | folder | none
//   read PATH                    -> the content | none
//   list PATTERN                 -> the number of entries, after one line
//                                   "entry NAME ATTRIBUTES(hex) SIZE" for each
//   write PATH TEXT              -> 0 | error number  (creates or empties)
//   append PATH TEXT             -> 0 | error number
//   delete PATH                  -> 0 | error number
//   attributes PATH              -> attributes (hex) | none
//   set-attributes PATH HEX      -> 0 | error number
//   size PATH                    -> bytes | none
//   make-folder PATH             -> 0 | error number
//   remove-folder PATH           -> 0 | error number
//   move-at-restart SOURCE TARGET|-  -> 0 | error number  ("-": delete)
//   call-dll PATH ENTRY TIMEOUT_MS   -> completed | not-loaded | no-entry-point | timed-out
//   set-registry 32|64 sz|expand KEY NAME VALUE  -> true|false  (under HKLM)
//   run COMMAND_LINE             -> exit code | not-started
//   folder system|syswow64|windows|temp  -> the folder
//   special ID                   -> the folder | none
//   disk-free PATH               -> bytes | none
//   now                          -> the date and time text
//   read-link PATH               -> target, arguments, working folder, icon
//                                   file, icon index, show command (the
//                                   file's own field at 0x3C) and description,
//                                   tab-separated, read through the shell's
//                                   link object | none
//   set-rcdata EXE ID SOURCE     -> true|false  (stores SOURCE's bytes as the
//                                   RCDATA resource ID of EXE, as a builder
//                                   embeds the uninstaller)
//
// Exit code 0 when every step ran, 2 for a mistake in the arguments.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"

namespace {

using nyx::win32::Utf8;
using nyx::win32::Wide;
using Args = std::vector<std::string>;

void Print(const Args& fields) {
  std::string line;
  for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + f;
  line += "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

std::string Text(bool b) { return b ? "true" : "false"; }
template <typename T>
std::string NumberOr(const std::optional<T>& n, const char* none = "none") {
  return n ? std::to_string(*n) : none;
}
std::string Done(bool ok, nyx::Platform& p) {
  return ok ? "0" : std::to_string(p.LastErrorNumber());
}

std::string Version(const std::optional<nyx::FixedVersion>& v) {
  if (!v) return "none";
  return std::to_string(v->mostSignificant >> 16) + "." +
         std::to_string(v->mostSignificant & 0xFFFF) + "." +
         std::to_string(v->leastSignificant >> 16) + "." +
         std::to_string(v->leastSignificant & 0xFFFF);
}

std::string Hex(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", n);
  return buf;
}

std::string DllResult(nyx::DllCallResult r) {
  switch (r) {
    case nyx::DllCallResult::Completed: return "completed";
    case nyx::DllCallResult::NotLoaded: return "not-loaded";
    case nyx::DllCallResult::NoEntryPoint: return "no-entry-point";
    case nyx::DllCallResult::TimedOut: return "timed-out";
  }
  return "?";
}

std::string Folder(nyx::Platform& p, const std::string& which) {
  if (which == "system") return p.SystemFolder();
  if (which == "syswow64") return p.SysWow64Folder();
  if (which == "windows") return p.WindowsFolder();
  if (which == "temp") return p.TempFolder();
  return "?";
}

std::string Write(std::unique_ptr<nyx::WritableFile> file, const std::string& text,
                  nyx::Platform& p) {
  if (!file) return std::to_string(p.LastErrorNumber());
  return Done(file->Write(text), p);
}

// A saved shell link as the shell reads it back. Wine's link object always
// reports show command 1 after loading, so the show command is read from the
// file's header (ShowCommand, offset 0x3C).
std::string ReadLink(nyx::Platform& p, const std::string& path) {
  static const HRESULT com = CoInitialize(nullptr);
  (void)com;
  const auto bytes = p.ReadWholeFile(path);
  if (!bytes || bytes->size() < 0x40) return "none";
  uint32_t show = 0;
  std::memcpy(&show, bytes->data() + 0x3C, sizeof show);
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return "none";
  IPersistFile* file = nullptr;
  std::string answer = "none";
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(Wide(path).c_str(), STGM_READ))) {
    wchar_t target[MAX_PATH] = L"", arguments[1024] = L"", folder[MAX_PATH] = L"",
            icon[MAX_PATH] = L"", description[1024] = L"";
    int index = 0;
    link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->GetArguments(arguments, 1024);
    link->GetWorkingDirectory(folder, MAX_PATH);
    link->GetIconLocation(icon, MAX_PATH, &index);
    link->GetDescription(description, 1024);
    answer = Utf8(target) + "\t" + Utf8(arguments) + "\t" + Utf8(folder) + "\t" + Utf8(icon) +
             "\t" + std::to_string(index) + "\t" + std::to_string(show) + "\t" +
             Utf8(description);
  }
  if (file) file->Release();
  link->Release();
  return answer;
}

bool SetRcData(nyx::Platform& p, const std::string& exe, int id, const std::string& source) {
  const auto bytes = p.ReadWholeFile(source);
  if (!bytes) return false;
  HANDLE update = BeginUpdateResourceW(Wide(exe).c_str(), FALSE);
  if (!update) return false;
  std::string data = *bytes;
  if (!UpdateResourceW(update, MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(id),
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), data.data(),
                       static_cast<DWORD>(data.size()))) {
    EndUpdateResourceW(update, TRUE);
    return false;
  }
  return EndUpdateResourceW(update, FALSE) != FALSE;
}

struct Step {
  const char* name;
  size_t arity;
  std::string (*answer)(nyx::Platform& p, const Args& a);
};

const Step kSteps[] = {
    {"redirection", 1,
     [](nyx::Platform& p, const Args& a) {
       return Text(a[0] == "off" ? p.DisableFsRedirection() : p.RevertFsRedirection());
     }},
    {"version", 1, [](nyx::Platform& p, const Args& a) { return Version(p.FileVersion(a[0])); }},
    {"copy", 2,
     [](nyx::Platform& p, const Args& a) { return std::to_string(p.CopyWholeFile(a[0], a[1])); }},
    {"current-folder", 1,
     [](nyx::Platform& p, const Args& a) { return Text(p.SetCurrentFolder(a[0])); }},
    {"exists", 1,
     [](nyx::Platform& p, const Args& a) -> std::string {
       return p.FileExists(a[0]) ? "file" : p.FolderExists(a[0]) ? "folder" : "none";
     }},
    {"list", 1,
     [](nyx::Platform& p, const Args& a) {
       const auto entries = p.ListFolder(a[0]);
       for (const auto& e : entries)
         Print({"entry", e.name, Hex(e.attributes), std::to_string(e.size)});
       return std::to_string(entries.size());
     }},
    {"write", 2,
     [](nyx::Platform& p, const Args& a) { return Write(p.CreateFileForWriting(a[0]), a[1], p); }},
    {"append", 2,
     [](nyx::Platform& p, const Args& a) { return Write(p.OpenFileForAppend(a[0]), a[1], p); }},
    {"read", 1,
     [](nyx::Platform& p, const Args& a) { return p.ReadWholeFile(a[0]).value_or("none"); }},
    {"delete", 1, [](nyx::Platform& p, const Args& a) { return Done(p.DeleteOneFile(a[0]), p); }},
    {"attributes", 1,
     [](nyx::Platform& p, const Args& a) {
       const auto attributes = p.GetAttributes(a[0]);
       return attributes ? Hex(*attributes) : "none";
     }},
    {"set-attributes", 2,
     [](nyx::Platform& p, const Args& a) {
       return Done(p.SetAttributes(a[0], std::stoul(a[1], nullptr, 16)), p);
     }},
    {"size", 1, [](nyx::Platform& p, const Args& a) { return NumberOr(p.FileSize(a[0])); }},
    {"make-folder", 1,
     [](nyx::Platform& p, const Args& a) { return Done(p.CreateFolder(a[0]), p); }},
    {"remove-folder", 1,
     [](nyx::Platform& p, const Args& a) { return Done(p.RemoveFolder(a[0]), p); }},
    {"move-at-restart", 2,
     [](nyx::Platform& p, const Args& a) {
       return Done(p.MoveFileAtRestart(a[0], a[1] == "-" ? "" : a[1]), p);
     }},
    {"call-dll", 3,
     [](nyx::Platform& p, const Args& a) {
       return DllResult(p.CallDllEntryPoint(a[0], a[1], std::stoul(a[2])));
     }},
    {"set-registry", 5,
     [](nyx::Platform& p, const Args& a) {
       const auto view = a[0] == "32" ? nyx::RegistryView::Bits32 : nyx::RegistryView::Bits64;
       return Text(p.SetRegistryString(nyx::RegistryRoot::LocalMachine, a[2], a[3], a[4],
                                       a[1] == "expand", view));
     }},
    {"run", 1,
     [](nyx::Platform& p, const Args& a) { return NumberOr(p.RunAndWait(a[0]), "not-started"); }},
    {"folder", 1, [](nyx::Platform& p, const Args& a) { return Folder(p, a[0]); }},
    {"special", 1,
     [](nyx::Platform& p, const Args& a) {
       return p.SpecialFolder(std::stoi(a[0], nullptr, 0)).value_or("none");
     }},
    {"disk-free", 1,
     [](nyx::Platform& p, const Args& a) { return NumberOr(p.DiskFreeBytes(a[0])); }},
    {"now", 0, [](nyx::Platform& p, const Args&) { return p.NowText(); }},
    {"read-link", 1, [](nyx::Platform& p, const Args& a) { return ReadLink(p, a[0]); }},
    {"set-rcdata", 3,
     [](nyx::Platform& p, const Args& a) {
       return Text(SetRcData(p, a[0], std::stoi(a[1]), a[2]));
     }},
};

int Usage(const std::string& why) {
  const std::string text = "nyxprobe: " + why + " (the steps are listed in the source)\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Args words;
  for (int i = 1; i < argc; ++i) words.push_back(Utf8(argv[i]));
  if (words.empty()) return Usage("no steps");
  nyx::win32::Win32Platform platform;
  for (size_t i = 0; i < words.size();) {
    const Step* step = nullptr;
    for (const Step& s : kSteps)
      if (words[i] == s.name) step = &s;
    if (!step) return Usage("unknown step " + words[i]);
    if (i + 1 + step->arity > words.size()) return Usage(words[i] + " lacks arguments");
    const Args args(words.begin() + static_cast<long>(i) + 1,
                    words.begin() + static_cast<long>(i + 1 + step->arity));
    Args line{step->name};
    line.insert(line.end(), args.begin(), args.end());
    line.push_back(step->answer(platform, args));
    Print(line);
    i += 1 + step->arity;
  }
  return 0;
}
