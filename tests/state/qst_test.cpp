/*
 * Checks the quest slots, the counter of a dungeon run and the two ranking tables, mostly by
 * reading the storage behind GetGldWork. StoreTest starts a new game before the body of each test,
 * so no slot holds a quest and no team is filed. A run gathers runPoint and runCount;
 * UpdateRankWork turns them into one score for the present party and files it in team, and
 * MakeRankData merges team with the rivals into total and gives the reward.
 */
#include "pda/pda_calls.h"
#include "state/store_fixture.h"

namespace {
QstWork quest(s16 no) {
  QstWork q{};
  q.no = no;
  q.type = 1;
  return q;
}
}  // namespace

TEST_F(StoreTest, QuestSlots) {
  for (s32 q = 0; q < 6; ++q) EXPECT_EQ(ChkSetQstWork(q), 0);
  EXPECT_EQ(GetQstWork(6), nullptr);
  EXPECT_EQ(DelQstWork(0), 0);  // nothing held
  QstWork a = quest(3);
  EXPECT_EQ(SetQstWork(0, &a), 1);
  EXPECT_EQ(SetQstWork(6, &a), 0);
  EXPECT_EQ(GetGldWork()->qstNum, 1);
  EXPECT_EQ(DelQstWork(0), 1);
  EXPECT_EQ(GetGldWork()->qstNum, 0);
  EXPECT_EQ(ChkSetQstWork(0), 0);
  EXPECT_EQ(GetQstWork(0)->type, 0);

  for (s16 i = 0; i < 3; ++i) {
    QstWork q = quest(s16(10 + i));
    SetQstWork(i, &q);
  }
  // Deleting closes the gap: of quests 10, 11 and 12 the middle one goes, 12 moves down to slot 1
  // and slot 2 becomes empty, so deleting slot 2 then returns 0.
  EXPECT_EQ(DelQstWork(1), 1);
  EXPECT_EQ(GetQstWork(0)->no, 10);
  EXPECT_EQ(GetQstWork(1)->no, 12);
  EXPECT_EQ(GetQstWork(2)->no, 0);
  EXPECT_EQ(DelQstWork(2), 0);

  SetGetItemQstWork(1);
  EXPECT_EQ(ChkGetItemQstWork(1), 1);
  ClrGetItemQstWork(1);
  EXPECT_EQ(ChkGetItemQstWork(1), 0);
  SetGetWellQstWork(1);
  EXPECT_EQ(ChkGetWellQstWork(1), 1);
  SetGetWellQstWork(9);  // reported and ignored
  EXPECT_EQ(ChkGetItemQstWork(-1), 0);
}

// A slot without a quest still carries random values in its fields, and ChkSetQstWork must report
// 0 in spite of them.
TEST_F(StoreTest, RandomQuestSeedsStayInRange) {
  for (s32 q = 0; q < 6; ++q) {
    const QstWork* w = GetQstWork(q);
    EXPECT_LT(w->client, 10);
    EXPECT_LT(w->value, 10);
    for (u16 s : w->sentence) EXPECT_LT(s, 16);
    for (u16 s : w->word) EXPECT_LT(s, 32);
    EXPECT_LT(w->reward, 1000000);
    EXPECT_EQ(ChkSetQstWork(q), 0);
  }
}

TEST_F(StoreTest, RunCounterCountsOnlyOnMapsAndStopsAtSix) {
  QstWork a = quest(1);
  SetQstWork(0, &a);
  SetGetItemQstWork(0);
  EXPECT_EQ(GetGldWork()->runCount, 0);  // not on a dungeon map
  St_SetGlobalMapId(0, 135);
  // Slot 0 is already marked, yet further calls still count, so the counter follows calls and not
  // newly marked quests.
  for (int i = 0; i < 10; ++i) SetGetItemQstWork(0);
  EXPECT_EQ(GetGldWork()->runCount, 6);
  // With no points of its own the run scores the bonus alone, 64000 for a count of 6.
  GetGldWork()->runPoint = 0;
  UpdateRankWork();
  EXPECT_EQ(GetGldWork()->team[0].point, 64000u);
  GetGldWork()->runCount = 9;  // a damaged value is taken as the last bonus, not read past it
  GetGldWork()->runPoint = 1;
  St_SetBuddy(ST_PC_ID, 0, 0x8002);
  UpdateRankWork();
  EXPECT_EQ(GetGldWork()->teamNum, 2);
}

TEST_F(StoreTest, RankingFiling) {
  GldWork* g = GetGldWork();
  St_SetBuddy(ST_PC_ID, 0, 0x8001);
  St_SetBuddy(ST_PC_ID, 1, 0x8002);
  g->runPoint = 1000;
  // A count of 3 is worth 8000, so 1000 points are filed as 9000.
  g->runCount = 3;
  UpdateRankWork();
  EXPECT_EQ(g->teamNum, 1);
  EXPECT_EQ(g->team[0].point, 9000u);
  EXPECT_EQ(g->runPoint, 0u);
  EXPECT_EQ(g->runCount, 0);

  // The same pair in the other order updates their entry only when it scores more.
  St_SetBuddy(ST_PC_ID, 0, 0x8002);
  St_SetBuddy(ST_PC_ID, 1, 0x8001);
  // The last filing set runCount back to 0, so this run gets no bonus and its 5000 stays below the
  // 9000 on file.
  g->runPoint = 5000;
  UpdateRankWork();
  EXPECT_EQ(g->teamNum, 1);
  EXPECT_EQ(g->team[0].point, 9000u);
  g->runPoint = 9500;
  UpdateRankWork();
  EXPECT_EQ(g->teamNum, 1);
  EXPECT_EQ(g->team[0].point, 9500u);

  // Fill ten entries with other parties, sorted highest first.
  for (u16 b = 3; b <= 11; ++b) {
    // Nine parties of one, with 3000 to 11000 points, join the pair's 9500 and fill the table.
    St_SetBuddy(ST_PC_ID, 0, u16(0x8000 + b));
    St_SetBuddy(ST_PC_ID, 1, ST_NONE);
    g->runPoint = 1000u * b;
    UpdateRankWork();
  }
  EXPECT_EQ(g->teamNum, 10);
  for (s32 i = 1; i < 10; ++i) EXPECT_GE(g->team[i - 1].point, g->team[i].point);
  RankEntry before[10];
  std::copy(g->team, g->team + 10, before);
  RankEntry total_before[10];
  std::copy(g->total, g->total + 10, total_before);
  St_SetBuddy(ST_PC_ID, 0, 0x8014);
  g->runPoint = 10;  // less than all of them
  UpdateRankWork();
  for (s32 i = 0; i < 10; ++i) {
    EXPECT_EQ(g->team[i].point, before[i].point);
    EXPECT_EQ(g->total[i].point, total_before[i].point);
  }
  // The last place holds 3000 here and the one above it 4000, so 3500 is still in place 9 after
  // the sort.
  g->runPoint = 3500;  // beats the last one, overwrites place 9 and sorts
  UpdateRankWork();
  EXPECT_EQ(g->team[9].point, 3500u);
  EXPECT_EQ(g->team[9].buddy[0], 0x8014);
}

TEST_F(StoreTest, TotalRankingMergeAndReward) {
  GldWork* g = GetGldWork();
  GetGeneralGameDataPtr()->day = 0;
  MakeRankData();
  // Places run from 0 to 9, so 10 stands for no place reached.
  EXPECT_EQ(g->bestPlace, 10);
  for (s32 p = 1; p < 10; ++p) EXPECT_GE(g->total[p - 1].point, g->total[p].point);
  for (s32 p = 0; p < 10; ++p) EXPECT_NE(g->total[p].id, ST_PC_ID);

  // A team entry tying the best rival wins the place.
  u32 best = g->total[0].point;
  g->team[0] = {ST_PC_ID, {0x8001, ST_NONE}, best + 10000};
  g->teamNum = 1;
  MakeRankData();
  EXPECT_EQ(g->total[0].id, ST_PC_ID);
  EXPECT_EQ(g->bestPlace, 0);
  const ReciveData* r = St_GetReciveBuffPtr();
  EXPECT_EQ(r->gild[0].item[0], 393);
  EXPECT_EQ(r->gild[1].item[0], 393);
  EXPECT_EQ(r->gild[2].used, 0);
  MakeRankData();  // only the first time
  EXPECT_EQ(r->gild[2].used, 0);
  EXPECT_EQ(GetRankTotalWork(10), nullptr);
  EXPECT_EQ(GetRankTotalWork(0), &g->total[0]);
}

TEST_F(StoreTest, TradeAndStoreCounters) {
  AddTradeNum();
  AddTradeNum();
  AddStoreNum();
  InitStoWork();
  EXPECT_EQ(GetTradeNum(), 2u);
  EXPECT_EQ(GetGeneralGameDataPtr()->storeNum, 0u);
  InitTrdWork();
  EXPECT_EQ(GetTradeNum(), 0u);
}
