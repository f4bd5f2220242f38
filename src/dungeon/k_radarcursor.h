// The dungeon radar cursor: while the radar aims, a translucent green square on the floor of the
// cell the radar points at, the jump marker standing on it, and, for a rope post that can be jumped
// to, a second marker sliding again and again from in front of the player to the target.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RpAtomic;
struct RpMaterial;

struct RadarCursorWork {
  s32 state;  // 0 loading, 1 running, 2 finishing
  s32 distance;
  s32 visible;
  s32 squareShown;
  s32 jumpShown;
  s32 jumpShownBefore;
  ProcessRecord* jumpModel;
  ProcessRecord* pathModel;
  RpAtomic* square;
  RpMaterial* material;
  s32 slideCounter;  // 0-19
  f32 slideStart[3];
  f32 slideEnd[3];
};

ProcessRecord* k_radarCursor(ProcessRecord* parent);
// 1 once both marker models are in (and for a cursor that could not be made, which nothing waits on).
s32 k_radarCursorReadEnd(ProcessRecord* cursor);
// The cursor shown (1) or hidden, and put `distance` cells ahead of the player; the radar calls both
// every frame while it aims.
void k_radarCursorVisible(ProcessRecord* cursor, s32 visible);
void k_radarCursorSetPos(ProcessRecord* cursor, s32 distance);
// The work of a cursor process, 0 for anything else.
const RadarCursorWork* k_radarCursorWork(ProcessRecord* cursor);
