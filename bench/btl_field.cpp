// The battle's reach fields on a board of three layers of 24 x 24 cells: the hero's full field, the
// update of a field after one step of a body of 3 x 3 cells, and the widest square area a weapon
// asks for (shape 5, range 7). Beside each, what it is measured against: the update beside the full
// computation it saves, so that a slow update cannot hide.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>


#include "btl_board.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "platform/ee/memory.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"

namespace {

constexpr u16 kSide = 24;
constexpr u16 kLayers = 3;

void put16(std::vector<u8>& b, u32 v) { b.push_back(u8(v)), b.push_back(u8(v >> 8)); }
void put32(std::vector<u8>& b, u32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(u8(v >> (8 * i)));
}

// Floors with a wall every seventh cell of every fifth row, a link between the layers in each
// layer's corner and drop cells over the lower layers.
Hit2DMap* board() {
  std::vector<u8> b;
  put16(b, 0), put16(b, HIT2D_VERSION), put16(b, 62), put16(b, kLayers);
  for (u16 l = 0; l < kLayers; ++l) put32(b, 0), put16(b, kSide), put16(b, kSide), put16(b, 0), put16(b, 0), put16(b, 0), put16(b, 0);
  for (u16 l = 0; l < kLayers; ++l)
    for (u16 y = 0; y < kSide; ++y)
      for (u16 x = 0; x < kSide; ++x) {
        u32 type = 0, param = 0;
        if (y % 5 == 2 && x % 7 == 3) type = HIT2D_SPECIAL;
        if (x == 0 && y == 0) type = HIT2D_LINK, param = u32((l + 1) % kLayers) << 16 | 1u << 8 | 1u;
        if (l > 0 && x == kSide - 2 && y % 6 == 1) type = HIT2D_DROP;
        const f32 h = 4.0f * f32(l);
        u32 hb;
        std::memcpy(&hb, &h, 4);
        put32(b, type), put32(b, param), put32(b, 0), put32(b, hb);
      }
  char why[96];
  return k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
}

using btlbench::Quiet;

// The board with the hero in its middle and a body of 3 x 3 cells on it, both with their fields.
struct Battle : btlbench::Board {
  Battle() : Board(board()) {
    hero->lmap = 0, hero->x = 12, hero->y = 12, hero->dir = 0;
    for (s32 k = 0; k < ENEMY_TBL_ROWS; ++k)
      if (EnemyTbl[k].size == 3) big = D_BTLTRG_CreateEnemy(1, k);
    big->lmap = 0, big->x = 6, big->y = 6, big->dir = 0;
    D_BTLCTL_RegistTarget(big);
    D_BTLTRG_InitBattle(big);
    D_BTLTRG_InitBattle(hero);
    full();
  }
  void full() { btlbench::field(hero); }
  BtlTarget* big = nullptr;
};

// Each benchmark brings its battle up and down, so that no job thread outlives it.

void BM_HeroFieldFull(benchmark::State& state) {
  Quiet q;
  Battle b;
  for (auto _ : state) {
    D_BTLWK_ResetTargetField(b.hero);
    D_BTLWK_CalculateTargetField(u32(uintptr_t(b.hero)));
  }
  state.counters["cells"] = kSide * kSide * kLayers;
}
BENCHMARK(BM_HeroFieldFull)->Unit(benchmark::kMicrosecond);

// One step of the 3 x 3 body (9 takes, 9 puts) replayed into the hero's field; the log's writing
// is the main thread's and is not timed.
void BM_UpdateOneStep(benchmark::State& state) {
  Quiet q;
  Battle b;
  s32 dir = 1;
  for (auto _ : state) {
    D_BTLWK_MoveStart(b.big);
    b.big->x = u16(b.big->x + dir);
    dir = -dir;
    D_BTLWK_MoveEnd(b.big);
    const auto t0 = std::chrono::steady_clock::now();
    D_BTLWK_UpdateTargetField(u32(uintptr_t(b.hero)));
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    b.big->lastTrans = b.hero->lastTrans;
    D_BTLWK_ReleaseTransLogs();
  }
}
BENCHMARK(BM_UpdateOneStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AreaShape5Range7(benchmark::State& state) {
  Quiet q;
  Battle b;
  s32 n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(D_BTLCTL_GetArea(0, 12, 12, 0, 5, 7, &n));
  state.counters["cells"] = n;
}
BENCHMARK(BM_AreaShape5Range7)->Unit(benchmark::kMicrosecond);

// A frame of a battle in the hero's turn against three enemies, the turn process, the control and
// the job thread's work in the vertical-blank wait: every 11th frame a 3 x 3 enemy steps (its take
// and put go to every field's update job) and every 33rd the hero's field is rebuilt from its cell,
// as a shot or a jump does. Beside it, how many times faster than the console's frame it runs.
void BM_BattleFrame(benchmark::State& state) {
  Quiet q;
  ee_memory_init();
  ee_kernel_init();
  Init_StBuff();
  k_clearDngWkAll();
  k_getDngWk()->hit2d = board();
  ProcessRecord* ctl = D_BTLCTL_StartProc(nullptr);
  BtlCtlWork* w = D_BTLCTL_GetCtlWork();
  w->hero->lmap = 0, w->hero->x = 12, w->hero->y = 12, w->hero->dir = 0;
  BtlTarget* big = nullptr;
  for (s32 k = 0; k < ENEMY_TBL_ROWS && !big; ++k)
    if (EnemyTbl[k].size == 3) big = D_BTLTRG_CreateEnemy(1, k);
  big->lmap = 0, big->x = 6, big->y = 6, big->dir = 0;
  D_BTLCTL_RegistTarget(big);
  D_BTLCTL_SetEnemy(2, 0, 0, 18, 18, 1);
  D_BTLCTL_SetEnemy(3, 0, 1, 5, 17, 2);
  D_BTLCTL_StartBattle();
  for (int i = 0; i < 200 && !(D_BTLCTL_GetBtlWork() && D_BTLCTL_GetBtlWork()->state == 7); ++i) {
    processMain();
    ee_wait_vsync();
  }
  s32 frame = 0, dir = 1;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (++frame % 11 == 0) {
      D_BTLWK_MoveStart(big);
      big->x = u16(big->x + dir);
      dir = -dir;
      D_BTLWK_MoveEnd(big);
    }
    if (frame % 33 == 0) D_BTLWK_ReqUpdateHeroField();
    processMain();
    ee_wait_vsync();
  }
  // The worker's jobs run on another host thread inside the wait: the wall clock is what counts.
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.counters["state"] = D_BTLCTL_GetBtlWork() ? D_BTLCTL_GetBtlWork()->state : -1;
  state.counters["x_realtime"] = wall > 0.0 ? (1.0 / 59.94) / (wall / double(frame)) : 0.0;
  D_BTLCTL_EndBattle();
  killProcess(ctl);
  for (int i = 0; i < 3; ++i) processMain();
  k_deleteHit2D(k_getDngWk()->hit2d);
  k_getDngWk()->hit2d = nullptr;
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
