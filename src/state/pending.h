// Game-state screens that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The day-part launcher ("H_DmyProc") for day-part kinds 0, 3, 4, 5 and 7.
ProcessRecord* start_H_DmyProc(ProcessRecord* parent, s32 kind);
// The save and load screen is built; its header stands here for the callers of this header.
#include "state/h_memcrd_draw.h"
