// The hunter ranking's rivals: who joins on which day, with which points, and their names.
#include <gtest/gtest.h>

#include "engine/plugins/rprandom.h"
#include "pda/m_gldtop.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"

namespace {

// Checks the rivals' points by day and then the ranking built from them. GetRankerBase and
// GetRankerRand give a fixed part and a random range, and MakeRankData draws the points from that
// pair. The day is read from the general game data, so it must be set before the ranking is built.
TEST(GldRank, RivalsJoinOnTheirDayAndKeepTheirPair) {
  struct Case {
    s16 day;
    s32 ranker, base, range;
  } cases[] = {
      {0, 0, 101318, 0}, {0, 1, 100, 0},     {0, 12, 100, 0},    {0, 13, 73000, 89},  {3, 12, 100, 0},
      {4, 12, 65000, 623}, {11, 1, 100, 0},  {12, 1, 85000, 195}, {13, 2, 84000, 661}, {13, 22, 100, 0},
      {13, 23, 100, 0},  {0, 21, 4000, 166}, {9, 7, 71000, 953},
      // Past the table's days the last day's rivals stay; a ranker outside the table takes no part.
      {14, 1, 85000, 195}, {30000, 4, 77000, 242}, {-3, 0, 101318, 0}, {5, 24, 0, 0}, {5, -1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetRankerBase(c.day, c.ranker), c.base) << c.day << " " << c.ranker;
    EXPECT_EQ(GetRankerRand(c.day, c.ranker), c.range) << c.day << " " << c.ranker;
  }
  for (s32 r = 0; r < GLD_RANKERS; ++r) {
    EXPECT_EQ(m_gld_rank[12][r].base, m_gld_rank[13][r].base);
    EXPECT_EQ(m_gld_rank[12][r].range, m_gld_rank[13][r].range);
  }
  // Days from 14 on have no table, so the lookups must fall back to day 13 rather than follow a
  // null pointer.
  for (s32 d = 14; d < GLD_RANK_DAYS; ++d) EXPECT_EQ(m_gld_rank[d], nullptr);
  EXPECT_STREQ(M_GldRankerName(0), "zadazad");
  EXPECT_STREQ(M_GldRankerName(23), "２４"_sj);
  EXPECT_STREQ(M_GldRankerName(24), "");
}

TEST(GldRank, TheRankingBuilderDrawsWithinTheRange) {
  RpRandomSeed(12345);
  Init_StBuff();
  GetGeneralGameDataPtr()->day = 4;
  for (s32 run = 0; run < 20; ++run) {
    MakeRankData();
    bool saw12 = false;
    for (s32 p = 0; p < 10; ++p) {
      const RankEntry* e = GetRankTotalWork(p);
      if (e->id == 12) {
        saw12 = true;
        EXPECT_GE(e->point, 65000u);
        // The range is exclusive: base 65000 with range 623 adds 0 to 622, at most 65622. Ranker 0
        // has range 0 and always scores 101318.
        EXPECT_LE(e->point, 65622u);
      }
      if (e->id == 0) {
        EXPECT_EQ(e->point, 101318u);
      }
    }
    EXPECT_TRUE(saw12);
  }
}

}  // namespace
