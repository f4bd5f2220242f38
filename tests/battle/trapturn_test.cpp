// The trap turn and the turn-shift effects: traps fire one after the other, a dead hero stops them,
// and the item strike, the item heal and the status damage play on the hero.
#include <gtest/gtest.h>

#include <string>

#include "battle/board_fixture.h"
#include "battle/d_btlctl.h"
#include "battle/d_btlproc.h"
#include "battle/d_effctl.h"
#include "battle/d_effhero.h"
#include "battle/d_effstk.h"
#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "battle/d_btltrg.h"
#include "battle/d_trntr.h"
#include "battle/pending.h"
#include "state/vost_dat.h"

namespace {

// The handles the effect stock holds.
s32 stock_handles() {
  auto* w = d_effstk ? static_cast<EffStkWork*>(getProcessData(d_effstk)) : nullptr;
  s32 n = 0;
  for (const EffStkHandle* h = w ? w->head : nullptr; h; h = h->next) ++n;
  return n;
}

class TrapTurnTest : public BattleBoardTest {
 protected:
  void SetUp() override {
    BattleBoardTest::SetUp();
    setMap({floor_layer(12, 12)});
    up();
    place(hero(), 0, 5, 5, 0);
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) frame();  // reads still queued end before the memory is counted
    BattleBoardTest::TearDown();
  }
  BtlTarget* trap(u8 id) {
    BtlTarget* t = D_BTLTRG_CreateTrap(id, 0);
    if (t) D_BTLCTL_RegistTarget(t);
    return t;
  }
  // Frames until the process has ended; the frames it took, -1 when it did not within the limit.
  // A frame as the main loop runs it, with the disc queue stepped (the traps' packs are read).
  void frame() {
    H_CDvdSeq();
    processMain();
    H_RWWRAP_RESUME();
  }
  int until_ended(ProcessRecord* p, int limit = 30) {
    for (int i = 1; i <= limit; ++i) {
      frame();
      if (!existProcess(p) || getProcessStat(p) == PROC_STATE_ENDING) return i;
    }
    return -1;
  }
};

TEST_F(TrapTurnTest, WithoutTrapsTheTurnEndsOnItsFirstFrame) {
  ProcessRecord* p = D_TRNTR_StartProc(ctl_);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "D_TRNTR");
  EXPECT_EQ(until_ended(p), 1);
}

TEST_F(TrapTurnTest, TrapsFireOneAfterTheOtherInListOrder) {
  BtlTarget* a = trap(40);
  BtlTarget* b = trap(41);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ProcessRecord* p = D_TRNTR_StartProc(ctl_);
  EXPECT_TRUE(a->flags & BTLTRG_NOT_ACTED);
  EXPECT_TRUE(b->flags & BTLTRG_NOT_ACTED);
  processMain();
  EXPECT_FALSE(a->flags & BTLTRG_NOT_ACTED) << "the first fired";
  EXPECT_TRUE(b->flags & BTLTRG_NOT_ACTED) << "the second waits for it";
  processMain();  // the first's turn is over
  processMain();
  EXPECT_FALSE(b->flags & BTLTRG_NOT_ACTED);
  EXPECT_EQ(until_ended(p), 2);
}

TEST_F(TrapTurnTest, ADeadHeroStopsTheRemainingTraps) {
  BtlTarget* a = trap(40);
  ProcessRecord* p = D_TRNTR_StartProc(ctl_);
  hero()->flags |= BTLTRG_HERO_DEAD;
  EXPECT_EQ(until_ended(p, 10), -1) << "idle until the battle's end handling removes it";
  EXPECT_TRUE(a->flags & BTLTRG_NOT_ACTED) << "never fired";
  EXPECT_EQ(static_cast<TrnTrWork*>(p->data)->state, 2u);
  killProcess(p);
  hero()->flags &= ~BTLTRG_HERO_DEAD;
}

// The turn-shift effects play through the effect stock and the hero's screen effects: the effect
// manager and the hero effects run, the disc queue is stepped as a frame does (the effects they ask
// for are not on this board's disc: each is ready with nothing to play once its read has failed).
class TurnShiftTest : public TrapTurnTest {
 protected:
  // The effect manager and the hero's effects run for the whole visit: they start before the board
  // counts its memory and end after it has checked it.
  void SetUp() override {
    ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE}));
    D_EFFCTL_Init();
    ASSERT_NE(D_EFFCTL_StartProc(nullptr), nullptr);
    heroFx_ = D_EFFHERO_StartProc(nullptr);
    ASSERT_NE(heroFx_, nullptr);
    processMain();
    TrapTurnTest::SetUp();
  }
  void TearDown() override {
    TrapTurnTest::TearDown();
    if (heroFx_ && existProcess(heroFx_)) killProcess(heroFx_);
    if (g_effctl_proc) killProcess(g_effctl_proc);
    for (int i = 0; i < 3; ++i) frame();
  }
  ProcessRecord* heroFx_ = nullptr;
};

TEST_F(TurnShiftTest, TheItemStrikeHitsTheEnemiesNextToTheHeroInDirectionOrder) {
  BtlTarget* right = enemy(3, kind_of_size(1), 0, 6, 5, 1);  // direction 3 (x + 1)
  BtlTarget* up = enemy(4, kind_of_size(1), 0, 5, 4, 2);     // direction 0 (y - 1)
  BtlTarget* far = enemy(5, kind_of_size(1), 0, 7, 5, 1);    // two cells away
  ASSERT_NE(right, nullptr);
  ASSERT_NE(up, nullptr);
  ASSERT_NE(far, nullptr);
  run();
  // Enough HP to live through the strike, so that its hit reactions stay to be looked at.
  for (BtlTarget* t : {right, up, far}) D_BTLTRG_SetHp(t, 30000);
  testing::internal::CaptureStdout();
  ProcessRecord* p = D_BTLPROC_StartProc(BTLPROC_ITEM_STRIKE);
  ASSERT_NE(p, nullptr);
  auto* w = static_cast<BtlProcWork*>(p->data);
  EXPECT_EQ((w->effect ? s32(w->effect->registeredId) : -1), 326);
  // The hits land on the frame the effect starts.
  for (int i = 0; i < 300 && w->state == 0; ++i) frame();
  ASSERT_EQ(w->state, 1);
  auto reaction = [](BtlTarget* t) {
    const auto* ew = static_cast<const BtlEnemyWork*>(t->typeWork);
    return ew->reactions ? s32(ew->reactions->dir) : -1;
  };
  EXPECT_LT(up->hp, 30000);
  EXPECT_EQ(reaction(up), 0) << "struck from direction 0";
  EXPECT_LT(right->hp, 30000);
  EXPECT_EQ(reaction(right), 3) << "struck from direction 3";
  EXPECT_EQ(far->hp, 30000) << "two cells away";
  EXPECT_EQ(reaction(far), -1);
  EXPECT_GT(until_ended(p, 300), 0) << "ended once its effect has played";
  testing::internal::GetCapturedStdout();
}

TEST_F(TurnShiftTest, TheItemHealGivesTheHeroFiftyHp) {
  St_SetMaxHp(0, 200);
  D_BTLTRG_SetHp(hero(), 100);
  const s32 handles = stock_handles();
  ProcessRecord* p = D_BTLPROC_StartProc(BTLPROC_ITEM_HEAL);
  EXPECT_EQ(static_cast<BtlProcWork*>(p->data)->effect->registeredId, 150);
  EXPECT_GT(until_ended(p, 300), 0);
  EXPECT_EQ(D_BTLTRG_GetHp(hero()), 150);
  frame();
  EXPECT_EQ(stock_handles(), handles) << "its effect left the stock with it";
}

s32 g_status_hits;
void status_hit() { ++g_status_hits; }

TEST_F(TurnShiftTest, TheStatusDamageWaitsToBeStartedAndCallsItsDamage) {
  g_status_hits = 0;
  ProcessRecord* p = D_BTLPROC_StartProc(BTLPROC_STATUS_A);
  EXPECT_EQ(until_ended(p, 5), -1) << "waits for its start";
  D_BTLPROC_StartWork(p, status_hit);
  EXPECT_GT(until_ended(p, 300), 0);
  EXPECT_EQ(g_status_hits, 1) << "the damage at the animation's hit moment";
}

}  // namespace
