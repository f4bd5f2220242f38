// A battle frame on the sample disc: area 63 entered from the afternoon visit, its battle begun by the
// area's set-up script (battle 0's resources, the kind-0 enemy and the trap), two more kind-0 enemies
// placed on the board, and two effects (20 and 44) played again on the enemies' cells whenever they
// end, through the hero's turn; the goal is at least 5 times real time on one core.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "area63_battle.h"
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

using area63::in_hero_turn;
using area63::until;

Battle& battle() {
  static Battle b;
  b = Battle{};
  area63::enter_battle([] {});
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
