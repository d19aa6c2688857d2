/*
 * Plays the setup's background music from the setup folder and stops it again. StartAudio records
 * the short path and the kind of file in ctx.Audio, and StopAudio reads that record, so it acts
 * only after StartAudio found a file and began playing it.
 */
#include "core/audio.h"

#include "base/text.h"
#include "core/run_context.h"

namespace nyx {

void StartAudio(RunContext& ctx, bool loop) {
  Platform& p = ctx.platform;
  const std::string folder = WithoutTrailingBackslash(ctx.SetupFolder);
  const std::string wav = folder + "\\audio.wav";
  const std::string mp3 = folder + "\\audio.mp3";
  // The WAV file wins when both exist.
  const bool isWave = p.FileExists(wav);
  if (!isWave && !p.FileExists(mp3)) return;
  const auto shortPath = p.ShortPathName(isWave ? wav : mp3);
  if (!shortPath) return;
  // The record is kept before playing, so StopAudio knows which of the two ways of stopping
  // applies.
  ctx.Audio.ShortPath = *shortPath;
  ctx.Audio.IsWave = isWave;
  if (isWave)
    p.PlayWaveFile(*shortPath, loop);
  else
    p.SendMciCommand("play " + *shortPath + (loop ? " REPEAT" : ""));
}

void StopAudio(RunContext& ctx) {
  if (ctx.Audio.ShortPath.empty()) return;
  if (ctx.Audio.IsWave)
    ctx.platform.StopWave();
  else
    ctx.platform.SendMciCommand("close all");
}

}  // namespace nyx
