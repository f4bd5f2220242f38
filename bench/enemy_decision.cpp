// One enemy decision (the "ACTSET" job's work) on area 63 of the sample disc: the attack roll, the
// attack search and its scores over the attack's area, the move target over the whole board and
// the traced walk into the action queue. The goal is 2 ms a decision; beside it, how far below the
// goal it runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


#include "btl_board.h"
#include "battle/d_btlact.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_trnem.h"
#include "battle/pending.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "platform/ee/memory.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"

namespace {

// The hit map of area 63 from its pack on the sample disc: entries of a 252-byte name, a size and
// the data padded to 64 bytes.
Hit2DMap* area63() {
  // Run from the build folder, or where VOST_BINARY_DIR names it.
  const char* dir = std::getenv("VOST_BINARY_DIR");
  const std::string path = std::string(dir ? dir : ".") + "/disc/3D/DUNGEON/PACK/DNG063.BIN";
  std::vector<u8> d;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
  }
  for (size_t o = 0; o + 256 <= d.size();) {
    char name[253] = {};
    std::memcpy(name, &d[o], 252);
    if (!name[0]) break;
    u32 size = 0;
    std::memcpy(&size, &d[o + 252], 4);
    if (o + 256 + size > d.size()) break;
    if (std::strcmp(name, "DHIT063.BIN") == 0) {
      char why[96];
      return k_decodeHit2D(&d[o + 256], size, why, sizeof why);
    }
    o += 256 + (size_t(size) + 63) / 64 * 64;
  }
  return nullptr;
}

void BM_EnemyDecisionArea63(benchmark::State& state) {
  btlbench::Quiet q;
  btlbench::Board board(area63());
  if (!board.ok) {
    state.SkipWithError("area 63 is not on the sample disc");
    return;
  }
  BtlCtlWork* w = D_BTLCTL_GetCtlWork();
  BtlTarget* hero = board.hero;
  hero->lmap = 0, hero->x = 1, hero->y = 1, hero->dir = 2;
  // The kind-0 enemy in the far corner, facing the hero's side: it walks and strikes.
  BtlTarget* e = D_BTLTRG_CreateEnemy(3, 0);
  e->lmap = 0, e->x = 6, e->y = 6, e->dir = 0;
  D_BTLCTL_RegistTarget(e);
  D_BTLTRG_InitBattle(hero);
  D_BTLTRG_InitBattle(e);
  btlbench::field(hero);
  btlbench::field(e);
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  bw->actor = e;
  auto* queue = static_cast<BtlActExec*>(w->actQueue);
  s32 actions = 0;
  double total = 0.0;
  for (auto _ : state) {
    D_BTLACT_CanselAllAction(queue);
    const auto t0 = std::chrono::steady_clock::now();
    D_TRNEM_EnemyMvSetAct(0);
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    total += s;
    state.SetIterationTime(s);
    actions = (queue->tail - queue->head + queue->capacity) % queue->capacity;
  }
  state.counters["actions"] = actions;
  state.counters["x_goal"] = total > 0.0 ? 0.002 / (total / double(state.iterations())) : 0.0;
  D_BTLACT_CanselAllAction(queue);
  bw->actor = nullptr;
}
BENCHMARK(BM_EnemyDecisionArea63)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
