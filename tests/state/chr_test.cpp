/*
 * Checks the state store through its St_ accessors, comparing what they return with the raw StBuff
 * records underneath. Battle slots and map slots share one id range but keep different fields, so
 * an accessor may ignore a slot of the wrong kind. Worn equipment is consulted at the time of the
 * call: it raises slot 0's maximum HP when that is read and can refuse a bad status when that is
 * set. Bad statuses come in a lower and an upper group with a turn counter each, which
 * St_BadStatusLoop runs down, and one of them also drives the dungeon fog.
 */
#include <cstring>

#include "core/vost.h"
#include "dungeon/pending.h"
#include "state/store_fixture.h"

TEST_F(StoreTest, SlotAccessorsSplitAtThirteen) {
  St_SetHp(12, -5);
  St_SetHp(13, 42);
  St_SetHp(76, 7);
  EXPECT_EQ(St_GetHp(12), -5);
  EXPECT_EQ(StBuff.CBuff[12].hp, -5);
  // Map slots are stored at id - 13, so id 13 is entry 0 and id 76 is entry 63.
  EXPECT_EQ(StBuff.TmpCBuff[0].hp, 42u);
  EXPECT_EQ(StBuff.TmpCBuff[63].hp, 7u);
  // Ids past the map slots select nothing.
  St_SetHp(77, 9);
  EXPECT_EQ(St_GetHp(77), 0);

  // A battle slot keeps existence in bit 0 of its flags and the active state in bit 1; the 5 is
  // reduced to 1. A map slot stores the 5 as given, and only its getter turns it into 1.
  St_SetExist(3, 5);
  EXPECT_EQ(StBuff.CBuff[3].flags, 1);
  St_SetActive(3, 1);
  EXPECT_EQ(St_GetActive(3), 1);
  St_SetExist(3, 0);
  EXPECT_EQ(StBuff.CBuff[3].flags, 2);  // only bit 0 changes
  St_SetExist(20, 5);
  EXPECT_EQ(StBuff.TmpCBuff[7].exist, 5u);
  EXPECT_EQ(St_GetExist(20), 1);
  // Map slots have no active state: the write is dropped and the read gives 0.
  St_SetActive(20, 1);
  EXPECT_EQ(St_GetActive(20), 0);

  f32 p[3] = {1.5f, -2.0f, 3.25f}, q[3] = {};
  St_SetPos(40, p);
  St_GetPos(40, q);
  EXPECT_EQ(std::memcmp(p, q, sizeof p), 0);

  St_SetObjectId(5, 9);  // map-slot accessor on a battle slot: nothing
  EXPECT_EQ(St_GetObjectId(5), 0u);
  St_SetObjectId(13, 9);
  EXPECT_EQ(St_GetObjectId(13), 9u);
  St_SetInfoSkillVal(14, -3);
  EXPECT_EQ(St_GetInfSkillVal(14), -3);
  St_ClearTmpCbuf(13);
  EXPECT_EQ(St_GetObjectId(13), 0u);
}

TEST_F(StoreTest, SwitchWord) {
  // Direction and position are set separately, and neither write may disturb the other. The
  // direction is signed, tested over -8 to 7, the range of four bits.
  St_SetSwitchForceDir(30, -1);
  St_SetSwitchPos(30, 0x123);
  EXPECT_EQ(St_GetSwitchForceDir(30), -1);
  EXPECT_EQ(St_GetSwitchPos(30), 0x123);
  St_SetSwitchPos(30, 0xFFFF);  // only 12 bits
  EXPECT_EQ(St_GetSwitchForceDir(30), -1);
  EXPECT_EQ(St_GetSwitchPos(30), 0xFFF);
  St_SetSwitchForceDir(30, 7);
  EXPECT_EQ(St_GetSwitchForceDir(30), 7);
  St_SetSwitchForceDir(30, -8);
  EXPECT_EQ(St_GetSwitchForceDir(30), -8);
  EXPECT_EQ(St_GetSwitchPos(30), 0xFFF);
}

TEST_F(StoreTest, MaxHpEquipmentBonusAndCap) {
  equip(4, find_item(ITEM_KIND_ACCESSORY, 31));
  St_SetMaxHp(0, 100);
  EXPECT_EQ(St_GetMaxHp(0), 110);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 32));
  // The bonus is worked out on reading and not stored: the 100 set earlier now reads as 120, not
  // as 110 raised again.
  EXPECT_EQ(St_GetMaxHp(0), 120);
  EXPECT_EQ(St_GetMaxHp(1), 0);  // other slots: stored value only
  St_SetMaxHp(1, 100);
  EXPECT_EQ(St_GetMaxHp(1), 100);
}

TEST_F(StoreTest, MaxHpBothCodes) {
  // Put code 31 in the armour slot's place by equipping an accessory-coded item in slot 0: the rule
  // looks at the codes of all five slots, whatever the slot's kind.
  equip(0, find_item(ITEM_KIND_ACCESSORY, 31));
  equip(4, find_item(ITEM_KIND_ACCESSORY, 32));
  St_SetMaxHp(0, 100);
  // The bonuses compound, 100 -> 110 -> 132, rather than adding up to 130.
  EXPECT_EQ(St_GetMaxHp(0), 132);
  St_SetMaxHp(0, 9000);
  EXPECT_EQ(St_GetMaxHp(0), 9999);
  // The fraction is dropped after each bonus, the 10% one first: 8332.5 becomes 8332, then 9998.4
  // becomes 9998. Multiplying by 1.32 in one go would give 9999.
  St_SetMaxHp(0, 7575);  // 7575 -> 8332 -> 9998
  EXPECT_EQ(St_GetMaxHp(0), 9998);
  St_SetMaxHp(0, 7576);  // 7576 -> 8333 -> 9999
  EXPECT_EQ(St_GetMaxHp(0), 9999);
}

TEST_F(StoreTest, BadStatusOrderingAndTurns) {
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x10), 1);
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x8), 0);  // smaller than the current lower status
  EXPECT_EQ(St_GetBadStatus(0), 0x10u);
  // St_SetBadStatus stores without the ordering check, so it can go back to a smaller status. The
  // counter of 1 shows that the overwrite below starts a fresh count of 4.
  St_SetBadStatus(0, 0x8);
  St_SetBadStatusCnt(0, 1);
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x10), 1);
  EXPECT_EQ(St_GetBadStatus(0), 0x10u);
  EXPECT_EQ(St_GetBadStatusCnt(0), 4);

  St_SetBadStatus(0, 0);
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x1000), 1);
  EXPECT_EQ(St_GetBadStatusCnt(0), 4);
  // Repeating 0x1000 is not refused but moves on to 0x2000, with 6 turns in place of 4.
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x1000), 1);
  EXPECT_EQ(St_GetBadStatus(0), 0x2000u);
  EXPECT_EQ(St_GetBadStatusCnt(0), 6);

  // An upper status leaves the lower one and its counter alone.
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x20000), 1);
  EXPECT_EQ(St_GetBadStatus(0), 0x22000u);
  EXPECT_EQ(St_GetBadStatusCnt(0), 6);
  EXPECT_EQ(St_GetBadStatusCnt2(0), 3);
  // The upper group has its own ordering: 0x10000 is below the current 0x20000 and is refused,
  // while 0x80000 replaces it and keeps the lower 0x2000.
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x10000), 0);
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x80000), 1);
  EXPECT_EQ(St_GetBadStatus(0), 0x82000u);
  EXPECT_EQ(St_GetBadStatusCnt2(0), 3);  // 0x80000 leaves the counter

  struct Turns {
    u32 bit;
    s16 turns;
  } table[] = {{0x1, 2}, {0x2, 2}, {0x4, 4}, {0x20, 3}, {0x40, 3}, {0x80, 4}, {0x100, 3}, {0x200, 3},
               {0x400, 4}, {0x800, 4}, {0x2000, 6}};
  for (const Turns& t : table) {
    St_SetBadStatus(5, 0);
    // 99 is no status's turn count, so a match below proves that the call wrote the counter.
    St_SetBadStatusCnt(5, 99);
    ASSERT_EQ(St_SetBadStatusOverWrite(5, t.bit), 1);
    EXPECT_EQ(St_GetBadStatusCnt(5), t.turns) << std::hex << t.bit;
  }
  St_SetBadStatus(5, 0);
  St_SetBadStatusCnt(5, 11);
  // This status brings no turn count, so the 11 stays.
  St_SetBadStatusOverWrite(5, 0x4000);
  EXPECT_EQ(St_GetBadStatusCnt(5), 11);
}

TEST_F(StoreTest, BadStatusProtection) {
  u16 guard8 = find_item(ITEM_KIND_ACCESSORY, 4);  // code 4 guards status 0x8
  equip(4, guard8);
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x8), 0);
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x10), 1);
  EXPECT_EQ(St_SetBadStatusOverWrite(1, 0x8 << 1), 1);  // other slots are never protected
  // Without clearing, the 0x10 just taken would refuse 0x1 by ordering, and the protection would
  // not be what is tested.
  St_SetBadStatus(0, 0);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 14));
  for (u32 bit : {0x1u, 0x80u, 0x2000u}) EXPECT_EQ(St_SetBadStatusOverWrite(0, bit), 0) << bit;
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x100), 1);  // code 0: no protection
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x80000), 1);  // 14 does not guard code 15
  St_SetBadStatus(0, 0);
  equip(4, find_item(ITEM_KIND_ACCESSORY, 15));
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x80000), 0);
  EXPECT_EQ(St_SetBadStatusOverWrite(0, 0x4), 1);
}

TEST_F(StoreTest, BadStatusLoop) {
  St_SetBadStatusOverWrite(2, 0x20);
  St_SetBadStatusOverWrite(2, 0x10000);
  // Both statuses last three turns and count down in the same call, so they stand after two calls
  // and go together in the third.
  for (int i = 0; i < 2; ++i) St_BadStatusLoop(2);
  EXPECT_EQ(St_GetBadStatus(2), 0x10020u);
  St_BadStatusLoop(2);
  EXPECT_EQ(St_GetBadStatus(2), 0u);
  EXPECT_EQ(St_GetBadStatusCnt(2), 0);
  EXPECT_EQ(St_GetBadStatusCnt2(2), 0);

  // 0x2 runs out into one of 0x4, 0x8, 0x10; every outcome shows up over enough seeds.
  bool seen[3] = {};
  for (u32 seed = 1; seed < 40; ++seed) {
    RpRandomSeed(seed);
    // The follow-up left by the previous seed is larger than 0x2 and would refuse it.
    St_SetBadStatus(0, 0);
    St_SetBadStatusOverWrite(0, 0x2);
    St_BadStatusLoop(0);
    EXPECT_EQ(St_GetBadStatus(0), 0x2u);
    St_BadStatusLoop(0);
    u32 s = St_GetBadStatus(0);
    ASSERT_TRUE(s == 0x4 || s == 0x8 || s == 0x10) << s;
    EXPECT_EQ(St_GetBadStatusCnt(0), 4);
    seen[s == 0x4 ? 0 : s == 0x8 ? 1 : 2] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

  // The follow-up obeys the protection rules: with code 14 on, nothing follows.
  equip(4, find_item(ITEM_KIND_ACCESSORY, 14));
  St_SetBadStatus(0, 0x2);
  // One turn left makes the next call the one in which 0x2 runs out.
  St_SetBadStatusCnt(0, 1);
  St_BadStatusLoop(0);
  EXPECT_EQ(St_GetBadStatus(0), 0u);
}

TEST_F(StoreTest, NamesAreTerminatedAndPlayerOnly) {
  EXPECT_EQ(St_SetName(ST_PC_ID, "FAMILY"), 1);
  EXPECT_STREQ(St_GetName(ST_PC_ID), "FAMILY");
  EXPECT_STREQ(GetPlayerName(), "FAMILY");
  EXPECT_EQ(St_SetName(0x8001, "X"), 0);
  EXPECT_EQ(St_SetName(ST_PC_ID, nullptr), 0);
  EXPECT_EQ(St_GetName(0x8001), nullptr);
  const char* longName = "0123456789012345678901234567890123456789";
  EXPECT_EQ(St_Set1StName(ST_PC_ID, longName), 1);
  // The 40 characters are cut to 31, leaving room for the terminator.
  EXPECT_EQ(std::strlen(St_Get1StName(ST_PC_ID)), 31u);
  EXPECT_EQ(std::strncmp(St_Get1StName(ST_PC_ID), longName, 31), 0);
  EXPECT_STREQ(St_GetName(ST_PC_ID), "FAMILY");  // the next field is untouched
  St_SetRubiName(ST_PC_ID, "a");
  St_SetRubi1StName(ST_PC_ID, "b");
  EXPECT_STREQ(St_GetRubiName(ST_PC_ID), "a");
  EXPECT_STREQ(St_GetRubi1StName(ST_PC_ID), "b");
}

TEST_F(StoreTest, CallNameChoice) {
  const u16 buddy = 0x8005;
  // Buddy 0x8005 uses row 4: rows count from 0, buddy numbers from 1.
  const CallNameRow& r = _CallnameDataTbl[4];
  auto set_avg = [&](s32 v) {
    // Giving all three values the same number makes their average exactly v, so the thresholds can
    // be hit to the unit.
    for (s32 e = 0; e < 3; ++e) St_SetEtcCharKanjo(buddy, e, v);
  };
  set_avg(s32(r.thresholdB) - 1);
  EXPECT_EQ(ReCallPcNameRank(buddy, 0), 0);
  EXPECT_STREQ(St_GetCallPcName(buddy, 0), r.least);
  // Thresholds are inclusive: the value itself already gives the higher rank.
  set_avg(s32(r.thresholdB));
  EXPECT_EQ(ReCallPcNameRank(buddy, 0), 1);
  EXPECT_STREQ(St_GetCallPcName(buddy, 0), r.middle);
  set_avg(s32(r.thresholdA));
  EXPECT_EQ(ReCallPcNameRank(buddy, 0), 2);
  EXPECT_STREQ(St_GetCallPcName(buddy, 0), r.most);
  EXPECT_STREQ(St_GetCallPcName(buddy, 2), _SumaDataTbl[4].most);
  EXPECT_STREQ(St_AppointNumCallPcName(buddy, 0, 1), _ShiosakaDataTbl[4].least);
  // A rank past the last one gives the warmest name instead of null.
  EXPECT_STREQ(St_AppointNumCallPcName(buddy, 7, 1), _ShiosakaDataTbl[4].most);
  EXPECT_EQ(St_GetCallPcName(ST_PC_ID, 0), nullptr);
  EXPECT_EQ(St_GetCallPcName(5, 0), nullptr);
  EXPECT_EQ(St_GetCallPcName(buddy, 3), nullptr);
}

TEST_F(StoreTest, FogFollowsStatus20OfThePlayerOnADungeonMap) {
  // Map 77 is of stage 8 (colour 30, 10, 30); lost sight turns its fog black.
  k_dngSetFogLevel(1);
  auto fog = [] { return u32(vostWorldFogColorR) | u32(vostWorldFogColorG) << 8 | u32(vostWorldFogColorB) << 16; };
  // 99 is in neither expected colour, so finding it again proves that nothing wrote the fog.
  auto mark = [] { vostWorldFogColorR = vostWorldFogColorG = vostWorldFogColorB = 99; };
  const u32 stage = 30u | 10u << 8 | 30u << 16, unset = 99u | 99u << 8 | 99u << 16;
  St_SetGlobalMapId(0, 0);
  mark();
  St_SetBadStatus(0, 0x20);  // not on a dungeon map: no fog change anywhere
  St_SetBadStatus(0, 0);
  EXPECT_EQ(fog(), unset);
  St_SetGlobalMapId(0, 77);
  St_SetBadStatusOverWrite(0, 0x20);
  EXPECT_EQ(fog(), 0u);
  // The fog is already black here, so a needless second write would go unnoticed without the
  // marker.
  mark();
  St_SetBadStatusOverWrite(0, 0x10000);  // the lower status stays: no change
  EXPECT_EQ(fog(), unset);
  St_SetBadStatusOverWrite(0, 0x40);
  EXPECT_EQ(fog(), stage);  // 0x20 replaced by 0x40
  St_SetBadStatus(0, 0x20);
  EXPECT_EQ(fog(), 0u);
  for (int i = 0; i < 3; ++i) St_BadStatusLoop(0);
  EXPECT_EQ(St_GetBadStatus(0), 0u);
  // A status that runs out by its turns restores the stage colour just as a replaced one does.
  EXPECT_EQ(fog(), stage);
  mark();
  St_SetBadStatusOverWrite(3, 0x20);  // other slots never switch the fog
  EXPECT_EQ(fog(), unset);
  k_dngSetFogLevel(0);
}

TEST_F(StoreTest, MaxHpOfAHugeStoredValueStaysCapped) {
  equip(0, find_item(ITEM_KIND_ACCESSORY, 31));
  equip(4, find_item(ITEM_KIND_ACCESSORY, 32));
  // The largest s32: raising it by 10% no longer fits in 32 signed bits, and a wrapped negative
  // result would slip under the cap.
  St_SetMaxHp(0, 0x7FFFFFFF);
  EXPECT_EQ(St_GetMaxHp(0), 9999);
}
