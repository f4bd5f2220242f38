// Frames per second of the developers' file chooser, headless, against the console's 60: the game
// brought up as the program does on the sample disc, with the developer data (devdata beside the
// program, or where VOST_DEVDATA says) as the host folder, the chooser listing a folder of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/h_filer.h"
#include "core/vosttask.h"
#include "game_frames.h"
#include "platform/disc/disc.h"
#include "platform/host0/host0.h"

namespace {

std::string devdata() {
  if (const char* e = std::getenv("VOST_DEVDATA")) return e;
  const std::string disc = benchDiscFolder();
  return disc.substr(0, disc.rfind('/') + 1) + "devdata";
}

void BM_FileChooser(benchmark::State& state) {
  if (!disc_set_root(benchDiscFolder().c_str())) {
    state.SkipWithError("no sample disc (build the sample_disc target or set VOST_DISC)");
    return;
  }
  benchStartGame();
  if (!host0_set_root(devdata().c_str())) {
    state.SkipWithError("no developer data (build the devdata target or set VOST_DEVDATA)");
    benchStopGame();
    return;
  }
  ProcessRecord* filer = startH_FilerDraw(nullptr, "host0:/qrt604/data/3D/DUNGEON/SOURCE/1/textures");
  if (!filer) std::abort();
  for (int i = 0; i < 3; ++i) Idle();
  auto* w = static_cast<FilerWork*>(filer->data);
  if (w->state != 2 || w->count < 10) std::abort();
  benchRunFrames(state);
  if (!existProcess(filer) || w->state != 2) state.SkipWithError("the chooser ended during the run");
  benchStopGame();
}
BENCHMARK(BM_FileChooser)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0));

}  // namespace
