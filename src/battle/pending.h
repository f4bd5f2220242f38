// Battle services that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The effect manager, built since.
#include "battle/d_effctl.h"

// The master tables of battle.
#include "state/st_btltbl.h"


// The gun sight (built).
#include "dungeon/h_gunsite.h"

// The battle debug switch (1 unlinks battles) belongs to the debug menu.
#include "core/dbgmenu.h"

// Test screens of the debug menu.
// The enemy data display's staff test "M_TestProc" (built, battle/m_dvldat.h).
ProcessRecord* startM_TestProc(ProcessRecord* parent);

// The battle's side of the item screens. The battle work counts the screens' calls, so that their
// charges can be seen outside a battle too (the item screens' tests look at them).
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

// The battle's transfer log: a cell taken (put 1) or given back (put 0) by a body of the size.
#include "battle/d_btlwk.h"
// The cells an enemy entity occupies: the battle control's list.
#include "battle/d_btlctl.h"

// The buddy controller and the skill objects (built).
#include "battle/d_bdyctl.h"
#include "battle/d_skill.h"

// The hero's arms (built).
#include "battle/d_armctl.h"

// The command panel (built).
#include "battle/d_cmdpnl.h"

// The battle's free camera while a scripted camera holds the view; the brackets are counted for
// the dungeon's camera tests, which run without a battle control.
void D_UPSTAT_StartFreeCamera();
void D_UPSTAT_EndFreeCamera();
s32 D_UPSTAT_FreeCameraCalls(s32 end);

// The room-name banner and the battle banners (built).
#include "battle/m_btleffdraw.h"

// ---- battle part two and three, and the command panel ----
// The command icon of the hero's turn and the buddies' flashes (built).
#include "battle/d_cmdico.h"
// The equipment and status-damage processes (built).
#include "battle/d_btlproc.h"
// The hero's screen effects, built since.
#include "battle/d_effhero.h"
#include "battle/d_btlres.h"
// The enemy turn is built: battle/d_trnem.h.
#include "battle/d_trnem.h"
#include "battle/d_trntr.h"
#include "battle/d_emref.h"

// Places a quest's target enemy in the room (target id 200 + slot); the call is kept for whoever
// asks (the last one, and how many), since the quest code's tests place without a battle control.
struct BtlQuestEnemyCall {
  s32 target, kind, lmap, x, y, dir;
};
void D_BTLCTL_SetQuestEnemy(s32 target, s32 kind, s32 lmap, s32 x, s32 y, s32 dir);
const BtlQuestEnemyCall* D_BTLCTL_LastQuestEnemy(s32* calls);

// Damage and statuses: built in the target unit.
#include "battle/d_btltrg.h"

// Built since: the hero's step updates and the battle control's hooks, reached through here.
#include "battle/d_upstat.h"

// ---- what the dungeon script's words call that is not built yet ----
struct RwFrame;
struct RwMatrix;


// ---- what the dungeon's player controller asks of the arms, buddies and hero effects ----
void D_BDYCTL_RegisterSkill(s32 kind, s32 id);

// The effect stock (built).
#include "battle/d_effstk.h"
// ---- what the buddy skills ask of the buddy panel, the effect manager, the hero effects, the damage
// rules and the arms ----
// The buddy panel's skill caption (built).
#include "dungeon/h_talkbuddy.h"
