// The fake shell's links: a saved link is a file at its path (so the
// setup's existence checks see it) and a record the test inspects.
#include <new>

#include "base/text.h"
#include "fake/fake_windows.h"

namespace nyx::test {

bool FakeWindows::CreateShellLink(const ShellLinkSpec& link) {
  if (shellLinkOutOfMemory) throw std::bad_alloc();
  // As the shell's save: the folder must exist and be writable.
  auto file = CreateFileForWriting(link.LinkPath);
  if (!file) return false;
  file->Write("shell link to " + link.Target);
  file->Close();
  shellLinks.push_back(link);
  return true;
}

const ShellLinkSpec* FakeWindows::ShellLinkAt(const std::string& path) const {
  for (const ShellLinkSpec& link : shellLinks)
    if (Upper(link.LinkPath) == Upper(path)) return &link;
  return nullptr;
}

}  // namespace nyx::test
