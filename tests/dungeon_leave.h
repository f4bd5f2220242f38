// The dungeon visit left as the sample story's player leaves it in the game-sequence tests: once the
// visit is in play, the odd days' entrance goes on to the episode's end room, and every other area back
// to the school.
#pragma once
#include "dungeon/k_area.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_nego.h"
#include "state/vost_dat.h"

inline void LeaveDungeonVisit() {
  if (!k_existDungeon()) return;
  DngWk* wk = k_getDngWk();
  if (wk->status || !wk->nego || k_negoGetActive(wk->nego) != NEGO_NORMAL || !wk->areaCtl ||
      k_getAreaReadStatus(wk->areaCtl))
    return;
  if (St_GetGlobalMapId(0) == 1) k_reqAreaRead_(wk->areaCtl, 65, 0, 3, 3, 1);
  else k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
}
