/*
 * Wraps the platform's system-change calls so that at most one restore point is open per run. Its
 * sequence number is kept in ctx.Run.RestorePointSequence, where zero means none is open.
 * BeginRestorePoint sets the number; EndRestorePoint and RemoveRestorePoint clear it before
 * calling the platform, so a failed close still leaves the run free to open another. Create and
 * Finalize wrap Begin and End with the install's description and log lines.
 */
#include "engine/restore_points.h"

#include "core/install_log.h"
#include "core/languages.h"
#include "core/run_context.h"

namespace nyx {

namespace {

// The first `max` characters of UTF-8 text (a character is never cut).
std::string FirstCharacters(const std::string& text, size_t max) {
  // A byte whose top two bits are not 10 starts a character. At the (max+1)th start, the bytes
  // before it are returned. Example: "héllo" with max 2 has starts at bytes 0, 1 and 3, so the
  // result is "hé" (3 bytes).
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && characters++ == max) return text.substr(0, i);
  }
  return text;
}

}  // namespace

bool BeginRestorePoint(RunContext& ctx, const std::string& description, int type) {
  // A second Begin while one is open is refused without calling the platform.
  if (ctx.Run.RestorePointSequence != 0) return false;
  const auto sequence = ctx.platform.BeginSystemChange(
      FirstCharacters(description, kRestorePointDescriptionMax), type);
  // An empty result means the service refused, and the sequence number stays zero.
  if (!sequence) return false;
  ctx.Run.RestorePointSequence = *sequence;
  return true;
}

bool EndRestorePoint(RunContext& ctx) {
  const int64_t sequence = ctx.Run.RestorePointSequence;
  if (sequence == 0) return false;
  // Cleared before the call, so the number is dropped whether or not the platform succeeds.
  ctx.Run.RestorePointSequence = 0;
  return ctx.platform.EndSystemChange(sequence);
}

bool RemoveRestorePoint(RunContext& ctx) {
  const int64_t sequence = ctx.Run.RestorePointSequence;
  if (sequence == 0) return false;
  ctx.Run.RestorePointSequence = 0;
  return ctx.platform.DeleteRestorePoint(sequence);
}

std::string RestorePointDescription(const RunContext& ctx) {
  // There is no separator between the parts: name "App" and version "2.0" give "App2.0 Install".
  return ctx.Settings.Name + ctx.Settings.Version + " Install";
}

void CreateInstallRestorePoint(RunContext& ctx) {
  const std::string description = RestorePointDescription(ctx);
  WriteLogLine(ctx, " - Create Restore Point: " + description);
  // Only the English wizard says what it waits for; the title is its own
  // installing text again afterwards.
  const bool titled = ctx.Language == Language::English && ctx.engineHooks.RestorePointTitle;
  if (titled) ctx.engineHooks.RestorePointTitle(ctx, true);
  const bool created = BeginRestorePoint(ctx, description, kApplicationInstallPoint);
  WriteLogLine(ctx, created ? " - Restore Point created successfully"
                            : " - Restore Point creation failed (okay on pre-XP machines or for "
                              "non-Admins)");
  if (titled) ctx.engineHooks.RestorePointTitle(ctx, false);
}

void FinalizeInstallRestorePoint(RunContext& ctx) {
  WriteLogLine(ctx, " - Finalize Restore Point: " + RestorePointDescription(ctx));
  WriteLogLine(ctx, EndRestorePoint(ctx) ? " - Restore Point finalization succeeded"
                                         : " - Restore Point finalization failed (okay on pre-XP "
                                           "machines or for non-Admins)");
  // A blank log line separates this step from the next.
  WriteLogText(ctx, "");
}

}  // namespace nyx
