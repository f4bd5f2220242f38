// Area 63's battle on the sample disc for the battle benches: the game up without its sequence, the
// hero given HP to live through any strike, the afternoon visit entered, area 63 read (its set-up
// begins the battle with battle 0's kind-0 enemy and its trap) and two more kind-0 enemies placed on
// the board; it returns once the hero's turn takes input.
#pragma once
#include <cstdlib>

#include "battle/d_btlctl.h"
#include "battle/d_btlwk.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "game_frames.h"
#include "platform/disc/disc.h"
#include "state/vost_dat.h"

namespace area63 {

inline bool until(bool (*cond)(), int limit) {
  for (int i = 0; i < limit; ++i) {
    if (cond()) return true;
    Idle();
  }
  return cond();
}

inline bool in_hero_turn() {
  const BtlWork* w = D_BTLCTL_GetBtlWork();
  return w && w->state == 7 && D_BTLWK_EnebleHeroMove() && (w->flags & 0x2);
}

// `before_visit` runs once the game is up, before the visit starts (the hero's equipment).
template <typename BeforeVisit>
void enter_battle(BeforeVisit before_visit) {
  if (!disc_set_root(benchDiscFolder().c_str())) std::abort();
  if (!vostHarnessUp()) std::abort();
  for (int i = 0; i < 400 && !searchProcessName("H_GameSeqDraw"); ++i) Idle();
  if (ProcessRecord* seq = searchProcessName("H_GameSeqDraw")) setProcessFlag(seq, PROC_FLAG_STOPPED, 2);
  St_SetParamHp(ST_PC_ID, 200);
  St_SetMaxHp(0, 2000);
  St_SetHp(0, 2000);
  before_visit();
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  for (int i = 0; i < 3000 && k_dungeonMainState(main) < 8; ++i) Idle();
  if (k_dungeonMainState(main) < 8) std::abort();
  if (!k_reqAreaRead_(k_getDngWk()->areaCtl, 63, 0, 2, 3, 1)) std::abort();
  if (!until([] { return D_BTLCTL_RunningBattle() == 1; }, 1500)) std::abort();
  D_BTLCTL_SetEnemy(3, 0, 0, 6, 6, 0);
  D_BTLCTL_SetEnemy(4, 0, 0, 1, 1, 2);
  if (!until(in_hero_turn, 1500)) std::abort();
}

}  // namespace area63
