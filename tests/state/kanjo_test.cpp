/*
 * Checks the characters' emotion values, the affinity and relation lookups derived from them, and
 * the layout that stands characters at 44 places for a day part. Emotions are stored per
 * character, and the strongest one selects the record in the relation tables. Set_AdvRayout reads
 * the day, day part, flags and random generator, and writes StBuff._RayoutTbl, which the place
 * getters read. Day, flags and seed must therefore be set before it is called.
 */
#include "state/store_fixture.h"

TEST_F(StoreTest, EmotionCapsAndSharedRow) {
  St_SetEtcCharKanjo(0x8003, 2, 12000);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 2), 9999);
  St_SetEtcCharKanjo(0x8003, 2, -5);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 2), -5);
  // Characters 26 and 2 share one row, so a write through either id is seen through the other.
  St_SetEtcCharKanjo(0x8000 | 26, 0, 1234);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8002, 0), 1234);
  St_SetEtcCharKanjo(0x8002, 4, 77);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8000 | 26, 4), 77);
  St_SetEtcCharKanjo(0x8000 | 30, 0, 5);  // reported and ignored
  EXPECT_EQ(St_GetEtcCharKanjo(0x8000 | 30, 0), 0);
  // The ignored write must not land in the first row either.
  EXPECT_EQ(StBuff._EtcChar[0].kanjo[0], 1000);
  St_SetEtcCharKanjo(0x8003, 1, -40000);  // held to the field's range
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 1), -32768);
}

TEST_F(StoreTest, EmotionLevels) {
  struct Case {
    // Each level starts exactly at its lower bound: 1049 is still level 1, 1050 is level 2.
    // Negative values give level 0.
    s32 value, level;
  } cases[] = {{-1, 0}, {0, 1}, {1049, 1}, {1050, 2}, {1100, 3}, {1199, 3}, {1200, 4}, {1300, 5},
               {1500, 6}, {1700, 7}, {1999, 7}, {2000, 8}, {9999, 8}};
  for (const Case& c : cases) {
    St_SetEtcCharKanjo(0x8005, 3, c.value);
    EXPECT_EQ(St_GetBuddySkillLv(0x8005, 3), c.level) << c.value;
  }
}

TEST_F(StoreTest, AffinityUsesStrongestEmotions) {
  // Characters 4 and 7 (ids 5 and 8 with the +1 of this call).
  for (int ea = 0; ea < 2; ++ea)
    for (int eb = 0; eb < 2; ++eb) {
      St_SetEtcCharKanjo(0x8004, 0, ea == 0 ? 1500 : 1000);
      St_SetEtcCharKanjo(0x8004, 1, ea == 1 ? 1500 : 1000);
      St_SetEtcCharKanjo(0x8007, 0, eb == 0 ? 1500 : 1000);
      St_SetEtcCharKanjo(0x8007, 1, eb == 1 ? 1500 : 1000);
      // The second character's strongest emotion is the first index: with ea 1 and eb 0 the record
      // is rec[0][1]. The message call below takes the plain ids, without the + 1.
      EXPECT_EQ(St_GetEtcCharAisho(0x8005, 0x8008), Kankei_Tbl[4][7].rec[eb][ea].aisho);
      EXPECT_STREQ(St_GetEtcCharAishoMsg(0x8004, 0x8007), Kankei_Msg[Kankei_Tbl[4][7].rec[eb][ea].msg]);
    }
  // Equal values: emotion 0 wins.
  St_SetEtcCharKanjo(0x8004, 0, 1200);
  St_SetEtcCharKanjo(0x8004, 1, 1200);
  St_SetEtcCharKanjo(0x8007, 0, 1200);
  St_SetEtcCharKanjo(0x8007, 1, 1200);
  EXPECT_EQ(St_GetEtcCharAisho(0x8005, 0x8008), Kankei_Tbl[4][7].rec[0][0].aisho);
  EXPECT_EQ(St_GetEtcCharAisho(0x8000, 0x8001), 0);  // character -1: outside the table
  EXPECT_EQ(St_GetEtcCharAisho(0x8001, 0x8000 | 31), 0);
}

TEST_F(StoreTest, RelationToPlayerByThreshold) {
  const PcKankeiRow& row = PC_Kankei_Tbl[4];
  // Keeps emotion 1 low so that emotion 0 leads and column 0 of the row applies.
  St_SetEtcCharKanjo(0x8004, 1, 0);
  // A value equal to a threshold still earns that level; one less drops to the next, and below the
  // second threshold level 2 is what remains.
  struct Case {
    s32 v, level;
  } cases[] = {{row.rec[0][0].threshold, 0}, {row.rec[0][0].threshold - 1, 1}, {row.rec[1][0].threshold, 1},
               {row.rec[1][0].threshold - 1, 2}};
  for (const Case& c : cases) {
    St_SetEtcCharKanjo(0x8004, 0, c.v);
    EXPECT_STREQ(St_GetEtcCharAishoMsg(0x8004, ST_PC_ID), Kankei_Msg[row.rec[c.level][0].msg]) << c.v;
  }
}

namespace {

// Flags 700 to 743 open places 0 to 43, one each.
void open_all_places() {
  for (u16 q = 0; q < 44; ++q) SetGameFlag(u16(700 + q), "t", 0);
}

// Counts how often character c stands anywhere, over three positions in each place.
s32 count_in_layout(s32 c) {
  s32 n = 0;
  for (s32 q = 0; q < 44; ++q) {
    u8 chr[3];
    St_GetAdvPosChar(q, chr);
    for (u8 x : chr) n += x == c;
  }
  return n;
}

}  // namespace

TEST_F(StoreTest, LayoutOncePerDayPart) {
  GeneralGameData* g = GetGeneralGameDataPtr();
  g->day = 2;
  g->daypart = 0;
  open_all_places();
  Set_AdvRayout();
  EXPECT_EQ(g->layoutDay, 2);
  EXPECT_EQ(g->layoutPart, 0);
  RayoutPlace before[44];
  std::copy(StBuff._RayoutTbl, StBuff._RayoutTbl + 44, before);
  // Seeding before the repeated call exposes hidden draws: if the call used the generator, the
  // next number would differ from the first one after a fresh seed of 999.
  RpRandomSeed(999);
  Set_AdvRayout();  // same day and part: nothing, and no draws
  u32 got = RpRandom();
  RpRandomSeed(999);
  EXPECT_EQ(got, RpRandom());
  for (s32 q = 0; q < 44; ++q)
    for (s32 s = 0; s < 3; ++s) EXPECT_EQ(StBuff._RayoutTbl[q].chr[s], before[q].chr[s]);
  s32 placed = 0;
  for (s32 c = 0; c < 30; ++c) placed += count_in_layout(c);
  EXPECT_GT(placed, 10);
}

TEST_F(StoreTest, LayoutRules) {
  GeneralGameData* g = GetGeneralGameDataPtr();
  // Waiting characters are placed by random draws, so the rules are checked under several seeds.
  // Init_StBuff comes first in each round, so the day and part are set again after it.
  for (u32 seed : {1u, 7u, 99u}) {
    Init_StBuff();
    RpRandomSeed(seed);
    g->day = 3;
    g->daypart = 1;
    Set_AdvRayout();  // the day's flag list opens its places
    // An entry of 0 or more fixes a character to that place, -1 lets it wait for an open place,
    // and -2 or less keeps it out unless something else calls for it.
    const s8* pop = _CharPopTbl[3][1];
    for (s32 q = 0; q < 20; ++q) {
      u8 chr[3];
      St_GetAdvPosChar(q, chr);
      for (s32 s = 0; s < 3; ++s) {
        // 0xFF marks an empty position and would index far past the 30 entries of pop.
        if (chr[s] == 0xFF) continue;
        // Only fixed pop entries may stand on part-0 places in part 1 (and the sample has none).
        EXPECT_EQ(pop[chr[s]], q) << "place " << q;
      }
    }
    for (s32 c = 0; c < 30; ++c) {
      s32 n = count_in_layout(c);
      EXPECT_LE(n, 1) << c;
      if (pop[c] <= -2) {
        EXPECT_EQ(n, 0) << c;
      }
    }
  }

  // Every place closed: waiting characters stay out, fixed ones still stand.
  Init_StBuff();
  g->day = 13;
  g->daypart = 1;  // the sample opens nothing on this part
  Set_AdvRayout();
  for (s32 c = 0; c < 30; ++c)
    if (_CharPopTbl[13][1][c] == -1) {
      EXPECT_EQ(count_in_layout(c), 0) << c;
    }
}

TEST_F(StoreTest, LayoutFlag845AndDaysOutsideTheTable) {
  GeneralGameData* g = GetGeneralGameDataPtr();
  // The flag has to be set before the layout is built, since it brings in a character whose table
  // entry alone would keep it out.
  SetGameFlag(845, "t", 0);
  g->day = 1;
  g->daypart = 0;
  Set_AdvRayout();
  u8 chr[3];
  St_GetAdvPosChar(39, chr);
  EXPECT_EQ(chr[0], 29);  // the sample's -3 character

  g->day = 14;  // past the last episode: an empty layout, no table read
  Set_AdvRayout();
  for (s32 q = 0; q < 44; ++q) {
    St_GetAdvPosChar(q, chr);
    EXPECT_EQ(chr[0], 0xFF);
  }
  // The day is recorded even for an empty layout.
  EXPECT_EQ(g->layoutDay, 14);
}

TEST_F(StoreTest, PlaceMessageBytes) {
  StBuff._RayoutTbl[43].msg[0] = 1;
  StBuff._RayoutTbl[43].msg[1] = 2;
  StBuff._RayoutTbl[43].msg[2] = 3;
  u8 out[9];
  // Filling with 0xAA first shows any byte the getter fails to write, since an untouched one could
  // not pass for a zero.
  std::fill(out, out + 9, 0xAA);
  St_GetAdvPosMsg(43, out);
  const u8 want[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
  for (s32 i = 0; i < 9; ++i) EXPECT_EQ(out[i], want[i]) << i;
  std::fill(out, out + 9, 0xAA);
  // Place 44 is one past the last: the output is cleared, not left as it was.
  St_GetAdvPosMsg(44, out);
  EXPECT_EQ(out[0], 0);
}
