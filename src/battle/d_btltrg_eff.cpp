// The battle targets' effects: an enemy's effect stock (its death, quest death and attack effects),
// the instances of its attacks for its turn, the effects played on it, and the traps' firing.
#include <cstdio>

#include "battle/d_btltrg.h"
#include "battle/d_effctl.h"
#include "battle/d_effstk.h"
#include "battle/d_emref.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "dungeon/k_trap.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "state/st_btltbl.h"

namespace {

BtlEnemyWork* enemy_work(const BtlTarget* t) {
  return t && t->type == BTLTRG_ENEMY ? static_cast<BtlEnemyWork*>(t->typeWork) : nullptr;
}

BtlTrapWork* trap_work(const BtlTarget* t) {
  return t && t->type == BTLTRG_TRAP ? static_cast<BtlTrapWork*>(t->typeWork) : nullptr;
}

// The attack row of the enemy's attack slot, or null where the slot names none.
const EnemyAtkTblRow* attack_row(const BtlEnemyWork* w, s32 slot) {
  if (!w || slot < 0 || slot >= ENEMY_ATK_LIST) return nullptr;
  const s32 atk = EnemyTbl[w->kind].atk[slot];
  return atk >= 0 && atk < ENEMY_ATK_TBL_ROWS ? &EnemyAtkTbl[atk] : nullptr;
}

// The death and quest-death effects by body size.
struct DeathEffects {
  s32 death, quest;
};
bool death_effects(s32 size, DeathEffects* out) {
  if (size == 3) *out = {317, 320};
  else if (size == 1) *out = {20, 86};
  else return false;
  return true;
}

bool instance_ready(const EffStkHandle* h) { return !h || D_EFFSTK_ReadyInstance(h); }

RwFrame* detach_child(RwFrame* child, void*) {
  RwFrameRemoveChild(child);
  return child;
}

}  // namespace

void D_BTLTRG_InitEnemyEffect(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  DeathEffects d;
  if (!death_effects(EnemyTbl[w->kind].size, &d)) {
    VOST_ASSERT_FAIL();
    return;
  }
  w->deathEffect = D_EFFSTK_Register(d.death, 1);
  D_EFFSTK_RequestInstance(w->deathEffect);
  if (t->flags & BTLTRG_QUEST) {
    w->questEffect = D_EFFSTK_Register(d.quest, 1);
    D_EFFSTK_RequestInstance(w->questEffect);
  }
  // The attacks' effects are only registered: their instances are made for each of its turns.
  for (s32 i = 0; i < w->atkNum && i < ENEMY_ATK_LIST; ++i) {
    const EnemyAtkTblRow* a = attack_row(w, i);
    if (a && a->atkEffect >= 0) w->atkEffect[i] = D_EFFSTK_Register(a->atkEffect, 1);
  }
}

bool D_BTLTRG_EnemyEffectsReady(const BtlTarget* t) {
  const BtlEnemyWork* w = enemy_work(t);
  return !w || (instance_ready(w->deathEffect) && instance_ready(w->questEffect));
}

void D_BTLTRG_ReleaseEnemyEffect(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  for (EffStkHandle*& h : w->atkEffect)
    if (h) {
      D_EFFSTK_Remove(h);
      h = nullptr;
    }
  for (EffStkHandle** h : {&w->deathEffect, &w->questEffect})
    if (*h) {
      D_EFFSTK_Remove(*h);
      *h = nullptr;
    }
  w->dying = nullptr;
  if (w->effFrame) {
    // What still plays on the enemy stays where it is rather than going with its frame.
    RwFrameForAllChildren(w->effFrame, detach_child, nullptr);
    D_VOST_CheckFrameDestroy(w->effFrame);
    RwFrameDestroy(w->effFrame);
    w->effFrame = nullptr;
  }
}

void D_BTLTRG_InitTurn(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  for (EffStkHandle* h : w->atkEffect)
    if (h) D_EFFSTK_RequestInstance(h);
}

s32 D_BTLTRG_SyncInitTurn(const BtlTarget* t) {
  const BtlEnemyWork* w = enemy_work(t);
  if (!w) return 0;
  for (const EffStkHandle* h : w->atkEffect)
    if (!instance_ready(h)) return 1;
  return 0;
}

void D_BTLTRG_FinishTurn(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  for (EffStkHandle* h : w->atkEffect)
    if (h) D_EFFSTK_Unload(h);
}

void* D_BTLTRG_AttackEffect(const BtlTarget* t) {
  const BtlEnemyWork* w = enemy_work(t);
  if (!w || w->chosenAtk >= ENEMY_ATK_LIST) return nullptr;
  const EffStkHandle* h = w->atkEffect[w->chosenAtk];
  return h && D_EFFSTK_ReadyInstance(h) ? D_EFFSTK_GetInstance(h) : nullptr;
}

void D_BTLTRG_PlayEnemyEffect(BtlTarget* t, void* instance) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w || !instance) return;
  RwMatrix m;
  const RwV3d up{0.0f, 1.0f, 0.0f};
  RwMatrixRotate(&m, &up, 180.0f, rwCOMBINEREPLACE);
  D_EFFCTL_RequestAdapt(instance, w->effFrame, &m);
}

void D_BTLTRG_RequestEnemyEffect(BtlTarget* t, const BtlDamageReq* req) {
  if (req) D_BTLTRG_PlayEnemyEffect(t, req->effect);
}

void D_BTLTRG_StartDeathEffect(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  EffStkHandle* h = (t->flags & BTLTRG_QUEST_KILL) ? w->questEffect : w->deathEffect;
  w->dying = h && D_EFFSTK_ReadyInstance(h) ? D_EFFSTK_GetInstance(h) : nullptr;
  D_BTLTRG_PlayEnemyEffect(t, w->dying);
}

s32 D_BTLTRG_SyncDeathEffect(const BtlTarget* t) {
  const BtlEnemyWork* w = enemy_work(t);
  return w && w->dying && D_EFFCTL_Sync(w->dying, 0) ? 1 : 0;
}

void D_BTLTRG_TrapExecute(BtlTarget* t) {
  BtlTrapWork* w = trap_work(t);
  if (!w) {
    VOST_ASSERT_FAIL();
    return;
  }
  static s32 (*const fire[4])(ProcessRecord*) = {k_trapEffect01, k_trapEffect02, k_trapEffect05, k_trapEffect11};
  const u16 cls = TrapTbl[w->kind].trapClass;
  w->result = cls < 4 && w->effect ? fire[cls](w->effect) : 0;
}

s32 D_BTLTRG_SyncTrapExecute(BtlTarget* t) {
  BtlTrapWork* w = trap_work(t);
  // A trap whose process has gone is never waited for.
  if (!w || !k_trapEffectGetCtl(w->effect)) return 0;
  static s32 (*const ready[4])(ProcessRecord*) = {k_trapEffect01_sync, k_trapEffect02_sync, k_trapEffect05_sync,
                                                  k_trapEffect11_sync};
  const u16 cls = TrapTbl[w->kind].trapClass;
  return cls < 4 && !ready[cls](w->effect) ? 1 : 0;
}
