// The area's models as the rest of the dungeon finds them: by the status entity bound to them.
#pragma once
#include "platform/types.h"

struct DngObjEntry;

// The object- or door-list entry of the active world slot that the entity's object id names, or 0
// when the entity does not exist or names no entry.
DngObjEntry* k_searchDngObject_fromcbufid(u16 entity);
// 1 when an existing object entity stands on the cell and its model blocks it: status 0x100000 and
// drawn, or 0x200000 while flag is 0.
s32 k_searchDngObjectImpass(u16 lmap, u16 x, u16 y, s32 flag);
