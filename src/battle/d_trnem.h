// The enemy turn: each living enemy in turn decides on the battle job thread where to walk and
// when to strike, its steps, turns and attack are queued and played, and it decides again with the
// AP it has left. The reach areas of enemy attacks: the cells from which an enemy, facing a given
// way, reaches the hero.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BtlTarget;
struct BtlCellInfo;

// ---- reach areas ----

constexpr s32 TRNEM_AREA_MAX = 196;
constexpr u8 TRNEM_AREA_CHECKED = 16;

// One cell of an enemy reach area: bit d of `bits` = an enemy standing here may face d to reach the
// target; TRNEM_AREA_CHECKED = already expanded. Distance 1 = next to the target.
struct BtlEmAreaCell {
  u32 lmap, x, y;
  u8 bits;
  u8 distance;
};

// The area of the shape (0-5) round the target cell; a shape outside 0..5 gives an empty list. The
// list holds at most TRNEM_AREA_MAX entries: a flood that would grow past them stops there.
void D_TRNEM_GetArea(BtlEmAreaCell* list, s32 lmap, s32 x, s32 y, s32 shape, s32 min, s32 max, s32* count);
// Adds the facing to the cell's entry (clearing its checked bit) or appends the cell; 0 when the
// list is full and the cell is not in it.
s32 D_TRNEM_AddArea(BtlEmAreaCell* list, s32* count, s32 lmap, s32 x, s32 y, s32 distance, s32 facing);
BtlEmAreaCell* D_TRNEM_GetCheckArea(BtlEmAreaCell* list, s32 count);
// The cells that link into the cell from elsewhere, then the cell itself (room for `room` triples,
// at least 1). The second form adds the cells of the other layers at the same global place that
// drop into it.
constexpr s32 TRNEM_ALIAS_MAX = 16;
s32 D_TRNEM_GetRefLJmp(s32 (*out)[3], s32 lmap, s32 x, s32 y);
s32 D_TRNEM_GetRefLJmp_Drop(s32 (*out)[3], s32 lmap, s32 x, s32 y);
s32 D_TRNEM_IsEnableAttackSearchCell(const BtlCellInfo* info);

// ---- decisions ----

// A place to walk to: layer, x, y and the facing to stand in.
struct BtlEmDest {
  s32 lmap, x, y, dir;
};

// The turn from arrival facing e to wanted facing w: 0, +1, +2 or -1.
s32 D_TRNEM_Turn(s32 want, s32 arrive);
s32 D_TRNEM_GetUsedAp(const BtlTarget* enemy);
// The attack area of the kind's attack slot, kept to the entries the enemy can reach and turn in,
// each with the one facing it would stand in.
void D_TRNEM_GetAttackArea(BtlEmAreaCell* list, s32* count, const BtlTarget* hero, const BtlTarget* enemy, s32 slot);
s32 D_TRNEM_GetNearlyAttackArea(BtlEmAreaCell* out, const BtlTarget* hero, const BtlTarget* enemy, s32 slot);
s32 D_TRNEM_GetNearlyArea2(BtlEmDest* out, const BtlTarget* hero, const BtlTarget* enemy);
// The facing to stand in at a move target so as to face side d, as far as the AP left there allows
// (-1 when no entry is usable).
struct BtlReachCell;
s32 D_TRNEM_GetStandDir(const BtlReachCell* cell, s32 used, s32 d);

// The walk to the destination traced back through the enemy's field, as action codes in the order
// they are queued (the final turn first, then the walk from the destination end): 0 a step, 4 a
// quarter turn to facing + 1, 5 to facing - 1. Returns the number of codes, or -1 when the trace
// does not reach the enemy's own cell within TRNEM_TRACE_MAX codes.
constexpr s32 TRNEM_TRACE_MAX = 255;
s32 D_TRNEM_TraceMove(u8* codes, const BtlTarget* enemy, const BtlEmDest* dest);
// Queues the walk; the number of actions queued. A walk longer than the action queue's room is cut
// to its first part (the enemy decides again where it stops).
s32 D_TRNEM_SetMoveAction(BtlTarget* enemy, const BtlEmDest* dest);
s32 D_TRNEM_TryAttackEnemy(ProcessRecord* proc, BtlTarget* enemy, const BtlTarget* hero);
s32 D_TRNEM_SetMoveToEnemy(ProcessRecord* proc, BtlTarget* enemy, const BtlTarget* hero);
// The decision of the current target, run on the job thread (the argument is the process).
void D_TRNEM_EnemyMvSetAct(u32 proc);

// ---- the turn process ----

struct TrnemWork {
  u32 flags;   // bit 1: the last decision queued actions
  u32 state;   // 0-7
  s32 rounds;  // decisions of the current enemy's action
};
// Decisions one enemy's action may take: a plan that costs no AP would otherwise be made again
// for ever.
constexpr s32 TRNEM_ROUNDS_MAX = 64;
ProcessRecord* D_TRNEM_StartProc(ProcessRecord* parent);
void D_TRNEM_ReqSetEnemyAction(ProcessRecord* proc);
s32 D_TRNEM_SyncSetEnemyAction(ProcessRecord* proc);
s32 D_TRNEM_SyncTargetsTrans();
void D_TRNEM_EndAction(ProcessRecord* proc);
