// The guild's road on day 1 with the list opened on seed 12345: the viewing fee of the first quest,
// its acceptance, the list's refill, its completion from home storage and a refusal; and the tips
// window's scrolling.
#include <gtest/gtest.h>

#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "pda/m_gldlst.h"
#include "pda/m_gldtips.h"
#include "pda/m_qst.h"
#include "pda/m_qstdtl.h"
#include "pda/m_qstsel.h"
#include "state/vost_dat.h"

namespace {

TEST(GldLst, ViewingFees) {
  Init_StBuff();
  struct Case {
    s32 reward, fee;
  } cases[] = {{12345, 617}, {25200, 1260}, {1000, 50}, {19, 0}, {0, 0}, {2000000, 100000}};
  for (const Case& c : cases) EXPECT_EQ(M_GldLst_Fee(c.reward), c.fee) << c.reward;
  St_SetPcMony(ST_PC_ID, 1260);
  EXPECT_EQ(M_GldLst_Charge(25200), 1);  // money equal to the fee is enough
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 0);
  EXPECT_EQ(M_GldLst_Charge(25200), 0);
  St_SetPcMony(ST_PC_ID, 5000);
  for (s32 s = 0; s < 6; ++s) {
    QstWork q{};
    q.no = s16(s + 1);
    SetQstWork(s, &q);
  }
  EXPECT_EQ(M_GldLst_Charge(25200), -1);  // six accepted: nothing charged
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 5000);
}

TEST(GldFlow, DayOneFromTheListToTheReport) {
  Init_StBuff();
  vost_hooks_reset();
  GetGeneralGameDataPtr()->day = 1;
  St_SetPcMony(ST_PC_ID, 3000);
  ProcessRecord proc{};
  QstGenWork list{};
  proc.data = &list;
  list.rankLimit = s16(GetGldWork()->bestPlace + 1);
  RpRandomSeed(12345);
  M_QuestGeneration_init(&proc);
  M_QuestGeneration(&proc);
  ASSERT_EQ(list.qstNum, 4);
  const QstWork first = list.qst[0];
  ASSERT_EQ(first.no, 1);
  // The first quest of this seed: client 4 (rate 10) asks for a search with a place word worth
  // 10000 and words worth nothing, so its reward is 1000 and its fee 50.
  EXPECT_EQ(first.client, 4);
  EXPECT_EQ(first.type, 1);
  EXPECT_EQ(first.reward, 1000);
  EXPECT_EQ(M_GldLst_Charge(first.reward), 1);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 2950);

  SetGameFlag(1159, "t", 0);
  EXPECT_EQ(M_QstDtl_Accept(&first), 0);
  EXPECT_EQ(ChkGameFlag(1159, "t", 0), 0);
  EXPECT_EQ(GetGldWork()->qstNum, 1);
  list.sel = 0;
  M_GldLst_Refill(&proc);
  EXPECT_EQ(list.qstNum, 4);
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_NE(list.qst[i].no, 1);
    EXPECT_NE(list.qst[i].word[0], first.word[0]);  // its place word is taken now
  }

  // Reported from the hub with the item from home storage: trust +1, tier 0 queued, reward paid.
  St_SetRoomItemNum(first.item, 1);
  QstSelWork sel{};
  ProcessRecord screen{};
  screen.data = &sel;
  sel.source = 0;
  M_QstSel_ItemMl(&screen);
  EXPECT_EQ(GetGldWork()->trust[4], 1);
  EXPECT_EQ(GetGldWork()->gift[4], 1);
  EXPECT_EQ(St_GetReciveBuffPtr()->master[0].pack[2], 32);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 3950);
  EXPECT_EQ(St_GetRoomItemNum(first.item), 0);
  EXPECT_EQ(GetGldWork()->qstNum, 0);

  // Another quest accepted and refused: trust falls by 4, not below 0.
  const QstWork second = list.qst[0];
  EXPECT_EQ(M_QstDtl_Accept(&second), 0);
  GetGldWork()->trust[second.client] = 2;
  M_QstSel_QstRfs_Done(&screen);
  EXPECT_EQ(GetGldWork()->trust[second.client], 0);
  EXPECT_EQ(GetGldWork()->qstNum, 0);
  EXPECT_EQ(vost_assert_count(), 0u);
}

TEST(GldTips, SixtySixLinesScrollToFiftyWithTheThumbFollowing) {
  const s32 n = M_GldTips_LineCount(m_gldtips_str);
  ASSERT_EQ(n, 66);
  s32 first = 0;
  EXPECT_EQ(M_GldTips_Scroll(first, n, -1), 0);
  for (s32 i = 0; i < 60; ++i) first = M_GldTips_Scroll(first, n, 1);
  EXPECT_EQ(first, 50);
  EXPECT_EQ(M_GldTips_ThumbY(102.0f, first, n), 102.0f + 215.0f);
  EXPECT_EQ(M_GldTips_ThumbY(102.0f, 1, n), 102.0f + 4.0f);
  EXPECT_EQ(M_GldTips_Scroll(50, n, -1), 49);
  EXPECT_EQ(M_GldTips_Scroll(0, 10, 1), 0);  // a short table does not scroll
  for (s32 i = 0; i < n; ++i) EXPECT_LE(std::strlen(m_gldtips_str[i]), 40u) << i;
}

}  // namespace
