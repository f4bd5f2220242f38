// The trap turn ("D_TRNTR"): after the enemies have acted, every trap target of the battle fires once,
// one after the other, each waiting for its effect, the hero's action and the buddy skill queue.
#pragma once
#include "core/vosttask.h"
#include "platform/types.h"

struct BtlTarget;

// The side each burner 0-6 hits the hero from.
extern const u8 TrapBurnerDir[7];

struct TrnTrWork {
  u32 state;  // 0 choose the next trap, 1 a trap is firing, 2 the hero is dead (idle)
  BtlTarget* firing;
};

ProcessRecord* D_TRNTR_StartProc(ProcessRecord* parent);
ProcWord D_TRNTR_Proc(ProcessRecord* self);
void D_TRNTR_ProcDestroy(ProcessRecord* self);
