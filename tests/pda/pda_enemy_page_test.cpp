// The enemy data page in the PDA: the normal grid's cursor rules on its short last row, the boss
// grid scrolling a row of 220 pixels, the category switch, an entry opened with what is known of it,
// and CROSS while a category's pictures load.
#include <gtest/gtest.h>

#include "golden.h"
#include "pda/m_pda_cont.h"
#include "pda/m_pda_enemy.h"
#include "pda_fixture.h"
#include "ui2d/h_blbrd.h"

namespace {

class PdaEnemyPage : public PdaGameTest {
 protected:
  static M_PDA_EnemyProcWork* Page() { return Work<M_PDA_EnemyProcWork>("M_PDA_EnemyProc"); }
  // Taking input: the grid shown and no scroll move running.
  static bool Ready() {
    return Until([] { return M_PDA_Enemy_SyncWait(searchProcessName("M_PDA_EnemyProc")) == 1 && !Page()->scrollMove; }, 300);
  }
  static bool Open() {
    if (!startM_PDAProc(nullptr) || !MenuReady()) return false;
    Tap(PAD_RIGHT);
    Tap(PAD_RIGHT);
    Tap(PAD_CIRCLE);
    return Ready();
  }
  // A key, then the frames until the grid takes input again.
  static void Key(u16 button) {
    Tap(button);
    ASSERT_TRUE(Ready());
  }
};

TEST_F(PdaEnemyPage, NormalGridKeepsToItsShortLastRow) {
  ASSERT_TRUE(Open());
  M_PDA_EnemyProcWork* w = Page();
  for (s32 k = 0; k < 6; ++k) Key(PAD_DOWN);
  EXPECT_EQ(w->row, 4);  // the last row holds entries 16-18
  Key(PAD_RIGHT);
  Key(PAD_RIGHT);
  EXPECT_EQ(w->column, 2);
  EXPECT_EQ(w->select, 18);
  Key(PAD_RIGHT);  // column 3 has no entry on the last row: back to column 0
  EXPECT_EQ(w->column, 0);
  Key(PAD_LEFT);   // column 3 again: the selection becomes entry 18 in column 2
  EXPECT_EQ(w->select, 18);
  EXPECT_EQ(w->column, 2);
  // L1 from the normal category shows the people with the selection on entry 0.
  Key(PAD_L1);
  EXPECT_EQ(w->category, 2);
  EXPECT_EQ(w->select, 0);
}

TEST_F(PdaEnemyPage, BossGridScrollsAndAnEntryOpens) {
  for (s32 i = 0; i < 4; ++i) SetPDAContWork_Get(2, 1, i);
  ASSERT_TRUE(Open());
  Key(PAD_R1);
  M_PDA_EnemyProcWork* w = Page();
  ASSERT_EQ(w->category, 1);
  EXPECT_EQ(*GetMaxNumPtrH_ScrBarDraw(w->bar), 8);
  EXPECT_EQ(*GetNowWidthPtrH_ScrBarDraw(w->bar), 1);
  EXPECT_NE(w->mark[0], nullptr);
  EXPECT_EQ(w->mark[5], nullptr);  // not met: the blank picture, no mark
  Step(0);
  EXPECT_GOLDEN("pda", "enemy_boss_grid", 512, 448, Picture().rgba);
  // The first entry opens in the viewer; back on the grid its mark is gone.
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { auto* v = Work<M_PDA_ContProcWork>("M_PDA_ContProc"); return v && v->state == 5; }, 200));
  Tap(PAD_CROSS);
  ASSERT_TRUE(Ready());
  EXPECT_EQ(w->mark[0], nullptr);
  // Down to row 7: the grid scrolls by one row of 220 pixels each time, the last entry is 14.
  for (s32 k = 0; k < 7; ++k) Key(PAD_DOWN);
  EXPECT_EQ(w->row, 7);
  EXPECT_EQ(w->top, 7);
  EXPECT_EQ(w->select, 14);
  EXPECT_NEAR(w->picture[14]->y, 129.0f + 220.0f * 7.0f - 220.0f * 7.0f, 1.0f);
  Key(PAD_RIGHT);
  EXPECT_EQ(w->select, 14);
}

TEST_F(PdaEnemyPage, CrossWhileThePicturesLoadClosesAtTheDisplay) {
  ASSERT_TRUE(startM_PDAProc(nullptr));
  ASSERT_TRUE(MenuReady());
  Tap(PAD_RIGHT);
  Tap(PAD_RIGHT);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Page() != nullptr; }, 20));
  Tap(PAD_CROSS);
  EXPECT_TRUE(MenuReady());
  EXPECT_EQ(Page(), nullptr);
}

}  // namespace
