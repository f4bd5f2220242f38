// The memo-get popup: the picture slides in, CIRCLE confirms, the sweep runs and the page is stored;
// CROSS then closes it, CIRCLE opens the PDA on the memo; an argument naming no page starts nothing.
#include <gtest/gtest.h>

#include "core/vost_assert.h"
#include "golden.h"
#include "pda/m_pda_memo.h"
#include "pda_fixture.h"
#include "ui2d/h_blbrd.h"

namespace {

class MemoGet : public PdaGameTest {
 protected:
  void TearDown() override {
    if (ProcessRecord* p = searchProcessName("M_PDA_MemoGetProc")) {
      killProcess(p);
      Idle();
    }
    PdaGameTest::TearDown();
  }
  static M_PDA_MemoGetProcWork* Pop() { return Work<M_PDA_MemoGetProcWork>("M_PDA_MemoGetProc"); }
  static bool At(s32 state, int limit = 400) { return Until([state] { return Pop() && Pop()->state == state; }, limit); }
  static s16 PageState(s32 page) { return St_GetPDAWork()->memoStat[page]; }
};

TEST_F(MemoGet, ConfirmStoresThePageAndCrossCloses) {
  ASSERT_NE(startM_PDA_MemoGetProc(nullptr, 7), nullptr);
  ASSERT_TRUE(At(4));
  ASSERT_NE(Pop()->picture, nullptr);
  EXPECT_NEAR(Pop()->picture->y, 45.0f, 1.0f);
  Step(0);
  EXPECT_GOLDEN("pda", "memo_get_prompt", 512, 448, Picture().rgba);
  // Nothing but CIRCLE moves it on before the page is stored.
  Tap(PAD_CROSS);
  EXPECT_EQ(Pop()->state, 4);
  Tap(PAD_CIRCLE);
  EXPECT_EQ(Pop()->state, 5);
  EXPECT_EQ(PageState(7), 0);
  ASSERT_TRUE(At(6, 260));
  EXPECT_EQ(PageState(7), 1);  // stored with its own picture
  Tap(PAD_CROSS);
  EXPECT_EQ(Pop()->state, 9);
  EXPECT_TRUE(Until([] { return searchProcessName("M_PDA_MemoGetProc") == nullptr; }, 40));
}

TEST_F(MemoGet, CircleOpensThePdaOnTheMemo) {
  ASSERT_NE(startM_PDA_MemoGetProc(nullptr, 108), nullptr);
  EXPECT_EQ(Pop()->page, 108);
  ASSERT_TRUE(At(4));
  EXPECT_STREQ(Pop()->path, "BLBRD/MEMO/MEMO_027.TMX");
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(At(6, 260));
  EXPECT_EQ(PageState(8), 2);  // stored with its alternative picture
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(At(8, 40));
  EXPECT_EQ(Pop()->picture, nullptr);
  EXPECT_NE(searchProcessName("M_PDA_AutoProc"), nullptr);
}

TEST_F(MemoGet, AnArgumentNamingNoPageStartsNothing) {
  vost_hooks_reset();
  EXPECT_EQ(startM_PDA_MemoGetProc(nullptr, 99), nullptr);
  EXPECT_EQ(searchProcessName("M_PDA_MemoGetProc"), nullptr);
  EXPECT_EQ(vost_assert_count(), 1u);
}

}  // namespace
