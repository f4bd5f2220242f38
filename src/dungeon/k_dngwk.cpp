/*
 * Keeps the one dungeon record in static storage and hands out its address, so the dungeon's
 * processes find each other through it. Object queries run from a status entity to its list entry
 * and from there to the model. The impassable cells form a doubly linked heap list whose head lies
 * in the record, and adding or removing a cell also informs battle, so both views change together.
 * The clear functions zero bytes without freeing nodes or ending processes, so k_clearImpass has
 * to come before them.
 */
#include "dungeon/k_dngwk.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "state/vost_dat.h"

namespace {
DngWk dngWk;
}  // namespace

DngWk* k_getDngWk() { return &dngWk; }

// The boundary is the offset of rope: a field placed before it in DngWk is reset when a visit
// starts, one placed after it survives.
void k_clearDngWkVisit() { std::memset(static_cast<void*>(&dngWk), 0, offsetof(DngWk, rope)); }
void k_clearDngWkAll() { std::memset(static_cast<void*>(&dngWk), 0, sizeof dngWk); }

u32 k_dngeonGetStatus() { return dngWk.status; }

void k_dngeonSetStatus(u32 bits) {
  // Leaving freezes everything at once, so nothing moves during the fade-out.
  k_negoSetActive(dngWk.nego, 0);
  // Bits accumulate: a request of 1 followed by 4 leaves 5, so a reader has to test single bits.
  dngWk.status |= bits;
}

s32* k_dngDffFailCounter() {
  DngWk* w = k_getDngWk();
  // An out-of-range world slot falls back to 0, so the caller gets a counter it can write to.
  const s32 slot = w->worldSlot >= 0 && w->worldSlot < DNG_WORLD_SLOTS ? w->worldSlot : 0;
  return &w->failedModels[slot];
}

// ---- the object buffer ----

namespace {

void print_cbuff_list() {
  std::printf("\n\n<< cbuff list(object) >>\n\n");
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e) {
    if (!St_GetExist(e)) continue;
    const u32 id = St_GetObjectId(e);
    const DngObjEntry* entry = k_searchDngObject_fromcbufid(e);
    const s32 model = entry && entry->first ? k_dffGetId(entry->first) : 0;
    std::printf("%d:0x%x: id = %d (%d, %d, %d, %d) dir = %d inf = %d sw = %d lock = %d", e, id, model,
                St_GetGlobalMapId(e), St_GetLocalMapId(e), St_Get2D_X(e), St_Get2D_Y(e), St_GetDir(e),
                St_GetInfoId(e), St_GetSwitchPos(e), St_GetLockStat(e));
    if (id & DNG_OBJID_DOOR) std::printf(" DOOR");
    else if (id & DNG_OBJID_CLONE) std::printf(" CLONE");
    std::printf("\n");
  }
}

}  // namespace

// Reserves nothing: until the caller makes the entity exist, a second call returns the same
// number.
s32 k_searchEmptyObjectCbuff() {
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e)
    if (!St_GetExist(e)) return e;
  print_cbuff_list();
  VOST_ABORT("temporary cbuff is full!!!");
  return -1;
}

RpClump* k_getCBufObjectClump(u16 entity) {
  const DngObjEntry* entry = k_searchDngObject_fromcbufid(entity);
  if (!entry || !entry->first) return nullptr;
  if (!(k_dffGetStatus(entry->first) & 0x8000u)) return nullptr;
  const u32 id = St_GetObjectId(entity);
  // A clone shares its entry's model, so its clump is chosen by index: id 0x43000005 is clone 3 of
  // list entry 5.
  if (id & DNG_OBJID_CLONE) return k_dffGetCloneClump(entry->first, s32((id >> 24) & 0xF));
  return k_dffGetClump(entry->first);
}

s32 k_getDungeonObjectCloneNum() {
  const s32 slot = dngWk.worldSlot;
  if (slot < 0 || slot >= DNG_WORLD_SLOTS) return 0;
  s32 n = 0;
  // The count is capped at the array's size so that the loop stays inside the list.
  const s32 objects = dngWk.objectNum[slot] < DNG_OBJECT_MAX ? dngWk.objectNum[slot] : DNG_OBJECT_MAX;
  for (s32 i = 0; i < objects; ++i)
    if (dngWk.object[slot][i].first) n += k_dffGetCloneNum(dngWk.object[slot][i].first);
  return n;
}

s32 k_getDungeonObjectNum() {
  const s32 slot = dngWk.worldSlot;
  if (slot < 0 || slot >= DNG_WORLD_SLOTS) return 0;
  return dngWk.objectNum[slot] + dngWk.doorNum[slot] + k_getDungeonObjectCloneNum();
}

s32 k_checkTempCbuffImpass(u16 entity) {
  return k_searchDngObjectImpass(St_GetLocalMapId(entity), St_Get2D_X(entity), St_Get2D_Y(entity), 0);
}

// ---- the impassable cells ----

Impass* k_searchImpass(u16 lmap, u16 x, u16 y, s32 mode) {
  for (Impass* p = dngWk.impass; p; p = p->next) {
    if (mode == 1 && p->temporary) continue;
    if (p->lmap == lmap && p->x == x && p->y == y) return p;
  }
  return nullptr;
}

// Returns 0 both for a cell already listed, whose temporary mark then stays as it was, and for a
// failed allocation.
s32 k_AddImpass(u16 lmap, u16 x, u16 y, s32 temporary) {
  if (k_searchImpass(lmap, x, y, 0)) return 0;
  auto* r = static_cast<Impass*>(custom_malloc(sizeof(Impass), MEM_CATEGORY_GAME, "k_dngWk", __LINE__));
  if (!r) {
    // Battle is told nothing of a cell the list does not hold.
    VOST_ASSERT_FAIL();
    return 0;
  }
  r->lmap = lmap;
  r->x = x;
  r->y = y;
  r->temporary = temporary == 1 ? 1 : 0;
  r->next = nullptr;
  D_BTLWK_RegisterTrans(1, lmap, x, y, 1);
  // Appending at the tail keeps insertion order, which is the order k_searchImpass2 counts in.
  Impass* tail = dngWk.impass;
  while (tail && tail->next) tail = tail->next;
  r->prev = tail;
  if (tail) tail->next = r;
  else dngWk.impass = r;
  return 1;
}

s32 k_deleteImpass(u16 lmap, u16 x, u16 y) {
  Impass* r = k_searchImpass(lmap, x, y, 0);
  if (!r) return 0;
  D_BTLWK_RegisterTrans(0, lmap, x, y, 1);
  // A node without a predecessor is the head, so the record's own pointer has to move on.
  if (r->prev) r->prev->next = r->next;
  else dngWk.impass = r->next;
  if (r->next) r->next->prev = r->prev;
  custom_free(r);
  return 1;
}

void k_clearImpass() {
  Impass* p = dngWk.impass;
  // The head is detached first, so a search made while the nodes are being freed finds an empty
  // list, not a released cell.
  dngWk.impass = nullptr;
  while (p) {
    Impass* next = p->next;
    D_BTLWK_RegisterTrans(0, p->lmap, p->x, p->y, 1);
    custom_free(p);
    p = next;
  }
}

s32 k_getImpassNum() {
  s32 n = 0;
  for (Impass* p = dngWk.impass; p; p = p->next) ++n;
  return n;
}

// Counts from 0; a negative number or one past the end gives null.
Impass* k_searchImpass2(s32 n) {
  if (n < 0) return nullptr;
  Impass* p = dngWk.impass;
  while (p && n-- > 0) p = p->next;
  return p;
}

s32 searchEnemyArea(u16 lmap, u16 x, u16 y) {
  for (u16 e = 1; e <= 11; ++e) {
    if (!St_GetExist(e)) continue;
    BtlCellPos list[9] = {};
    s32 count = 0;
    D_BTLCTL_GetEnemyPositionList(e, list, &count);
    // An enemy may cover several cells; the count is cut to the nine the array holds before it is
    // read.
    if (count > 9) count = 9;
    for (s32 i = 0; i < count; ++i)
      if (list[i].lmap == lmap && list[i].x == x && list[i].y == y) return 1;
  }
  return 0;
}

ProcessRecord* k_dngGetCameraCtrl() { return k_getDngWk()->cameraCtl; }
ProcessRecord* k_dngGetFrameCtrl() { return k_getDngWk()->frameCtl; }
ProcessRecord* k_dngGetGoggleProc() { return k_getDngWk()->goggle; }
ProcessRecord* k_dngGetRadarProc() { return k_getDngWk()->radar; }
ProcessRecord* k_dngGetCmdIconProc() { return k_getDngWk()->cmdIcon; }
s32 k_dngGetFogLevel() { return k_getDngWk()->fogLevel; }
void k_dngSetFogLevel(s32 level) { k_getDngWk()->fogLevel = level < 0 ? 0 : level > 3 ? 3 : level; }

s32 k_roomNameShown() {
  ProcessRecord* p = k_getDngWk()->roomName;
  return p && existProcess(p) && std::strcmp(p->name, "M_BtlEffDraw") == 0 ? 1 : 0;
}
