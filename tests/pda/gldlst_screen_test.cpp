// The guild's quest list as the player drives it on day 1 with seed 12345: the four client panels,
// the viewing fee charged on CIRCLE, the detail board in accept mode (its opening's 107 frames, the
// quest accepted into slot 0 and its flag cleared, the 12 frames of its closing), the list refilled
// without the viewed quest; the paging of a longer list; the dialogs of a short purse and a full book.
#include <gtest/gtest.h>

#include "engine/plugins/rprandom.h"
#include "golden.h"
#include "pda/m_gldlst.h"
#include "pda/m_qstdtl.h"
#include "pda_fixture.h"
#include "ui2d/h_blbrd.h"

namespace {

class GldLstScreen : public PdaGameTest {
 protected:
  void TearDown() override {
    for (const char* n : {"M_QstDtlProc", "M_GldLstProc"})
      if (ProcessRecord* p = searchProcessName(n)) {
        if (getProcessStat(p) != PROC_STATE_ENDING) killProcess(p);
        Idle();
      }
    PdaGameTest::TearDown();
  }
  static GldLstWork* List() { return Work<GldLstWork>("M_GldLstProc"); }
  static QstDtlWork* Board() { return Work<QstDtlWork>("M_QstDtlProc"); }
  static bool Waiting() { return Until([] { return List() && List()->state == 4 && List()->sub == 0; }, 400); }
  static void Open(s16 day, s32 money) {
    GetGeneralGameDataPtr()->day = day;
    St_SetPcMony(ST_PC_ID, money);
    RpRandomSeed(12345);
    ASSERT_NE(startM_GldLstProc(nullptr), nullptr);
    ASSERT_TRUE(Waiting());
  }
  static bool Answer(s16 sub) {
    return Until([sub] {
      if (!List() || List()->sub != sub) return true;
      Tap(PAD_CIRCLE);
      return !List() || List()->sub != sub;
    }, 120);
  }
};

TEST_F(GldLstScreen, ViewingChargesTheFeeAndTheBoardAcceptsIntoTheFirstSlot) {
  Open(1, 3000);
  ASSERT_EQ(List()->gen.qstNum, 4);
  EXPECT_EQ(List()->visible, 4);
  for (s32 c = 0; c < 4; ++c) {
    EXPECT_EQ(List()->table[c], c);
    ASSERT_NE(List()->panel[c], nullptr);
    EXPECT_EQ(List()->panel[c]->anim, 11 + List()->gen.qst[c].client);
    EXPECT_FLOAT_EQ(List()->panel[c]->scaleX, 1.0f);
  }
  // Fewer than five quests: no page to turn, the arrows stay hidden and L1 does nothing.
  EXPECT_EQ(List()->page[5]->fade[0].a, 0);
  EXPECT_EQ(List()->page[6]->fade[0].a, 0);
  Tap(PAD_L1);
  EXPECT_EQ(List()->gen.sel, 0);
  Step(0);
  EXPECT_GOLDEN("pda", "guild_quest_list", 512, 448, Picture().rgba);
  // RIGHT moves the frame a column: the slide, then the input again.
  Tap(PAD_RIGHT);
  EXPECT_EQ(List()->sub, 4);
  EXPECT_EQ(List()->column, 1);
  ASSERT_TRUE(Waiting());
  EXPECT_FLOAT_EQ(List()->page[2]->x, 9.0f + 118.0f + 15.0f);
  Tap(PAD_LEFT);
  ASSERT_TRUE(Waiting());
  // The first quest (reward 1000): CIRCLE takes its fee of 50 and flies its panel to the board.
  const QstWork first = List()->gen.qst[0];
  ASSERT_EQ(first.reward, 1000);
  SetGameFlag(1159, "t", 0);
  Tap(PAD_CIRCLE);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 2950);
  EXPECT_EQ(List()->sub, 3);
  ASSERT_TRUE(Until([] { return Board() != nullptr; }, 40));
  EXPECT_EQ(List()->state, 5);
  EXPECT_EQ(Board()->layout, 1);
  EXPECT_EQ(Board()->mode, 1);
  // The board makes its sprites, then opens in 107 frames and reads the pad from the 108th.
  ASSERT_TRUE(Until([] { return Board()->state == 10; }, 200));
  s32 opening = 0;
  while (Board()->sub != 0 && opening < 200) Step(0), ++opening;
  EXPECT_EQ(opening, 107);
  EXPECT_EQ(Board()->tens[0], nullptr);  // trust 0: no mark
  Step(0);
  EXPECT_GOLDEN("pda", "quest_board_accept", 512, 448, Picture().rgba);
  // CIRCLE accepts into slot 0 and clears its search flag; the board ends 12 frames later.
  Tap(PAD_CIRCLE);
  EXPECT_EQ(GetGldWork()->qstNum, 1);
  EXPECT_EQ(GetQstWork(0)->no, first.no);
  EXPECT_EQ(ChkGameFlag(1159, "t", 0), 0);
  // The list refills without the viewed quest and opens again.
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(Board(), nullptr);
  EXPECT_EQ(List()->gen.qstNum, 4);
  for (s32 i = 0; i < 4; ++i) EXPECT_NE(List()->gen.qst[i].no, first.no) << i;
  // CROSS closes the list.
  Tap(PAD_CROSS);
  EXPECT_TRUE(Until([] { return List() == nullptr; }, 200));
}

TEST_F(GldLstScreen, PagesOfFourOverALongerList) {
  Open(1, 3000);
  // Seven quests on the list (three more copied in): the table follows the selection.
  GldLstWork* w = List();
  for (s32 i = 4; i < 7; ++i) w->gen.qst[i] = w->gen.qst[i - 4], w->gen.qst[i].no = s16(10 + i);
  w->gen.qstNum = 7;
  for (s32 k = 0; k < 3; ++k) {
    Tap(PAD_RIGHT);
    ASSERT_TRUE(Waiting());
  }
  ASSERT_EQ(w->column, 3);
  ASSERT_EQ(w->gen.sel, 3);
  // RIGHT on the last column: quest 4, the frame stays and the table shifts to 1-4.
  Tap(PAD_RIGHT);
  EXPECT_EQ(w->sub, 0);
  EXPECT_EQ(w->gen.sel, 4);
  EXPECT_EQ(w->column, 3);
  EXPECT_EQ(w->table[0], 1);
  EXPECT_EQ(w->table[3], 4);
  EXPECT_EQ(w->page[5]->fade[0].a, 255);  // both arrows: pages on either side
  EXPECT_EQ(w->page[6]->fade[0].a, 255);
  // L1 with fewer than four before: the first page, the quest under the cursor's column.
  Tap(PAD_L1);
  EXPECT_EQ(w->table[0], 0);
  EXPECT_EQ(w->gen.sel, 3);
  EXPECT_EQ(w->page[5]->fade[0].a, 0);
  // R1 from the first page with the cursor in column 2: quests 3-6, quest 5 selected.
  Tap(PAD_LEFT);
  ASSERT_TRUE(Waiting());
  ASSERT_EQ(w->column, 2);
  Tap(PAD_R1);
  EXPECT_EQ(w->table[0], 3);
  EXPECT_EQ(w->table[3], 6);
  EXPECT_EQ(w->gen.sel, 5);
  EXPECT_EQ(w->page[5]->fade[0].a, 255);
  EXPECT_EQ(w->page[6]->fade[0].a, 0);
  ASSERT_NE(w->panel[0], nullptr);
  EXPECT_EQ(w->panel[0]->anim, 11 + w->gen.qst[3].client);
}

TEST_F(GldLstScreen, AShortPurseAndAFullBookChargeNothing) {
  Open(1, 10);
  Tap(PAD_CIRCLE);  // dialog 2 opens the frame after
  EXPECT_EQ(List()->sub, 10);
  ASSERT_NE(List()->dialog, nullptr);
  ASSERT_TRUE(Answer(10));
  EXPECT_EQ(List()->sub, 0);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 10);
  for (s32 s = 0; s < ST_QST_SLOTS; ++s) {
    QstWork q{};
    q.no = s16(100 + s);
    SetQstWork(s, &q);
  }
  St_SetPcMony(ST_PC_ID, 3000);
  Tap(PAD_CIRCLE);  // dialog 0
  EXPECT_EQ(List()->sub, 6);
  ASSERT_NE(List()->dialog, nullptr);
  ASSERT_TRUE(Answer(6));
  EXPECT_EQ(List()->sub, 0);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 3000);
}

}  // namespace
