// The breakable wall of a map: the hit-map wall cell of kind 3 or 4 without bit 0x8, shown whole or
// broken by the map's flag (1000 + map id), and the 120-frame "break wall sequence" that breaks it.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RpClump;

RpClump* k_getBrokenWallClump();
s32 k_getBrokenWallPosition(u16* layer, u16* x, u16* y);
void k_switchBrokenWall(s32 slot);
// 0 when a sequence runs already or no memory is left.
ProcessRecord* k_startBreakBrickAnim(ProcessRecord* parent);
// The break model's direction for a player at (px, pz) and the wall at (wx, wz) of kind 3 or 4.
s32 k_breakWallDirection(s32 kind, f32 px, f32 pz, f32 wx, f32 wz);
// The sequence's state (0-3), -1 for a process that is no sequence.
s32 k_breakWallState(ProcessRecord* sequence);
