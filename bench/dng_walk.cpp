// A frame of the afternoon visit in area 62 on the sample disc: the drawn world, the collision world,
// the area's models and the rope gun's, the stage fog, the player walking (a step or a turn every
// frame it can) and the follow camera; the goal is at least 5 times real time on one core. Beside it
// the player's collision queries against the area's own collision world: the sphere sweep of a step
// or a frame of gravity and the camera's floor probe, 10 us or less each.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game_frames.h"
#include "core/vost.h"
#include "dungeon/k_collision.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_nego.h"
#include "engine/core/rwcore.h"
#include "engine/plugins/rpcollis.h"
#include "platform/disc/disc.h"
#include "platform/gs/gs.h"
#include "state/vost_dat.h"

namespace {

struct Visit {
  ProcessRecord* main = nullptr;
  std::vector<RwV3d> places;
  s32 models = 0;
};

// The visit in play; each benchmark brings the game up and down, so that no console thread outlives it
// at exit.
Visit& visit() {
  static Visit v;
  v = Visit{};
  if (!disc_set_root(benchDiscFolder().c_str())) std::abort();
  if (!vostHarnessUp()) std::abort();
  for (int i = 0; i < 400 && !searchProcessName("H_GameSeqDraw"); ++i) Idle();
  if (ProcessRecord* seq = searchProcessName("H_GameSeqDraw")) setProcessFlag(seq, PROC_FLAG_STOPPED, 2);
  v.main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  for (int i = 0; i < 3000 && k_dungeonMainState(v.main) < 8; ++i) Idle();
  if (k_dungeonMainState(v.main) < 8) std::abort();
  const DngWk* wk = k_getDngWk();
  const s32 slot = activeWorldIdx;
  v.models = wk->packNum[slot] + wk->doorNum[slot] * 2 + wk->objectNum[slot] + wk->wallNum[slot] + 3;
  // Places over the hall's floor cells, some near its walls.
  std::mt19937 rng(62);
  std::uniform_int_distribution<int> cell(1, 10);
  std::uniform_real_distribution<float> off(-0.9f, 0.9f);
  for (int i = 0; i < 256; ++i)
    v.places.push_back({2.0f * float(cell(rng)) + off(rng), 0.85f, 2.0f * float(cell(rng)) + off(rng)});
  return v;
}

// The pad walks the hall: forward while it can, a left turn whenever a step is refused.
void walkPad(u64 frame) {
  const FrameCtrl* f = k_frameGetCtrl(k_getDngWk()->frameCtl);
  static u32 lastWalk = 0;
  u16 buttons = PAD_UP;
  if (f && f->walkCount == s32(lastWalk) && f->state == 3 && frame % 64 == 63) buttons = PAD_LEFT;
  if (f) lastWalk = u32(f->walkCount);
  pad_host_set_state(0, buttons, 128, 128, 128, 128);
}

// Argument: the widest span loops the rasteriser may use (16 with AVX-512 where the processor has it,
// 8 AVX2 alone).
void BM_WalkFrameArea62(benchmark::State& state) {
  Visit& v = visit();
  gs_set_span_lanes(u32(state.range(0)));
  benchRunFrames(state, walkPad);
  gs_set_span_lanes(16);
  state.counters["models"] = double(v.models);
  benchStopGame();
}
BENCHMARK(BM_WalkFrameArea62)->Arg(16)->Arg(8)->MinTime(benchMinTime(3.0))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SphereSweepArea62(benchmark::State& state) {
  Visit& v = visit();
  size_t i = 0, met = 0;
  for (auto _ : state) {
    const RwV3d& p = v.places[i++ & 255];
    RwV3d d{0.05f, -0.01f, 0.07f};
    met += size_t(k_collisionSphere(&p, &d, 0.8f));
    benchmark::DoNotOptimize(d);
  }
  state.counters["met"] = benchmark::Counter(double(met), benchmark::Counter::kAvgIterations);
  benchStopGame();
}
BENCHMARK(BM_SphereSweepArea62)->MinTime(benchMinTime(0.5));

void BM_FloorProbeArea62(benchmark::State& state) {
  Visit& v = visit();
  size_t i = 0, met = 0;
  for (auto _ : state) {
    const RwV3d& p = v.places[i++ & 255];
    RwLine line{{p.x + 0.7f, p.y + 1.0f, p.z}, {p.x + 0.7f, p.y - 5.0f, p.z}};
    RwV3d out;
    met += size_t(k_collisionLine(&line, &out));
    benchmark::DoNotOptimize(out);
  }
  state.counters["met"] = benchmark::Counter(double(met), benchmark::Counter::kAvgIterations);
  benchStopGame();
}
BENCHMARK(BM_FloorProbeArea62)->MinTime(benchMinTime(0.5));

}  // namespace
