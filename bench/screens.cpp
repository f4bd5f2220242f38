// Frames per second of the title screen's menu and of the command hub, headless, against the
// console's 60: the game brought up as the program does, the screen opened, then frames measured.
#include <benchmark/benchmark.h>

#include "game_frames.h"
#include "core/vosttask.h"
#include "platform/disc/disc.h"
#include "state/h_cmdsum.h"
#include "state/h_gmseq.h"
#include "state/m_title.h"
#include "state/vost_dat.h"

namespace {

bool start(benchmark::State& state) {
  if (!disc_set_root(benchDiscFolder().c_str())) {
    state.SkipWithError("no sample disc (build the sample_disc target or set VOST_DISC)");
    return false;
  }
  benchStartGame();
  return true;
}

// Runs frames until cond() holds (at most `limit`).
template <typename F>
bool run_until(F cond, int limit) {
  for (int i = 0; i < limit && !cond(); ++i) Idle();
  return cond();
}

void BM_TitleMenu(benchmark::State& state) {
  if (!start(state)) return;
  // A title after a game: its menu is up at once, without the logos and the opening picture.
  if (!run_until([] { return H_GAME_SEQ_ID != nullptr; }, 200)) std::abort();
  static_cast<GmSeqWork*>(H_GAME_SEQ_ID->data)->logos = 1;
  if (!run_until(
          [] {
            ProcessRecord* t = searchProcessName("M_TitleDraw");
            return t && static_cast<TitleDrawWork*>(t->data)->state == 9;
          },
          600))
    std::abort();
  benchRunFrames(state);
  benchStopGame();
}
BENCHMARK(BM_TitleMenu)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0));

ProcWord stay(ProcessRecord*) { return PROC_CONTINUE; }

void BM_HubInTheRoom(benchmark::State& state) {
  if (!start(state)) return;
  if (!run_until([] { return H_GAME_SEQ_ID != nullptr; }, 200)) std::abort();
  killProcess(H_GAME_SEQ_ID);
  for (int i = 0; i < 3; ++i) Idle();
  Init_StBuff();
  ProcessRecord* owner = regProcess__(nullptr, 2113, "bench owner", stay, nullptr, nullptr);
  ProcessRecord* hub = start2H_CmdSumDraw(owner, 0);
  if (!hub || !run_until([&] { return static_cast<CmdSumWork*>(hub->data)->state == 3; }, 200)) std::abort();
  benchRunFrames(state);
  benchStopGame();
}
BENCHMARK(BM_HubInTheRoom)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0));

}  // namespace
