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





#include "battle/d_btltrg.h"
// A target's turn: the effect-stock instances of its attacks are ready at once, and go with it.
void D_BTLTRG_InitTurn(BtlTarget*) { vostNotBuilt("D_BTLTRG_InitTurn"); }
s32 D_BTLTRG_SyncInitTurn(const BtlTarget*) { return 0; }
void D_BTLTRG_FinishTurn(BtlTarget*) { vostNotBuilt("D_BTLTRG_FinishTurn"); }
void D_BTLTRG_RequestEnemyEffect(BtlTarget*, const BtlDamageReq*) { vostNotBuilt("D_BTLTRG_RequestEnemyEffect"); }
// The enemy gauges are not set up again after a death.
void D_BTLWK_RefreshEnemyGauge() { vostNotBuilt("D_BTLWK_RefreshEnemyGauge"); }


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

