#include "requirements/updater_preparation.h"

#include "base/text.h"
#include "engine/file_routines.h"
#include "format/definition_format.h"

namespace nyx {

std::string UpdaterWorkingCopy(const RunContext& ctx) {
  return WithoutTrailingBackslash(ctx.Folders.TempFolder) + "\\NYXIU.exe";
}

bool PrepareUpdater(RunContext& ctx) {
  const std::string copy = UpdaterWorkingCopy(ctx);
  // An earlier run's copy is never used: it may be another version's.
  DeleteFileQuietly(ctx, copy);
  if (const auto image = ctx.platform.OwnRcData(kUpdaterResourceId)) {
    if (auto file = ctx.platform.CreateFileForWriting(copy)) {
      const bool written = file->Write(*image);
      file->Close();
      if (written) return true;
    }
    DeleteFileQuietly(ctx, copy);
    return false;
  }
  const std::string beside =
      WithoutTrailingBackslash(ctx.State.InitCurrentDir) + "\\NYXInternetUpdater.exe";
  if (!FileExists(ctx, beside)) return false;
  if (CopyOneFile(ctx, beside, copy) == 0) return true;
  DeleteFileQuietly(ctx, copy);
  return false;
}

}  // namespace nyx
