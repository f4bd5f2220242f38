#include <cstring>
#include <string>
#include <vector>

#include "state/h_memcrd_draw.h"
#include "state/store_fixture.h"

namespace {
// The store written to a save record and read back: the record's fields come back unchecked.
void through_save_record() {
  std::vector<u8> b(H_SaveRecordSize());
  H_MakeSaveRecord(b.data());
  Init_StBuff();
  ASSERT_EQ(H_ReadSaveRecord(b.data(), u32(b.size()), true), SAVE_RECORD_OK);
}
}  // namespace

TEST_F(StoreTest, LevelsFromExperience) {
  struct Case {
    s32 exp, level;
  } cases[] = {{0, 1}, {49, 1}, {50, 2}, {99, 2}, {100, 3}, {994999, 97}, {995000, 98}, {999998, 98},
               {999999, 99}};
  for (const Case& c : cases) EXPECT_EQ(St_GetLv2(c.exp), c.level) << c.exp;
  EXPECT_EQ(St_GetLvupExp(0), 0u);
  EXPECT_EQ(St_GetLvupExp(1), 0u);
  EXPECT_EQ(St_GetLvupExp(2), 50u);
  EXPECT_EQ(St_GetLvupExp(99), 999999u);
  EXPECT_EQ(St_GetLv(0x8003), 1);
}

TEST_F(StoreTest, ExperienceCapAndLevelUpPoints) {
  St_SetExp(ST_PC_ID, 100);  // levels 1 -> 3, Inteli 10
  EXPECT_EQ(St_GetBonus(ST_PC_ID), 10);
  EXPECT_EQ(St_GetSkillBonus(ST_PC_ID), 6);
  St_SetExp(ST_PC_ID, 150);  // no new level
  EXPECT_EQ(St_GetBonus(ST_PC_ID), 10);
  St_SetExp(ST_PC_ID, 2000000);
  EXPECT_EQ(St_GetExp(ST_PC_ID), 999999);
  EXPECT_EQ(St_GetLv(ST_PC_ID), 99);
  St_SetExp(ST_PC_ID, -1);  // taken unsigned: above the cap
  EXPECT_EQ(St_GetExp(ST_PC_ID), 999999);
  St_SetExp(0x8001, 10);
  EXPECT_EQ(St_GetExp(0x8001), 0);

  struct Case {
    s32 inteli;
    s32 per;
  } cases[] = {{32, 3}, {33, 4}, {65, 4}, {66, 5}, {98, 5}, {99, 6}};
  for (const Case& c : cases) {
    Init_StBuff();
    St_SetParamInteli(ST_PC_ID, c.inteli);
    St_SetExp(ST_PC_ID, 50);
    EXPECT_EQ(St_GetSkillBonus(ST_PC_ID), c.per) << c.inteli;
  }
  // Buddy 0x8017 in the party adds by the emotion level of character 23.
  struct Buddy {
    s32 kanjo, extra;
  } buddy[] = {{1000, 1}, {1200, 1}, {1300, 2}, {1500, 2}, {1700, 2}, {2000, 3}};
  for (const Buddy& b : buddy) {
    Init_StBuff();
    St_SetBuddy(ST_PC_ID, 1, 0x8017);  // Inteli +30: 40 -> 4 per level
    St_SetEtcCharKanjo(0x8000 | 23, 1, b.kanjo);
    St_SetExp(ST_PC_ID, 100);
    EXPECT_EQ(St_GetSkillBonus(ST_PC_ID), 2 * (4 + b.extra)) << b.kanjo;
  }
}

TEST_F(StoreTest, ParameterCapsAndPlayerOnly) {
  St_SetParamPower(ST_PC_ID, 150);
  EXPECT_EQ(St_GetRealParamPower(ST_PC_ID), 99);
  St_SetParamPower(ST_PC_ID, -40);  // no floor for body parameters
  EXPECT_EQ(St_GetRealParamPower(ST_PC_ID), -40);
  EXPECT_EQ(St_GetParamPower(ST_PC_ID), 0);  // a negative total reads 0
  St_SetParamJapanese(ST_PC_ID, 45);
  EXPECT_EQ(St_GetRealParamJapanese(ST_PC_ID), 30);
  St_SetParamJapanese(ST_PC_ID, -5);
  EXPECT_EQ(St_GetRealParamJapanese(ST_PC_ID), -5);
  St_SetParamMusic(ST_PC_ID, -5);
  EXPECT_EQ(St_GetRealParamMusic(ST_PC_ID), 0);
  St_SetParamTheory(ST_PC_ID, -5);
  EXPECT_EQ(St_GetRealParamTheory(ST_PC_ID), 0);
  St_SetParamQuick(0x8001, 50);
  EXPECT_EQ(St_GetRealParamQuick(0x8001), 0);  // the buddy's table value
  EXPECT_EQ(St_GetRealParamIntuition(0x8001), 40);
  EXPECT_EQ(St_GetParamIntuition(0x8001), 40);
  EXPECT_EQ(St_GetRealParamPower(5), 0);

  // By number.
  St_SetParam(ST_PC_ID, 3, 70000);  // stored as 16 bits first: 4464, then capped
  EXPECT_EQ(St_GetRealParam(ST_PC_ID, 3), 99);
  St_SetParam(ST_PC_ID, 8, 5);
  EXPECT_EQ(St_GetParam(ST_PC_ID, 8), 0);
  St_SetSkillParam(ST_PC_ID, 16, 12);
  EXPECT_EQ(St_GetRealParamTheory(ST_PC_ID), 12);
  EXPECT_EQ(St_GetSkillParam(ST_PC_ID, 17), 0);
  EXPECT_EQ(St_GetSkillParam(ST_PC_ID, 0), 0);
}

TEST_F(StoreTest, EffectiveParameters) {
  St_SetParamPower(ST_PC_ID, 10);
  St_SetBuddy(ST_PC_ID, 0, 0x8001);
  St_SetBuddy(ST_PC_ID, 1, 0x8009);
  EXPECT_EQ(St_GetParamPower(ST_PC_ID), 15);
  u16 plus = find_accessory(0, false), minus = find_accessory(0, true);
  auto amount = [](u16 id) { return static_cast<const acce_data_fmt*>(GetItemTblPtr(id)->detail)->amount; };
  equip(4, plus);
  EXPECT_EQ(St_GetParamPower(ST_PC_ID), 15 + amount(plus));
  EXPECT_EQ(St_GetParamInteli(ST_PC_ID), 10 + 10 + 0);  // an accessory raises one parameter only
  equip(4, minus);
  ASSERT_LT(15 + amount(minus), 0);
  EXPECT_EQ(St_GetParamPower(ST_PC_ID), 0);
  St_SetParamPower(ST_PC_ID, 99);
  St_SetBuddy(ST_PC_ID, 0, 0x800A);
  St_SetItemId(4, ST_NONE);
  EXPECT_EQ(St_GetParamPower(ST_PC_ID), 99 + 25 + 15);  // no cap on reading

  Init_StBuff();
  St_SetParamJapanese(ST_PC_ID, 28);
  St_SetBuddy(ST_PC_ID, 0, 0x800E);  // Japanese +5
  St_SetBuddy(ST_PC_ID, 1, 0x8017);  // Japanese +10
  EXPECT_EQ(St_GetParamJapanese(ST_PC_ID), 30);
  St_SetBadStatus(0, 0x80);
  EXPECT_EQ(St_GetParamJapanese(ST_PC_ID), 0);
  St_SetBadStatus(0, 0x4);
  EXPECT_EQ(St_GetParamJapanese(ST_PC_ID), 30);
  St_SetParamMathematical(ST_PC_ID, 10);
  EXPECT_EQ(St_GetParamMathematical(ST_PC_ID), 0);
  St_SetBadStatus(0, 0);
  EXPECT_EQ(St_GetParamMathematical(ST_PC_ID), 15);
  St_SetParamGymnastics(ST_PC_ID, 0);
  St_SetBuddy(ST_PC_ID, 0, 0x8009);  // Gymnastics -20
  EXPECT_EQ(St_GetParamGymnastics(ST_PC_ID), 0);

  // Preparation +10 with code 16, then the cap.
  St_SetParamPreparation(ST_PC_ID, 15);
  St_SetBuddy(ST_PC_ID, 0, ST_NONE);
  St_SetBuddy(ST_PC_ID, 1, ST_NONE);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 16));
  EXPECT_EQ(St_GetParamPreparation(ST_PC_ID), 25);
  St_SetParamPreparation(ST_PC_ID, 25);
  EXPECT_EQ(St_GetParamPreparation(ST_PC_ID), 30);
}

// A save record's body parameter at the ends of its 32 bits: the buddy's and the accessory's amounts
// are added without overflowing, the sum held to the integers (and to 0 below).
TEST_F(StoreTest, EffectiveParametersFromRecordExtremes) {
  struct Case {
    s32 hp;
    u16 buddy;
    bool accessory;
    s32 want;
  };
  const Case cases[] = {
      {0x7FFFFFFF, 0x8003, false, 0x7FFFFFFF},  // HP +10
      {-0x7FFFFFFF - 1, 0x8001, false, 0},      // HP -5
      {0x7FFFFFFF, ST_NONE, true, 0x7FFFFFFF},
      {0x7FFFFFF0, 0x8003, false, 0x7FFFFFFA},
  };
  for (const Case& c : cases) {
    Init_StBuff();
    StBuff.pc_status.hp = c.hp;
    St_SetBuddy(ST_PC_ID, 0, c.buddy);
    if (c.accessory) equip(4, find_accessory(2, false));
    through_save_record();
    EXPECT_EQ(St_GetParamHp(ST_PC_ID), c.want) << "HP " << c.hp << " buddy " << c.buddy;
  }
}

TEST_F(StoreTest, MaxAp) {
  St_SetParamQuick(ST_PC_ID, 10);
  EXPECT_EQ(St_GetPcNowMaxAp(), 70);
  equip(0, find_item(ITEM_KIND_ACCESSORY, 33));
  equip(1, find_item(ITEM_KIND_ACCESSORY, 34));
  // The accessories used as holders may raise Quick; take the effective value as the base.
  s32 base = St_GetParamQuick(ST_PC_ID) + 60;
  s32 ap = base + base * 10 / 100;
  ap += ap * 20 / 100;
  EXPECT_EQ(St_GetPcNowMaxAp(), ap);
  if (base == 70) {
    EXPECT_EQ(ap, 92);
  }
  St_SetBadStatus(0, 0x1000);
  EXPECT_EQ(St_GetPcNowMaxAp(), ap / 2);
  St_SetBadStatus(0, 0x2000);
  EXPECT_EQ(St_GetPcNowMaxAp(), ap * 20 / 100);
}

TEST_F(StoreTest, ProfileAndParty) {
  EXPECT_EQ(St_GetBarthMonth(0x8009), 7);
  EXPECT_EQ(St_GetWeight(0x8009), 139);
  EXPECT_EQ(St_GetBukatu(0x800C), 26);
  St_SetBarthMonth(ST_PC_ID, 3);
  St_SetBarthMonth(0x8001, 5);
  EXPECT_EQ(St_GetBarthMonth(ST_PC_ID), 3);
  EXPECT_EQ(St_GetBarthMonth(0x8001), 1);
  EXPECT_EQ(St_SetHeight(ST_PC_ID, 44), 0);
  EXPECT_EQ(St_GetHeight(ST_PC_ID), 44);
  St_SetReftEye(ST_PC_ID, 9);
  EXPECT_EQ(St_GetLeftEye(ST_PC_ID), 9);
  EXPECT_NE(St_GetNote(ST_PC_ID), nullptr);
  EXPECT_STREQ(St_GetNote(0x8002), _BuddyNoteTbl[1]);

  St_SetBuddy(0x8001, 0, 0x8002);
  EXPECT_EQ(St_GetBuddy(ST_PC_ID, 0), ST_NONE);
  EXPECT_EQ(St_GetBuddy(0x8001, 0), ST_NONE);
  St_SetBuddySkillCount(ST_PC_ID, 1, 4);
  EXPECT_EQ(St_GetBuddySkillCount(ST_PC_ID, 1), 4);
  EXPECT_EQ(St_GetBuddySkillCount(0x8001, 1), 0);
  St_SetBonus(0x8001, 5);
  EXPECT_EQ(St_GetBonus(ST_PC_ID), 0);
}

TEST_F(StoreTest, StepRegeneration) {
  St_SetMaxHp(0, 500);
  St_SetHp(0, 100);
  St_SetParamInsurance(ST_PC_ID, 30);
  St_dng_walk_skill(0);
  EXPECT_EQ(St_GetHp(0), 103);  // every step, +3
  St_dng_walk_skill(0);
  EXPECT_EQ(St_GetHp(0), 106);

  St_SetParamInsurance(ST_PC_ID, 0);
  St_SetHp(0, 100);
  StBuff.pc_status.hpStep = 0;
  for (int i = 0; i < 30; ++i) St_dng_walk_skill(0);
  EXPECT_EQ(St_GetHp(0), 100);
  St_dng_walk_skill(0);
  EXPECT_EQ(St_GetHp(0), 101);  // the 31st step

  // Nothing in mode 0 during a battle; the HP stops at the maximum.
  St_SetExist(0, 1);
  for (int i = 0; i < 40; ++i) St_dng_walk_skill(0);
  EXPECT_EQ(St_GetHp(0), 101);
  St_SetExist(0, 0);
  St_SetHp(0, 499);
  St_SetParamInsurance(ST_PC_ID, 30);
  St_dng_walk_skill(0);
  EXPECT_EQ(St_GetHp(0), 500);

  // Mode 1: HP += Insurance, armour += 4 x Technology, capped by the armour's maximum.
  u16 ware = find_item(ITEM_KIND_ARMOUR);
  equip(3, ware);
  u16 max = static_cast<const ware_data_fmt*>(GetItemTblPtr(ware)->detail)->maxPoint;
  SubWareDefencePoint(50);
  St_SetParamTechnology(ST_PC_ID, 10);
  St_SetHp(0, 400);
  St_dng_walk_skill(1);
  EXPECT_EQ(St_GetHp(0), 430);
  EXPECT_EQ(GetWareDefencePoint(), max - 10);
  St_dng_walk_skill(1);
  EXPECT_EQ(GetWareDefencePoint(), max);
}

// The HP a step or a battle turn gives back, from a save record's HP word: one at the top of the
// integers overflowed the sum before the maximum held it. An HP above the maximum is left as it is, as
// the regeneration only ever raises the HP; values below it are raised as before.
TEST_F(StoreTest, RegenerationOfARecordsHpAtEitherEndOfTheIntegers) {
  struct Case {
    s32 hp;
    s32 mode;
    s32 want;
  };
  const Case cases[] = {
      {100, 0, 103},  {100, 1, 130},  {499, 1, 500},  {0x7FFFFFFF, 0, 0x7FFFFFFF}, {0x7FFFFFFF, 1, 0x7FFFFFFF},
      {0x7FFFFFF0, 1, 0x7FFFFFF0},    {-0x7FFFFFFF - 1, 1, -0x7FFFFFFF - 1 + 30},  {-5, 0, -2},
  };
  for (const Case& c : cases) {
    Init_StBuff();
    St_SetMaxHp(0, 500);
    St_SetHp(0, c.hp);
    St_SetParamInsurance(ST_PC_ID, 30);
    through_save_record();
    St_dng_walk_skill(c.mode);
    EXPECT_EQ(St_GetHp(0), c.want) << "HP " << c.hp << " mode " << c.mode;
  }
}

TEST_F(StoreTest, EquipmentCodeRegeneration) {
  St_SetBatteryMax(ST_PC_ID, 100);
  St_SetBattery(ST_PC_ID, 50);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 40));
  St_dng_walk_skill(0);
  EXPECT_EQ(St_GetBattery(ST_PC_ID), 60);
  St_dng_walk_skill(1);
  EXPECT_EQ(St_GetBattery(ST_PC_ID), 100);

  // Code 41: the party buddies' emotions 0 and 1 grow by 10 every 10 steps.
  Init_StBuff();
  St_SetBuddy(ST_PC_ID, 0, 0x8003);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 41));
  St_SetExist(0, 0);
  for (int i = 0; i < 9; ++i) St_dng_walk_skill(0);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 0), 1000);
  St_dng_walk_skill(0);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 0), 1010);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 1), 1010);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 2), 1000);
  St_dng_walk_skill(1);  // a battle turn restarts the count
  for (int i = 0; i < 9; ++i) St_dng_walk_skill(0);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 0), 1010);

  // Code 42 lowers them, not below 0.
  Init_StBuff();
  St_SetBuddy(ST_PC_ID, 0, 0x8003);
  St_SetEtcCharKanjo(0x8003, 0, 5);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 42));
  for (int i = 0; i < 10; ++i) St_dng_walk_skill(0);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 0), 0);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 1), 990);

  // Code 43: money every 300 steps, 100..3000.
  Init_StBuff();
  equip(4, find_item(ITEM_KIND_ACCESSORY, 43));
  for (int i = 0; i < 299; ++i) St_dng_walk_skill(0);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 30000);
  St_dng_walk_skill(0);
  s32 gain = St_GetPcMony(ST_PC_ID) - 30000;
  EXPECT_GE(gain, 100);
  EXPECT_LE(gain, 3000);

  // Money from a save record at the top of its 32 bits: the gain holds it at the cap.
  Init_StBuff();
  equip(4, find_item(ITEM_KIND_ACCESSORY, 43));
  *St_GetPcMonyPtr(ST_PC_ID) = 0x7FFFFFFF;
  through_save_record();
  for (int i = 0; i < 300; ++i) St_dng_walk_skill(0);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 999999999);
}

// A save record's names come back ending in a zero within their 32 bytes, as the game itself sets
// them: a record whose name fills its field (a crafted or damaged one) no longer reads on into the
// next name.
TEST_F(StoreTest, NamesFromASaveRecordEndInTheirFields) {
  St_SetName(ST_PC_ID, "Kiri");
  St_SetRubiName(ST_PC_ID, "Lune");
  std::memset(StBuff.pc_status.firstName, 'A', sizeof StBuff.pc_status.firstName);
  std::memset(StBuff.pc_status.rubiFirstName, 'B', sizeof StBuff.pc_status.rubiFirstName);
  through_save_record();
  EXPECT_EQ(std::string(St_Get1StName(ST_PC_ID)), std::string(31, 'A'));
  EXPECT_STREQ(St_GetName(ST_PC_ID), "Kiri");
  EXPECT_EQ(std::string(St_GetRubi1StName(ST_PC_ID)), std::string(31, 'B'));
  EXPECT_STREQ(St_GetRubiName(ST_PC_ID), "Lune");
}
