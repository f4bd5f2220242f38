// The 3D goggles ("3d goggle"): while they are on, the green screen filter shows, the view reaches the
// stage's level-2 far clip and the goggles battery (status value of id 0x8000) drains.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

struct GoggleWork {
  s32 state;       // 0 on, 1 switching off, 2 and 3 ending
  s32 lastTick;    // vostGameTickCount at the last battery step
  ProcessRecord* filter;
};

// The battery units, the cost of switching on and the period of one unit while on.
constexpr s32 GOGGLE_SWITCH_COST = 10;
constexpr s32 GOGGLE_MIN_BATTERY = 20;  // switching on needs more than this
constexpr s32 GOGGLE_TICKS_PER_UNIT = 90;

// Switches the goggles: on (the battery permitting, unless `free`) -> 1; off when they are on -> 0.
s32 k_switchGoggle(s32 free);
// Takes units from the battery, never below 0, and returns what is left.
s32 k_goggleBatteryDec(s32 units);
// The running goggles' work, or null while they are off.
GoggleWork* k_goggleWork();
