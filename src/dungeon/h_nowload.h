// The now-loading displays: "h_NowLoadBlbrd", the dungeon's small sprite, and "h_NowLoad2Blbrd", the
// free-movement transitions' background that fades in with a figure sliding in from the left. Both
// hold game flag 2500 while they stand; their callers end them with killProcess.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

struct NowLoadWork {
  s16 state;  // 0 request the group, 1 wait, 2 showing
  BlbrdSprite* sprite;
};

struct NowLoad2Work {
  s16 state;    // 0-4
  s16 kind;     // 0 group 89, 1 group 90
  s16 counter;  // frames of the background's fade
  s16 variant;  // the figure: 1, 3 or 5
  f32 speed;    // the figure's slide speed
  BlbrdSprite* sprite[10];  // 0 the background, 1 the figure
};

ProcessRecord* startH_NowLoad(ProcessRecord* parent);
// Kind 0 or 1 (any non-zero kind is 1).
ProcessRecord* startH_NowLoad2(ProcessRecord* parent, s32 kind);
// The displays' work, or null when the process is no such display (any more).
NowLoadWork* H_NowLoadWork(ProcessRecord* p);
NowLoad2Work* H_NowLoad2Work(ProcessRecord* p);
