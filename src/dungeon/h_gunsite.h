// The gun sight ("H_GuncSiteDraw"): four brackets of billboard group 2 that close in on an aiming point
// when the sight opens and follow it; colour 0 uses the on-target pieces (47-50), any other the plain
// ones (111-114). The owner ends it with killProcess.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

struct GunSiteWork {
  s16 state;             // 0 request the group, 1 wait, 2 open and running
  s16 count, target, step;  // the opening: count grows by step, step by one, up to target
  s16 built, colour;
  f32 depth;
  f32 x, y;
  BlbrdSprite* piece[4];  // top, bottom, left, right
  s16 list;               // always 0: the normal billboard list
};

ProcessRecord* startH_GunSiteDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth);
void SetPosH_GunSite(ProcessRecord* sight, f32 x, f32 y);
void ChgColH_GunSite(ProcessRecord* sight, s32 colour);
// 1 once the brackets have closed in (and before the sight has begun to open).
s32 SyncH_GunSite(ProcessRecord* sight);
// The sight's work, or null when the process is no gun sight (any more).
GunSiteWork* H_GunSiteWork(ProcessRecord* sight);
// The spread of the brackets from the point for an opening count of the target.
s32 H_GunSiteSpread(s32 count, s32 target);
