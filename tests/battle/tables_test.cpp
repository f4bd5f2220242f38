// The battle's master tables and the AP formulas that read them.
#include <gtest/gtest.h>

#include "battle/board_fixture.h"
#include "state/st_btltbl.h"
#include "state/vost_dat.h"

namespace {

TEST(BattleTables, RowsKeepTheirCountsAndRules) {
  EXPECT_EQ(EnemyTbl[0].size, 1) << "the sample enemy is one cell";
  bool large = false;
  for (s32 k = 0; k < ENEMY_TBL_ROWS; ++k) {
    const EnemyTblRow& e = EnemyTbl[k];
    EXPECT_TRUE(e.size == 1 || e.size == 3) << k;
    large = large || e.size == 3;
    EXPECT_GE(e.defClass, 0) << k;
    EXPECT_LT(e.defClass, ATK_DEF_CLASSES) << k;
    // Bounded from above only: a negative entry passes.
    for (s32 a : e.atk) EXPECT_LT(a, ENEMY_ATK_TBL_ROWS) << k;
    // A list ends at its first none: nothing follows it.
    bool ended = false;
    for (u16 d : e.drop) {
      if (ended) {
        EXPECT_EQ(d, 0xFFFF) << k;
      }
      // Updated after the check, so the first 0xFFFF passes and the rule applies to the entries
      // behind it.
      ended = ended || d == 0xFFFF;
    }
    if (k >= ENEMY_ROW_TRAP) {
      EXPECT_EQ(e.size, 1) << "trap and room attackers have no body";
    }
  }
  EXPECT_TRUE(large);
  for (s32 i = 0; i < TRAP_TBL_ROWS; ++i) {
    EXPECT_LT(TrapTbl[i].trapClass, 4) << i;
    // The two tables are tied by position: trap kind 2 attacks with row 88 + 2 = 90, so moving a
    // row in one of them breaks the pair.
    EXPECT_EQ(TrapTbl[i].enemyRow, ENEMY_ROW_TRAP + i) << "rows 88-103 are the trap kinds' attackers";
  }
  for (const EnemyAtkTblRow* a = EnemyAtkTbl; a < EnemyAtkTbl + ENEMY_ATK_TBL_ROWS; ++a) {
    EXPECT_TRUE(a->projectile == 0 || a->projectile == 1);
    if (a->projectile == 0) {
      EXPECT_EQ(a->shotEffect, -1);
    }
    // x & (x - 1) clears the lowest set bit: 0x2000 gives 0, while 0x3000 would leave 0x2000. A
    // value of 0 passes too.
    EXPECT_EQ(a->badStatus & (a->badStatus - 1), 0u) << "one bit or none";
  }
  const u8 sudou[8] = {10, 14, 18, 22, 26, 30, 34, 38};
  const u16 izawa[8] = {200, 320, 440, 560, 680, 800, 920, 1040};
  for (s32 l = 0; l < SKILL_LEVELS; ++l) {
    EXPECT_EQ(g_skill_passive_sudou_rate_tbl[l], sudou[l]);
    EXPECT_EQ(g_skill_passive_izawa_power_tbl[l], izawa[l]);
  }
  EXPECT_EQ(g_skill_active_tbl[1].type, 3) << "buddy 1 heals";
  EXPECT_EQ(g_skill_active_tbl[12].percent[7], 25) << "buddy 12 drains AP";
  EXPECT_EQ(g_skill_active_tbl[2].minRate[0], 15) << "the aroma's first rate";
  EXPECT_NE(EnemyVoiceTbl[87][0], EnemyVoiceTbl[87][1]) << "two turn voices to choose from";
}

class ApFormulaTest : public BattleBoardTest {};

TEST_F(ApFormulaTest, MoveTurnAndMaximum) {
  setMap({floor_layer(6, 6)});
  up();
  struct Case {
    s32 earth, move, turn;
  };
  // The hero's prices scale with 100 - Earth (Earth counts up to 30) and never fall to 0.
  for (const Case& c : {Case{30, 7, 3}, Case{0, 10, 5}, Case{10, 9, 4}}) {
    St_SetParamEarth(0x8000, c.earth);
    // From base prices of 10 and 5, rounded down: Earth 30 gives 10 * 70 / 100 = 7 and 5 * 70 /
    // 100 = 3, Earth 10 gives 9 and 4.
    EXPECT_EQ(D_BTLTRG_GetMoveAp(hero()), c.move) << c.earth;
    EXPECT_EQ(D_BTLTRG_GetTurnAp(hero()), c.turn) << c.earth;
  }
  BtlTarget* e = enemy(4, 0, 0, 3, 3);
  ASSERT_NE(e, nullptr);
  // The enemy pays the full 10 and 5, although the hero's Earth is still 10 from the last case.
  EXPECT_EQ(D_BTLTRG_GetMoveAp(e), 10);
  EXPECT_EQ(D_BTLTRG_GetTurnAp(e), 5);
  const s32 base = EnemyTbl[0].baseAp;
  EXPECT_EQ(D_BTLTRG_GetMaxAp(e), base);
  // Assigned, not or-ed in, so each check sees exactly the bits named here.
  e->status = 0x2000;
  EXPECT_EQ(D_BTLTRG_GetMaxAp(e), base * 20 / 100);
  e->status = 0x3000;
  EXPECT_EQ(D_BTLTRG_GetMaxAp(e), base / 2) << "0x1000 wins over 0x2000";
  // The status is still 0x3000, yet the full base comes back: this value leaves the status cut
  // out, unlike GetMaxAp just above.
  EXPECT_EQ(D_BTLWK_GetCalAp(e), base);
  EXPECT_EQ(D_BTLWK_GetCalAp(hero()), St_GetPcNowMaxAp());
}

}  // namespace
