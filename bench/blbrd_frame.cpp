// Frames per second of a headless run of the real frame loop on the sample disc with 512 textured
// billboard sprites on screen (499 on the normal list, sorted and drawn by the 2D pass, 13 on the
// near list), against the console's 60 frames per second: the passes, the immediate-mode 2D
// packets, the texture cache, the GS and the display flip.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/vosttask.h"
#include "engine/core/rwcore.h"
#include "game_frames.h"
#include "platform/disc/disc.h"
#include "ui2d/h_blbrd.h"

namespace {

void BM_Sprites512Frame(benchmark::State& state) {
  if (!disc_set_root(benchDiscFolder().c_str())) {
    state.SkipWithError("no sample disc (build the sample_disc target or set VOST_DISC)");
    return;
  }
  benchStartGame();
  const s32 group = 4;
  _H_SetupBlbrdFile(group, "bench", __LINE__);
  for (int i = 0; i < 60 && H_ChkSetupEndBlbrd(group) != 1; ++i) Idle();
  if (H_ChkSetupEndBlbrd(group) != 1 || !h_blbrd_file[group].textures[0]) {
    state.SkipWithError("billboard group 4 did not load");
    return;
  }
  for (int i = 0; i < BLBRD_POOL; ++i) {
    const f32 x = f32((i * 37) % 480), y = f32((i * 53) % 420), d = f32((i * 131) % 600);
    const s32 anim = i % h_blbrd_anim_count[group];
    BlbrdSprite* s = i < BLBRD_SORT - 1 ? H_CreateBlbrd(group, anim, x, y, BLBRD_PLAY_LOOP, d)
                                        : H_CreateNearBlbrd(group, anim, x, y, BLBRD_PLAY_LOOP, d);
    if (!s) {
      state.SkipWithError("the sprite pool ran out");
      return;
    }
  }
  for (int i = 0; i < 4; ++i) Idle();  // every sprite has started its animation
  benchRunFrames(state);
  benchStopGame();
}
BENCHMARK(BM_Sprites512Frame)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
