// Stage fog and rest rooms: every dungeon map belongs to a stage with a fog colour (which also clears
// the 3D view) and a far clip per fog level; the rest maps refresh the party whenever the fog is set.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 DNG_STAGE_MAPS = 137;
constexpr s32 DNG_STAGE_FOG_SETS = 16;

struct StageFogSet {
  u8 r, g, b, a;
  f32 farClip[4];  // by fog level 0-3
};

extern const s8 k_dngStageInfo[DNG_STAGE_MAPS];
extern const StageFogSet stageFogSet[DNG_STAGE_FOG_SETS];
extern const StageFogSet lostSightFogSet;

// True for the maps where the party rests.
bool k_fogIsRestMap(u16 gmap);
// Applies the fog of the map's stage: kinds 0-2 ordinary updates, 3 the goggles' view, 4 the fog
// level's view whatever the goggles do. A map outside the table, or of no stage, changes nothing.
void k_fogSetStage(u16 gmap, s32 kind);
// "fog fade": moves the fog and background colour (bytes from the lowest: red, green, blue, alpha) to
// the colour over the frames. 0 when its work cannot be had.
ProcessRecord* k_fogFadeCreate(ProcessRecord* parent, u32 rgba, s32 frames);
