// Calls into dungeon exploration that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// Sets the fog of a dungeon stage: kind 0 when the player gains status 0x20, 1 when it is lost.
void k_fogSetStage(u16 gmap, s32 kind);
