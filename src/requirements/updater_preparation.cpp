#include "requirements/updater_preparation.h"

#include "base/text.h"
#include "core/companion_image.h"
#include "core/private_folder.h"
#include "engine/file_routines.h"
#include "format/definition_format.h"

namespace nyx {

std::string UpdaterWorkingCopy(RunContext& ctx) { return InPrivateFolder(ctx, kUpdaterCopyName); }

bool PrepareUpdater(RunContext& ctx) {
  // The private folder is this run's own: an earlier run's copy, or one
  // that someone else put there, is never used.
  const std::string copy = UpdaterWorkingCopy(ctx);
  if (copy.empty()) return false;
  // A carried updater that is damaged leaves no working copy: the setup
  // then goes on as one without the updater.
  if (ctx.platform.OwnRcData(kUpdaterResourceId)) {
    const auto image = CarriedCompanion(ctx, kUpdaterResourceId, "internet updater");
    if (auto file = image ? ctx.platform.CreateFileForWriting(copy) : nullptr) {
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
