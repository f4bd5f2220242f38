// The buddy controller ("D_BDYCTL"): one process per dungeon visit that keeps the two party slots with
// their skill levels, owns the loaded buddy skill objects, loads and releases them at the points of
// the battle turn where they may fire, decides which passive skills fire at each trigger point and
// plays fired skills one after another through a small queue (everything else waits for it to drain).
#pragma once
#include "core/vosttask.h"
#include "platform/types.h"

struct D_SKILL;
struct BtlTarget;

constexpr s32 BDYCTL_QUEUE_MAX = 3;
constexpr s32 BDYCTL_REGISTERED_MAX = 5;

struct BdyCtlSlot {
  s32 id;       // buddy 1-26, -1 empty
  s32 slot;     // 0 or 1
  s32 active;   // skill levels 0-7
  s32 passive;
};

struct BdyCtlWork {
  u32 flags;  // 1: a skill banner is showing
  s32 focused;
  BdyCtlSlot buddy[2];
  s32 count;
  D_SKILL* queue[BDYCTL_QUEUE_MAX];
  s32 queued;
  D_SKILL* registered[BDYCTL_REGISTERED_MAX];
  s32 registeredNum;
  ProcessRecord* banner;
};

// Trigger points of the battle turn.
enum : s32 {
  BDYCTL_TRIG_INTRO = 0,
  BDYCTL_TRIG_HERO_PHASE = 1,
  BDYCTL_TRIG_ENEMY_PHASE = 2,
  BDYCTL_TRIG_ENEMY_ACTIONS = 3,
  BDYCTL_TRIG_GUN_FIRED = 4,
};

extern ProcessRecord* g_bdyctl;
// The battle control's second flags word: bit 0x8 makes every skill chance succeed.
extern u32 g_btlctl_flags2;

ProcessRecord* D_BDYCTL_StartProc(ProcessRecord* parent);
void D_BDYCTL_ProcInit(ProcessRecord* self);
ProcWord D_BDYCTL_Proc(ProcessRecord* self);
void D_BDYCTL_ProcDestroy(ProcessRecord* self);
BdyCtlWork* D_BDYCTL_GetWork();

void D_BDYCTL_Change();
void D_BDYCTL_UpdateBuddy();
s32 D_BDYCTL_GetBuddyNum();
s32 D_BDYCTL_GetBuddyId(s32 slot);
s32 D_BDYCTL_IsExist(s32 buddy);
BdyCtlSlot* D_BDYCTL_GetBuddy(s32 buddy);
s32 D_BDYCTL_GetBuddyIndex(s32 buddy);
s32 D_BDYCTL_GetActiveLevel(s32 buddy);
s32 D_BDYCTL_GetPassiveLevel(s32 buddy);
void D_BDYCTL_ClearBuddy(BdyCtlSlot* slot);
s32 D_BDYCTL_GetBuddyActiveCount(s32 slot);
s32 D_BDYCTL_DecBuddyActiveCount(s32 slot);

void D_BDYCTL_InFocus(s32 slot);
void D_BDYCTL_OutFocus();
void D_BDYCTL_Update();

void D_BDYCTL_LoadSkill(s32 kind, s32 buddy);
s32 D_BDYCTL_SyncLoad();
void D_BDYCTL_Release(s32 kind, s32 buddy);
void D_BDYCTL_RegisterSkill(s32 kind, s32 buddy);
s32 D_BDYCTL_SyncStack();
void D_BDYCTL_RequestSkillMessage(s32 buddy);
s32 D_BDYCTL_SyncSkillMessage();
void D_BDYCTL_RegisterSkillTrigger(s32 point);
// Whether the slot's buddy's skill fires at the point, and which kind of object then plays.
s32 D_BDYCTL_GetBuddySkill(const BdyCtlSlot* slot, s32 point, s32* kind);
s32 D_BDYCTL_ExecuteRuiriPassive(s32 level);
// The enemies on the four cells next to the hero (links followed), in direction order; their count.
s32 D_BDYCTL_EnemiesAround(BtlTarget* out[4]);
s32 D_BDYCTL_ExistEnemy_Around();

void D_BDYCTL_IncAffect();
void D_BDYCTL_ShiftBattleAffect();
u32 D_BDYCTL_Random();

void D_BDYCTL_LoadSkill_StartBattle();
void D_BDYCTL_LoadSkill_Intro();
void D_BDYCTL_LoadSkill_StartShiftHero();
void D_BDYCTL_ReleaseSkill_StartShiftHero();
void D_BDYCTL_LoadSkill_StartShiftHero2();
void D_BDYCTL_ReleaseSkill_StartShiftEnemy();
void D_BDYCTL_LoadSkill_StartShiftEnemy();
void D_BDYCTL_LoadSkill_ShiftEnemyTurn();
void D_BDYCTL_LoadSkill_StartEnemyTurn();
void D_BDYCTL_ReleaseSkill_StartEnemyTurn();
void D_BDYCTL_ReleaseSkill_StartEnemyMove();
void D_BDYCTL_ReleaseSkill_ShiftNextTurn();
void D_BDYCTL_ReleaseBattleSkill();
