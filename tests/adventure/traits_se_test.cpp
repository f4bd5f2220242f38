// Personality traits and script sound numbers.
#include <cstring>

#include "adv_logic_fixture.h"
#include "adventure/y_advse.h"
#include "platform/text/sjis.h"

namespace {

using TraitTest = AdvLogicTest;

TEST_F(TraitTest, FirstTraitAtItsThresholdWinsAndClearsTheCounters) {
  GeneralGameData* g = GetGeneralGameDataPtr();
  EXPECT_STREQ(GetPlayerSpMatter(), "特になし"_sj);
  for (int i = 0; i < 6; ++i) SetPlayerSpMatter(1);
  SetPlayerSpMatter(12);
  EXPECT_EQ(g->spCount[1], 6);
  EXPECT_EQ(g->spMatter, 0);
  SetPlayerSpMatter(1);  // the seventh
  EXPECT_EQ(g->spMatter, 1);
  EXPECT_STREQ(GetPlayerSpMatter(), "社交的です"_sj);
  for (s8 c : g->spCount) EXPECT_EQ(c, 0);
  // Two calls reach a threshold of 2; trait 0 is counted but never chosen.
  for (int i = 0; i < 20; ++i) SetPlayerSpMatter(0);
  EXPECT_EQ(g->spMatter, 1);
  SetPlayerSpMatter(21);
  SetPlayerSpMatter(21);
  EXPECT_EQ(g->spMatter, 21);
  // A stored trait beyond the table reads as none.
  g->spMatter = 48;
  EXPECT_STREQ(GetPlayerSpMatter(), "特になし"_sj);
  EXPECT_EQ(g->spMatter, 0);
  SetPlayerSpMatter(48);
  SetPlayerSpMatter(-1);
}

// The counters are signed bytes: they stop at 127 instead of turning negative.
TEST_F(TraitTest, CountersDoNotWrap) {
  GeneralGameData* g = GetGeneralGameDataPtr();
  for (int i = 0; i < 300; ++i) SetPlayerSpMatter(39);
  EXPECT_EQ(g->spCount[39], 127);
  EXPECT_EQ(g->spMatter, 0);  // threshold 1000 stays out of reach
}

TEST(ScriptSound, NumbersToRows) {
  struct Case {
    s32 number, row;
  } cases[] = {
      {2, 1},        {44, 43},      {1000, 44},    {41425, 2046}, {50000, 2047}, {55013, 2760}, {60000, 2761},
      {60485, 3190}, {41250, 1871}, {41251, 1872}, {50113, 2074}, {50100, 2061}, {45, 0},       {1015, 0},
      {10011, 0},    {30401, 0},    {50014, 0},    {55014, 0},    {60086, 0},    {999, 0},      {10099, 0},
      {0, 0},        {1, 0},        {-5, 0},       {10000, 187},  {30000, 220},  {99999, 0},    {60400, 3105},
  };
  for (const Case& c : cases) EXPECT_EQ(NumTOSeNum(c.number), c.row) << c.number;
}

}  // namespace
