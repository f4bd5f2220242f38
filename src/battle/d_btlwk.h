// The battle work: the transfer log of cells taken and freed during a battle, and the reach fields
// that are computed and kept up to date from it.
#pragma once
#include "platform/types.h"
#include "core/vosttask.h"
#include "battle/d_btlctl.h"
#include "battle/d_btlfld.h"

struct ProcessRecord;
struct BtlTarget;
struct BtlJobCtl;

enum : u8 { BTLTRANS_TAKE = 0, BTLTRANS_PUT = 1, BTLTRANS_START = 2 };

struct BtlTransLog {
  u8 type;
  u8 lmap;
  u16 x;
  u16 y;
  BtlTransLog* next;
};

// A raw cell whose normal form is another cell: where a step onto the raw cell really lands.
struct BtlRefLJmp {
  u8 srcLmap;
  u8 dstLmap;
  u16 srcX;
  u16 dstX;
  u16 srcY;
  u16 dstY;
};

struct BtlWork {
  u32 flags;
  u32 state;
  BtlJobCtl* jobCtl;
  BtlTransLog* log;
  BtlSeedControl seed;
  BtlTarget* actor;
  BtlRefLJmp* refLJmp;
  s32 refLJmpNum;
  s32 apUsed;
  ProcessRecord* turnProc;     // the enemy or trap turn that runs
  ProcessRecord* trapEffect[7];
  s32 trapCount;
  ProcessRecord* banner;       // waited for under BTLWK_BANNER
  s32 turnCount;
  s32 kills;
  ProcessRecord* questEffect;
  ProcessRecord* equipProc;
  ProcessRecord* cmdIco;
  s32 itemState;   // 1 while an AP cure is pending
  u32 refresh;     // bit 0: the hero's AP changed in the item step
  s32 cureAmount;
  s32 apBeforeCure;
  u32 heroStart[4];  // layer, x, y, facing
  s32 affect[2];
};

// Flags of the battle work.
enum : u32 {
  BTLWK_TURN_STARTED = 0x2,
  BTLWK_ITEM = 0x20,
  BTLWK_SHIFT_SCRIPT = 0x100,
  BTLWK_TURN_SCRIPT = 0x400,
  BTLWK_BANNER = 0x800,
  BTLWK_RELEASED = 0x1000,
  BTLWK_QUEST_SYNC = 0x2000,
};

// The turn process "D_BTLWK" with its work, or 0 when the area gives no board.
ProcessRecord* D_BTLWK_StartProc(ProcessRecord* parent);
// The work of the turn process that exists, or 0.
BtlWork* D_BTLWK_LiveWork();

// ---- the turn state machine ----
ProcWord D_BTLWK_Proc(ProcessRecord* self);
void D_BTLWK_StartBattle();
void D_BTLWK_EndBattle(ProcessRecord* turn);
void D_BTLWK_EndHeroMove();
void D_BTLWK_CanselTrap();
s32 D_BTLWK_EndCheck();
s32 D_BTLWK_SyncEndCheck();
s32 D_BTLWK_SyncEnemy();
// Each living enemy's gauge shows again what the PDA knows of its kind (after an enemy's death).
void D_BTLWK_RefreshEnemyGauge();
ProcessRecord* D_BTLWK_GetProcess();
s32 D_BTLWK_GetCalAp(const BtlTarget* target);
void D_BTLWK_HeroStatusDamage();
// The hero's turn, every frame of state 7.
void D_BTLWK_Move();
void D_BTLWK_MoveChainCallBack(BtlTarget* hero, u32 arg);

// ---- the hero's action points ----
void D_BTLWK_HeroMinusAp(s32 ap);
void D_BTLWK_HeroMinusAp2(s32 ap);
void D_BTLWK_HeroAddAp(s32 ap);
void D_BTLWK_ResetHeroMove();
void D_BTLWK_ShotWork();
void D_BTLWK_UpdateHeroApFromField();
void D_BTLWK_StartItemWork();
void D_BTLWK_FinishItemWork();

// Sets up a work for the current area: the log's start entry, the seed stacks and the table of
// cells that lead elsewhere. 0 when the area has no hit map or memory runs out (nothing is kept).
s32 D_BTLWK_InitWork(BtlWork* w);
// Ends the job thread and forgets every target's job: no field is written any more.
void D_BTLWK_DropJobs(BtlWork* w);
// Frees what D_BTLWK_InitWork made.
void D_BTLWK_SweepWork(BtlWork* w);

// ---- the transfer log ----
void D_BTLWK_RegisterTrans(s32 type, u16 lmap, u16 x, u16 y, s32 size);
s32 D_BTLWK_RegisterTrans_(s32 type, u16 lmap, u16 x, u16 y);
void D_BTLTRG_RegisterTrans(BtlTarget* target, s32 type);
void D_BTLWK_MoveStart(BtlTarget* target);
void D_BTLWK_MoveEnd(BtlTarget* target);
void D_BTLWK_Take(BtlTarget* target);
void D_BTLWK_Put(BtlTarget* target);
BtlTransLog* D_BTLWK_GetLastTrans();
void D_BTLWK_RemoveTransHead(BtlWork* w);
void D_BTLWK_ReleaseTransLogs();
s32 D_BTLWK_EnebleHeroMove();

// ---- reach fields ----
void D_BTLWK_ResetTargetField(BtlTarget* target);
void D_BTLWK_CalculateTargetField(u32 target);
void D_BTLWK_UpdateTargetField(u32 target);
void D_BTLWK_Step(BtlTarget* target, const BtlSeed* seed);
void D_BTLWK_FldCal(BtlTarget* target);
void D_BTLWK_Worm(BtlTarget* target, const BtlSeed* seed);
s32 D_BTLWK_IsEnableSearchCell(const BtlTarget* target, const Hit2DCell* cell, const BtlCellRequest* origin, s32 dir);
s32 D_BTLWK_EnableOffImpas(const BtlTarget* target, s32 lmap, s32 x, s32 y);
s32 D_BTLWK_PrepareRefLJmp(BtlWork* w);
void D_BTLWK_SweepRefLJmp(BtlWork* w);
// The raw cells that lead into the cell (room for `room`), then, for the second form, the cell itself.
s32 D_BTLWK_GetRefLJmp(u32* out, s32 room, s32 lmap, s32 x, s32 y);
s32 D_BTLWK_GetRefLJmp2(u32* out, s32 room, s32 lmap, s32 x, s32 y);
// Where a step of the target from `from` facing `dir` would stand: the new centre in its normal
// form, or 0 when it goes nowhere or a lane of the body's new edge may not be entered.
s32 D_BTLWK_StepTarget(const BtlTarget* target, const BtlCellPosition* from, s32 dir, BtlCellPosition* to, u32* dropped);

void D_BTLWK_DumpTargetTrans(BtlTarget* target);
// The frame's step of a target's field jobs: a finished job taken back, a requested full
// computation or an update from the log registered.
void D_BTLWK_BackgroundJobProc(BtlTarget* target);
void D_BTLWK_ReqUpdateHeroField();
s32 D_BTLWK_SyncUpdateHeroField();
