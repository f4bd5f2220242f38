/*
 * Checks the battle rules that read the player's stored state: damage percentages in both
 * directions, status infliction, armour points and jump length. A test writes stats, buddies or
 * equipment into the store, calls the rule and compares the result with hand-worked sums in which
 * bonuses are added to a base percentage, not multiplied. The helpers find table rows by property,
 * so the tests don't depend on row order. Random checks are pinned by searching for a seed that
 * gives the wanted roll. Where a test needs a fresh state midway, it calls Init_StBuff, which also
 * drops the equipment.
 */
#include "battle/pending.h"
#include "state/store_fixture.h"

namespace {

// Returns the first matching row. When none matches, the test is marked failed but runs on with
// row 0, so later mismatches may only follow from that.
s32 attack_with_attr(s32 attr) {
  for (s32 i = 0; i < ENEMY_ATK_TBL_ROWS; ++i)
    if (EnemyAtkTbl[i].attr == attr) return i;
  ADD_FAILURE() << "no attack of attribute " << attr;
  return 0;
}

// Row 34 is skipped because its damage does not follow the ordinary sum (see the -100 below). The
// default not_kind of -1 equals no row and so excludes nothing.
s32 enemy_of_type(s32 type, s32 not_kind = -1) {
  for (s32 k = 0; k < ENEMY_TBL_ROWS; ++k)
    if (EnemyTbl[k].type == type && k != not_kind && k != 34) return k;
  ADD_FAILURE() << "no enemy of type " << type;
  return 0;
}

// A seed whose first draw modulo 100 is r.
u32 seed_rolling(u32 r) {
  // The search reseeds the shared generator and leaves it one draw further on, so callers must
  // seed again with the result just before the call under test.
  for (u32 s = 1; s < 100000; ++s) {
    RpRandomSeed(s);
    if (RpRandom() % 100 == r) {
      return s;
    }
  }
  ADD_FAILURE();
  return 1;
}

}  // namespace

// The first argument is the side of the hit: 0 adds nothing, 1 and 3 add 20, 2 adds 40.
TEST_F(StoreTest, EnemyToPlayerPercentages) {
  const u16 a0 = u16(attack_with_attr(0));
  EXPECT_EQ(GetDmgEnemytoPC(0, a0, 0, 0, 0), 100);
  EXPECT_EQ(GetDmgEnemytoPC(1, a0, 0, 0, 0), 120);
  EXPECT_EQ(GetDmgEnemytoPC(3, a0, 0, 0, 0), 120);
  EXPECT_EQ(GetDmgEnemytoPC(2, a0, 0, 0, 0), 140);

  St_SetBuddy(ST_PC_ID, 0, 0x8009);
  // Each level takes off 4: 100 - 4 * 1 = 96 here, and 100 - 4 * 8 = 68 at level 8.
  EXPECT_EQ(GetDmgEnemytoPC(0, a0, 0, 0, 0), 96);  // emotion 1000: level 1
  St_SetEtcCharKanjo(0x8009, 1, 2000);
  EXPECT_EQ(GetDmgEnemytoPC(0, a0, 0, 0, 0), 68);  // level 8
  // Without removing the buddy, its 32 points would be missing from all the sums below.
  St_SetBuddy(ST_PC_ID, 0, ST_NONE);

  // Status bits add up independently. In the last case attacker 0x18 gives -10 and -25, target
  // 0x409 gives +10 for 0x8 and +20 for 0x1, while 0x400 counts only for attributes 2 and 5: 100 -
  // 35 + 30 = 95.
  struct Case {
    s32 attr;
    s16 type;
    u32 attacker, target;
    s32 expect;
  } cases[] = {
      {2, 0, 0, 0x400, 150}, {5, 0, 0, 0x400, 150}, {3, 0, 0, 0x400, 100}, {3, 0, 0, 0x800, 150},
      {0, 0, 0, 0x8, 110},   {0, 0, 0x8, 0, 90},    {0, 0, 0x10, 0, 75},   {5, 0, 0, 0x10000, 150},
      {2, 0, 0, 0x20000, 150}, {4, 0, 0, 0x40000, 150}, {4, 0, 0, 0x20000, 100}, {0, 0, 0x80, 0, 50},
      {0, 0, 0, 0x1, 120},   {0, 0, 0x18, 0x409, 95},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetDmgEnemytoPC(0, u16(attack_with_attr(c.attr)), c.attacker, c.type, c.target), c.expect)
        << "attr " << c.attr << " attacker " << std::hex << c.attacker << " target " << c.target;

  St_SetParamTheory(ST_PC_ID, 12);
  St_SetParamMusic(ST_PC_ID, 7);
  // Enemy type 5 is reduced by Theory, 100 - 12; attribute 6 below is reduced by Music, 100 - 7.
  EXPECT_EQ(GetDmgEnemytoPC(0, a0, 0, 5, 0), 88);
  EXPECT_EQ(GetDmgEnemytoPC(0, u16(attack_with_attr(6)), 0, 0, 0), 93);
}

TEST_F(StoreTest, EnemyToPlayerEquipmentCodes) {
  equip(4, find_item(ITEM_KIND_ACCESSORY, 37));
  EXPECT_EQ(GetDmgEnemytoPC(0, u16(attack_with_attr(4)), 0, 0, 0), 70);
  EXPECT_EQ(GetDmgEnemytoPC(0, u16(attack_with_attr(7)), 0, 0, 0), 100);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 47));
  EXPECT_EQ(GetDmgEnemytoPC(0, u16(attack_with_attr(0)), 0, 0, 0), 50);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 36));
  EXPECT_EQ(GetDmgEnemytoPC(0, u16(attack_with_attr(0)), 0, 0, 0), 100);  // no partner weapon yet
  // Code 36 works only as a pair: item 57 in slot 1 completes it and takes off 20.
  equip(1, 57);
  EXPECT_EQ(GetDmgEnemytoPC(0, u16(attack_with_attr(0)), 0, 0, 0), 80);
  EXPECT_EQ(GetDmgEnemytoPC(0, 500, 0, 0, 0), 80);  // an attack outside the table counts as attribute 0
}

TEST_F(StoreTest, PlayerToEnemyPercentages) {
  const u16 plain = u16(enemy_of_type(0));
  // Insight and Power get different values so that the sums show which one a weapon kind reads:
  // kind 0 adds Insight 20, kind 1 adds Power 11. The 15 in both is half of 30.
  St_SetParamPhysical(ST_PC_ID, 30);
  St_SetParamIntuition(ST_PC_ID, 30);
  St_SetParamInsight(ST_PC_ID, 20);
  St_SetParamPower(ST_PC_ID, 11);
  s32 attr = -1;
  s16 bomb = GetDmgPCtoEnemy(0, 2, 0, plain, 0, 0, &attr);
  EXPECT_EQ(attr, GetItemBombTblPtr(0)->attr);
  s32 extra = attr == 5 ? 4 * St_GetParamChemistry(ST_PC_ID) : 0;
  EXPECT_EQ(bomb, 250 + extra);
  EXPECT_EQ(GetDmgPCtoEnemy(0, 0, 1, plain, 0, 0, &attr), 100 + 20 + 15 + (attr == 6 ? 8 * 0 : 0));
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, 1, plain, 0, 0, &attr), 100 + 11 + 15);

  // Direction and the special enemy 34.
  St_SetParamPhysical(ST_PC_ID, 0);
  St_SetParamIntuition(ST_PC_ID, 0);
  St_SetParamInsight(ST_PC_ID, 0);
  St_SetParamPower(ST_PC_ID, 0);
  const u16 sword = 1;  // record 1
  // With the stats at 0 the base of 100 is left, so only the direction shows.
  EXPECT_EQ(GetDmgPCtoEnemy(1, 1, sword, plain, 0, 0, &attr), 120);
  EXPECT_EQ(GetDmgPCtoEnemy(2, 1, sword, plain, 0, 0, &attr), 140);
  s32 t34 = EnemyTbl[34].type;
  s32 type_bonus = t34 == 5 ? 0 : 0;  // Biology and Theory are 0 here
  // Enemy 34 gives -100 from direction 0 and from direction 3 alike.
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, sword, 34, 0, 0, &attr), -100 + type_bonus);
  EXPECT_EQ(GetDmgPCtoEnemy(3, 1, sword, 34, 0, 0, &attr), -100 + type_bonus);

  // Status modifiers.
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, sword, plain, 0x4, 0, &attr), 125);
  // The same bit on both sides cancels out, leaving 100.
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, sword, plain, 0x8, 0x8, &attr), 100);
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, sword, plain, 0x1, 0, &attr), 120);

  // Enemy types read Biology and Theory.
  St_SetParamBiology(ST_PC_ID, 5);
  St_SetParamTheory(ST_PC_ID, 3);
  // Type 2 adds four times Biology (4 * 5), type 5 four times Theory (4 * 3) and type 4 twice
  // Theory (2 * 3).
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, sword, u16(enemy_of_type(2)), 0, 0, &attr), 120);
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, sword, u16(enemy_of_type(5)), 0, 0, &attr), 112);
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, sword, u16(enemy_of_type(4)), 0, 0, &attr), 106);
}

TEST_F(StoreTest, PlayerToEnemyCodesAndBuddies) {
  const u16 plain = u16(enemy_of_type(0));
  s32 attr = -1;
  // Code holders go into slot 3: an accessory in slot 4 would also raise a body parameter.
  equip(3, find_item(ITEM_KIND_ACCESSORY, 49));
  // Called only for the attribute it reports: code 49 makes it 4, which is what lets target status
  // 0x40000 add 50 in the next sum.
  GetDmgPCtoEnemy(0, 0, 0, plain, 0, 0, &attr);
  EXPECT_EQ(attr, 4);
  EXPECT_EQ(GetDmgPCtoEnemy(0, 0, 0, plain, 0x40000, 0, &attr), 100 + 10 + 5 + 50);

  Init_StBuff();
  // A fresh state has non-zero stats, which gave the 10 and 5 above; they are cleared so that only
  // the codes change the result.
  St_SetParamInsight(ST_PC_ID, 0);
  St_SetParamIntuition(ST_PC_ID, 0);
  St_SetParamPower(ST_PC_ID, 0);
  equip(3, find_item(ITEM_KIND_ACCESSORY, 19));
  // Code 19 depends on the weapon record: 13 rises to 300, 12 stays at 100.
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, 13, plain, 0, 0, &attr), 300);
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, 12, plain, 0, 0, &attr), 100);
  equip(3, find_item(ITEM_KIND_ACCESSORY, 22));
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, 12, plain, 0, 0, &attr), 130);
  equip(3, find_item(ITEM_KIND_ACCESSORY, 35));
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, 12, plain, 0, 0, &attr), 150);
  // Code 35 adds its 50 to weapon kind 1 only, not to kind 0.
  EXPECT_EQ(GetDmgPCtoEnemy(0, 0, 12, plain, 0, 0, &attr), 100);
  equip(3, find_item(ITEM_KIND_ACCESSORY, 36));
  equip(0, 332);
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, 12, plain, 0, 0, &attr), 140);

  Init_StBuff();
  for (s16* p : {&StBuff.pc_status.power, &StBuff.pc_status.insight, &StBuff.pc_status.intuition}) *p = 0;
  St_SetBuddy(ST_PC_ID, 0, 0x800A);  // sword bonus by the emotion level of character 10; Power +25
  St_SetEtcCharKanjo(0x800A, 1, 1500);
  // An emotion of 1500 is level 6, worth 15 a level: 100 + 25 + 90 = 215.
  EXPECT_EQ(GetDmgPCtoEnemy(0, 1, 12, plain, 0, 0, &attr), 100 + 25 + 15 * 6);
}

TEST_F(StoreTest, InflictionChecks) {
  // Enemy attack on the player: protection first, then the chance against the roll.
  s32 kind = -1, atk_no = -1;
  // Finds the first enemy attack that inflicts exactly status 0x8; kind and atk_no are set
  // together, and a set kind also ends the outer loop.
  for (s32 k = 0; k < ENEMY_TBL_ROWS && kind < 0; ++k)
    for (s32 n = 0; n < 2; ++n) {
      const EnemyAtkTblRow& a = EnemyAtkTbl[EnemyTbl[k].atk[n]];
      if (a.badStatus == 0x8) {
        kind = k;
        atk_no = n;
        break;
      }
    }
  ASSERT_GE(kind, 0);
  const EnemyAtkTblRow& a = EnemyAtkTbl[EnemyTbl[kind].atk[atk_no]];
  St_SetParamMp(ST_PC_ID, s32(a.chance) - 1);  // chance 1 from the front
  // Both seeds are found before the first check, since the search itself disturbs the generator. A
  // roll equal to the chance succeeds: with chance 1, roll 1 inflicts and roll 2 does not.
  u32 s1 = seed_rolling(1), s2 = seed_rolling(2);
  RpRandomSeed(s1);
  EXPECT_EQ(ChkBadStatusEnemytoPC(0, u16(kind), u16(atk_no)), 1);
  RpRandomSeed(s2);
  EXPECT_EQ(ChkBadStatusEnemytoPC(0, u16(kind), u16(atk_no)), 0);
  RpRandomSeed(s2);
  EXPECT_EQ(ChkBadStatusEnemytoPC(1, u16(kind), u16(atk_no)), 1);  // side +10
  St_SetParamMp(ST_PC_ID, s32(a.chance));  // chance 0: never
  RpRandomSeed(seed_rolling(0));
  EXPECT_EQ(ChkBadStatusEnemytoPC(0, u16(kind), u16(atk_no)), 0);
  // Brings back the full chance; with it still at 0 the next check would fail even without the
  // protecting accessory.
  St_SetParamMp(ST_PC_ID, 0);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 4));
  RpRandomSeed(seed_rolling(0));
  EXPECT_EQ(ChkBadStatusEnemytoPC(0, u16(kind), u16(atk_no)), 0);  // protected
  EXPECT_EQ(ChkBadStatusEnemytoPC(0, u16(kind), 7), 0);            // no such attack

  // Player weapon on an enemy: the resistance mask, then the chance.
  Init_StBuff();
  St_SetParamMp(ST_PC_ID, 0);
  s32 rec = -1;
  for (s32 r = 0; r < GUN_RECORDS; ++r)
    if (GetItemGunTblPtr(r)->badStatus == 0x2) rec = r;
  ASSERT_GE(rec, 0);
  const gun_data_fmt* g = GetItemGunTblPtr(rec);
  s32 resisting = -1, open = -1;
  for (s32 k = 0; k < ENEMY_TBL_ROWS; ++k) {
    if (EnemyTbl[k].resist & 0x2) resisting = k;
    else open = k;
  }
  ASSERT_GE(resisting, 0);
  ASSERT_GE(open, 0);
  // Roll 0 is the lowest possible, so a failure here comes from the resistance mask and not from
  // the chance.
  RpRandomSeed(seed_rolling(0));
  EXPECT_EQ(ChkBadStatusPCtoEnemy(0, 0, u16(rec), u16(resisting)), 0);
  RpRandomSeed(seed_rolling(u32(g->bsRate)));
  EXPECT_EQ(ChkBadStatusPCtoEnemy(0, 0, u16(rec), u16(open)), 1);
  // One above the rate just misses. The rate must stay below 99, or seed_rolling finds no such
  // roll modulo 100.
  RpRandomSeed(seed_rolling(u32(g->bsRate) + 1));
  EXPECT_EQ(ChkBadStatusPCtoEnemy(0, 0, u16(rec), u16(open)), 0);
  RpRandomSeed(seed_rolling(u32(g->bsRate) + 1));
  // Mp 5 raises the chance by 1, so the roll that just failed now succeeds.
  St_SetParamMp(ST_PC_ID, 5);  // + Mp / 5
  EXPECT_EQ(ChkBadStatusPCtoEnemy(0, 0, u16(rec), u16(open)), 1);
}

TEST_F(StoreTest, DrainArmourAndJump) {
  EXPECT_EQ(EnagyDrain(), 1);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 15));
  EXPECT_EQ(EnagyDrain(), 0);
  EXPECT_EQ(CheckEquipItem_Action(15), 1);
  // The result is the slot holding the item, or -1 when none does.
  EXPECT_EQ(GetEquipItemIndex_CureHpItem0(), -1);
  equip(2, find_item(ITEM_KIND_ACCESSORY, 50));
  EXPECT_EQ(GetEquipItemIndex_CureHpItem0(), 2);

  EXPECT_EQ(CheckEquipWare(), 0);
  EXPECT_EQ(GetWareDefencePoint(), 0);
  u16 ware = find_item(ITEM_KIND_ARMOUR);
  equip(3, ware);
  // Points at the master record, against which the equipped armour's own remaining points are
  // compared.
  auto* w = static_cast<const ware_data_fmt*>(GetItemTblPtr(ware)->detail);
  EXPECT_EQ(CheckEquipWare(), 1);
  EXPECT_EQ(GetWareDefenceRate(), w->defenceRate);
  EXPECT_EQ(GetWareDefencePoint(), w->point);
  SubWareDefencePoint(10);
  EXPECT_EQ(GetWareDefencePoint(), w->point - 10);
  SubWareDefencePoint(60000);  // stops at 0 instead of wrapping
  EXPECT_EQ(GetWareDefencePoint(), 0);
  EXPECT_EQ(w->point, w->maxPoint);  // the master record is untouched

  // The length steps up at the listed Gymnastics values; code 20 adds 1, but the total stops at 7.
  struct Case {
    s32 gym;
    bool code20;
    s32 len;
  } cases[] = {{0, false, 3}, {0, true, 4}, {6, false, 3}, {7, false, 4}, {13, false, 5},
               {20, false, 6}, {26, false, 7}, {30, false, 7}, {30, true, 7}, {20, true, 7}};
  for (const Case& c : cases) {
    // Clears the accessory of the previous case: otherwise {6, false} would follow {0, true} with
    // code 20 still worn and give 4.
    Init_StBuff();
    St_SetParamGymnastics(ST_PC_ID, c.gym);
    if (c.code20) equip(4, find_item(ITEM_KIND_ACCESSORY, 20));
    EXPECT_EQ(St_GetJumpLength(), c.len) << c.gym << " " << c.code20;
  }
}
