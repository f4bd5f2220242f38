/*
 * Creates, finds and destroys the models of an area together with the status entities that stand
 * for them. createDff makes models from the file names in the area's pack, then walks the door
 * cells of the hit map and adds a door, an object or a clone for each. The lists are kept per
 * world slot in the shared DngWk record, and an entity's object id leads from the status store
 * back to its list entry. k_dngDffAllLoaded is polled until the models are ready, and
 * k_destroyDngDffAll empties a slot while the player's map id still names the area.
 */
#include "dungeon/k_dngobj.h"
#include "dungeon/k_brkwall.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/h_cdvd.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_area.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_spline.h"
#include "dungeon/k_world.h"
#include "particles/t_particle.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"
#include "state/vost_dat.h"

// Goes from a status entity to its list entry in the current world slot. A clone has no entry of
// its own: its id carries the index of its base, so the base's entry comes back. Null means no
// such entity, slot or entry.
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

// Returns 1 if something on the cell blocks the way. A model with bits 0x100000 and 0x8000 blocks
// regardless of the flag; one with 0x200000 blocks when the flag is 0. For a clone the status of
// its base model decides.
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
// Keeps a stored count within its array: with a cap of 8, -1 gives 0 and 9 gives 8.
s32 bounded(s32 n, s32 cap) { return n < 0 ? 0 : n > cap ? cap : n; }

// A negative userNo accepts any model of that id. Otherwise the first word of the model's user
// data must match, and a model without user data fails.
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
    // Door 3 and object 3 share index 3, so the door bit is compared as well. The clone bits are
    // masked out by the index, which is how the clones are caught too.
    if (((id & DNG_OBJID_DOOR) != 0) != door || (id & DNG_OBJID_INDEX) != index) continue;
    St_SetExist(e, 0);
    St_ClearTmpCbuf(e);
  }
}

}  // namespace

// Searches objects before doors and returns the first match, so an object wins over a door with
// the same id and number.
DngObjEntry* k_searchDngObject(s32 modelId, s32 userNo, s32 slot) {
  if (!slot_ok(slot)) return nullptr;
  DngWk* wk = k_getDngWk();
  for (s32 i = 0; i < bounded(wk->objectNum[slot], DNG_OBJECT_MAX); ++i)
    if (model_matches(wk->object[slot][i].first, modelId, userNo)) return &wk->object[slot][i];
  for (s32 i = 0; i < bounded(wk->doorNum[slot], DNG_DOOR_MAX); ++i)
    if (model_matches(wk->door[slot][i].first, modelId, userNo)) return &wk->door[slot][i];
  return nullptr;
}

// The key is the parameter of the door's hit cell, which make_door stores as the second word of
// the user data.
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

// Destroys one object model and closes the gap in its list. Doors are not searched: for a door, as
// for an unknown model, the result is 0.
s32 k_destroyDngDff(ProcessRecord* model) {
  if (!model) return 0;
  DngWk* wk = k_getDngWk();
  for (s32 slot = 0; slot < DNG_WORLD_SLOTS; ++slot) {
    const s32 n = bounded(wk->objectNum[slot], DNG_OBJECT_MAX);
    for (s32 i = 0; i < n; ++i) {
      if (wk->object[slot][i].first != model) continue;
      // The second model is the first's child and ends with it.
      killProcess(model);
      // With four entries and i = 1, entries 2 and 3 move down to 1 and 2, entry 3 is blanked and
      // the count becomes 3.
      for (s32 k = i; k + 1 < n; ++k) wk->object[slot][k] = wk->object[slot][k + 1];
      wk->object[slot][n - 1] = DngObjEntry{};
      wk->objectNum[slot] = n - 1;
      return 1;
    }
  }
  return 0;
}

// Empties the slot in a fixed order: unlink, then packs, objects, doors, walls and particles.
// Entities are matched against the player's current global map, so that id must not be reset
// beforehand.
void k_destroyDngDffAll(s32 slot) {
  if (!slot_ok(slot)) return;
  DngWk* wk = k_getDngWk();
  const s32 objects = bounded(wk->objectNum[slot], DNG_OBJECT_MAX), doors = bounded(wk->doorNum[slot], DNG_DOOR_MAX);
  // Models with this status bit are unlinked in a pass of their own, before the first process is
  // killed.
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
  // Walks the whole array instead of wallNum entries: walls sit at a place fixed by kind, so a
  // single wall may be at index 1.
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

// ---- the area's models ----

namespace {

constexpr const char* kPackDir = "3D/DUNGEON/PACK/";

// The directory takes 16 characters, so the 32 spare bytes leave room for any pack name and the
// terminator.
ProcessRecord* make_model(ProcessRecord* parent, const char* name, u32 priority) {
  char path[PAK_NAME_SIZE + 32];
  std::snprintf(path, sizeof path, "%s%s", kPackDir, name);
  return k_createDffCTL2(parent, path, priority);
}

// Asks whether the name can already be found among the loaded files. It is used for the optional
// second models, whose absence is normal.
bool loaded_file(const char* name) {
  char path[PAK_NAME_SIZE + 32];
  std::snprintf(path, sizeof path, "%s%s", kPackDir, name);
  return H_NameToPtrCDvd(path, nullptr) != nullptr;
}

// The status entity of a door, object or clone; false when the object buffer is full.
bool bind_entity(s32* out, u16 info, u32 objectId, u16 lmap, u16 x, u16 y, const RwV3d& pos, s32 dir) {
  const s32 e = k_searchEmptyObjectCbuff();
  // The callers keep a model that got no entity; it stands in the list but cannot be reached
  // through the status store.
  if (e < 0) return false;
  const u16 id = u16(e);
  // The place may have been used before, so old values are cleared before the new ones are
  // written.
  St_ClearTmpCbuf(id);
  St_SetInfoId(id, info);
  St_SetLockStat(id, 0);
  // Only switch objects read their position; every object starts at position 0.
  St_SetSwitchPos(id, 0);
  St_SetExist(id, 1);
  St_SetRadarVisible(id, 1);
  St_SetObjectId(id, objectId);
  // Takes over the player's map, which is what free_entities later compares with.
  St_SetGlobalMapId(id, St_GetGlobalMapId(0));
  St_SetLocalMapId(id, lmap);
  St_Set2D_X(id, x);
  St_Set2D_Y(id, y);
  St_SetPos(id, &pos.x);
  St_SetDir(id, u16(dir));
  *out = e;
  return true;
}

// Bits 28 to 31 stand for directions 0 to 3 and the lowest set bit wins: 0x40000000 gives 2. With
// none set the direction is 0.
s32 cell_dir(u32 door) {
  for (s32 d = 0; d < 4; ++d)
    if ((door >> (28 + d)) & 1u) return d;
  return 0;
}

// The entry of the slot whose first model is model n and may serve as a clone's base.
DngObjEntry* clone_base(DngWk* wk, s32 slot, s32 n) {
  for (s32 i = 0; i < bounded(wk->objectNum[slot], DNG_OBJECT_MAX); ++i) {
    ProcessRecord* m = wk->object[slot][i].first;
    // Status 0x20000 rules a model out as a base. make_door sets that bit, so a door can serve
    // only if it has been cleared since.
    if (m && k_dffGetId(m) == n && !(k_dffGetStatus(m) & 0x20000u)) return &wk->object[slot][i];
  }
  for (s32 i = 0; i < bounded(wk->doorNum[slot], DNG_DOOR_MAX); ++i) {
    ProcessRecord* m = wk->door[slot][i].first;
    if (m && k_dffGetId(m) == n && !(k_dffGetStatus(m) & 0x20000u)) return &wk->door[slot][i];
  }
  return nullptr;
}

// Makes the door for the search's current cell: model, user data, placing, optional second model,
// list entry and entity. The count goes up last, so the entry is complete by the time it is
// counted.
void make_door(ProcessRecord* reader, DngWk* wk, s32 slot, ProcessRecord* search) {
  const Hit2DCell* c = k_hit2dSearchResCell(search);
  // The door word holds the model number in bits 16 to 27 and the direction above it: 0x20050000
  // is model 5, facing 1, from file dr005.dff.
  const s32 n = s32((c->door >> 16) & 0xFFF), d = cell_dir(c->door);
  if (wk->doorNum[slot] >= DNG_DOOR_MAX) {
    VOST_ASSERT_FAIL();
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "dr%03d.dff", n);
  ProcessRecord* m = make_model(reader, name, 1045);
  if (!m) return;
  k_dffSetStatus(m, 0x100000u);
  k_dffSetStatus(m, 0x120000u);
  // Two words: a running door number, which model_matches compares, and the key for
  // k_searchDngDrDff_key.
  if (auto* usr = static_cast<u32*>(k_dffCreateUsrData(m, 8))) {
    usr[0] = u32((*k_areaNextDoor(reader))++);
    usr[1] = c->param;
  }
  RwV3d pos{};
  k_hit2dSearchResV3d(&pos, search);
  k_dffSetRotate2(m, d);
  k_dffSetTrans(m, &pos);
  u16 gmap = St_GetGlobalMapId(0);
  // Maps 112 and 1 share their door keys, so 112 is looked up as 1.
  if (gmap == 112) gmap = 1;
  // Packs the player's cell as map, layer, y and x. Map 1, layer 2, x 16, y 5 gives 0x00120510.
  const u32 key = u32(gmap) << 20 | u32(St_GetLocalMapId(0) & 15) << 16 | u32(St_Get2D_Y(0) & 255) << 8 |
                  u32(St_Get2D_X(0) & 255);
  // The door whose parameter equals the player's own cell is the arrival door. It loses bit 0x8000
  // and so does not count as blocking in k_searchDngObjectImpass; other doors get the bit.
  if (key == c->param) {
    k_areaSetArrivalDoor(reader, m);
    k_dffResetStatus(m, 0x8000u);
  } else {
    k_dffSetStatus(m, 0x8000u);
  }
  const s32 index = wk->doorNum[slot];
  DngObjEntry& entry = wk->door[slot][index];
  std::snprintf(name, sizeof name, "drh%03d.dff", n);
  // The second model is made as a child of the first, shares its place and turn, and ends with it.
  if (loaded_file(name))
    if (ProcessRecord* second = make_model(m, name, 1045)) {
      k_dffSetRotate2(second, d);
      k_dffSetTrans(second, &pos);
      entry.second = second;
    }
  entry.first = m;
  s32 e = -1;
  if (bind_entity(&e, 1003, u32(index) | DNG_OBJID_DOOR, k_hit2dSearchResLmap(search), k_hit2dSearchResX(search),
                  k_hit2dSearchResY(search), pos, d))
    k_dffSetCBuffId(m, e);
  ++wk->doorNum[slot];
}

// Makes the object for the search's current cell. A model already standing in the slot is cloned;
// otherwise a new one is loaded and listed.
void make_object(ProcessRecord* reader, DngWk* wk, s32 slot, ProcessRecord* search) {
  const Hit2DCell* c = k_hit2dSearchResCell(search);
  const s32 n = s32((c->door >> 16) & 0xFFF), d = cell_dir(c->door);
  const u16 l = k_hit2dSearchResLmap(search), x = k_hit2dSearchResX(search), y = k_hit2dSearchResY(search);
  RwV3d pos{};
  k_hit2dSearchResV3d(&pos, search);
  // A clone gets an entity but no list entry, so objectNum counts distinct models and not the
  // things drawn.
  if (DngObjEntry* base = clone_base(wk, slot, n)) {
    const s32 clone = k_dffCreateClone(base->first);
    if (clone < 0) return;
    k_dffSetRotate2Clone(base->first, clone, d);
    k_dffSetTransClone(base->first, clone, &pos);
    if (clone >= 16) {
      // Bits 24-27 of an object id hold the clone index: a 17th clone is drawn but names no entity.
      VOST_ASSERT_FAIL();
      return;
    }
    const s32 baseEntity = k_dffGetCBuffId(base->first);
    const u32 baseId = baseEntity >= DNG_CBUFF_FIRST ? St_GetObjectId(u16(baseEntity)) : 0;
    s32 e = -1;
    // Clone 2 of object 5 gets 2 in bits 24 to 27, the clone bit, and the base's id with index 5.
    // The low part thus still leads to the base's entry.
    if (bind_entity(&e, u16(n), u32(clone) << 24 | DNG_OBJID_CLONE | baseId, l, x, y, pos, d))
      k_dffSetCBuffIdClone(base->first, clone, e);
    return;
  }
  if (wk->objectNum[slot] >= DNG_OBJECT_MAX) {
    VOST_ASSERT_FAIL();
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "cm%03d.dff", n);
  ProcessRecord* m = make_model(reader, name, 1045);
  if (!m) return;
  k_dffSetStatus(m, 0x100000u);
  // Objects are numbered downwards and doors upwards, each from its own counter in the area
  // reader.
  if (auto* usr = static_cast<s32*>(k_dffCreateUsrData(m, 4))) usr[0] = --(*k_areaNextObject(reader));
  k_dffSetRotate2(m, d);
  // Bits 12 to 15 shift the model one unit diagonally: 0x2000 moves (4, 0, 6) to (5, 0, 7). With
  // no bit or more than one set, the position stays.
  switch (c->door & 0xF000u) {
    case 0x1000: pos.x += 1.0f, pos.z -= 1.0f; break;
    case 0x2000: pos.x += 1.0f, pos.z += 1.0f; break;
    case 0x4000: pos.x -= 1.0f, pos.z += 1.0f; break;
    case 0x8000: pos.x -= 1.0f, pos.z -= 1.0f; break;
    default: break;
  }
  k_dffSetTrans(m, &pos);
  // Together with 0x100000 from above, bit 0x8000 makes the object block its cell from the start.
  k_dffSetStatus(m, 0x8040u);
  k_dffSetStatus(m, 0x0080u);
  const s32 index = wk->objectNum[slot];
  DngObjEntry& entry = wk->object[slot][index];
  std::snprintf(name, sizeof name, "cmh%03d.dff", n);
  if (loaded_file(name))
    if (ProcessRecord* second = make_model(m, name, 1045)) {
      k_dffSetRotate2(second, d);
      k_dffSetTrans(second, &pos);
      entry.second = second;
    }
  entry.first = m;
  s32 e = -1;
  if (bind_entity(&e, u16(n), u32(index), l, x, y, pos, d)) k_dffSetCBuffId(m, e);
  ++wk->objectNum[slot];
}

bool starts(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// Fills the active world slot in two passes. The first goes through the pack's file names, the
// second through the hit map's door cells. Files for doors and objects are left alone in the first
// pass, because the cells decide which of them are used, where and how often.
void createDff(ProcessRecord* reader) {
  DngWk* wk = k_getDngWk();
  const s32 slot = activeWorldIdx;
  if (!slot_ok(slot) || !reader) return;
  // make_door sets this again if one of the doors matches the player's cell; otherwise the area
  // has no arrival door.
  k_areaSetArrivalDoor(reader, nullptr);
  CDvdReadReq* pack = k_getDungeonCDVD(k_areaLoader(reader));
  for (u32 i = 0; pack && i < pack->files; ++i) {
    const u8* at = H_PosToFileName(pack, i);
    if (!at) break;
    char name[PAK_NAME_SIZE + 1];
    // The name field is copied at full width and terminated here, so a name that fills it is still
    // a proper string.
    std::memcpy(name, at, PAK_NAME_SIZE);
    name[PAK_NAME_SIZE] = '\0';
    // Compares everything from the first dot, so a name with a second dot is passed over.
    const char* dot = std::strchr(name, '.');
    if (!dot || std::strcmp(dot, ".dff") != 0) continue;
    if (starts(name, "al")) {
      if (wk->packNum[slot] >= DNG_PACK_MODEL_MAX) {
        VOST_ASSERT_FAIL();
        continue;
      }
      if (ProcessRecord* m = make_model(reader, name, 1047)) {
        k_dffSetStatus(m, 0x8040u);
        k_dffSetStatus(m, 0x0080u);
        wk->pack[slot][wk->packNum[slot]++] = m;
      }
    } else if (starts(name, "wla") || starts(name, "wlb")) {
      if (wk->wallNum[slot] >= DNG_WALL_MAX) {
        VOST_ASSERT_FAIL();
        continue;
      }
      // The third letter picks the place: wla goes to 0 and wlb to 1.
      const s32 k = name[2] == 'a' ? 0 : 1;
      if (wk->wall[slot][k]) continue;  // one model of each kind
      if (ProcessRecord* m = make_model(reader, name, 1048)) {
        wk->wall[slot][k] = m;
        ++wk->wallNum[slot];
      }
    } else if (starts(name, "pt")) {
      if (wk->ptNum[slot] >= DNG_PARTICLE_MAX) continue;
      char path[PAK_NAME_SIZE + 32];
      // The particle controller gets the path without its extension: pt01.dff becomes
      // 3D/DUNGEON/PACK/pt01.
      std::snprintf(path, sizeof path, "%s%.*s", kPackDir, int(dot - name), name);
      if (ProcessRecord* p = T_CreateParticleDff_Controler(reader, path)) wk->pt[slot][wk->ptNum[slot]++] = p;
    }
  }
  // Comes after the file pass because the wall models have to exist by then.
  k_switchBrokenWall(slot);
  ProcessRecord* search = k_hit2dSearchHitTypeCell(reader, HIT2D_DOOR);
  if (!search) return;
  while (k_hit2dSearch(search)) {
    const Hit2DCell* c = k_hit2dSearchResCell(search);
    if (!c) continue;
    // The same search returns both kinds of cell; the type bit tells a door from an object.
    if (c->type & HIT2D_DOOR_MODEL) make_door(reader, wk, slot, search);
    else make_object(reader, wk, slot, search);
  }
}

// Returns 1 when nothing in the slot is still being read, and at once for a slot out of range. It
// also starts the particles, so it has to be polled until it returns 1.
s32 k_dngDffAllLoaded(s32 slot) {
  if (!slot_ok(slot)) return 1;
  DngWk* wk = k_getDngWk();
  // A missing or ended model counts as ready, so one that failed does not hold up the area.
  auto ready = [](ProcessRecord* m) { return !m || !existProcess(m) || k_dffCheckReadEnd(m); };
  for (s32 i = 0; i < bounded(wk->packNum[slot], DNG_PACK_MODEL_MAX); ++i)
    if (!ready(wk->pack[slot][i])) return 0;
  for (s32 i = 0; i < bounded(wk->doorNum[slot], DNG_DOOR_MAX); ++i)
    if (!ready(wk->door[slot][i].first) || !ready(wk->door[slot][i].second)) return 0;
  for (ProcessRecord* m : wk->wall[slot])
    if (!ready(m)) return 0;
  for (s32 i = 0; i < bounded(wk->ptNum[slot], DNG_PARTICLE_MAX); ++i) {
    ProcessRecord* p = wk->pt[slot][i];
    if (!p || !existProcess(p)) continue;
    if (!T_dfftexCheckReadEnd(p)) return 0;
    // A particle is shown and started once its own read is done, if it has no user data yet. The
    // early returns above mean that this waits for the packs, doors and walls.
    if (!T_tsk_GetUsrData(p)) {
      T_tsk_SetVisibleParticle(p, 1);
      T_tsk_StartParticle(p);
    }
  }
  for (s32 i = 0; i < bounded(wk->objectNum[slot], DNG_OBJECT_MAX); ++i)
    if (!ready(wk->object[slot][i].first) || !ready(wk->object[slot][i].second)) return 0;
  // The exit spline belongs to no slot and is waited for whichever slot is asked about.
  if (wk->exitSpline && existProcess(wk->exitSpline) && !k_splineCheckReadEnd(wk->exitSpline)) return 0;
  return 1;
}
