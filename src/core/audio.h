// Background music of the setup: audio.wav or audio.mp3 beside the setup.
#pragma once

namespace nyx {

struct RunContext;

void StartAudio(RunContext& ctx, bool loop);
void StopAudio(RunContext& ctx);

}  // namespace nyx
