// The battle action queue: an enemy's plan as target actions done one after the other, each started
// when the one before it has finished. Every registration goes in front, so the plan is registered
// last action first.
#pragma once
#include "platform/types.h"

struct BtlTarget;

struct BtlActEntry {
  u16 action;
  u16 started;  // 0 waiting, 1 asked of its target
  u16 target;   // id
  u16 reserved;
};

struct BtlActExec {
  u32 reserved;
  BtlActEntry* entries;
  u16 capacity;
  u16 tail;
  u16 head;
};

// 0 when memory runs out or the capacity holds no action.
BtlActExec* D_BTLACT_CreateExec(s32 capacity);
void D_BTLACT_ReleaseExec(BtlActExec* exec);
// 0 when the queue is full (capacity - 1 pending); the action is not queued.
s32 D_BTLACT_RegistAction(BtlActExec* exec, const BtlTarget* target, s32 action);
void D_BTLACT_UpdateExec(BtlActExec* exec);
void D_BTLACT_FinishTargetActionCallBack(BtlTarget* target, u32 exec);
void D_BTLACT_FinishAction(BtlActExec* exec);
void D_BTLACT_StepNext(BtlActExec* exec);
s32 D_BTLACT_IsEmptyExec(const BtlActExec* exec);
void D_BTLACT_CanselAllAction(BtlActExec* exec);
