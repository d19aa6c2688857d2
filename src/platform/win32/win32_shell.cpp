// Shell links through the shell's own link object (IShellLinkW, saved with
// IPersistFile).
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/win32/text_convert.h"
#include "platform/win32/win32_platform.h"

namespace nyx::win32 {

namespace {

// The setup's one thread joins a single-threaded apartment the first time a
// link is written; it stays in it until the process ends.
bool ComReady() {
  static const HRESULT result = CoInitialize(nullptr);
  return SUCCEEDED(result);
}

// Releases a COM interface at the end of its scope.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

}  // namespace

bool Win32Platform::CreateShellLink(const ShellLinkSpec& link) {
  if (link.LinkPath.empty() || link.Target.empty() || !ComReady()) return false;
  Released<IShellLinkW> shellLink;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shellLink.p))))
    return false;
  Released<IPersistFile> file;
  if (FAILED(shellLink.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))))
    return false;
  IShellLinkW* s = shellLink.p;
  if (FAILED(s->SetPath(Wide(link.Target).c_str()))) return false;
  if (!link.WorkingFolder.empty() && FAILED(s->SetWorkingDirectory(Wide(link.WorkingFolder).c_str())))
    return false;
  if (!link.Arguments.empty() && FAILED(s->SetArguments(Wide(link.Arguments).c_str())))
    return false;
  if (!link.IconFile.empty() &&
      FAILED(s->SetIconLocation(Wide(link.IconFile).c_str(), link.IconIndex)))
    return false;
  if (FAILED(s->SetDescription(Wide(link.Description).c_str()))) return false;
  if (FAILED(s->SetShowCmd(link.ShowCommand))) return false;
  // No window: a target that moved is looked for without asking anyone.
  if (FAILED(s->Resolve(nullptr, SLR_NO_UI | SLR_UPDATE))) return false;
  return SUCCEEDED(file.p->Save(FilePath(link.LinkPath).c_str(), FALSE));
}

}  // namespace nyx::win32
