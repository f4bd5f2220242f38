/*
 * Checks what a new game contains and how the accessors of the status store behave: flags,
 * counters, hand-over values, deliveries, money and the get-item buffers. StoreTest runs
 * Init_StBuff before the body of each test. Several tests write through an accessor and then read
 * StBuff or a returned pointer, so they fix the storage layout as well as the return values.
 * Numbers just past a table must be ignored without disturbing other data.
 */
#include <cstring>

#include "state/store_fixture.h"

TEST_F(StoreTest, NewGameContents) {
  EXPECT_EQ(St_GetLv(ST_PC_ID), 1);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 30000);
  EXPECT_EQ(St_GetHp(0), 100);
  EXPECT_EQ(St_GetMaxHp(0), 100);
  EXPECT_EQ(St_GetBuddy(ST_PC_ID, 0), ST_NONE);
  EXPECT_EQ(St_GetBuddy(ST_PC_ID, 1), ST_NONE);
  for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) EXPECT_EQ(St_GetItemId(s), ST_NONE) << s;
  for (u16 f = 0; f < ST_GAME_FLAGS; ++f) ASSERT_EQ(ChkGameFlag(f, "t", 0), 0) << f;
  for (u16 c = 0; c < ST_GAME_COUNTERS; ++c) ASSERT_EQ(GetGameCounter(c), 0);
  for (u16 c = 0; c < 30; ++c)
    for (s32 e = 0; e < 5; ++e) ASSERT_EQ(St_GetEtcCharKanjo(ST_PC_ID | c, e), 1000);
  GeneralGameData* g = GetGeneralGameDataPtr();
  EXPECT_EQ(g->month, 9);
  EXPECT_EQ(g->mday, 9);
  EXPECT_EQ(g->layoutDay, -1);
  EXPECT_EQ(g->layoutPart, -1);
  for (s32 p = 1; p <= 7; ++p) EXPECT_EQ(St_GetRealParam(ST_PC_ID, p), 10);
  for (s32 p = 1; p <= 16; ++p) EXPECT_EQ(St_GetRealSkillParam(ST_PC_ID, p), 0);
  EXPECT_EQ(GetGldWork()->bestPlace, 10);
  for (s32 i = 0; i < ST_MAIL_QUEUE; ++i) {
    EXPECT_EQ(AddrMailDatWork(i)->no, -1);
    EXPECT_EQ(AddrMailDatWork(i)->frames, -1);
  }
  ReciveData* r = St_GetReciveBuffPtr();
  EXPECT_EQ(r->zudi[63].item[7], ST_NONE);
  EXPECT_EQ(r->master[5].item[0], ST_NONE);
  EXPECT_EQ(r->gild[0].used, 0);
  PDAConfigWork c{};
  GetPDAConfigWork(&c);
  EXPECT_EQ(c.volumeEffect, 7);
  EXPECT_EQ(c.volumeBGM, 7);
  EXPECT_EQ(c.kanjyoSpeed, 4);
  EXPECT_EQ(c.cameraEffect2walk, 1);
  EXPECT_EQ(c.vibration, 1);
  EXPECT_EQ(c.melodyNum, 12);
  EXPECT_EQ(c.melodyMask, 0xFFFu);
  EXPECT_EQ(c.melodyList[11], 11);
  EXPECT_EQ(c.melodyList[12], ST_NONE);
  for (s32 q = 0; q < ST_QST_SLOTS; ++q) EXPECT_EQ(ChkSetQstWork(q), 0);
}

// Init_StBuff already ran once in SetUp, so the call below is the second. It may not simply clear
// all of StBuff, because the day, the day part and the layout table have to survive. For the same
// reason the day set here stays for later tests in the same program, and a test that depends on
// the day must set it itself.
TEST_F(StoreTest, SecondNewGameKeepsDayAndLayout) {
  GeneralGameData* g = GetGeneralGameDataPtr();
  g->day = 5;
  g->daypart = 1;
  StBuff._RayoutTbl[3].chr[1] = 7;
  St_SetEtcCharKanjo(ST_PC_ID | 4, 0, 5000);
  SetGameFlag(100, "t", 0);
  St_SetPcMony(ST_PC_ID, 5);
  Init_StBuff();
  EXPECT_EQ(g->day, 5);
  EXPECT_EQ(g->daypart, 1);
  EXPECT_EQ(StBuff._RayoutTbl[3].chr[1], 7);
  EXPECT_EQ(St_GetEtcCharKanjo(ST_PC_ID | 4, 0), 1000);
  EXPECT_EQ(ChkGameFlag(100, "t", 0), 0);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 30000);
}

// ---- Flags, counters, hand-over values ----

TEST_F(StoreTest, FlagsAreBitsOfWords) {
  SetGameFlag(0, "t", 1);
  // Flag n is bit n % 32 of word n / 32: 5023 is 156 * 32 + 31, the top bit of word 156, and 33 is
  // bit 1 of word 1, which gives 2.
  SetGameFlag(5023, "t", 1);
  EXPECT_EQ(StBuff._GameFlag[0], 1u);
  EXPECT_EQ(StBuff._GameFlag[156], 0x80000000u);
  SetGameFlag(33, "t", 1);
  SetGameFlag(33, "t", 1);
  EXPECT_EQ(StBuff._GameFlag[1], 2u);
  ClrGameFlag(34, "t", 1);
  EXPECT_EQ(StBuff._GameFlag[1], 2u);
  SetGameFlag(35, "t", 1);
  ClrGameFlag(33, "t", 1);
  EXPECT_EQ(StBuff._GameFlag[1], 8u);
  EXPECT_EQ(ChkGameFlag(35, "t", 1), 1);
  EXPECT_EQ(ChkGameFlag(33, "t", 1), 0);
}

TEST_F(StoreTest, FlagAndCounterNumbersOutsideTheTablesAreIgnored) {
  // A field outside the flags and counters, compared at the end to show that the refused writes
  // did not land in it.
  u32 before = StBuff.TmpCBuff[0].maxhp;
  SetGameFlag(5024, "t", 1);
  SetGameFlag(0xFFFF, "t", 1);
  EXPECT_EQ(ChkGameFlag(5024, "t", 1), 0);
  SetGameCounter(256, 7);
  IncGameCounter(300);
  EXPECT_EQ(GetGameCounter(256), 0);
  EXPECT_EQ(StBuff.TmpCBuff[0].maxhp, before);
}

TEST_F(StoreTest, CounterCompareRegister) {
  // With both words at 0 the register reads as "less": NE, LT and CS hold before any compare.
  _GameFlgZ = _GameFlgC = 0;  // as at power-on
  EXPECT_EQ(GameCountNE(), 1);
  EXPECT_EQ(GameCountLT(), 1);
  EXPECT_EQ(GameCountCS(), 1);
  EXPECT_EQ(GameCountEQ(), 0);

  // The counter is the left side. CC means greater or equal and CS less or equal, so both hold for
  // 5 against 5. In the last case 0x7FFFFFFF minus -5 does not fit in 32 bits, so taking the sign
  // of a difference would give the wrong answer.
  struct Case {
    s32 counter, value;
    s32 eq, ne, gt, lt, cc, cs;
  } cases[] = {
      {5, 5, 1, 0, 0, 0, 1, 1},
      {6, 5, 0, 1, 1, 0, 1, 0},
      {4, 5, 0, 1, 0, 1, 0, 1},
      {-1, 0, 0, 1, 0, 1, 0, 1},  // signed compare
      {0x7FFFFFFF, -5, 0, 1, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SetGameCounter(9, c.counter);
    CmpGameCounter(9, c.value);
    for (int twice = 0; twice < 2; ++twice) {  // the tests only read the register
      EXPECT_EQ(GameCountEQ(), c.eq) << c.counter << " vs " << c.value;
      EXPECT_EQ(GameCountNE(), c.ne);
      EXPECT_EQ(GameCountGT(), c.gt);
      EXPECT_EQ(GameCountLT(), c.lt);
      EXPECT_EQ(GameCountCC(), c.cc);
      EXPECT_EQ(GameCountCS(), c.cs);
    }
  }
  SetGameCounter(3, -1);
  IncGameCounter(3);
  EXPECT_EQ(GetGameCounter(3), 0);
  DecGameCounter(3);
  DecGameCounter(3);
  EXPECT_EQ(GetGameCounter(3), -2);
  // The counter wraps from the highest value to the lowest. Signed overflow is undefined in C++,
  // so the addition must not be done on a signed 32-bit value.
  SetGameCounter(4, 0x7FFFFFFF);
  IncGameCounter(4);
  EXPECT_EQ(GetGameCounter(4), s32(0x80000000u));
}

TEST_F(StoreTest, HandOverValuesAre16Bit) {
  SetRF2VOSTpara(3, 32767);
  AddRF2VOSTpara(3, 1);
  EXPECT_EQ(GetRF2VOSTpara(3), -32768);
  SetRF2VOSTpara(22, 0x12345);
  EXPECT_EQ(GetRF2VOSTpara(22), 0x2345);
  SetRF2VOSTpara(23, 5);  // outside: ignored
  EXPECT_EQ(GetRF2VOSTpara(23), 0);
  ClrRF2VOSTpara();
  EXPECT_EQ(GetRF2VOSTpara(3), 0);
  EXPECT_EQ(GetRF2VOSTpara(22), 0);
}

// ---- Deliveries, money, get-item buffers ----

TEST_F(StoreTest, DeliveryListsAndPackages) {
  for (s32 i = 0; i < 64; ++i) ASSERT_EQ(St_SetZUDIReciveItem(u16(i), 2), 1);
  EXPECT_EQ(St_SetZUDIReciveItem(7, 1), 0);  // the 65th is refused
  EXPECT_EQ(St_GetReciveBuffPtr()->zudi[10].item[0], 10);
  EXPECT_EQ(St_GetReciveBuffPtr()->zudi[10].num[0], 2);
  EXPECT_EQ(St_SetGildReciveItem(393, 1), 1);
  EXPECT_EQ(St_GetReciveBuffPtr()->gild[0].item[0], 393);

  // Word 0 goes to used, words 1 to 8 to the items and words 17 to 19 to pack. The 9s in words 9
  // to 16 must not turn up as amounts.
  u16 rec[20] = {0x55, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 100, 200, 300};
  for (s32 i = 0; i < 6; ++i) ASSERT_EQ(St_SetMasterReciveItem(rec), 1);
  EXPECT_EQ(St_SetMasterReciveItem(rec), 0);
  const ReciveEntry& e = St_GetReciveBuffPtr()->master[0];
  EXPECT_EQ(e.used, 0x55);
  for (s32 k = 0; k < 8; ++k) {
    EXPECT_EQ(e.item[k], k + 1);
    EXPECT_EQ(e.num[k], 1);  // always one of each
  }
  EXPECT_EQ(e.pack[2], 300);
}

TEST_F(StoreTest, MoneyCapAndPlayerOnly) {
  St_SetPcMony(ST_PC_ID, 1500000000);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 999999999);
  St_SetPcMony(ST_PC_ID, 999999999);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 999999999);
  // Only the upper end is limited; a negative amount is stored as it is.
  St_SetPcMony(ST_PC_ID, -20);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), -20);
  St_SetPcMony(0x8001, 5);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), -20);
  EXPECT_EQ(St_GetPcMony(0x8001), 0);
  EXPECT_EQ(St_GetPcMonyPtr(0x8001), nullptr);
  EXPECT_EQ(*St_GetPcMonyPtr(ST_PC_ID), -20);
}

TEST_F(StoreTest, GetItemBuffers) {
  // Quest items have entries 58 to 63 to themselves; once these six are used, a seventh must not
  // spill into the general entries from 0 on.
  for (s32 i = 0; i < 6; ++i) SetGetItemBuffQuest(u16(500 + i), 1);
  SetGetItemBuffQuest(999, 1);  // all quest entries used: dropped
  for (s32 i = 58; i < 64; ++i) EXPECT_NE(GetPtrGetItemBuff2(i)->item, 999);
  EXPECT_EQ(GetPtrGetItemBuff2(0)->used, 0u);  // general entries untouched

  Init_StBuff();
  SetGetItemBuff2(1, 1);
  SetGetItemBuff2(2, 1);
  SetGetItemBuff2(3, 1);
  SetGetItemBuff2(4, 9);
  // Gaps are made by hand in both ranges. The transfer must skip them, pack the used entries in
  // order (item 4 from entry 3, then 77 from entry 60), return how many it moved and free the
  // sources.
  GetPtrGetItemBuff2(0)->used = 0;
  GetPtrGetItemBuff2(1)->used = 0;
  GetPtrGetItemBuff2(2)->used = 0;  // entry 3 stays
  SetGetItemBuffQuest(60, 2);       // goes into entry 58
  GetPtrGetItemBuff2(58)->used = 0;
  GetPtrGetItemBuff2(60)->used = 1;
  GetPtrGetItemBuff2(60)->item = 77;
  EXPECT_EQ(GetItemBuff2toBuff(), 2);
  EXPECT_EQ(GetPtrGetItemBuff(0)->item, 4);
  EXPECT_EQ(GetPtrGetItemBuff(0)->num, 9);
  EXPECT_EQ(GetPtrGetItemBuff(1)->item, 77);
  EXPECT_EQ(GetPtrGetItemBuff2(3)->used, 0u);
  EXPECT_EQ(GetPtrGetItemBuff2(60)->used, 0u);

  // The two moved items still hold entries 0 and 1, so item i lands in entry i + 2: 61 is the last
  // to fit, and 62 to 69 find no room.
  for (s32 i = 0; i < 70; ++i) SetGetItemBuff(u16(i), 1);
  EXPECT_EQ(GetPtrGetItemBuff(63)->item, 61);  // entries 0, 1 were taken; the rest fill up, 70th dropped
}
