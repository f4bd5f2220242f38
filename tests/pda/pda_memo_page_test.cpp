// The memo page in the PDA: a mark per obtained page at its memo's row, the cursor's wrap, memo 4
// opened with both its pages side by side (and its scroll ranges), and its marks read afterwards.
#include <gtest/gtest.h>

#include "golden.h"
#include "pda/m_pda_cont.h"
#include "pda/m_pda_memo.h"
#include "pda_fixture.h"
#include "ui2d/h_blbrd.h"

namespace {

class PdaMemoPage : public PdaGameTest {
 protected:
  static M_PDA_MemoProcWork* Page() { return Work<M_PDA_MemoProcWork>("M_PDA_MemoProc"); }
  static M_PDA_ContProcWork* Viewer() { return Work<M_PDA_ContProcWork>("M_PDA_ContProc"); }
  static bool Ready() {
    return Until([] { return M_PDA_Memo_SyncWait(searchProcessName("M_PDA_MemoProc")) == 1; }, 300);
  }
  static bool Open() {
    if (!startM_PDAProc(nullptr) || !MenuReady()) return false;
    Tap(PAD_DOWN);
    Tap(PAD_CIRCLE);
    return Ready();
  }
};

TEST_F(PdaMemoPage, AMemoOfTwoPagesOpensSideBySide) {
  SetPDAContWork_GetMemo(7, 1);
  SetPDAContWork_GetMemo(8, 1);
  SetPDAContWork_GetMemo(12, 1);  // only the second page of memo 6
  ASSERT_TRUE(Open());
  M_PDA_MemoProcWork* w = Page();
  // One mark per obtained page, at its memo's row: odd pages at 384, even ones at 419.
  ASSERT_NE(w->mark[2], nullptr);
  EXPECT_EQ(w->mark[3], nullptr);
  EXPECT_EQ(w->mark[0]->x, 384.0f);
  EXPECT_EQ(w->mark[0]->y, 128.0f + 15.0f * 4.0f);
  EXPECT_EQ(w->mark[1]->x, 419.0f);
  EXPECT_EQ(w->mark[2]->x, 419.0f);
  EXPECT_EQ(w->mark[2]->y, 128.0f + 15.0f * 6.0f);
  EXPECT_EQ(w->mark[0]->anim, 66);  // unread
  // UP on memo 0 goes to memo 13; memo 4 is four down from the top.
  Tap(PAD_UP);
  EXPECT_EQ(w->memo, 13);
  Tap(PAD_DOWN);
  for (s32 k = 0; k < 4; ++k) Tap(PAD_DOWN);
  ASSERT_EQ(w->memo, 4);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Viewer() && Viewer()->state == 5; }, 300));
  M_PDA_ContProcWork* v = Viewer();
  EXPECT_EQ(v->memoLayout, 2);
  EXPECT_EQ(v->vrange, 290.0f);
  EXPECT_EQ(v->hrange, 272.0f);
  EXPECT_EQ(v->hpos, 136.0f);
  ASSERT_NE(v->picture[0], nullptr);
  ASSERT_NE(v->picture[1], nullptr);
  EXPECT_EQ(v->picture[0]->x, 73.0f - 136.0f);
  EXPECT_EQ(v->picture[1]->x, 73.0f + 320.0f - 136.0f);
  Step(0);
  EXPECT_GOLDEN("pda", "memo_two_pages", 512, 448, Picture().rgba);
  // LEFT scrolls the pages right, to the left end of their range.
  for (s32 f = 0; f < 40; ++f) Step(PAD_LEFT);
  EXPECT_EQ(v->hpos, 0.0f);
  EXPECT_EQ(v->picture[0]->x, 73.0f);
  Tap(PAD_CROSS);
  ASSERT_TRUE(Ready());
  EXPECT_EQ(w->mark[0]->anim, 67);  // read now
  EXPECT_EQ(w->mark[1]->anim, 67);
  EXPECT_EQ(w->mark[2]->anim, 66);
}

TEST_F(PdaMemoPage, AMemoNotObtainedDoesNotOpen) {
  ASSERT_TRUE(Open());
  Tap(PAD_CIRCLE);
  Step(0);
  EXPECT_EQ(Viewer(), nullptr);
  EXPECT_EQ(Page()->state, 3);
}

}  // namespace
