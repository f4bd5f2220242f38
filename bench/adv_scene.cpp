// Headless frames per second of a scene printing a full page: the morning scene of the sample disc
// with its speaker plate, a two-line page with a ruby, fading in glyph by glyph; each time the page
// is out it is shown again, so every measured frame prints.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "core/vosttask.h"
#include "game_frames.h"
#include "platform/disc/disc.h"
#include "state/h_gmseq.h"

namespace {

void BM_ScenePagePrint(benchmark::State& state) {
  if (!disc_set_root(benchDiscFolder().c_str())) {
    state.SkipWithError("no sample disc (build the sample_disc target or set VOST_DISC)");
    return;
  }
  benchStartGame();
  // The root's start-up, then the game sequence held still before it starts the title, so that the
  // scene is alone on the screen (the root would start the sequence again if it ended).
  for (int i = 0; i < 200 && !H_GAME_SEQ_ID; ++i) Idle();
  if (!H_GAME_SEQ_ID) {
    state.SkipWithError("the game sequence did not start");
    benchStopGame();
    return;
  }
  setProcessFlag(H_GAME_SEQ_ID, PROC_FLAG_STOPPED, 2);
  ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, 1, 1, 0);
  for (int i = 0; scene && i < 600 && Y_AdvMessagePrintState() < 2; ++i) Idle();
  if (!scene || Y_AdvMessagePrintState() < 2) {
    state.SkipWithError("the morning scene did not start printing");
    benchStopGame();
    return;
  }
  u64 frames = 0;
  for (auto _ : state) {
    // A page that has finished printing starts again from its first glyph.
    if (Y_AdvMessagePrintState() == 8 && Y_ASWork) {
      state.PauseTiming();
      Y_ASWork->pageState = 0;
      killProcess(AdvMes->print);
      Idle();
      state.ResumeTiming();
    }
    benchFrame();
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(double(frames) / 60.0, benchmark::Counter::kIsRate);
  Y_ScenarioScriptDellProc(scene);
  benchStopGame();
}
BENCHMARK(BM_ScenePagePrint)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0));

}  // namespace
