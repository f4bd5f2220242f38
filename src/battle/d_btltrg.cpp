#include "battle/d_btltrg.h"

#include <cstdio>

#include "battle/d_btlctl.h"
#include "battle/d_btlfld.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "state/vost_dat.h"

BtlTarget* D_BTLTRG_Create(u8 id, u8 type) {
  auto* t = static_cast<BtlTarget*>(custom_malloc(sizeof(BtlTarget), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!t) return nullptr;
  *t = {};
  t->id = id;
  t->slot = BTLTRG_NO_SLOT;
  t->type = type;
  t->x = t->y = 0xFFFF;
  t->lmap = 0xFF;
  t->dir = 0xFF;
  t->action = 255;
  t->kbDamage = -1;
  t->kbDir = 0xFFFFFFFFu;
  return t;
}

BtlTarget* D_BTLTRG_CreateHero() {
  BtlTarget* t = D_BTLTRG_Create(BTLTRG_HERO_ID, BTLTRG_HERO);
  if (!t) return nullptr;
  auto* w = static_cast<BtlHeroWork*>(custom_calloc(1, sizeof(BtlHeroWork), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!w) {
    custom_free(t);
    return nullptr;
  }
  t->typeWork = w;
  return t;
}

BtlTarget* D_BTLTRG_CreateEnemy(u8 id, s32 kind) {
  // The kind comes from the script's text: one beyond the table is refused, not read past it.
  if (kind < 0 || kind >= ENEMY_TBL_ROWS) {
    std::printf("btltrg: enemy kind %d is not in the enemy table.\n", kind);
    return nullptr;
  }
  BtlTarget* t = D_BTLTRG_Create(id, BTLTRG_ENEMY);
  if (!t) return nullptr;
  auto* w = static_cast<BtlEnemyWork*>(custom_calloc(1, sizeof(BtlEnemyWork), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!w) {
    custom_free(t);
    return nullptr;
  }
  const EnemyTblRow& row = EnemyTbl[kind];
  w->kind = u8(kind);
  w->waitDir = 255;
  for (s32 i = 0; i < 3 && row.atk[i] >= 0; ++i) w->atkNum = i + 1;
  t->typeWork = w;
  t->ap = u16(row.baseAp);
  t->hp = row.maxHp;
  t->whp = row.whpMax;
  return t;
}

BtlTarget* D_BTLTRG_CreateTrap(u8 id, s32 kind) {
  if (kind < 0 || kind >= TRAP_TBL_ROWS) {
    std::printf("btltrg: trap kind %d is not in the trap table.\n", kind);
    return nullptr;
  }
  BtlTarget* t = D_BTLTRG_Create(id, BTLTRG_TRAP);
  if (!t) return nullptr;
  auto* w = static_cast<BtlTrapWork*>(custom_calloc(1, sizeof(BtlTrapWork), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!w) {
    custom_free(t);
    return nullptr;
  }
  w->kind = u8(kind);
  t->typeWork = w;
  return t;
}

void D_BTLTRG_Release(BtlTarget* t) {
  if (!t) return;
  if (t->typeWork) custom_free(t->typeWork);
  if (t->flags & BTLTRG_JOB) VOST_ASSERT_FAIL();
  if (t->field) D_BTLFLD_Release(t->field);
  custom_free(t);
}

s32 D_BTLTRG_GetEnemyKind(const BtlTarget* t) {
  return t && t->type == BTLTRG_ENEMY && t->typeWork ? static_cast<const BtlEnemyWork*>(t->typeWork)->kind : 0;
}

s32 D_BTLTRG_GetSize(const BtlTarget* t) {
  if (!t) return 0;
  if (t->type == BTLTRG_HERO) return 1;
  if (t->type != BTLTRG_ENEMY) return 0;
  // The cell lists hold 3 x 3 cells; a body is odd-sided so it has a centre.
  const s32 n = EnemyTbl[D_BTLTRG_GetEnemyKind(t)].size;
  return n >= 3 ? 3 : 1;
}

namespace {

// The hero's move and turn prices both scale with this.
s32 hero_move_base() {
  s32 v = s32(100.0f - f32(St_GetParamEarth(0x8000)));
  static const s32 sudou[8] = {10, 14, 18, 22, 26, 30, 34, 38};
  if (D_BDYCTL_IsExist(8)) {
    s32 lv = D_BDYCTL_GetPassiveLevel(8);
    v -= sudou[lv < 0 ? 0 : lv > 7 ? 7 : lv];
  }
  if (ChkEquipItemAddParam(24)) v += 10;
  if (ChkEquipItemAddParam(25)) v += 20;
  if (ChkEquipItemAddParam(26)) v -= 10;
  if (ChkEquipItemAddParam(27)) v -= 20;
  return v;
}

}  // namespace

s32 D_BTLTRG_GetMoveAp(const BtlTarget* t) {
  if (t->type == BTLTRG_ENEMY) return 10;
  if (t->type != BTLTRG_HERO) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  const s32 v = hero_move_base() * 10 / 100;
  return v < 1 ? 1 : v;
}

s32 D_BTLTRG_GetTurnAp(const BtlTarget* t) {
  if (t->type == BTLTRG_ENEMY) return 5;
  if (t->type != BTLTRG_HERO) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  const s32 v = hero_move_base() * 5 / 100;
  return v < 1 ? 1 : v;
}

s32 D_BTLTRG_GetMaxAp(const BtlTarget* t) {
  switch (t->type) {
    case BTLTRG_TRAP: return 0;
    case BTLTRG_ENEMY: {
      const s32 p = (t->status & 0x1000) ? 50 : (t->status & 0x2000) ? 20 : 100;
      return EnemyTbl[D_BTLTRG_GetEnemyKind(t)].baseAp * p / 100;
    }
    case BTLTRG_HERO: return St_GetPcNowMaxAp();
    default: VOST_ASSERT_FAIL(); return 0;
  }
}

s32 D_BTLTRG_GetApFromField(const BtlTarget* t, s32 lmap, s32 x, s32 y, s32 dir) {
  if (!t || !(t->flags & BTLTRG_OWN_FIELD)) return BTLTRG_AP_NONE;
  const BtlReachCell* c = D_BTLFLD_GetCell(t->field, lmap, x, y);
  if (!c || !D_BTLFLD_ChkStep(c)) return BTLTRG_AP_NONE;
  s32 best = BTLTRG_AP_NONE;
  for (s32 i = 0; i < c->count; ++i) {
    const s32 r = (dir - c->dir[i]) & 3;
    const s32 v = c->value[i] - (r == 0 ? 0 : r == 2 ? 2 * t->turnAp : t->turnAp);
    if (v > best) best = v;
  }
  return best;
}

void D_BTLTRG_ReCalculateField(BtlTarget* t) {
  if (t) t->flags |= BTLTRG_RECALC;
}

void D_BTLTRG_InitBattle(BtlTarget* t) {
  if (!t || t->type == BTLTRG_TRAP) return;
  if (t->type == BTLTRG_ENEMY && t->field) VOST_ASSERT_FAIL();
  if (t->field) D_BTLFLD_Release(t->field);
  t->field = D_BTLFLD_Create();
  if (t->field) t->flags |= BTLTRG_OWN_FIELD;
  else t->flags &= ~BTLTRG_OWN_FIELD;
  D_BTLWK_Put(t);
  D_BTLTRG_ReCalculateField(t);
}
