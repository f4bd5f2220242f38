// A battle played on the sample disc: a dungeon visit enters area 63, whose set-up script places the
// kind-0 enemy and a trap and asks for the battle; the hero walks, SELECT ends its turns and the
// area's event script ends the battle at the shift after turn 2.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adventure/h_fade.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_upstat.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "pad_steps.h"
#include "state/vost_dat.h"

namespace {

// How many voice channels speak the navigator's voice n (the default navigator's bank).
int navi_voice(s32 n) {
  int k = 0;
  for (const SeVoice& v : H_SeVoice) k += v.active && v.number == 2761 + n;
  return k;
}

class BattleE2E : public ::testing::Test, protected PadSteps {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    H_FadeReset();
    ASSERT_TRUE(vostHarnessUp({.disc = disc.c_str()}));
    HoldGameSequence();
    for (int i = 0; i < 120; ++i) Step();
  }
  void TearDown() override {
    H_FadeReset();
    vostHarnessDown();
  }
  static DngWk* wk() { return k_getDngWk(); }
  static BtlTarget* hero() { return D_BTLCTL_GetCtlWork()->hero; }
  static BtlWork* bw() { return D_BTLCTL_GetBtlWork(); }
  static s32 mode7() { return k_negoGetActiveCounter(wk()->nego, NEGO_BATTLE); }
  // A step as the player controller reports it: its start, then where it ends.
  static void walk(s32 kind) {
    D_UPSTAT_Start(kind, 0);
    D_UPSTAT_SetHeroPosition(hero()->lmap, hero()->x, hero()->y, hero()->dir);
  }
  // The battle's banners shown since the count was `from` (the room-name banner left out).
  static std::vector<std::pair<s32, s32>> battle_banners(s32 from) {
    std::vector<std::pair<s32, s32>> out;
    for (s32 i = from; i < vostPendingBannerCount(); ++i)
      if (const BtlBannerCall* b = vostPendingBanner(i); b && b->kind < 3) out.push_back({b->kind, b->index});
    return out;
  }
  bool hero_turn(int limit = 600) {
    return Until([] { return bw() && bw()->state == 7 && D_BTLWK_EnebleHeroMove() && (bw()->flags & 0x2); }, limit);
  }
};

TEST_F(BattleE2E, AnAreaBattleFromRequestToEnd) {
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  ASSERT_NE(main, nullptr);
  // The event observer stays: it steps the area's event script that the arrival starts to its end,
  // which gives the negotiator's event mode back (while it is held the battle sleeps).
  ASSERT_TRUE(Until([&] { return k_dungeonMainState(main) >= 8; }, 1500));
  ASSERT_EQ(k_reqAreaRead_(wk()->areaCtl, 63, 0, 2, 3, 1), 1);
  // The area's set-up script loads the battle resources, places the kind-0 enemy (id 1) and a trap
  // (id 2) and asks for the battle, all while the area read is still pending.
  ASSERT_TRUE(Until([&] { return D_BTLCTL_SearchTarget(2) != nullptr; }, 600));
  testing::internal::CaptureStdout();
  u16 m = 0, l = 0, x = 0, y = 0;
  k_getAreaReadRequest(wk()->areaCtl, &m, &l, &x, &y);
  ASSERT_EQ(m, 63) << "still reading";
  const BtlTarget* enemy = D_BTLCTL_SearchTarget(1);
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->type, BTLTRG_ENEMY);
  EXPECT_EQ(enemy->x, 5);
  EXPECT_EQ(enemy->y, 3);
  EXPECT_EQ(enemy->dir, 1);
  EXPECT_EQ(D_BTLCTL_SearchTarget(2)->type, BTLTRG_TRAP);
  EXPECT_EQ(D_BTLCTL_SystemSync(), 0) << "the script waited for its resources";
  const s32 banners = vostPendingBannerCount();
  ASSERT_TRUE(Until([] { return mode7() > 0; }, 60)) << "the script's request";
  D_BTLCTL_StartBattle();
  D_BTLCTL_StartBattle();  // more requests before the battle begins ask for the same battle
  Step();
  const s32 raised = mode7();
  const s32 early = D_BTLCTL_RunningBattle();
  const bool started = Until([] { return D_BTLCTL_RunningBattle() == 1; }, 600);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(early, 0) << "the area read is pending";
  ASSERT_TRUE(started) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_EQ(raised, 1) << "raised once for the script's request and the two more";
  EXPECT_NE(out.find("start battle.\n"), std::string::npos);
  EXPECT_NE(out.find("initialize battle.\n"), std::string::npos);
  k_getAreaReadRequest(wk()->areaCtl, &m, &l, &x, &y);
  EXPECT_EQ(m, 0xFFFF);
  EXPECT_EQ(St_GetGlobalMapId(0), 63);
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 1);
  EXPECT_EQ(mode7(), 1) << "raised once";
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_BATTLE);
  ASSERT_GE(battle_banners(banners).size(), 1u);
  EXPECT_EQ(battle_banners(banners)[0], std::make_pair(0, 0)) << "the battle-start banner with an enemy";
  const u32 alloc = gnAllocSize;

  ASSERT_TRUE(hero_turn());
  ASSERT_EQ(battle_banners(banners).size(), 2u);
  EXPECT_EQ(battle_banners(banners)[1], std::make_pair(1, 0)) << "the hero phase";
  EXPECT_EQ(hero()->x, 2);
  EXPECT_EQ(hero()->y, 3);
  const s32 max = St_GetPcNowMaxAp();
  EXPECT_EQ(hero()->ap, max);
  // The hero walks east towards the enemy: each step is priced by the field, each turn costs the
  // turn AP, and the steps beyond what is left are refused.
  walk(UPSTAT_TURN_RIGHT);
  EXPECT_EQ(hero()->dir, 3);
  EXPECT_EQ(hero()->ap, D_BTLTRG_GetApFromField(hero(), 0, 2, 3, 3) - bw()->apUsed);
  EXPECT_EQ(hero()->ap, max - hero()->turnAp);
  walk(UPSTAT_FORWARD);
  EXPECT_EQ(hero()->x, 3);
  EXPECT_EQ(hero()->ap, D_BTLTRG_GetApFromField(hero(), 0, 3, 3, 3) - bw()->apUsed);
  EXPECT_EQ(hero()->ap, max - hero()->turnAp - hero()->moveAp);
  EXPECT_EQ(D_BTLTRG_PossibleAction(hero(), BTLACT_FORWARD), 1);
  walk(UPSTAT_FORWARD);
  EXPECT_EQ(hero()->x, 4);
  testing::internal::CaptureStdout();
  Step(PAD_UP);
  const int blockedVoice = navi_voice(29);
  Step();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can't move\n"), std::string::npos) << "the enemy stands in the way";
  EXPECT_EQ(blockedVoice, 0) << "a blocked step is no lack of AP";
  bw()->apUsed = max;  // every AP spent on other things
  testing::internal::CaptureStdout();
  Step(PAD_LEFT);
  const int lackVoice = navi_voice(29);
  Step();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can't move\n"), std::string::npos) << "a turn beyond the AP";
  EXPECT_EQ(lackVoice, 1) << "the navigator says the AP is short";
  bw()->apUsed = 0;

  // SELECT ends the turn: enemy shift, enemy turn, next turn.
  SetGameCounter(11, 0);
  Tap(PAD_SELECT);
  ASSERT_TRUE(hero_turn());
  EXPECT_EQ(bw()->turnCount, 1);
  EXPECT_EQ(GetGameCounter(11), 1) << "the script's run at the end of the hero's turn";
  EXPECT_EQ(hero()->ap, max) << "a new turn starts with full AP";
  const std::vector<std::pair<s32, s32>> want{{0, 0}, {1, 0}, {1, 1}, {1, 0}};
  EXPECT_EQ(battle_banners(banners), want) << "the enemy phase, then the hero's again";
  Tap(PAD_SELECT);
  ASSERT_TRUE(hero_turn());
  EXPECT_EQ(bw()->turnCount, 2);

  // The script's END_BATTLE at the shift after turn 2.
  testing::internal::CaptureStdout();
  Tap(PAD_SELECT);
  ASSERT_TRUE(Until([] { return D_BTLCTL_RunningBattle() == 0; }, 600));
  for (int i = 0; i < 3; ++i) Step();
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(GetGameCounter(11), 3);
  EXPECT_NE(out.find("battle end.\n"), std::string::npos);
  EXPECT_NE(out.find("terminate"), std::string::npos) << "the job thread ends";
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 0);
  EXPECT_EQ(mode7(), 0) << "lowered once";
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_NORMAL);
  EXPECT_EQ(D_BTLWK_LiveWork(), nullptr) << "the turn work and its log are gone";
  EXPECT_EQ(St_GetExist(0), 0);
  EXPECT_LE(gnAllocSize, alloc) << "the battle gave its memory back";
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 1) << "the enemy stays until the area changes";
}

}  // namespace
