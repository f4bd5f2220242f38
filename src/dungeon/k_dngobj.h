// The area's models as the rest of the dungeon finds them: by the status entity bound to them.
#pragma once
#include "platform/types.h"

struct DngObjEntry;
struct ProcessRecord;

// The object- or door-list entry of the active world slot that the entity's object id names, or 0
// when the entity does not exist or names no entry.
DngObjEntry* k_searchDngObject_fromcbufid(u16 entity);
// 1 when an existing object entity stands on the cell and its model blocks it: status 0x100000 and
// drawn, or 0x200000 while flag is 0.
s32 k_searchDngObjectImpass(u16 lmap, u16 x, u16 y, s32 flag);

// The first entry, objects before doors, whose first model has the model id and, for a user number
// of 0 or more, whose user block starts with it; 0 when none.
DngObjEntry* k_searchDngObject(s32 modelId, s32 userNo, s32 slot);
// The door model of the slot whose user block's exit target is the key, or 0.
ProcessRecord* k_searchDngDrDff_key(u32 key, s32 slot);
// Removes one object (its first model) from the object list of slot 0 or 1: 1 when it was there.
s32 k_destroyDngDff(ProcessRecord* model);
// Removes every model of the slot, frees the entities of its objects (their clones with them) and
// doors, and empties its lists.
void k_destroyDngDffAll(s32 slot);

// Makes the models of the area the reader has just loaded: the pack's scenery (al), walls (wla, wlb)
// and particle sets (pt), and a door, object or clone of an object for every door cell of the hit
// map, each bound to an entity of the object buffer.
void createDff(ProcessRecord* reader);
// 1 once every model of the slot has loaded; the particle sets without a user block are then shown.
s32 k_dngDffAllLoaded(s32 slot);
