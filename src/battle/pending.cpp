#include "battle/pending.h"

#include "platform/notbuilt.h"
#include "engine/plugins/rprandom.h"

#include <cstdio>

#include "state/vost_dat.h"




#include "core/vosttask.h"
#include "core/hh_pad.h"
#include "core/memory.h"

// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.

namespace {
D_BTLWK_Calls g_btlwk_calls;
}  // namespace
D_BTLWK_Calls* D_BTLWK_PendingCalls() { return &g_btlwk_calls; }
void D_ARMCTL_ChangeArms() {
  vostNotBuilt("D_ARMCTL_ChangeArms");
  ++g_btlwk_calls.changeArms;
}
// Nothing is loaded, so nothing is ever pending.
s32 D_ARMCTL_LoadResourceSync() {
  vostNotBuilt("D_ARMCTL_LoadResourceSync");
  return 0;
}



// ---- the battle units of a dungeon visit ----
namespace {
ProcWord battle_unit(ProcessRecord*) { return PROC_CONTINUE; }
}  // namespace

ProcessRecord* D_ARMCTL_StartProc(ProcessRecord* parent) {
  vostNotBuilt("D_ARMCTL_StartProc");
  return regProcess__(parent, 10, "D_ARMCTL", battle_unit, nullptr, nullptr);
}
// ---- battle part two and three, and the command panel ----
#define VOST_NOOP(name) \
  void name() { vostNotBuilt(#name); }
VOST_NOOP(D_ARMCTL_Active)
VOST_NOOP(D_ARMCTL_Passive)
VOST_NOOP(D_ARMCTL_Active2)
VOST_NOOP(D_ARMCTL_Passive2)
VOST_NOOP(D_ARMCTL_ChangeStat)
VOST_NOOP(D_ARMCTL_UpdateWallClump)
#undef VOST_NOOP
s32 D_ARMCTL_IsExist(ProcessRecord*, s32) { return 0; }
s32 D_ARMCTL_IsEquip(ProcessRecord*, s32) { return 0; }
s32 D_ARMCTL_IsDouble(ProcessRecord*, s32) { return 0; }
s32 D_ARMCTL_EnableAction(ProcessRecord*, s32, s32* ap) {
  if (ap) *ap = 0;
  return 0;
}
s32 D_ARMCTL_IsStable() { return 1; }
s32 D_ARMCTL_IsStable_NOLost() { return 1; }


#include "battle/d_btltrg.h"
// A target's turn: the effect-stock instances of its attacks are ready at once, and go with it.
void D_BTLTRG_InitTurn(BtlTarget*) { vostNotBuilt("D_BTLTRG_InitTurn"); }
s32 D_BTLTRG_SyncInitTurn(const BtlTarget*) { return 0; }
void D_BTLTRG_FinishTurn(BtlTarget*) { vostNotBuilt("D_BTLTRG_FinishTurn"); }
void D_BTLTRG_RequestEnemyEffect(BtlTarget*, const BtlDamageReq*) { vostNotBuilt("D_BTLTRG_RequestEnemyEffect"); }
// The enemy gauges are not set up again after a death.
void D_BTLWK_RefreshEnemyGauge() { vostNotBuilt("D_BTLWK_RefreshEnemyGauge"); }
void D_ARMCTL_SetEnemyDieFlag() { vostNotBuilt("D_ARMCTL_SetEnemyDieFlag"); }

// ---- what the dungeon script's words call that is not built yet ----
void D_ARMCTL_TakeArms() { vostNotBuilt("D_ARMCTL_TakeArms"); }


// ---- what the dungeon's player controller asks of the arms, buddies and hero effects ----
s32 D_ARMCTL_IsEquipArms() {
  vostNotBuilt("D_ARMCTL_IsEquipArms");
  return 0;
}

// A trap target fired by its class (01, 02, 05, 11 of the trap table); the result is kept.
#include "core/vost_assert.h"
#include "dungeon/k_trap.h"
#include "state/st_btltbl.h"
void D_BTLTRG_TrapExecute(BtlTarget* t) {
  auto* w = t && t->type == BTLTRG_TRAP ? static_cast<BtlTrapWork*>(t->typeWork) : nullptr;
  if (!w) {
    VOST_ASSERT_FAIL();
    return;
  }
  static s32 (*const fire[4])(ProcessRecord*) = {k_trapEffect01, k_trapEffect02, k_trapEffect05, k_trapEffect11};
  const u16 cls = TrapTbl[w->kind].trapClass;
  w->result = cls < 4 && w->effect ? fire[cls](w->effect) : 0;
}
s32 D_BTLTRG_SyncTrapExecute(BtlTarget* t) {
  auto* w = t && t->type == BTLTRG_TRAP ? static_cast<BtlTrapWork*>(t->typeWork) : nullptr;
  // A trap whose process has gone is never waited for.
  if (!w || !k_trapEffectGetCtl(w->effect)) return 0;
  static s32 (*const ready[4])(ProcessRecord*) = {k_trapEffect01_sync, k_trapEffect02_sync, k_trapEffect05_sync,
                                                  k_trapEffect11_sync};
  const u16 cls = TrapTbl[w->kind].trapClass;
  return cls < 4 && !ready[cls](w->effect) ? 1 : 0;
}

// ---- what the buddy skills ask of the buddy panel, the effect manager, the hero effects, the damage
// rules and the arms ----
s32 D_ARMCTL_CurrentGunIsEmpty() { return 0; }
void D_ARMCTL_LoadCurrentGunBulletMax() { vostNotBuilt("D_ARMCTL_LoadCurrentGunBulletMax"); }

// ---- what the battle queries use of the arms ----
f32 D_ARMCTL_GetCurrentArmRange() {
  vostNotBuilt("D_ARMCTL_GetCurrentArmRange");
  return 0.0f;
}
