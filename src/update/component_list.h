// The component list: what the updater may download and how each component
// installs. A small text file a publisher writes by hand (docs/COMPONENT_LIST.md):
//
//   NYX COMPONENT LIST 1
//   [MSI31]
//   url = https://downloads.example.com/msi31/WindowsInstaller-x86.exe
//   size = 2585872
//   sha256 = 0a1b...(64 hexadecimal digits)
//   arguments = /quiet /norestart
//   END OF LIST
//
// A list that is cut, damaged or not a list at all is refused whole: the
// updater never acts on part of one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nyx::update {

struct Component {
  std::string name;       // as the list writes it; compared without case
  std::string url;        // http or https address of its installer
  std::uint64_t size = 0; // the installer's exact size in bytes
  std::string sha256;     // 64 lower-case hexadecimal digits
  std::string arguments;  // what installs it without questions; may be empty
};

enum class ListFault {
  None,
  NotAList,   // no header: an error page, another file, binary data
  Malformed,  // a line that is no part of the format, a bad or missing value
  Truncated,  // the end line never came
  Duplicate,  // two components of one name
};

struct ComponentList {
  std::vector<Component> components;
  ListFault fault = ListFault::None;
  std::string error;  // with the line number where one applies
  bool ok() const { return fault == ListFault::None; }
};

constexpr char kListHeader[] = "NYX COMPONENT LIST 1";
constexpr char kListEnd[] = "END OF LIST";
// The largest list the updater reads; a longer download is no list.
constexpr std::uint64_t kMaxListBytes = 1024 * 1024;
constexpr std::size_t kMaxComponents = 1000;
// The largest installer a list may name (16 GiB).
constexpr std::uint64_t kMaxInstallerBytes = 16ull * 1024 * 1024 * 1024;

ComponentList ReadComponentList(std::string_view text);

// The component of that name (without case), or nullptr.
const Component* FindComponent(const ComponentList& list, std::string_view name);

// True for a name the list and the command line can both carry: 1 to 64
// printable characters without '[', ']', '/', '"' or a leading or trailing blank.
bool IsComponentName(std::string_view name);

}  // namespace nyx::update
