// A dungeon visit: "dungeon main proc" and the tree of processes under it.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// Global map id → the dungeon's area number (0-13) that picks its music; 0xFF none.
extern const u8 Global_to_Area_Tbl[136];

ProcessRecord* k_createDungeonMain(ProcessRecord* parent, u16 gmap, s16 lmap, s16 x, s16 y, s16 dir);
s32 k_existDungeon();
ProcessRecord* k_setRenderStat3D(ProcessRecord* parent);
void k_setRandomPlayerPosition(s32 map);
void k_requestBGM_dungeon();
ProcessRecord* checkCameraFrameNodeTask(ProcessRecord* parent);
// The main process's state, for the tests.
u32 k_dungeonMainState(ProcessRecord* main);
