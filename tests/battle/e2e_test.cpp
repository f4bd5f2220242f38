// A battle played on the sample disc: a dungeon visit enters area 63, whose set-up script loads
// battle 0's resources, places the kind-0 enemy and a trap and asks for the battle; the hero walks,
// SELECT ends its turns, the enemy walks up to the hero and strikes, and the area's event script
// ends the battle at the shift after turn 2.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "adventure/h_fade.h"
#include "battle/d_btlctl.h"
#include "battle/d_btllog.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_bjctl.h"
#include "battle/d_emref.h"
#include "battle/d_upstat.h"
#include "battle/m_dvldat.h"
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
#include "dungeon/visit_fixture.h"
#include "pad_steps.h"
#include "state/vost_dat.h"

namespace {

// How many voice channels speak the navigator's voice n (the default navigator's bank).
int navi_voice(s32 n) {
  int k = 0;
  for (const SeVoice& v : H_SeVoice) k += v.active && v.number == 2761 + n;
  return k;
}

class BattleE2E : public VisitTest {
 protected:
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
  static bool in_hero_turn() { return bw() && bw()->state == 7 && D_BTLWK_EnebleHeroMove() && (bw()->flags & 0x2); }
  bool hero_turn(int limit = 600) { return Until(in_hero_turn, limit); }
  // The same, noting the jobs seen on the acting enemy and the cells it stands on.
  bool hero_turn_watching(u8 enemy, std::vector<std::string>* jobs,
                          std::vector<std::pair<s32, s32>>* cells, int limit = 1200) {
    return Until(
        [&] {
          // (Looked up each frame: a target that is gone is never read.)
          const BtlTarget* e = D_BTLCTL_SearchTarget(enemy);
          if (BtlTarget* a = bw() ? bw()->actor : nullptr;
              e && a == e && a->job && (jobs->empty() || jobs->back() != a->job->name))
            jobs->push_back(a->job->name);
          const std::pair<s32, s32> c = e ? std::pair<s32, s32>{e->x, e->y} : std::pair<s32, s32>{-1, -1};
          if (cells->empty() || cells->back() != c) cells->push_back(c);
          return in_hero_turn();
        },
        limit);
  }
  // What the battle log window holds (the battle rules' lines go there while it is kept).
  static std::string log_text() {
    const auto* r = logctl && existProcess(logctl) ? static_cast<const LogRecord*>(logctl->data) : nullptr;
    return r && r->text ? std::string(r->text) : std::string();
  }
  static int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(BattleE2E, AnAreaBattleFromRequestToEnd) {
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  ASSERT_NE(main, nullptr);
  // The event observer stays: it steps the area's event script that the arrival starts to its end,
  // which gives the negotiator's event mode back (while it is held the battle sleeps).
  ASSERT_TRUE(Until([&] { return k_dungeonMainState(main) >= 8; }, 1500));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(k_reqAreaRead_(wk()->areaCtl, 63, 0, 2, 3, 1), 1);
  // The area's set-up script loads battle 0's resources, places the kind-0 enemy (id 1) and a trap
  // (id 2) and asks for the battle, all while the area read is still pending.
  const bool placed = Until([&] { return D_BTLCTL_SearchTarget(2) != nullptr; }, 600);
  std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(placed);
  EXPECT_EQ(count(out, "btlctl : load resources btl000\n"), 1) << out;
  EXPECT_EQ(count(out, "load resources"), 1) << "one group asked for";
  EXPECT_EQ(err.find("vost: battle:"), std::string::npos) << "every member of the group is read: " << err;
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
  out = testing::internal::GetCapturedStdout();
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
  // The enemy has its body: the model and the five collision parts of the group, its script's
  // create and init labels run, and it waits in its facing loop; the battle shows its icon and
  // keeps its gauge hidden until the enemy is in focus.
  const auto* ew = static_cast<const BtlEnemyWork*>(enemy->typeWork);
  ASSERT_NE(ew, nullptr);
  ASSERT_TRUE(Until([&] { return (enemy->flags & BTLTRG_READY) != 0; }, 120));
  ASSERT_NE(ew->actor, nullptr);
  ASSERT_GE(ew->actor->modelNum, 1);
  EXPECT_NE(ew->actor->models[0].clump, nullptr) << "the model is read";
  EXPECT_EQ(ew->actor->partNum, 5);
  EXPECT_NE(ew->flags & BTLEN_WAIT, 0u) << "waiting, facing the viewer";
  ASSERT_NE(ew->icon, nullptr);
  ASSERT_NE(ew->gauge, nullptr);
  EXPECT_TRUE(existProcess(ew->icon) && existProcess(ew->gauge));
  const DvlDatWork* gauge = M_DvlDatGetWork(ew->gauge);
  ASSERT_NE(gauge, nullptr);
  const DvlHpWork* ring = M_DvlHpGetWork(gauge->gauge);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->hp, enemy->hp);
  EXPECT_EQ(ring->maxHp, EnemyTbl[0].maxHp);
  EXPECT_EQ(ring->visible, 0) << "out of focus";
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
  // It turns north, so the enemy comes up on its right.
  walk(UPSTAT_TURN_LEFT);
  EXPECT_EQ(hero()->dir, 0);
  EXPECT_EQ(hero()->ap, max - 2 * hero()->turnAp - hero()->moveAp);
  bw()->apUsed = max;  // every AP spent on other things
  testing::internal::CaptureStdout();
  Step(PAD_LEFT);
  const int lackVoice = navi_voice(29);
  Step();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can't move\n"), std::string::npos) << "a turn beyond the AP";
  EXPECT_EQ(lackVoice, 1) << "the navigator says the AP is short";
  bw()->apUsed = 0;

  // SELECT ends the turn: enemy shift, enemy turn, next turn. The enemy decides on the job thread,
  // walks the one cell up to the hero, turns to it and strikes while its AP allow, deciding again
  // after each action.
  SetGameCounter(11, 0);
  // The hero's body parameter gives it the HP to live through the strikes (the vital gauge sets the
  // maximum from it).
  St_SetParamHp(ST_PC_ID, 200);
  St_SetMaxHp(0, 2000);
  St_SetHp(0, 2000);
  Step();
  const s32 hp = hero()->hp;
  ASSERT_GE(hp, 1900);
  std::vector<std::string> jobs;
  std::vector<std::pair<s32, s32>> steps;
  testing::internal::CaptureStdout();
  Tap(PAD_SELECT);
  const bool back = hero_turn_watching(1, &jobs, &steps);
  out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(back) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  ASSERT_EQ(D_BTLCTL_SearchTarget(1), enemy) << out.substr(out.size() > 6000 ? out.size() - 6000 : 0);
  EXPECT_EQ(bw()->turnCount, 1);
  ASSERT_FALSE(jobs.empty());
  EXPECT_EQ(jobs[0], "ACTSET") << "the decision runs on the job thread";
  const std::vector<std::pair<s32, s32>> path{{5, 3}, {4, 3}};
  EXPECT_EQ(steps, path) << "one step west, next to the hero";
  EXPECT_EQ(enemy->dir, 1) << "facing the hero";
  // The second strike (attack 1 of the kind) knocks the hero a cell back, away from the enemy.
  EXPECT_NE((out + log_text()).find(" K:1 "), std::string::npos);
  EXPECT_EQ(std::make_tuple(s32(hero()->x), s32(hero()->y), s32(hero()->dir)), std::make_tuple(2, 3, 0));
  EXPECT_EQ(count(out, "btlact: regist head [type:0]"), 1) << out;
  const s32 strikes = count(out, "btlact: regist head [type:9]");
  EXPECT_GE(strikes, 1);
  EXPECT_EQ(count(out + log_text(), "H D:"), strikes) << "each strike's impact reaches the hero's damage";
  EXPECT_LT(hero()->hp, hp);
  EXPECT_EQ(St_GetHp(0), hero()->hp);
  EXPECT_EQ(enemy->ap, D_BTLTRG_GetMaxAp(enemy)) << "its AP full again for the next turn";
  EXPECT_EQ(hero()->ap, max) << "a new turn starts with full AP";
  // Back up to the enemy, which stands in the way now.
  walk(UPSTAT_TURN_RIGHT);
  walk(UPSTAT_FORWARD);
  ASSERT_EQ(std::make_tuple(s32(hero()->x), s32(hero()->y), s32(hero()->dir)), std::make_tuple(3, 3, 3));
  testing::internal::CaptureStdout();
  Step(PAD_UP);
  Step();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can't move\n"), std::string::npos) << "the enemy stands in the way";
  EXPECT_EQ(GetGameCounter(11), 1) << "the script's run at the end of the hero's turn";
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
