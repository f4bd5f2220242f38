// Game-state screens that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The day-part launcher ("H_DmyProc") for day-part kinds 0, 3, 4, 5 and 7.
ProcessRecord* start_H_DmyProc(ProcessRecord* parent, s32 kind);
// The save and load screen ("H_MemcrdDraw"): mode 0 save, 1 load, 2 clear-data save.
ProcessRecord* _startH_MemcrdDraw(ProcessRecord* parent, s32 mode);
