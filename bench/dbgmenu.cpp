// Frames per second of the debug menu on the sample disc, against the console's 60: three menus of a
// chain on screen ("DEBUG", "TEST PRG", "QUIB") with the cursor of the last one moving every second
// frame, so that its lines, cursor bar and text are placed again as often as a player can make them.
// Beside it, the same frame loop with no menu (the root's draw passes alone): what the menus add.
#include <benchmark/benchmark.h>

#include "core/dbgmenu.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "game_frames.h"
#include "platform/pad/pad.h"

namespace {

void tap(u16 b) {
  pad_host_set_state(0, b, 128, 128, 128, 128);
  Idle();
  pad_host_set_state(0, 0, 128, 128, 128, 128);
  Idle();
}

void BM_DebugMenuFrame(benchmark::State& state) {
  if (!benchToDebugMenu()) {
    state.SkipWithError("the debug menu did not open (sample disc?)");
    benchStopGame();
    return;
  }
  tap(PAD_RIGHT);
  tap(PAD_DOWN);
  tap(PAD_DOWN);
  tap(PAD_RIGHT);
  // DOWN pressed every second frame: a step of the repeat word each time.
  benchRunFrames(state, [](u64 frame) { pad_host_set_state(0, (frame & 1) ? 0 : PAD_DOWN, 128, 128, 128, 128); });
  benchStopGame();
}
BENCHMARK(BM_DebugMenuFrame)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_NoMenuFrame(benchmark::State& state) {
  if (!benchToDebugMenu()) {
    state.SkipWithError("the debug menu did not open (sample disc?)");
    benchStopGame();
    return;
  }
  vostRootKeep(startProcess("bench owner", 2113, nullptr, nullptr, nullptr));
  for (int i = 0; i < 3; ++i) Idle();
  benchRunFrames(state);
  benchStopGame();
}
BENCHMARK(BM_NoMenuFrame)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
