// The turn-shift effect ("D_BTLPROC"): as the hero's move phase ends and the enemy phase begins, one
// effect on the hero plays before the enemies move: an equipped item striking the enemies next to
// the hero (kind 2), an equipped item healing him (kind 3), or the damage of his lasting statuses
// (kinds 0 and 1, status 0x400 and 0x800). The turn state machine waits for the process to end.
#pragma once
#include "core/vosttask.h"
#include "platform/types.h"

struct EffStkHandle;

enum : s32 { BTLPROC_STATUS_A = 0, BTLPROC_STATUS_B = 1, BTLPROC_ITEM_STRIKE = 2, BTLPROC_ITEM_HEAL = 3 };

struct BtlProcWork {
  s32 kind;
  void (*damage)();  // what the status-damage animation calls at its hit moment (kinds 0 and 1)
  s32 state;         // 0 waiting for the effect (kinds 2 and 3), 1 playing, 2 waiting to be started
  u32 flags;         // 1 once the effect has been started
  EffStkHandle* effect;
};

ProcessRecord* D_BTLPROC_StartProc(s32 kind);
void D_BTLPROC_InitProc(BtlProcWork* work, s32 kind);
void D_BTLPROC_StartWork(ProcessRecord* process, void (*damage)());
ProcWord D_BTLPROC_Proc(ProcessRecord* self);
void D_BTLPROC_ProcDestructor(ProcessRecord* self);
