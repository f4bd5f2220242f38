// Battle services that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

void D_EFFCTL_Init();
ProcessRecord* D_EFFCTL_StartProc(ProcessRecord* parent);

constexpr s32 ENEMY_TBL_ROWS = 108;
constexpr s32 ENEMY_ATK_TBL_ROWS = 108;
constexpr s32 ENEMY_ATK_LIST = 4;

// The fields of the enemy tables that the combat rules read.
struct EnemyTblRow {
  s16 baseAp;
  s32 maxHp;
  s32 whpMax;               // weak-point maximum HP
  s16 atk[ENEMY_ATK_LIST];  // indexes into EnemyAtkTbl, -1 unused
  s16 type;                 // 0..7
  s16 size;                 // side of the body's square of cells: 1 or 3
  u32 resist;               // bad-status resistance mask
  u16 drop[5];              // drop items, 0xFFFF none; the first none ends the list
};
constexpr s32 TRAP_TBL_ROWS = 16;
struct EnemyAtkTblRow {
  s16 attr;
  s16 power;
  u32 badStatus;  // one bit or 0
  s16 chance;     // percent
};
extern const EnemyTblRow* const EnemyTbl;
extern const EnemyAtkTblRow* const EnemyAtkTbl;


// The gun sight ("H_GuncSiteDraw"): four pieces of billboard group 2 round the aiming point; colour 0
// on a target, 1 elsewhere. The owner ends it with killProcess.
ProcessRecord* startH_GunSiteDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth);
void SetPosH_GunSite(ProcessRecord* sight, f32 x, f32 y);
void ChgColH_GunSite(ProcessRecord* sight, s32 colour);

// The battle debug switch (1 unlinks battles) belongs to the debug menu.
#include "core/dbgmenu.h"

// Test screens of the debug menu.
ProcessRecord* startM_TestProc(ProcessRecord* parent);
ProcessRecord* startM_BtlEffDraw_test(ProcessRecord* parent);
// Prints what the effect manager holds (the debug menu's "DUMP INFO").
void D_EFFCTL_DebugDump();

// The battle's side of the item screens. Each placeholder counts its calls, so the screens' charges
// can be seen before the battle work is built.
struct D_BTLWK_Calls {
  s32 useItem, moveItem, dropItem, apCure;
  s32 lastApCure;  // the amount of the last AP cure
  s32 changeArms;
};
D_BTLWK_Calls* D_BTLWK_PendingCalls();
void D_BTLWK_StartApCure(s32 amount);
void D_BTLWK_UseItem();
void D_BTLWK_MoveItem();
void D_BTLWK_DropItem();
void D_ARMCTL_ChangeArms();
// 1 while the arms' resources are loading.
s32 D_ARMCTL_LoadResourceSync();

// The battle's transfer log: a cell taken (put 1) or given back (put 0) by a body of the size.
#include "battle/d_btlwk.h"
// The cells an enemy entity occupies: the battle control's list.
#include "battle/d_btlctl.h"

// The battle control's frame and the turn process's frame: not built yet; each goes on doing nothing.
#include "core/vosttask.h"
ProcWord D_BTLCTL_Proc(ProcessRecord* self);
ProcWord D_BTLWK_Proc(ProcessRecord* self);
// No buddies are built: none is ever present.
s32 D_BDYCTL_IsExist(s32 buddy);
s32 D_BDYCTL_GetPassiveLevel(s32 buddy);

// The battle controller paused or running with the dungeon's negotiator, and the command panel's
// external control: nothing to pause or steer until battle is built.
void D_BTLCTL_SleepBattle();
void D_BTLCTL_WakeupBattle();
void D_CMDPNL_EnableExternalControl();
void D_CMDPNL_DisableExternalControl();

// The battle's free camera while a scripted camera holds the view; the placeholder counts the calls.
void D_UPSTAT_StartFreeCamera();
void D_UPSTAT_EndFreeCamera();
s32 D_UPSTAT_FreeCameraCalls(s32 end);

// The battle units of a dungeon visit and what the dungeon tells battle: until battle is built they
// make processes that do nothing, and the hero's position is kept for the dungeon's tests.
ProcessRecord* D_EFFHERO_StartProc(ProcessRecord* parent);
ProcessRecord* D_CMDPNL_StartProc(ProcessRecord* parent);
ProcessRecord* D_ARMCTL_StartProc(ProcessRecord* parent);
ProcessRecord* D_BDYCTL_StartProc(ProcessRecord* parent);
void D_BTLCTL_ExitDungeon();
void D_BTLCTL_EnterDungeon();
void D_BTLCTL_ChangeDungeon();
void D_BTLCTL_ExitBattle();
s32 D_BTLCTL_SystemSync();
void D_BTLCTL_ReleaseResources();
void D_UPSTAT_SetHeroPosition(u16 lmap, u16 x, u16 y, u16 dir);
struct BtlHeroPosition {
  u16 lmap, x, y, dir;
  s32 calls;
};
const BtlHeroPosition* vostPendingHeroPosition();
// The room-name banner and other battle overlays (kind, index): it ends at once.
ProcessRecord* startM_BtlEffDraw(ProcessRecord* parent, s32 kind, s32 index);

// Places a quest's target enemy in the room (target id 200 + slot). Until the battle places it,
// the call is kept for whoever asks (the last one, and how many).
struct BtlQuestEnemyCall {
  s32 target, kind, lmap, x, y, dir;
};
void D_BTLCTL_SetQuestEnemy(s32 target, s32 kind, s32 lmap, s32 x, s32 y, s32 dir);
const BtlQuestEnemyCall* D_BTLCTL_LastQuestEnemy(s32* calls);
