// Kill-quest targets in the dungeon: placing a room's target and judging how it died.
#pragma once
#include "platform/types.h"

constexpr u32 QST_TARGET_BASE = 200;

// Places the target of the first open kill quest on this map (one per call).
void M_QstSet_SetEnemy(s32 gmap);
// 1 when the death of quest target `target` fulfils its quest: the requested item is given and
// marked obtained. Weapon class -1 passes the three weapon values directly.
s32 M_QstSet_ChkEnemy(u32 target, u32 flags, s32 wclass, s32 record, s32 side, s32 v1, s32 v2, s32 v3);
