// Buddies: the party slots and their skill levels, the passive triggers, the skill queue, the
// feelings, and the skills' game effects (heals, drains, area hits, the mystery stone's outcomes).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>
#include <string>

#include "battle/board_fixture.h"
#include "battle/d_bdyctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_effctl.h"
#include "battle/d_effhero.h"
#include "battle/d_skill.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/vost_assert.h"
#include "state/st_btltbl.h"
#include "ui2d/h_blbrd.h"
#include "state/vost_dat.h"

namespace {

// A battle board with buddies on it. A test writes the party with party(), then calls start() so
// that a new controller takes its slots from it, and run() as well when the skill needs a battle.
// Queued skills advance only while frame() is called, which drain() does until the queue is empty.
// The members after the second access label are public because the lambdas in the case tables
// reach them through a pointer to the fixture.
class BuddyTest : public BattleBoardTest {
 protected:
  // The skills' effects play through the effect stock: the effect manager and the hero's effects run
  // for the whole visit, so they start before the board counts its memory and end after its check;
  // a frame steps the disc queue as the main loop does.
  void SetUp() override {
    // The base set-up asks for the engine too, but only later, and the effect processes started
    // here already need it.
    ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE}));
    D_EFFCTL_Init();
    ASSERT_NE(D_EFFCTL_StartProc(nullptr), nullptr);
    heroFx_ = D_EFFHERO_StartProc(nullptr);
    ASSERT_NE(heroFx_, nullptr);
    processMain();
    BattleBoardTest::SetUp();
    boardUp();
    St_SetMaxHp(0, 200);
    St_SetHp(0, 200);
    St_SetBadStatus(0, 0);
    g_btlctl_flags2 = 0;
  }
  // The order mirrors the set-up: the buddy controller and the party go first, a few frames let
  // killed processes and banners finish, the base then compares the memory in use, and only after
  // that do the two effect processes end. Ending them earlier would change the amount being
  // compared.
  void TearDown() override {
    stop();
    party({});
    g_btlctl_flags2 = 0;
    for (int i = 0; i < 3; ++i) frame();
    BattleBoardTest::TearDown();
    if (heroFx_ && existProcess(heroFx_)) killProcess(heroFx_);
    if (g_effctl_proc) killProcess(g_effctl_proc);
    for (int i = 0; i < 3; ++i) frame();
  }
  // The board has no disc, so the name banners' billboard group never loads: a banner is ended in
  // the frame it starts, after its kind and index are in the banner log.
  static void frame() {
    H_CDvdSeq();
    processMain();
    H_RWWRAP_RESUME();
    ProcessRecord* b = searchProcessName("M_BtlEffDraw");
    // A banner that is already ending is left alone, so it is not killed a second time.
    if (b && getProcessStat(b) != PROC_STATE_ENDING) killProcess(b);
  }
  ProcessRecord* heroFx_ = nullptr;
  // The party's buddies (1-26) with both emotions at the value, then the controller started.
  void party(std::vector<s32> ids, s32 kanjo = 0) {
    // Both slots are written each time. A slot without an id gets 0xFFFF, so a shorter list also
    // removes the buddy an earlier case left there; party({}) empties both. Buddy 5 is stored as
    // 0x8005.
    for (s32 i = 0; i < 2; ++i) {
      const bool filled = i < s32(ids.size());
      St_SetBuddy(0x8000, i, filled ? u16(0x8000 + ids[size_t(i)]) : 0xFFFF);
      if (filled)
        for (s32 e = 0; e < 2; ++e) St_SetEtcCharKanjo(u16(0x8000 + ids[size_t(i)]), e, kanjo);
    }
  }
  // The running controller is stopped first, so that the new one sees the party as it is now. A
  // test may therefore call this once for each case.
  void start() {
    stop();
    bdy = D_BDYCTL_StartProc(ctl_);
    ASSERT_NE(bdy, nullptr);
    ASSERT_EQ(g_bdyctl, bdy);
  }
  // Does nothing but run two frames when no controller was started, so it can be called at any
  // time. The frames let the killed process finish before another one starts.
  void stop() {
    if (bdy) killProcess(bdy);
    bdy = nullptr;
    for (int i = 0; i < 2; ++i) frame();
  }
  // Frames until the skill queue is empty; the frames it took, -1 when it stayed full.
  int drain(int limit = 600) {
    for (int i = 1; i <= limit; ++i) {
      frame();
      if (!D_BDYCTL_SyncStack()) return i;
    }
    return -1;
  }
  // The hits an enemy took: the hit reactions waiting to play on it.
  static int hits(const BtlTarget* t) {
    // typeWork is cast only for an enemy; for null or for the hero the count is 0.
    const auto* w = t && t->type == BTLTRG_ENEMY ? static_cast<const BtlEnemyWork*>(t->typeWork) : nullptr;
    int n = 0;
    for (const BtlDamageReaction* r = w ? w->reactions : nullptr; r; r = r->next) ++n;
    return n;
  }
  ProcessRecord* bdy = nullptr;

 public:
  // For the cases' set-ups: the hero, and an enemy placed for this case only.
  BtlTarget* the_hero() { return hero(); }
  BtlTarget* placed(u8 id, s32 x, s32 y) {
    BtlTarget* t = enemy(id, 0, 0, x, y);
    if (t) extra.push_back(t);
    return t;
  }
  // Each enemy is taken off the control's list before it is released, so the control does not keep
  // a pointer to it. The list here is then emptied, since its pointers no longer lead anywhere.
  void clear_placed() {
    for (BtlTarget* t : extra) {
      D_BTLCTL_RemoveTarget(t);
      D_BTLCTL_ReleaseTarget(t);
    }
    extra.clear();
  }
  std::vector<BtlTarget*> extra;
};

TEST_F(BuddyTest, ThePartyFillsTheSlotsWithTheirSkillLevels) {
  // The values sit on both sides of the steps: 1049 still gives level 0 and 1050 gives 1, 1999
  // gives 6 and 2000 gives 7. Level 7 is the highest, as 9999 shows.
  struct Case {
    s32 kanjo;
    s32 level;
  } cases[] = {{0, 0}, {1049, 0}, {1050, 1}, {1300, 4}, {1999, 6}, {2000, 7}, {9999, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kanjo);
    party({5}, c.kanjo);
    start();
    EXPECT_EQ(D_BDYCTL_GetBuddyNum(), 1);
    EXPECT_EQ(D_BDYCTL_GetBuddyId(0), 5);
    EXPECT_EQ(D_BDYCTL_GetBuddyId(1), -1) << "slot 1 stays empty";
    EXPECT_EQ(D_BDYCTL_IsExist(5), 1);
    EXPECT_EQ(D_BDYCTL_GetActiveLevel(5), c.level);
    EXPECT_EQ(D_BDYCTL_GetPassiveLevel(5), c.level);
    EXPECT_EQ(D_BDYCTL_GetWork()->focused, 1) << "no slot in focus";
  }
  // Counted before both calls: asking whether buddy 6 exists must stay silent, and only asking for
  // its level adds an assert.
  const u32 asserts = vost_assert_count();
  EXPECT_EQ(D_BDYCTL_IsExist(6), 0);
  D_BDYCTL_GetActiveLevel(6);
  EXPECT_EQ(vost_assert_count(), asserts + 1) << "a buddy not in a slot";
}

// Asks slot 0 directly whether its skill fires at a trigger point, without loading or playing it.
// The hero stands on (5, 5), so enemies on (5, 4), (4, 5) and (6, 5) are next to him and one on
// (5, 7) is two cells away. Buddy 5 needs 10 AP because it heals for each full 10: 9 / 10 is 0.
TEST_F(BuddyTest, PassiveSkillsFireAtTheirTriggerPoints) {
  struct Case {
    const char* what;
    s32 buddy, point;
    std::function<void(BuddyTest*)> setup;
    s32 fires, kind;
  } cases[] = {
      {"intro presents 6", 6, 0, nullptr, 1, 1},
      {"11 does not fire at the intro", 11, 0, nullptr, 0, 1},
      {"25 with full HP", 25, 2, nullptr, 0, 1},
      {"25 hurt", 25, 2, [](BuddyTest*) { St_SetHp(0, 150); }, 1, 1},
      {"5 hurt with 9 AP", 5, 2, [](BuddyTest* t) { St_SetHp(0, 150), t->the_hero()->ap = 9; }, 0, 1},
      {"5 hurt with 10 AP", 5, 2, [](BuddyTest* t) { St_SetHp(0, 150), t->the_hero()->ap = 10; }, 1, 1},
      {"24 alone", 24, 2, nullptr, 0, 1},
      {"24 with an enemy next to the hero", 24, 2, [](BuddyTest* t) { t->placed(3, 5, 4); }, 1, 1},
      {"15 with the debug chance bit", 15, 2, [](BuddyTest* t) { t->placed(3, 4, 5), g_btlctl_flags2 = 0x8; }, 1, 1},
      {"12 without its active skill", 12, 3, nullptr, 0, 2},
      {"12 after its active skill", 12, 3, [](BuddyTest*) { D_BTLCTL_GetCtlWork()->skillBits |= 1; }, 1, 2},
      {"16 with an enemy two cells away", 16, 3, [](BuddyTest* t) { t->placed(3, 5, 7); }, 0, 1},
      {"16 with an enemy next to the hero", 16, 3, [](BuddyTest* t) { t->placed(3, 6, 5); }, 1, 1},
      {"22 outside a battle", 22, 4, [](BuddyTest* t) { t->the_hero()->ap = 0, g_btlctl_flags2 = 0x8; }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    party({c.buddy});
    start();
    // The defaults are set again for each case before its set-up runs, so that AP, HP or skill
    // bits changed by one case do not decide the next.
    hero()->ap = 20;
    St_SetHp(0, 200);
    D_BTLCTL_GetCtlWork()->skillBits = 0;
    if (c.setup) c.setup(this);
    s32 kind = -1;
    EXPECT_EQ(D_BDYCTL_GetBuddySkill(&D_BDYCTL_GetWork()->buddy[0], c.point, &kind), c.fires);
    // The kind matters only for a skill that fires; in the other rows it is just a filler.
    if (c.fires) {
      EXPECT_EQ(kind, c.kind);
    }
    g_btlctl_flags2 = 0;
    clear_placed();
  }
}

TEST_F(BuddyTest, TheStatusCurerReactsToMoreStatusesAtHigherLevels) {
  struct Case {
    u32 status;
    s32 level0, level7;
  } cases[] = {{0x1, 1, 1}, {0x2, 1, 1}, {0x4, 0, 1}, {0x200, 0, 1}, {0x2000, 0, 1}, {0x4000, 0, 0}};
  for (const Case& c : cases) {
    // The status is set once for two calls. The second must still find it, so the function only
    // answers whether it would react and leaves the status in place.
    St_SetBadStatus(0, c.status);
    EXPECT_EQ(D_BDYCTL_ExecuteRuiriPassive(0), c.level0) << std::hex << c.status;
    EXPECT_EQ(D_BDYCTL_ExecuteRuiriPassive(7), c.level7) << std::hex << c.status;
  }
}

TEST_F(BuddyTest, SkillsFiredAtOnePointPlayOneAfterTheOtherInSlotOrder) {
  party({25, 5});
  start();
  St_SetHp(0, 100);
  // 27 is not a multiple of 10 on purpose: the division drops the 7, which must be left over as AP
  // afterwards.
  hero()->ap = 27;
  D_BDYCTL_LoadSkill_StartShiftEnemy();
  ASSERT_EQ(D_BDYCTL_GetWork()->registeredNum, 2);
  // Loading takes frames, and the trigger is to find both skills ready, so the wait ends only when
  // nothing is left to load or the limit is reached.
  for (int i = 0; i < 300 && D_BDYCTL_SyncLoad(); ++i) frame();
  ASSERT_EQ(D_BDYCTL_SyncLoad(), 0);
  // The capture starts after the loading, so the log searched below holds just what the trigger
  // and the playing print.
  testing::internal::CaptureStdout();
  D_BDYCTL_RegisterSkillTrigger(BDYCTL_TRIG_ENEMY_PHASE);
  EXPECT_EQ(D_BDYCTL_SyncStack(), 2);
  const int frames = drain();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GT(frames, 0);
  const size_t sara = out.find("btlwk: passive skill [sara]"), yunagi = out.find("btlwk: passive skill [yunagi]");
  ASSERT_NE(sara, std::string::npos) << out;
  ASSERT_NE(yunagi, std::string::npos) << out;
  // The position of each name in the log gives the order of play. The HP line proves it as well:
  // 150 as the starting value means that the heal of 50 came first.
  EXPECT_LT(sara, yunagi) << "slot 0 first";
  // 25 heals 50 at level 0; 5 heals 27 / 10 x 4 and leaves 7 AP.
  EXPECT_NE(out.find("btlwk: level:0 (+4) ap/10:2 add:8 hero hp: 150 -> 158"), std::string::npos) << out;
  EXPECT_EQ(St_GetHp(0), 158);
  EXPECT_EQ(hero()->ap, 7);
  ASSERT_GE(vostPendingBannerCount(), 2);
  EXPECT_EQ(vostPendingBanner(vostPendingBannerCount() - 1)->index, 5) << "the second's name banner";
  D_BDYCTL_ReleaseSkill_StartEnemyMove();
  EXPECT_EQ(D_BDYCTL_GetWork()->registeredNum, 0);
}

TEST_F(BuddyTest, TheQueueAndTheRegistryRefuseWhatTheyCannotHold) {
  party({6, 7});
  start();
  D_BDYCTL_LoadSkill(1, 6);
  D_BDYCTL_LoadSkill(1, 7);
  // With 6 and 7 this fills the registry to its five places. Buddies 8 to 10 are not in the party,
  // so loading does not depend on a slot.
  for (s32 b : {8, 9, 10}) D_BDYCTL_LoadSkill(1, b);
  EXPECT_EQ(D_BDYCTL_GetWork()->registeredNum, 5);
  const u32 asserts = vost_assert_count();
  D_BDYCTL_LoadSkill(1, 14);
  EXPECT_EQ(D_BDYCTL_GetWork()->registeredNum, 5) << "a sixth is refused";
  for (s32 b : {6, 7, 8}) D_BDYCTL_RegisterSkill(1, b);
  EXPECT_EQ(D_BDYCTL_SyncStack(), 3);
  D_BDYCTL_RegisterSkill(1, 9);
  EXPECT_EQ(D_BDYCTL_SyncStack(), 3) << "a fourth is refused";
  // One assert for the sixth load and one for the fourth queued skill: a refusal is reported and
  // leaves the count as it was.
  EXPECT_EQ(vost_assert_count(), asserts + 2);
  D_BDYCTL_RegisterSkill(1, 20);
  EXPECT_EQ(vost_assert_count(), asserts + 2) << "buddy 20's passive may be missing";
  EXPECT_EQ(D_BDYCTL_SyncStack(), 3);
  // Releasing a queued object takes it out of the queue too.
  D_BDYCTL_Release(1, 7);
  EXPECT_EQ(D_BDYCTL_SyncStack(), 2);
  EXPECT_GT(drain(600), 0);
}

// Kills are gathered in the battle work and reach the stored feelings only through the shift. Two
// kills turn 100 into 102 for both buddies and both emotions, and the gathered count returns to 0,
// so a later shift cannot add them again.
TEST_F(BuddyTest, KillsRaiseFeelingsOnlyWhenTheBattleEnds) {
  party({3, 4}, 100);
  start();
  run();
  D_BDYCTL_IncAffect();
  D_BDYCTL_IncAffect();
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 0), 100) << "not during the battle";
  D_BDYCTL_ShiftBattleAffect();
  for (u16 c : {u16(0x8003), u16(0x8004)})
    for (s32 e = 0; e < 2; ++e) EXPECT_EQ(St_GetEtcCharKanjo(c, e), 102) << c << " " << e;
  EXPECT_EQ(D_BTLCTL_GetBtlWork()->affect[0], 0);
}

// The drain is a share of the kind's base AP, not of what the enemy has left. With a base of 10 it
// is 10 x 25 / 100 = 2, so the first enemy keeps 8 and the second, which has 1, stops at 0.
TEST_F(BuddyTest, TheApDrainNeverTakesAnEnemyBelowZero) {
  party({12}, 2000);  // level 7: 25 %
  start();
  run();
  BtlTarget* a = enemy(3, 0, 0, 8, 8);
  BtlTarget* b = enemy(4, 0, 0, 2, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const s32 base = EnemyTbl[0].baseAp;
  D_BTLTRG_SetAp(a, base);
  D_BTLTRG_SetAp(b, 1);
  D_SKILL* o = D_SKILL_CreateManitouMagnetic();
  ASSERT_NE(o, nullptr);
  D_SKILL_Work(o);
  EXPECT_EQ(a->ap, base - base * 25 / 100);
  // With a base below 4 the share rounds down to 0 and the enemy keeps its 1 AP; the check follows
  // the table instead of assuming a value.
  EXPECT_EQ(b->ap, base * 25 / 100 >= 1 ? 0 : 1);
  D_SKILL_Release(o);
}

// North is towards smaller y, so the enemies on (5, 4) and (5, 3) stand in a line before the hero.
// The large enemy fills several cells, which would give it several hits if the skill counted cells
// instead of targets.
TEST_F(BuddyTest, AnAreaSkillHitsEachEnemyInItsAreaOnce) {
  party({3}, 2000);
  start();
  run();
  ASSERT_NE(enemy(3, 0, 0, 5, 4), nullptr);
  ASSERT_NE(enemy(4, 0, 0, 5, 3), nullptr);
  const s32 big = kind_of_size(3);
  ASSERT_GE(big, 0);
  ASSERT_NE(enemy(5, big, 0, 4, 0), nullptr);  // covers x 4-6, y 0-2 (or round its cell)
  ASSERT_NE(enemy(6, 0, 0, 9, 9), nullptr);
  D_SKILL* o = D_SKILL_CreateBuddyActive(3);
  ASSERT_NE(o, nullptr);
  testing::internal::CaptureStdout();
  D_SKILL_Work(o);
  testing::internal::GetCapturedStdout();
  // At most one, since a target may also lie outside the area; only the enemy right in front of
  // the hero must be hit.
  for (u8 id : {3, 4, 5}) EXPECT_LE(hits(D_BTLCTL_SearchTarget(id)), 1) << "target " << int(id);
  EXPECT_EQ(hits(D_BTLCTL_SearchTarget(6)), 0) << "outside the area";
  EXPECT_EQ(hits(D_BTLCTL_SearchTarget(3)), 1) << "in front of the hero";
  D_SKILL_Release(o);
}

// run() is not called, so there is a control but no battle. The heal must still work, while the
// other two skills print their refusal and do nothing.
TEST_F(BuddyTest, ActiveSkillsOutsideABattle) {
  party({1, 2}, 2000);
  start();
  St_SetHp(0, 50);
  testing::internal::CaptureStdout();
  for (s32 b : {1, 2, 12}) {
    D_SKILL* o = D_SKILL_CreateBuddyActive(b);
    ASSERT_NE(o, nullptr);
    D_SKILL_Work(o);
    D_SKILL_Release(o);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(St_GetHp(0), 200) << "the heal works anywhere, capped at the maximum";
  EXPECT_NE(out.find("skill: aroma is battle skill !!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("skill: manitou magnetic is battle skill !!\n"), std::string::npos) << out;
  // A refused skill must not count as used: bit 0 is what lets buddy 12's passive fire in the
  // trigger test.
  EXPECT_EQ(D_BTLCTL_GetCtlWork()->skillBits & 3u, 0u);
}

TEST_F(BuddyTest, MysteryStoneOutcomes) {
  party({7}, 2000);
  start();
  run();
  BtlTarget* e = enemy(3, 0, 0, 8, 8);
  ASSERT_NE(e, nullptr);
  // Each row of the outcome table gets hero and enemy values around its edge. Row 4 halves the
  // hero's HP and rounds down, 121 to 60, but leaves 1 at 1; row 9 does the same to the enemy, 41
  // to 20. Row 8 fills the enemy up to its kind's maximum and row 10 the hero to 200.
  struct Case {
    s32 row;
    s32 heroHp;    // before
    s32 wantHero;  // after
    u32 wantStatus;
    s32 enemyHp, wantEnemy;
  } cases[] = {
      {2, 120, 120, 0x4, 40, 40},  {4, 121, 60, 0, 40, 40},  {4, 1, 1, 0, 40, 40},
      {9, 120, 120, 0, 41, 20},    {9, 120, 120, 0, 1, 1},   {8, 120, 120, 0, 3, EnemyTbl[0].maxHp},
      {10, 20, 200, 0, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    St_SetHp(0, c.heroHp);
    // The hero's HP is kept in the saved state and in his battle target, so both are set to the
    // same value before the skill runs.
    D_BTLTRG_SetHp(hero(), c.heroHp);
    St_SetBadStatus(0, 0);
    D_BTLTRG_SetHp(e, c.enemyHp);
    // Built by hand with a fixed row, so the case does not depend on which outcome would be
    // picked. It lives on the stack and is therefore not released.
    D_SKILL o{};
    o.kind = SKILL_STONE;
    o.id = c.row;
    testing::internal::CaptureStdout();
    D_SKILL_Work(&o);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("skill: mistery stone act:" + std::to_string(g_mystery_stone_act_tbl[c.row].act)),
              std::string::npos);
    EXPECT_EQ(St_GetHp(0), c.wantHero);
    EXPECT_EQ(St_GetBadStatus(0), c.wantStatus);
    EXPECT_EQ(D_BTLTRG_GetHp(e), c.wantEnemy);
  }
  // The outcome's row: below the level's count (12 at level 7, the five bad ones at level 0).
  for (int i = 0; i < 40; ++i) {
    // The stone's outcome is a second skill made from the first one. It is repeated 40 times to
    // look at many picks, and each round releases both objects.
    D_SKILL* a = D_SKILL_CreateBuddyActive(7);
    D_SKILL* s = D_SKILL_CreateSubSkill(a);
    ASSERT_NE(s, nullptr);
    EXPECT_LT(s->id, 12);
    D_SKILL_Release(s);
    D_SKILL_Release(a);
  }
}

TEST_F(BuddyTest, ASkillWhoseEffectNeverSignalsAppliesItsEffectWhenTheEffectEnds) {
  party({25});
  start();
  St_SetHp(0, 100);
  D_BDYCTL_LoadSkill(1, 25);
  for (int i = 0; i < 300 && D_BDYCTL_SyncLoad(); ++i) frame();
  // The registry still holds this object after the queue is empty, so its flags can be read once
  // the skill has played.
  D_SKILL* o = D_BDYCTL_GetWork()->registered[0];
  ASSERT_EQ(o->presentation, 0);
  D_BDYCTL_RegisterSkill(1, 25);  // its effect is not on this board's disc: it plays nothing
  frame();
  EXPECT_GT(drain(), 0);
  EXPECT_NE(o->flags & SKILL_APPLIED, 0u) << "applied once the main effect was over";
  EXPECT_EQ(o->flags & SKILL_SIGNAL, 0u) << "no signal came";
  // The heal of 50 arrives exactly once, 100 to 150, although no signal started it.
  EXPECT_EQ(St_GetHp(0), 150);
}

}  // namespace
