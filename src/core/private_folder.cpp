#include "core/private_folder.h"

#include "base/text.h"
#include "core/run_context.h"

namespace nyx {

namespace {

constexpr char kNamePrefix[] = "NYX-";
// A name that is taken (another run's folder, or one made on purpose to
// be in the way) is passed over for the next; this many are tried.
constexpr int kAttempts = 64;

// "NYX-" and eight upper-case hex digits (by hand: a printf would link the
// C library's whole formatter).
std::string FolderName(uint32_t number) {
  std::string name = kNamePrefix;
  for (int shift = 28; shift >= 0; shift -= 4) name += "0123456789ABCDEF"[(number >> shift) & 0xF];
  return name;
}

}  // namespace

std::string PrivateFolder(RunContext& ctx) {
  if (!ctx.PrivateFolderPath.empty()) return ctx.PrivateFolderPath;
  Platform& p = ctx.platform;
  std::string temp = ctx.Folders.TempFolder.empty() ? p.TempFolder() : ctx.Folders.TempFolder;
  temp = WithoutTrailingBackslash(temp);
  if (temp.empty()) return "";
  // Different for each process and each try; the folder's rights, not its
  // name, keep others out, and a made folder is never taken over.
  uint32_t number = p.TickCount() ^ (p.OwnProcessId() * 2654435761u);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string path = temp + "\\" + FolderName(number);
    if (p.CreatePrivateFolder(path)) {
      ctx.PrivateFolderPath = path;
      return path;
    }
    number = number * 1664525u + 1013904223u;
  }
  return "";
}

std::string InPrivateFolder(RunContext& ctx, const std::string& name) {
  const std::string folder = PrivateFolder(ctx);
  return folder.empty() ? "" : folder + "\\" + name;
}

std::string InExistingPrivateFolder(const RunContext& ctx, const std::string& name) {
  return ctx.PrivateFolderPath.empty() ? "" : ctx.PrivateFolderPath + "\\" + name;
}

void RemovePrivateFolder(RunContext& ctx) {
  const std::string folder = ctx.PrivateFolderPath;
  if (folder.empty()) return;
  Platform& p = ctx.platform;
  for (const FolderEntry& entry : p.ListFolder(folder + "\\*")) {
    // The setup puts only files there; anything else is left alone.
    if (entry.attributes & (attr::Directory | attr::ReparsePoint)) continue;
    const std::string path = folder + "\\" + entry.name;
    p.SetAttributes(path, attr::Normal);
    p.DeleteOneFile(path);
  }
  if (p.RemoveFolder(folder)) ctx.PrivateFolderPath.clear();
}

}  // namespace nyx
