#include "dungeon/k_dngobj.h"

#include <initializer_list>

#include "core/vosttask.h"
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

namespace {

bool slot_ok(s32 slot) { return slot >= 0 && slot < DNG_WORLD_SLOTS; }
s32 bounded(s32 n, s32 cap) { return n < 0 ? 0 : n > cap ? cap : n; }

bool model_matches(ProcessRecord* m, s32 modelId, s32 userNo) {
  if (!m || k_dffGetId(m) != modelId) return false;
  if (userNo < 0) return true;
  const auto* usr = static_cast<const s32*>(k_dffGetUsrData(m));
  return usr && usr[0] == userNo;
}

// Frees the entities of the area the player is in that stand for list entry `index` (doors with the
// door bit): the entry's own and every clone of it, over the whole object buffer.
void free_entities(u32 index, bool door) {
  const u16 map = St_GetGlobalMapId(0);
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e) {
    if (!St_GetExist(e) || St_GetGlobalMapId(e) != map) continue;
    const u32 id = St_GetObjectId(e);
    if (((id & DNG_OBJID_DOOR) != 0) != door || (id & DNG_OBJID_INDEX) != index) continue;
    St_SetExist(e, 0);
    St_ClearTmpCbuf(e);
  }
}

}  // namespace

DngObjEntry* k_searchDngObject(s32 modelId, s32 userNo, s32 slot) {
  if (!slot_ok(slot)) return nullptr;
  DngWk* wk = k_getDngWk();
  for (s32 i = 0; i < bounded(wk->objectNum[slot], DNG_OBJECT_MAX); ++i)
    if (model_matches(wk->object[slot][i].first, modelId, userNo)) return &wk->object[slot][i];
  for (s32 i = 0; i < bounded(wk->doorNum[slot], DNG_DOOR_MAX); ++i)
    if (model_matches(wk->door[slot][i].first, modelId, userNo)) return &wk->door[slot][i];
  return nullptr;
}

ProcessRecord* k_searchDngDrDff_key(u32 key, s32 slot) {
  if (!slot_ok(slot)) return nullptr;
  DngWk* wk = k_getDngWk();
  for (s32 i = 0; i < bounded(wk->doorNum[slot], DNG_DOOR_MAX); ++i) {
    ProcessRecord* m = wk->door[slot][i].first;
    const auto* usr = m ? static_cast<const u32*>(k_dffGetUsrData(m)) : nullptr;
    if (usr && usr[1] == key) return m;
  }
  return nullptr;
}

s32 k_destroyDngDff(ProcessRecord* model) {
  if (!model) return 0;
  DngWk* wk = k_getDngWk();
  for (s32 slot = 0; slot < DNG_WORLD_SLOTS; ++slot) {
    const s32 n = bounded(wk->objectNum[slot], DNG_OBJECT_MAX);
    for (s32 i = 0; i < n; ++i) {
      if (wk->object[slot][i].first != model) continue;
      // The second model is the first's child and ends with it.
      killProcess(model);
      for (s32 k = i; k + 1 < n; ++k) wk->object[slot][k] = wk->object[slot][k + 1];
      wk->object[slot][n - 1] = DngObjEntry{};
      wk->objectNum[slot] = n - 1;
      return 1;
    }
  }
  return 0;
}

void k_destroyDngDffAll(s32 slot) {
  if (!slot_ok(slot)) return;
  DngWk* wk = k_getDngWk();
  const s32 objects = bounded(wk->objectNum[slot], DNG_OBJECT_MAX), doors = bounded(wk->doorNum[slot], DNG_DOOR_MAX);
  for (s32 i = 0; i < objects; ++i)
    if (ProcessRecord* m = wk->object[slot][i].first; m && (k_dffGetStatus(m) & 0x10000000u)) k_dffSetUnlink(m);
  for (s32 i = 0; i < doors; ++i)
    if (ProcessRecord* m = wk->door[slot][i].first; m && (k_dffGetStatus(m) & 0x10000000u)) k_dffSetUnlink(m);
  for (ProcessRecord*& m : wk->pack[slot]) {
    if (m) killProcess(m);
    m = nullptr;
  }
  for (s32 i = 0; i < objects; ++i) {
    free_entities(u32(i), false);
    for (ProcessRecord* m : {wk->object[slot][i].first, wk->object[slot][i].second})
      if (m) killProcess(m);
    wk->object[slot][i] = DngObjEntry{};
  }
  for (s32 i = 0; i < doors; ++i) {
    free_entities(u32(i), true);
    for (ProcessRecord* m : {wk->door[slot][i].first, wk->door[slot][i].second})
      if (m) killProcess(m);
    wk->door[slot][i] = DngObjEntry{};
  }
  for (ProcessRecord*& m : wk->wall[slot]) {
    if (m) killProcess(m);
    m = nullptr;
  }
  for (ProcessRecord*& p : wk->pt[slot]) {
    if (p) killProcess(p);
    p = nullptr;
  }
  wk->packNum[slot] = wk->objectNum[slot] = wk->doorNum[slot] = wk->wallNum[slot] = wk->ptNum[slot] = 0;
  wk->failedModels[slot] = 0;
}
