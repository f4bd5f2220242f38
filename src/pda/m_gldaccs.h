// The guild's access animation, shown during the name entry: a spinning mark comes up, two lamps
// play in turn to a ticking sound and after 100 frames the animation reports its end; the mark keeps
// turning until the owner ends the process.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 GLDACCS_BLBRD = 53;

struct GldAccsWork {
  BlbrdSprite* spin;
  BlbrdSprite* first;
  BlbrdSprite* second;
  s16 state;  // 0-6; 5 finished
  s32 frame;
  s32 angle;  // degrees, 0-358
};

ProcessRecord* startM_GldAccsProc(ProcessRecord* parent);
// 1 once the animation has finished (and from then on), else 0.
s32 M_SyncGldAccsEnd(ProcessRecord* task);
