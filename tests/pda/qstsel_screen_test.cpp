// The accepted-quest screen as the player drives it: the list with its counts, the cursor's wrap,
// the item source chosen with the send pointer (skipping empty sources), a report completed through
// the detail board, a refusal closing the rows up, and the dialogs of an empty list or a missing item.
#include <gtest/gtest.h>

#include "golden.h"
#include "pda/m_qstsel.h"
#include "pda/pda_calls.h"
#include "pda_fixture.h"
#include "ui2d/h_blbrd.h"

namespace {

class QstSelScreen : public PdaGameTest {
 protected:
  void TearDown() override {
    for (const char* n : {"M_GldRfsProc", "M_QstSelProc", "M_QstSelTestProc"})
      if (ProcessRecord* p = searchProcessName(n)) {
        killProcess(p);
        Idle();
      }
    PdaGameTest::TearDown();
  }
  static void Accept(s32 slot, u16 kind, u16 client, u16 item, s32 reward, s16 no) {
    QstWork q{};
    q.type = kind;
    q.no = no;
    q.client = client;
    q.item = item;
    q.reward = reward;
    q.word[0] = 1, q.word[1] = 2, q.word[2] = 3;
    ASSERT_EQ(SetQstWork(slot, &q), 1);
  }
  static QstSelWork* Sel() { return Work<QstSelWork>("M_QstSelProc"); }
  static QstDtlWork* Board() { return Work<QstDtlWork>("M_QstDtlProc"); }
  // The detail board the screen opened, once it waits for the player.
  static bool BoardWaiting() { return Until([] { return Board() && Board()->state == 10 && Board()->sub == 0; }, 400); }
  static bool Waiting() { return Until([] { return Sel() && Sel()->state == 4 && Sel()->sub == 0; }, 400); }
  // CIRCLE until the dialog that is up has taken it (its first answer, yes).
  static bool AnswerYes(s16 sub) {
    return Until([sub] {
      if (!Sel() || Sel()->sub != sub) return true;
      Tap(PAD_CIRCLE);
      return !Sel() || Sel()->sub != sub;
    }, 120);
  }
};

TEST_F(QstSelScreen, ReportChoosesTheSourceAndCompletesThroughTheBoard) {
  St_SetPcMony(ST_PC_ID, 1000);
  St_SetRoomItemNum(120, 2);
  St_SetItemId(2, 60);  // item 60 held only as equipment
  St_SetItemNum(2, 1);
  Accept(0, 0, 4, 120, 2500, 7);
  Accept(1, 1, 5, 60, 300, 12);
  Accept(2, 1, 6, 61, 100, 31);
  ASSERT_NE(startM_QstSelProc(nullptr, 0), nullptr);
  ASSERT_TRUE(Waiting());
  ASSERT_NE(searchProcessName("M_QstSel_HelpDraw"), nullptr);
  EXPECT_EQ(Work<QstSelHelpWork>("M_QstSel_HelpDraw")->shown, 1);
  Step(0);
  EXPECT_GOLDEN("pda", "accepted_quests", 512, 448, Picture().rgba);
  // UP on row 0 wraps to the last row; DOWN there back to 0; the cursor glides onto its row.
  Tap(PAD_UP);
  EXPECT_EQ(Sel()->select, 2);
  ASSERT_TRUE(Waiting());
  EXPECT_FLOAT_EQ(Sel()->sprite[18]->y, 68.0f + 52.0f * 2.0f);
  Tap(PAD_DOWN);
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(Sel()->select, 0);
  // Row 1: no piece in storage, one worn. The source starts at "held", LEFT skips storage.
  Tap(PAD_DOWN);
  ASSERT_TRUE(Waiting());
  Tap(PAD_CIRCLE);
  EXPECT_EQ(Sel()->input, 1);
  EXPECT_EQ(Sel()->source, 1);
  ASSERT_NE(searchProcessName("M_QstSel_SendDraw"), nullptr);
  Tap(PAD_LEFT);
  EXPECT_EQ(Sel()->source, 2);
  Tap(PAD_RIGHT);
  EXPECT_EQ(Sel()->source, 1);
  EXPECT_TRUE(Until([] { return Work<QstSelSendWork>("M_QstSel_SendDraw")->state == 3; }, 30));
  EXPECT_EQ(Work<QstSelSendWork>("M_QstSel_SendDraw")->column, 1);
  // CROSS folds the pointer away and the cursor is free again.
  Tap(PAD_CROSS);
  EXPECT_EQ(Sel()->input, 0);
  EXPECT_TRUE(Until([] { return searchProcessName("M_QstSel_SendDraw") == nullptr; }, 30));
  // Row 0 from home storage: confirm, the board, then the completion.
  Tap(PAD_UP);
  ASSERT_TRUE(Waiting());
  Tap(PAD_CIRCLE);
  EXPECT_EQ(Sel()->source, 0);
  Tap(PAD_CIRCLE);
  EXPECT_EQ(Sel()->sub, 9);  // dialog 2 is up
  ASSERT_TRUE(Until([] { return Sel()->sub == 9 && Sel()->dialog; }, 5));
  ASSERT_TRUE(AnswerYes(9));
  EXPECT_EQ(Sel()->answer, 2);
  ASSERT_TRUE(Until([] { return Sel()->state == 5; }, 200));
  // The board in completion mode (stand-alone layout) with its three stamps, closed by CROSS.
  ASSERT_TRUE(BoardWaiting());
  EXPECT_EQ(Board()->mode, 2);
  EXPECT_EQ(Board()->layout, 0);
  for (s32 r = 2; r <= 4; ++r) EXPECT_NE(Board()->board[r], nullptr) << r;
  Step(0);
  EXPECT_GOLDEN("pda", "quest_board_completion", 512, 448, Picture().rgba);
  Tap(PAD_CROSS);
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(GetGldWork()->qstNum, 2);
  EXPECT_EQ(St_GetRoomItemNum(120), 1);
  EXPECT_EQ(GetGldWork()->trust[4], 2);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 3500);
  EXPECT_EQ(GetQstWork(0)->no, 12);
  EXPECT_EQ(Sel()->select, 0);
  // CROSS leaves: the screen ends by itself, the help bar with it.
  Tap(PAD_CROSS);
  EXPECT_TRUE(Until([] { return searchProcessName("M_QstSelProc") == nullptr; }, 200));
  EXPECT_EQ(searchProcessName("M_QstSel_HelpDraw"), nullptr);
}

TEST_F(QstSelScreen, RefusingClosesTheRowsUpAndTheLastEndsThePage) {
  GetGldWork()->trust[3] = 3;
  GetGldWork()->trust[8] = 9;
  GetGldWork()->gift[3] = 2;
  Accept(0, 0, 3, 120, 500, 5);
  Accept(1, 1, 8, 121, 800, 6);
  ASSERT_NE(startM_GldRfsProc(nullptr), nullptr);
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(Sel()->mode, 1);
  EXPECT_EQ(searchProcessName("M_QstSel_HelpDraw"), nullptr);
  // SQUARE shows the board in view mode; the list opens again with nothing changed.
  Tap(PAD_SQUARE);
  EXPECT_EQ(Sel()->answer, 0);
  ASSERT_TRUE(Until([] { return Sel()->state == 5; }, 200));
  ASSERT_TRUE(BoardWaiting());
  EXPECT_EQ(Board()->mode, 0);
  EXPECT_EQ(Board()->layout, 1);
  Tap(PAD_CIRCLE);  // nothing to accept in view mode
  EXPECT_EQ(Board()->sub, 0);
  Tap(PAD_CROSS);
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(GetGldWork()->qstNum, 2);
  // CIRCLE asks, never the source choice; yes fades row 0 and lifts row 1 into its place.
  Tap(PAD_CIRCLE);
  EXPECT_EQ(Sel()->sub, 11);  // dialog 3 is up
  EXPECT_EQ(Sel()->input, 0);
  ASSERT_TRUE(Until([] { return Sel()->sub == 11 && Sel()->dialog; }, 5));
  ASSERT_TRUE(AnswerYes(11));
  ASSERT_EQ(Sel()->sub, 12);
  ASSERT_TRUE(Until([] { return Sel()->frame == 22; }, 40));
  const f32 mid = Sel()->sprite[3]->y;
  EXPECT_LT(mid, 88.0f + 52.0f);
  EXPECT_GT(mid, 88.0f);
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(GetGldWork()->qstNum, 1);
  EXPECT_EQ(GetGldWork()->trust[3], 0);
  EXPECT_EQ(GetGldWork()->gift[3], 2);
  EXPECT_EQ(GetQstWork(0)->no, 6);
  EXPECT_FLOAT_EQ(Sel()->sprite[0]->y, 88.0f);
  EXPECT_EQ(Sel()->sprite[3], nullptr);
  // The last one: dialog 0 follows, and CIRCLE on it ends the screen and the page.
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Sel()->sub == 11 && Sel()->dialog; }, 5));
  ASSERT_TRUE(AnswerYes(11));
  ASSERT_TRUE(Until([] { return Sel()->sub == 5; }, 60));
  EXPECT_EQ(GetGldWork()->qstNum, 0);
  EXPECT_EQ(GetGldWork()->trust[8], 5);
  ASSERT_TRUE(AnswerYes(5));
  EXPECT_TRUE(Until([] { return searchProcessName("M_GldRfsProc") == nullptr; }, 100));
  EXPECT_EQ(searchProcessName("M_QstSelProc"), nullptr);
}

TEST_F(QstSelScreen, MissingItemAndEmptyListShowTheirDialogs) {
  Accept(0, 0, 1, 77, 400, 9);
  ASSERT_NE(startM_QstSelProc(nullptr, 0), nullptr);
  ASSERT_TRUE(Waiting());
  Tap(PAD_CIRCLE);
  EXPECT_EQ(Sel()->sub, 7);  // dialog 1 is up
  EXPECT_EQ(searchProcessName("M_QstSel_SendDraw"), nullptr);
  ASSERT_TRUE(Until([] { return Sel()->sub == 7 && Sel()->dialog; }, 5));
  ASSERT_TRUE(AnswerYes(7));
  EXPECT_EQ(Sel()->sub, 0);
  EXPECT_EQ(GetGldWork()->qstNum, 1);
  Tap(PAD_CROSS);
  ASSERT_TRUE(Until([] { return searchProcessName("M_QstSelProc") == nullptr; }, 200));
  // No quest: dialog 0 at once, nothing loaded, and the screen ends when it is answered.
  ASSERT_EQ(DelQstWork(0), 1);
  ASSERT_NE(startM_QstSelProc(nullptr, 0), nullptr);
  ASSERT_TRUE(Until([] { return Sel()->sub == 5 && Sel()->dialog; }, 5));
  EXPECT_EQ(Sel()->setup, 0);
  ASSERT_TRUE(AnswerYes(5));
  EXPECT_TRUE(Until([] { return searchProcessName("M_QstSelProc") == nullptr; }, 100));
}

TEST(QstSelSource, StepsSkipEmptySources) {
  struct Case {
    u16 count[3];
    s16 from;
    s32 dir;
    s16 want;
  };
  const Case cases[] = {
      {{0, 1, 1}, 1, -1, 2}, {{0, 1, 1}, 2, 1, 1}, {{3, 1, 0}, 0, -1, 1},
      {{3, 1, 0}, 1, 1, 0},  {{2, 0, 0}, 0, 1, 0}, {{1, 1, 1}, 0, -1, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(M_QstSel_NextSource(c.from, c.dir, c.count), c.want) << c.from << " " << c.dir;
}

}  // namespace
