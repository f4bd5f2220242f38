// The developer menu's dungeon viewer: a visit of the map its number item names, from a random
// start, run in the menu's place.
#include "core/d_sysm.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/pending.h"

ProcessRecord* k_createDungeonMain_forBromelCall(ProcessRecord* menu, intptr_t) {
  const SysmWord map = D_SYSMITM_HD_GetData(D_SYSM_GetCurItm(menu));
  ProcessRecord* p = k_createDungeonMain(D_SYSM_GetParent(menu), u16(map), -1, -1, -1, -1);
  D_SYSM_SetRunProc(menu, p);
  return p;
}
