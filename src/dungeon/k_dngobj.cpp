#include "dungeon/k_dngobj.h"

#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"
#include "state/vost_dat.h"

DngObjEntry* k_searchDngObject_fromcbufid(u16 entity) {
  if (!St_GetExist(entity)) return nullptr;
  DngWk* wk = k_getDngWk();
  const s32 slot = wk->worldSlot;
  if (slot < 0 || slot >= DNG_WORLD_SLOTS) return nullptr;
  const u32 id = St_GetObjectId(entity);
  const u32 index = id & DNG_OBJID_INDEX;
  // The index comes from the status store, which a save or a script may have filled: it must name
  // an entry of the list, not the words after it.
  if (id & DNG_OBJID_DOOR) return index < u32(DNG_DOOR_MAX) ? &wk->door[slot][index] : nullptr;
  return index < u32(DNG_OBJECT_MAX) ? &wk->object[slot][index] : nullptr;
}

s32 k_searchDngObjectImpass(u16 lmap, u16 x, u16 y, s32 flag) {
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e) {
    if (!St_GetExist(e)) continue;
    if (St_GetLocalMapId(e) != lmap || St_Get2D_X(e) != x || St_Get2D_Y(e) != y) continue;
    DngObjEntry* entry = k_searchDngObject_fromcbufid(e);
    if (!entry || !entry->first) continue;
    const u32 st = k_dffGetStatus(entry->first);
    if ((st & 0x100000u) && (st & 0x8000u)) return 1;
    if ((st & 0x200000u) && flag == 0) return 1;
  }
  return 0;
}
