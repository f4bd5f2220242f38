// Frames per second of the house and dungeon item screens while their pages turn (five panels
// sliding off and five sliding in, every 40 frames), against the console's 60; beside them the
// dungeon screen at rest, the figure a page turn could hide behind.
#include <benchmark/benchmark.h>

#include "core/hh_pad.h"
#include "core/vosttask.h"
#include "game_frames.h"
#include "items/h_item.h"
#include "platform/disc/disc.h"
#include "platform/pad/pad.h"
#include "state/h_gmseq.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

ProcWord stay(ProcessRecord*) { return PROC_CONTINUE; }

template <typename F>
bool run_until(F cond, int limit) {
  for (int i = 0; i < limit && !cond(); ++i) Idle();
  return cond();
}

// The game up with its sequence held, the bag full of sample items, the screen open and waiting.
ProcessRecord* open(benchmark::State& state, ProcessRecord* (*start)(ProcessRecord*), const char* name) {
  if (!disc_set_root(benchDiscFolder().c_str())) {
    state.SkipWithError("no sample disc (build the sample_disc target or set VOST_DISC)");
    return nullptr;
  }
  benchStartGame();
  if (!run_until([] { return searchProcessName("H_GameSeqDraw") != nullptr; }, 400)) std::abort();
  setProcessFlag(searchProcessName("H_GameSeqDraw"), PROC_FLAG_STOPPED, 2);
  for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) {
    const u16 item = u16(s < 5 ? (s == 3 ? 113 : s == 4 ? 156 : s * 55 % 109) : 200 + s);
    St_SetItemId(s, item);
    St_SetItemNum(s, 1);
    St_CopyItemData(s, item);
  }
  for (u16 id = 200; id < 260; ++id) St_SetRoomItemNum(id, 3);
  ProcessRecord* owner = regProcess__(nullptr, 2113, "bench owner", stay, nullptr, nullptr);
  ProcessRecord* screen = start(owner);
  if (!screen || !run_until([&] { return searchProcessName(name) && searchProcessName("H_ItemScn1CurDraw"); }, 600))
    std::abort();
  for (int i = 0; i < 60; ++i) Idle();
  return screen;
}

// R2 runs the cursor down a page (and on to the next) for half of 80 frames, L2 back up for the rest.
void turn_pages(u64 frame) {
  const u64 t = frame % 40;
  const u16 key = (frame / 160) % 2 ? PAD_L2 : PAD_R2;
  pad_host_set_state(0, t < 2 ? key : 0, 128, 128, 128, 128);
}

void run(benchmark::State& state, ProcessRecord* (*start)(ProcessRecord*), const char* name, bool turning) {
  ProcessRecord* screen = open(state, start, name);
  if (!screen) return;
  benchRunFrames(state, turning ? turn_pages : nullptr);
  if (!existProcess(screen)) state.SkipWithError("the measured screen ended during the run");
  pad_host_reset();
  benchStopGame();
}

void BM_HouseItemPageTurns(benchmark::State& state) {
  run(state, startH_HouseItemScreen, "H_HouseItemScreenDraw", true);
}
BENCHMARK(BM_HouseItemPageTurns)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_DngItemPageTurns(benchmark::State& state) { run(state, startH_DmgItemScreen, "H_DngItemScreenDraw", true); }
BENCHMARK(BM_DngItemPageTurns)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_DngItemAtRest(benchmark::State& state) { run(state, startH_DmgItemScreen, "H_DngItemScreenDraw", false); }
BENCHMARK(BM_DngItemAtRest)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace
