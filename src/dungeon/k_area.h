// The area reader ("dungeon area CTL"): replaces the current area with a requested one, taking the
// player out through a door or directly, and hands control back to the event observer.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

ProcessRecord* k_createDungeonAreaReadCTL(ProcessRecord* parent);
// Mode 0 through a door, 1 direct, 2 direct to the area's start position. 0 while a read is pending.
s32 k_reqAreaRead_(ProcessRecord* reader, s32 map, s32 lmap, s32 x, s32 y, s32 mode);
s32 k_getAreaReadStatus(ProcessRecord* reader);
void k_getAreaReadRequest(ProcessRecord* reader, u16* map, u16* lmap, u16* x, u16* y);
s32 searchEnemyFreeRoom(s32 from, s32 to);
// A process that is only a parent ("node").
ProcessRecord* k_createDungeonNode(ProcessRecord* parent);
// The reader's state, for the tests.
u32 k_areaReadState(ProcessRecord* reader);

// What the model creation takes from the reader: its loader, the counters of object and door user
// numbers, and the arrival door.
ProcessRecord* k_areaLoader(ProcessRecord* reader);
s32* k_areaNextObject(ProcessRecord* reader);
s32* k_areaNextDoor(ProcessRecord* reader);
void k_areaSetArrivalDoor(ProcessRecord* reader, ProcessRecord* door);
// Hands the reader a loader started elsewhere (the model creation takes its pack from it).
void k_areaSetLoader(ProcessRecord* reader, ProcessRecord* loader);
