// A battle frame on the sample disc: area 63 entered from the afternoon visit, its battle begun by the
// area's set-up script (battle 0's resources, the kind-0 enemy and the trap), two more kind-0 enemies
// placed on the board, and two effects (20 and 44) played again on the enemies' cells whenever they
// end, through the hero's turn; the goal is at least 5 times real time on one core.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game_frames.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_effctl.h"
#include "core/vost.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "engine/core/rwmatrix.h"
#include "platform/disc/disc.h"
#include "state/vost_dat.h"

namespace {

struct Battle {
  void* effect[2] = {};
  RwMatrix at[2];
};

bool until(bool (*cond)(), int limit) {
  for (int i = 0; i < limit; ++i) {
    if (cond()) return true;
    Idle();
  }
  return cond();
}

bool in_hero_turn() {
  const BtlWork* w = D_BTLCTL_GetBtlWork();
  return w && w->state == 7 && D_BTLWK_EnebleHeroMove() && (w->flags & 0x2);
}

Battle& battle() {
  static Battle b;
  b = Battle{};
  if (!disc_set_root(benchDiscFolder().c_str())) std::abort();
  if (!vostHarnessUp()) std::abort();
  for (int i = 0; i < 400 && !searchProcessName("H_GameSeqDraw"); ++i) Idle();
  if (ProcessRecord* seq = searchProcessName("H_GameSeqDraw")) setProcessFlag(seq, PROC_FLAG_STOPPED, 2);
  // The hero lives through any strike while the bench runs.
  St_SetParamHp(ST_PC_ID, 200);
  St_SetMaxHp(0, 2000);
  St_SetHp(0, 2000);
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  for (int i = 0; i < 3000 && k_dungeonMainState(main) < 8; ++i) Idle();
  if (k_dungeonMainState(main) < 8) std::abort();
  if (!k_reqAreaRead_(k_getDngWk()->areaCtl, 63, 0, 2, 3, 1)) std::abort();
  if (!until([] { return D_BTLCTL_RunningBattle() == 1; }, 1500)) std::abort();
  // Two more of the kind the loaded group holds, taken into the running battle.
  D_BTLCTL_SetEnemy(3, 0, 0, 6, 6, 0);
  D_BTLCTL_SetEnemy(4, 0, 0, 1, 1, 2);
  if (!until(in_hero_turn, 1500)) std::abort();
  D_EFFCTL_Load(20);
  D_EFFCTL_Load(44);
  if (!until([] { return D_EFFCTL_SyncLoad(20) == 0 && D_EFFCTL_SyncLoad(44) == 0; }, 600)) std::abort();
  b.effect[0] = D_EFFCTL_CreateInstance(20, 1);
  b.effect[1] = D_EFFCTL_CreateInstance(44, 1);
  if (!b.effect[0] || !b.effect[1]) std::abort();
  for (int i = 0; i < 600 && (D_EFFCTL_SyncInstance(b.effect[0]) || D_EFFCTL_SyncInstance(b.effect[1])); ++i) Idle();
  const s32 cells[2][2] = {{5, 3}, {6, 6}};
  for (int e = 0; e < 2; ++e) {
    RwMatrixSetIdentity(&b.at[e]);
    b.at[e].pos = RwV3d{2.0f * f32(cells[e][0]), 0.5f, 2.0f * f32(cells[e][1])};
  }
  return b;
}

Battle* g_battle = nullptr;

// The effects start again as soon as they end.
void replay(u64) {
  for (int e = 0; e < 2; ++e)
    if (!D_EFFCTL_Sync(g_battle->effect[e], 0)) D_EFFCTL_Request(g_battle->effect[e], 0, nullptr, &g_battle->at[e]);
}

void BM_BattleFrameThreeEnemiesTwoEffects(benchmark::State& state) {
  Battle& b = battle();
  g_battle = &b;
  s32 enemies = 0;
  if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
    for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next) enemies += n->target->type == BTLTRG_ENEMY;
  benchRunFrames(state, replay);
  state.counters["effects"] = double(D_EFFCTL_Sync(b.effect[0], 0) + D_EFFCTL_Sync(b.effect[1], 0));
  state.counters["enemies"] = double(enemies);
  state.counters["battle"] = double(D_BTLCTL_RunningBattle());
  g_battle = nullptr;
  benchStopGame();
}
BENCHMARK(BM_BattleFrameThreeEnemiesTwoEffects)->MinTime(benchMinTime(3.0))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
