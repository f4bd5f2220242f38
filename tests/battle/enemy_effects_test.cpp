// An enemy's effects over the sample disc's effect packs: its stock by body size and quest mark, the
// instances of its attacks for a turn, the death effect played on it, and what its release gives back.
#include <gtest/gtest.h>

#include "battle/d_btltrg.h"
#include "battle/d_effstk.h"
#include "battle/d_emref.h"
#include "battle/effect_fixture.h"
#include "core/vost_assert.h"
#include "engine/core/rwframe.h"
#include "state/st_btltbl.h"

namespace {

class EnemyEffects : public efftest::EffectDisc {
 protected:
  void TearDown() override {
    EXPECT_EQ(d_effstk, nullptr) << "every handle went with its enemy";
    EffectDisc::TearDown();
  }
  static BtlEnemyWork* work(BtlTarget* t) { return static_cast<BtlEnemyWork*>(t->typeWork); }
  static BtlTarget* make(s32 kind, u32 flags) {
    testing::internal::CaptureStdout();
    BtlTarget* t = D_BTLTRG_CreateEnemy(1, kind);
    if (t) {
      t->flags |= flags;
      D_BTLTRG_InitEnemyEffect(t);
    }
    testing::internal::GetCapturedStdout();
    return t;
  }
  static void release(BtlTarget* t) {
    testing::internal::CaptureStdout();
    D_BTLTRG_Release(t);
    Until([] { return d_effstk == nullptr; }, 10);
    testing::internal::GetCapturedStdout();
  }
  // The first enemy kind of a body size.
  static s32 kind_of_size(s32 size) {
    for (s32 k = 0; k < ENEMY_TBL_ROWS; ++k)
      if (EnemyTbl[k].size == size) return k;
    return -1;
  }
};

TEST_F(EnemyEffects, TheStockFollowsTheBodySizeTheQuestMarkAndTheAttacks) {
  struct Case {
    s32 size;
    u32 flags;
    u16 death, quest;  // 0: none
  } cases[] = {{1, 0, 20, 0}, {1, BTLTRG_QUEST, 20, 86}, {3, BTLTRG_QUEST, 317, 320}};
  for (const Case& c : cases) {
    const s32 kind = kind_of_size(c.size);
    ASSERT_GE(kind, 0);
    const s32 asserts = vost_assert_count();
    BtlTarget* t = make(kind, c.flags);
    ASSERT_NE(t, nullptr);
    BtlEnemyWork* w = work(t);
    EXPECT_EQ(vost_assert_count(), asserts);
    ASSERT_NE(w->deathEffect, nullptr);
    EXPECT_EQ(w->deathEffect->registeredId, c.death);
    EXPECT_EQ(w->questEffect ? w->questEffect->registeredId : 0, c.quest);
    for (s32 i = 0; i < 3; ++i) {
      const s32 atk = i < w->atkNum ? EnemyTbl[kind].atk[i] : -1;
      const s32 want = atk >= 0 ? EnemyAtkTbl[atk].atkEffect : -1;
      EXPECT_EQ(w->atkEffect[i] ? s32(w->atkEffect[i]->registeredId) : -1, want) << "attack " << i;
      if (w->atkEffect[i]) {
        EXPECT_EQ(w->atkEffect[i]->state, 0) << "registered only";
      }
    }
    ASSERT_NE(w->effFrame, nullptr);
    if (w->actor && w->actor->root) {
      EXPECT_EQ(RwFrameGetParent(w->effFrame), w->actor->root);
    }
    release(t);
  }
}

TEST_F(EnemyEffects, ATurnReadiesTheAttacksAndTheDeathPlaysOnTheEnemyUntilItEnds) {
  // Kind 0 is the sample enemy: its death (20) and quest mark (86) are on the disc.
  BtlTarget* t = make(0, BTLTRG_QUEST);
  ASSERT_NE(t, nullptr);
  BtlEnemyWork* w = work(t);
  EXPECT_FALSE(D_BTLTRG_EnemyEffectsReady(t));
  Until([&] { return D_BTLTRG_EnemyEffectsReady(t); }, 300);
  ASSERT_TRUE(D_BTLTRG_EnemyEffectsReady(t));

  // The attacks' instances are made for the turn (effects missing from the disc never hold it).
  D_BTLTRG_InitTurn(t);
  bool any = false;
  for (EffStkHandle* h : w->atkEffect) any = any || h;
  EXPECT_EQ(D_BTLTRG_SyncInitTurn(t), any ? 1 : 0);
  Until([&] { return D_BTLTRG_SyncInitTurn(t) == 0; }, 300);
  ASSERT_EQ(D_BTLTRG_SyncInitTurn(t), 0);
  for (s32 i = 0; i < 3; ++i) {
    w->chosenAtk = u8(i);
    EXPECT_EQ(D_BTLTRG_AttackEffect(t) != nullptr, w->atkEffect[i] != nullptr) << "attack " << i;
  }
  D_BTLTRG_FinishTurn(t);
  Until([&] { return D_BTLTRG_AttackEffect(t) == nullptr; }, 10);
  for (s32 i = 0; i < 3; ++i) {
    w->chosenAtk = u8(i);
    EXPECT_EQ(D_BTLTRG_AttackEffect(t), nullptr) << "unloaded after the turn";
  }

  // Killed as a quest enemy, it plays the quest death; otherwise its own death. Each plays on its
  // effect frame until the effect's script ends.
  for (u32 kill : {u32(BTLTRG_QUEST_KILL), 0u}) {
    t->flags = (t->flags & ~BTLTRG_QUEST_KILL) | kill;
    D_BTLTRG_StartDeathEffect(t);
    const EffStkHandle* h = kill ? w->questEffect : w->deathEffect;
    ASSERT_EQ(w->dying, D_EFFSTK_GetInstance(h));
    EXPECT_EQ(D_BTLTRG_SyncDeathEffect(t), 1);
    const int frames = Until([&] { return D_BTLTRG_SyncDeathEffect(t) == 0; }, 600);
    EXPECT_EQ(D_BTLTRG_SyncDeathEffect(t), 0);
    EXPECT_LT(frames, 600);
    if (!kill) {
      EXPECT_GE(frames, 30) << "the death effect's script runs 30 frames";
    }
  }
  release(t);
  Frame();
  for (s32 id : {20, 86}) EXPECT_EQ(D_EFFCTL_PendingLoaded(id), 0) << "effect " << id << " went with the enemy";
  EXPECT_EQ(D_EFFCTL_PendingInstances(), 0);
}

TEST_F(EnemyEffects, AHitWithoutAnEffectPlaysNothingAndOnlyEnemiesHaveEffects) {
  BtlTarget* t = make(0, 0);
  ASSERT_NE(t, nullptr);
  BtlDamageReq r;
  D_BTLTRG_InitDamage(&r);
  D_BTLTRG_RequestEnemyEffect(t, &r);  // no effect: nothing to play
  D_BTLTRG_RequestEnemyEffect(t, nullptr);
  D_BTLTRG_StartDeathEffect(t);        // not ready yet: nothing plays, nothing is waited for
  EXPECT_EQ(D_BTLTRG_SyncDeathEffect(t), 0);
  release(t);
  // A hero or a trap has no enemy effects.
  BtlTarget hero{};
  hero.type = BTLTRG_HERO;
  D_BTLTRG_InitEnemyEffect(&hero);
  D_BTLTRG_InitTurn(&hero);
  EXPECT_EQ(D_BTLTRG_SyncInitTurn(&hero), 0);
  EXPECT_TRUE(D_BTLTRG_EnemyEffectsReady(&hero));
}

}  // namespace
