// Frames per second of the developers' file chooser, headless, against the console's 60: the game
// brought up on the sample disc with the developer menu, as a developer reaches the chooser, and the
// chooser listing a folder of the developer data (devdata beside the program, or where VOST_DEVDATA
// says) under an owner the root keeps, so that nothing else draws. Its cursor moves every second frame,
// so that its rows and thumb are placed again as often as a developer can make them. The menu's bench
// (bench_dbgmenu) prints the frame loop with nothing on screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/h_filer.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "game_frames.h"
#include "platform/host0/host0.h"

namespace {

std::string devdata() {
  if (const char* e = std::getenv("VOST_DEVDATA")) return e;
  const std::string disc = benchDiscFolder();
  return disc.substr(0, disc.rfind('/') + 1) + "devdata";
}

void BM_FileChooser(benchmark::State& state) {
  if (!benchToDebugMenu()) {
    state.SkipWithError("the debug menu did not open (sample disc?)");
    benchStopGame();
    return;
  }
  if (!host0_set_root(devdata().c_str())) {
    state.SkipWithError("no developer data (build the devdata target or set VOST_DEVDATA)");
    benchStopGame();
    return;
  }
  ProcessRecord* owner = startProcess("bench owner", 2113, nullptr, nullptr, nullptr);
  vostRootKeep(owner);
  ProcessRecord* filer = startH_FilerDraw(owner, "host0:/qrt604/data/3D/DUNGEON/SOURCE/1/textures");
  if (!filer) std::abort();
  for (int i = 0; i < 3; ++i) Idle();
  auto* w = static_cast<FilerWork*>(filer->data);
  if (w->state != 2 || w->count < 10) std::abort();
  // DOWN every second frame; at the list's end the cursor stays, so UP takes it back every 16 frames.
  benchRunFrames(state, [](u64 frame) {
    const u16 b = (frame & 1) ? 0 : ((frame >> 4) & 1) ? PAD_UP : PAD_DOWN;
    pad_host_set_state(0, b, 128, 128, 128, 128);
  });
  if (!existProcess(filer) || w->state != 2) state.SkipWithError("the chooser ended during the run");
  benchStopGame();
}
BENCHMARK(BM_FileChooser)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace
