// Game-state screens that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The player's room ("H_MyRoomDraw") and the intermission (the same process in its second look).
ProcessRecord* startH_MyRoomDraw(ProcessRecord* parent);
ProcessRecord* startH_InterDraw(ProcessRecord* parent);
// The day-part launcher ("H_DmyProc") for day-part kinds 0, 3, 4, 5 and 7.
ProcessRecord* start_H_DmyProc(ProcessRecord* parent, s32 kind);
// Free movement ("H_FreeMoveDraw").
ProcessRecord* startH_FreeMoveDraw(ProcessRecord* parent);
// The save and load screen ("H_MemcrdDraw"): mode 0 save, 1 load, 2 clear-data save.
ProcessRecord* _startH_MemcrdDraw(ProcessRecord* parent, s32 mode);
