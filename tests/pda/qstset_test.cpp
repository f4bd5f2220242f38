// Kill-quest targets: one placed per room call, in slot order, and each kill judged by the manner
// its kill word names, whatever weapon class dealt it.
#include <gtest/gtest.h>

#include "battle/pending.h"
#include "core/vost_assert.h"
#include "engine/plugins/rprandom.h"
#include "pda/m_qstset.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

// Accepts kill quests, has M_QstSet_SetEnemy place a target for a map, and reports kills to
// M_QstSet_ChkEnemy. A target number is 200 plus the quest's slot, which is how a kill finds its
// quest again. Placement has to come before the kill, since it writes the target into the quest
// work. The enemy request is read back through D_BTLCTL_LastQuestEnemy, and fulfilment through
// ChkGetItemQstWork and the item buffer.
class QstSet : public ::testing::Test {
 protected:
  void SetUp() override {
    RpRandomSeed(12345);
    Init_StBuff();
    vost_hooks_reset();
  }
  // Gives the quests the same enemy and position, which the first test compares with the placement
  // request. Map, kill word and item are what the cases vary.
  static void accept(s32 slot, u16 kind, s16 gmap, u16 kill, u16 item = 90) {
    QstWork q{};
    q.no = s16(10 + slot);
    q.type = kind;
    q.gmap = gmap;
    q.lmap = 1;
    q.x = 4;
    q.y = 5;
    q.enemy = 16;
    q.word[2] = kill;
    q.item = item;
    SetQstWork(slot, &q);
  }
};

TEST_F(QstSet, OneTargetPerRoomInSlotOrder) {
  accept(0, 1, 13, 20);  // a search quest on the map is never placed
  accept(1, 0, 13, 4);
  accept(2, 0, 13, 4, 91);
  accept(3, 0, 14, 4);
  s32 calls0 = 0;
  // The call counter is not reset by the fixture, so the test takes its value first and compares
  // differences.
  D_BTLCTL_LastQuestEnemy(&calls0);
  M_QstSet_SetEnemy(13);
  s32 calls = 0;
  const BtlQuestEnemyCall* c = D_BTLCTL_LastQuestEnemy(&calls);
  ASSERT_EQ(calls, calls0 + 1);
  EXPECT_EQ(c->target, 201);
  EXPECT_EQ(c->kind, 16);
  EXPECT_EQ(c->lmap, 1);
  EXPECT_EQ(c->x, 4);
  EXPECT_EQ(c->y, 5);
  EXPECT_GE(c->dir, 0);
  EXPECT_LE(c->dir, 3);
  // Slot 1 gives 200 + 1 = 201. Slot 2 is on the same map but keeps target 0 until slot 1 is
  // fulfilled.
  EXPECT_EQ(GetQstWork(1)->target, 201u);
  EXPECT_EQ(GetQstWork(2)->target, 0u);
  EXPECT_EQ(ChkGameFlag(1500, "t", 0), 1);
  // Fulfilled, the next call places the other quest of the room; the first is never placed again.
  EXPECT_EQ(M_QstSet_ChkEnemy(201, 0, -1, 0, 2, 0, 0, 0), 1);
  // The right kill puts the quest's item, 90 from slot 1, into the general item buffer.
  EXPECT_EQ(GetPtrGetItemBuff2(ST_GETITEM_GENERAL)->item, 90);
  M_QstSet_SetEnemy(13);
  EXPECT_EQ(GetQstWork(1)->target, 0u);
  EXPECT_EQ(GetQstWork(2)->target, 202u);
  // Another map: only its own quest; nothing for a map without one.
  M_QstSet_SetEnemy(14);
  EXPECT_EQ(GetQstWork(3)->target, 203u);
  // Placing for map 14 also cleared the target of slot 2 on map 13, so targets from an earlier
  // room do not linger.
  EXPECT_EQ(GetQstWork(2)->target, 0u);
  D_BTLCTL_LastQuestEnemy(&calls0);
  M_QstSet_SetEnemy(99);
  D_BTLCTL_LastQuestEnemy(&calls);
  EXPECT_EQ(calls, calls0);
}

TEST_F(QstSet, KillMannersByWeaponClass) {
  // Sample weapons found by what they carry, never by their invented indexes.
  auto gun_with = [](auto ok) {
    for (s32 r = 0; r < GUN_RECORDS; ++r)
      if (ok(*GetItemGunTblPtr(r))) return r;
    // ADD_FAILURE records the failure and lets the lambda go on; a fatal check would need a void
    // return, and this one must return an index.
    ADD_FAILURE() << "no such gun";
    return 0;
  };
  auto sword_with = [](auto ok) {
    for (s32 r = 0; r < SWORD_RECORDS; ++r)
      if (ok(*GetItemSwordTblPtr(r))) return r;
    ADD_FAILURE() << "no such sword";
    return 0;
  };
  const s32 blade = sword_with([](const sword_data_fmt& s) { return s.qstKill == 0; });
  const s32 fan = sword_with([](const sword_data_fmt& s) { return s.qstKill == 7; });
  const s32 wooden = sword_with([](const sword_data_fmt& s) { return s.material == 8 && s.qstKill != 0; });
  const s32 bow = gun_with([](const gun_data_fmt& g) { return g.qstKill == 11; });
  const s32 fire_gun = gun_with([](const gun_data_fmt& g) { return g.attr == 2; });
  // A negative qstKill means the gun names no manner of its own, so the case rests on its
  // attribute alone.
  const s32 plain_gun = gun_with([](const gun_data_fmt& g) { return g.attr == 0 && g.qstKill < 0; });
  struct Case {
    const char* name;
    u16 kill;
    s32 wclass, record, side, v1, v2, v3;
    u32 flags;
    s32 want;
  } cases[] = {
      {"sword kill by a blade", 0, 1, blade, 0, 0, 0, 0, 0, 1},
      {"sword kill by a gun", 0, 0, plain_gun, 0, 0, 0, 0, 0, 0},
      {"riddled by attribute 0", 1, 0, plain_gun, 0, 0, 0, 0, 0, 1},
      {"burnt by attribute 2", 2, 0, fire_gun, 0, 0, 0, 0, 0, 1},
      {"burnt, given directly", 2, -1, 0, 0, -1, 0xFFFF, 2, 0, 1},
      {"shattered by attribute 5, directly", 3, -1, 0, 0, -1, 0, 5, 0, 1},
      {"falls forward: side 2", 4, 3, 0, 2, 0, 0, 0, 0, 1},
      {"falls forward: side 1 is not", 4, 3, 0, 1, 0, 0, 0, 0, 0},
      {"right hand: side 3", 5, 3, 0, 3, 0, 0, 0, 0, 1},
      {"right hand: side 2 is not", 5, 3, 0, 2, 0, 0, 0, 0, 0},
      {"left hand: side 1", 6, 3, 0, 1, 0, 0, 0, 0, 1},
      {"left hand: side 3 is not", 6, 3, 0, 3, 0, 0, 0, 0, 0},
      {"paper fan", 7, 1, fan, 0, 0, 0, 0, 0, 1},
      {"whip, attribute 8 directly", 8, -1, 0, 0, -1, 0, 8, 0, 1},
      {"stationery, directly", 9, -1, 0, 0, 9, 0, 0, 0, 1},
      {"fists, directly", 10, -1, 0, 0, 10, 0, 0, 0, 1},
      {"arrow from a bow", 11, 0, bow, 0, 0, 0, 0, 0, 1},
      {"steel, directly", 12, -1, 0, 0, -1, 7, 0, 0, 1},
      {"wood from a wooden sword", 13, 1, wooden, 0, 0, 0, 0, 0, 1},
      {"an unknown weapon class has no values", 13, 5, 0, 0, 0, 0, 0, 0, 0},
      {"in an instant: flag bit 0", 14, 2, 0, 0, 0, 0, 0, 0x1, 1},
      {"in an instant without it", 14, 2, 0, 0, 0, 0, 0, 0x2, 0},
      {"to zero: flag bit 1", 15, 2, 0, 0, 0, 0, 0, 0x2, 1},
      {"a search word never counts", 20, -1, 0, 2, 0, 0, 0, 0x3, 0},
  };
  // Weapon classes 0 and 1 look the record up in the gun and sword tables. With class -1 the last
  // three values stand in for the record's qstKill, material and attribute: 9 as the first meets
  // kill word 9, 7 as the second meets word 12, and 2 as the third meets word 2. Words 4 to 6 go
  // by side, 14 and 15 by flag bits.
  for (const Case& c : cases) {
    // A fulfilled quest would spoil the next case, so the buffers start afresh and the quest is
    // again in slot 0 with target 200.
    Init_StBuff();
    accept(0, 0, 13, c.kill);
    M_QstSet_SetEnemy(13);
    EXPECT_EQ(M_QstSet_ChkEnemy(200, c.flags, c.wclass, c.record, c.side, c.v1, c.v2, c.v3), c.want) << c.name;
    EXPECT_EQ(ChkGetItemQstWork(0), u32(c.want)) << c.name;
  }
  EXPECT_EQ(vost_assert_count(), 0u);
}

TEST_F(QstSet, OrdinaryEnemiesAndStrayTargets) {
  accept(0, 0, 13, 4);
  M_QstSet_SetEnemy(13);
  // Numbers below 200 are no quest targets, so 199 is ignored without an assertion.
  EXPECT_EQ(M_QstSet_ChkEnemy(199, 0, -1, 0, 2, 0, 0, 0), 0);
  EXPECT_EQ(vost_assert_count(), 0u);
  // 201 points at slot 1, which holds no quest. The call returns 0 and reports the stray number.
  EXPECT_EQ(M_QstSet_ChkEnemy(201, 0, -1, 0, 2, 0, 0, 0), 0);
  EXPECT_EQ(vost_assert_count(), 1u);
  EXPECT_STREQ(vost_last_hook_file(), "m_qstset");
  // The wrong manner leaves the quest open; placed again, the right one fulfils it.
  EXPECT_EQ(M_QstSet_ChkEnemy(200, 0, -1, 0, 1, 0, 0, 0), 0);
  EXPECT_EQ(ChkGetItemQstWork(0), 0u);
  M_QstSet_SetEnemy(13);
  EXPECT_EQ(M_QstSet_ChkEnemy(200, 0, -1, 0, 2, 0, 0, 0), 1);
}

}  // namespace
