// The battle's head-up line of the last damage the hero took, shown for 90 frames.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

enum : u32 { BTLHD_SHOWN = 0x2 };
struct BtlHdWork {
  u32 flags;
  s32 damage;
  s32 percent;
  s32 timer;
};

ProcessRecord* D_BTLHD_StartProc(ProcessRecord* parent);
void D_BTLHD_SetDamage(ProcessRecord* hud, s32 damage, s32 percent);
// A check hook of the area reader; it does nothing.
void D_BTLDBG_AssertNoLoading();
