// The sample disc's trap in its battle: area 63's set-up places the sled of TRAP01.BIN on (5, 5)
// facing west; in the trap turn after the enemies' it slides along row 5 and hurts a player standing
// in the row and facing it.
#include <gtest/gtest.h>

#include <string>

#include "adventure/h_fade.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/hh_pad.h"
#include "core/vostharness.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "battle/d_upstat.h"
#include "dungeon/k_trap.h"
#include "dungeon/visit_fixture.h"
#include "pad_steps.h"
#include "state/vost_dat.h"

namespace {

class TrapBattleE2E : public VisitTest {
 protected:
  static BtlWork* bw() { return D_BTLCTL_GetBtlWork(); }
  bool hero_turn(int limit = 600) {
    return Until([] { return bw() && bw()->state == 7 && D_BTLWK_EnebleHeroMove() && (bw()->flags & 0x2); }, limit);
  }
};

TEST_F(TrapBattleE2E, TheSledHitsThePlayerInItsRowInTheTrapTurn) {
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(Until([&] { return k_dungeonMainState(main) >= 8; }, 1500));
  ASSERT_EQ(k_reqAreaRead_(k_getDngWk()->areaCtl, 63, 0, 2, 3, 1), 1);
  ASSERT_TRUE(Until([] { return D_BTLCTL_SearchTarget(2) != nullptr; }, 600));
  BtlTarget* trap = D_BTLCTL_SearchTarget(2);
  ASSERT_EQ(trap->type, BTLTRG_TRAP);
  D_BTLCTL_StartBattle();
  ASSERT_TRUE(Until([] { return D_BTLCTL_RunningBattle() == 1; }, 600));
  ASSERT_TRUE(hero_turn());
  auto* w = static_cast<BtlTrapWork*>(trap->typeWork);
  ASSERT_NE(w->effect, nullptr) << "the trap's process, made for the battle";
  TrapEffectCtl* t = k_trapEffectGetCtl(w->effect);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, 1);
  EXPECT_EQ(t->broken, 0) << "cm291 from the disc's pack";
  // The player in the sled's row, facing it, as the script's position word puts him.
  St_Set2D_X(0, 2);
  St_Set2D_Y(0, 5);
  St_SetDir(0, 3);
  ProcessRecord* f = k_getDngWk()->frameCtl;
  k_frameAdjustV3d(f);
  k_frameSetStatus(f, FRAME_GRAVITY);
  k_frameSetLookat(f, 3);
  D_UPSTAT_SetHeroPosition(0, 2, 5, 3);
  Step();
  ASSERT_EQ(St_Get2D_Y(0), 5);
  const s32 fired = vostPendingTrapFires(1);
  // HP enough to live through the sled's hit: this visit's player record is no new game's, and the
  // HUD keeps the maximum at its rule (10 x (HP parameter + level - 1)).
  St_SetParamHp(ST_PC_ID, 200);
  St_SetHp(0, 2000);
  const s32 hp = St_GetHp(0);
  vostTrapDamageRequestsReset();
  testing::internal::CaptureStdout();
  Tap(PAD_SELECT);
  const bool back = hero_turn();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(back);
  EXPECT_EQ(vostPendingTrapFires(1), fired + 1) << "once in the trap turn";
  EXPECT_NE(out.find("start trap move.\n"), std::string::npos);
  EXPECT_EQ(vostTrapDamageRequests(nullptr), 1) << "hit in its row";
  EXPECT_LT(St_GetHp(0), hp) << "the sled hurts the hero";
  EXPECT_EQ(w->result, 1);
  EXPECT_EQ(k_trapEffect01_sync(w->effect), 1) << "home and armed again";
}

// A suite of its own: each visit runs in a fresh program.
class BuddyBattleE2E : public TrapBattleE2E {};

// (The heal's amounts are the skill tests'.)
// Held back: with the real effect stock buddy 25's passive does not fire in the enemy phase of this
// visit (its skill object's effect pack is not on the disc); the passive's rules are tested on the
// board in buddy_test.cpp.
TEST_F(BuddyBattleE2E, TheDaysBuddyHealsTheHurtHeroAtTheEnemyPhase) {
  St_SetBuddy(0x8000, 0, 0x8019);  // buddy 25, as a new game sets the party
  St_SetBuddy(0x8000, 1, 0xFFFF);
  St_SetEtcCharKanjo(0x8019, 1, 0);
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(Until([&] { return k_dungeonMainState(main) >= 8; }, 1500));
  EXPECT_EQ(D_BDYCTL_IsExist(25), 1) << "the visit's buddy controller read the party";
  ASSERT_EQ(k_reqAreaRead_(k_getDngWk()->areaCtl, 63, 0, 2, 3, 1), 1);
  ASSERT_TRUE(Until([] { return D_BTLCTL_SearchTarget(2) != nullptr; }, 600));
  D_BTLCTL_StartBattle();
  ASSERT_TRUE(Until([] { return D_BTLCTL_RunningBattle() == 1; }, 600));
  ASSERT_TRUE(hero_turn());
  // The hero hurt, with HP enough for the enemy's and the sled's strikes (the HUD keeps the maximum
  // at 10 x (HP parameter + level - 1), the parameter counting up to 99).
  St_SetParamHp(ST_PC_ID, 200);
  StBuff.CBuff[0].maxhp = 2000;
  D_BTLTRG_SetHp(D_BTLCTL_GetCtlWork()->hero, 700);
  St_SetHp(0, 700);
  Step();
  ASSERT_LT(St_GetHp(0), St_GetMaxHp(0)) << "still hurt once the HUD has set the maximum";
  const s32 banners = vostPendingBannerCount();
  testing::internal::CaptureStdout();
  Tap(PAD_SELECT);
  const bool back = hero_turn();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(back);
  EXPECT_NE(out.find("btlwk: passive skill [sara]\n"), std::string::npos) << "its passive at the enemy phase";
  bool named = false;
  for (s32 i = banners; i < vostPendingBannerCount(); ++i)
    if (const BtlBannerCall* b = vostPendingBanner(i); b && b->kind == 2 && b->index == 25) named = true;
  EXPECT_TRUE(named) << "the skill's name banner";
  EXPECT_EQ(D_BDYCTL_SyncStack(), 0);
  EXPECT_EQ(D_BDYCTL_GetWork()->registeredNum, 0) << "released when the enemies have moved";
}

}  // namespace
