// Developer screens of the debug menu: a billboard sprite viewer ("blbrd_test_proc") that loads any
// sheet group, shows any of its animations and lets the sprite be moved, turned and scaled, and a
// test of the adventure choice cursor and the pad's vibration ("H_TestAdvCur").
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

struct BlbrdTestWork {
  s32 state;  // 0 start, 1 running, 2 loading, 3 create the sprite
  ProcessRecord* menu;
  s32 anim;
  s32 group;  // -1: none loaded
  BlbrdSprite* sprite;
  s16 frames;
};

struct TestAdvCurWork {
  s32 state;  // 0 start, 1 running
  s32 cursor;
  s32 row;    // 0-3: TIME, DEPTH, WAIT1, WAIT2
  s32 value[4];
  ProcessRecord* frame;
};

ProcessRecord* startH_BlbrdTestProc(ProcessRecord* parent);
ProcessRecord* startH_TestAdvCur(ProcessRecord* parent);
