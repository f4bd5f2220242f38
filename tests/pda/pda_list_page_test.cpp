// The glossary and help pages in the PDA: the ten-line window over a row of 25 words with its scroll
// bar, the wraps and stops of the cursor, rows without words, the tabs, a word opened and closed
// again, and the staff's automatic PDA opening help topic 3 of category 1 by injected keys.
#include <gtest/gtest.h>

#include "golden.h"
#include "pda/m_pda_cont.h"
#include "pda/m_pda_dic.h"
#include "pda/m_pda_help.h"
#include "pda/m_pda_saver.h"
#include "pda_fixture.h"

namespace {

class PdaListPage : public PdaGameTest {
 protected:
  static PDAListPageWork* Dic() { return Work<PDAListPageWork>("M_PDA_DicProc"); }
  static PDAListPageWork* Help() { return Work<PDAListPageWork>("M_PDA_HelpProc"); }
  static M_PDA_ContProcWork* Viewer() { return Work<M_PDA_ContProcWork>("M_PDA_ContProc"); }
  static bool Ready(const char* page) {
    return Until([=] { return M_PDA_ListPage_SyncWait(searchProcessName(page)) == 1; }, 300);
  }
  // Opens the PDA on page `page` (1 glossary, 4 help) from the menu's first place.
  static bool Open(s32 page) {
    if (!startM_PDAProc(nullptr) || !MenuReady()) return false;
    if (page == 4) Tap(PAD_DOWN);
    Tap(PAD_RIGHT);
    Tap(PAD_CIRCLE);
    return Ready(page == 1 ? "M_PDA_DicProc" : "M_PDA_HelpProc");
  }
};

TEST_F(PdaListPage, TwentyFiveWordsScrollInAWindowOfTen) {
  for (s32 s = 0; s < 25; ++s) SetPDAContWork_Get(1, 0, s);
  ASSERT_TRUE(Open(1));
  PDAListPageWork* w = Dic();
  EXPECT_EQ(w->count[0], 25);
  ASSERT_NE(w->bar, nullptr);
  EXPECT_EQ(*GetMaxNumPtrH_ScrBarDraw(w->bar), 25);
  EXPECT_EQ(*GetNowWidthPtrH_ScrBarDraw(w->bar), 10);
  Step(0);
  EXPECT_GOLDEN("pda", "glossary_row", 512, 448, Picture().rgba);
  // Held DOWN: line 9 from index 9 on, top 15 at index 24, and it stops there.
  for (s32 f = 0; f < 200; ++f) {
    Step(PAD_DOWN);
    if (w->win.index >= 9) {
      EXPECT_EQ(w->win.line, 9) << f;
    }
  }
  Step(0);
  EXPECT_EQ(w->win.index, 24);
  EXPECT_EQ(w->win.top, 15);
  EXPECT_EQ(*GetNowNumPtrH_ScrBarDraw(w->bar), 15);
  EXPECT_EQ(w->rowCursor->y, 124.0f + 21.0f * 9.0f);
  // A fresh DOWN at the end jumps to the first word; a fresh UP there to the last.
  Tap(PAD_DOWN);
  EXPECT_EQ(w->win.index, 0);
  EXPECT_EQ(w->win.top, 0);
  Tap(PAD_UP);
  EXPECT_EQ(w->win.index, 24);
}

TEST_F(PdaListPage, EmptyRowsAndTheTabsWrap) {
  SetPDAContWork_Get(1, 0, 3);
  ASSERT_TRUE(Open(1));
  PDAListPageWork* w = Dic();
  EXPECT_EQ(w->barSprite->colour[0].a, 0);  // one word: no scroll bar
  Tap(PAD_R1);
  EXPECT_EQ(w->tab, 1);
  EXPECT_EQ(w->count[1], 0);
  EXPECT_EQ(w->rowCursor->colour[0].a, 0);
  EXPECT_EQ(M_CHRFNT_GetAlphaP(w->line[4]), 1.0f);
  Tap(PAD_CIRCLE);
  Tap(PAD_DOWN);
  EXPECT_EQ(searchProcessName("M_PDA_ContProc"), nullptr);
  Tap(PAD_L1);
  Tap(PAD_L1);
  EXPECT_EQ(w->tab, 9);
  EXPECT_EQ(w->tabCursor->x, 223.0f + 18.0f * 9.0f);
  Tap(PAD_R1);
  EXPECT_EQ(w->tab, 0);
  EXPECT_EQ(w->rowCursor->colour[0].a, 255);
}

TEST_F(PdaListPage, AWordOpenedLosesItsMarkAndTheWindowComesBack) {
  for (s32 s = 0; s < 12; ++s) SetPDAContWork_Get(1, 2, s);
  ASSERT_TRUE(Open(1));
  Tap(PAD_R1);
  Tap(PAD_R1);
  PDAListPageWork* w = Dic();
  for (s32 k = 0; k < 11; ++k) Tap(PAD_DOWN);
  ASSERT_EQ(w->win.index, 11);
  const s32 top = w->win.top, line = w->win.line;
  EXPECT_EQ(w->mark[line]->colour[0].a, 255);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Viewer() && Viewer()->state == 5; }, 200));
  EXPECT_EQ(Viewer()->kind, 1);
  EXPECT_EQ(Viewer()->list, 2);
  EXPECT_EQ(Viewer()->entry, 11);
  Tap(PAD_CROSS);
  ASSERT_TRUE(Ready("M_PDA_DicProc"));
  EXPECT_EQ(w->tab, 2);
  EXPECT_EQ(w->win.index, 11);
  EXPECT_EQ(w->win.top, top);
  EXPECT_EQ(w->win.line, line);
  EXPECT_EQ(w->mark[line]->colour[0].a, 0);
  EXPECT_EQ(AddrPDAContWork(1, 2, 11)->flags & 0x4u, 0u);
}

TEST_F(PdaListPage, HelpTabsAndTheirCursor) {
  for (s32 e = 0; e < 12; ++e) SetPDAContWork_Get(4, 2, e);
  ASSERT_TRUE(Open(4));
  PDAListPageWork* w = Help();
  EXPECT_EQ(w->count[0], 0);
  EXPECT_EQ(w->tabCursor->x, 200.0f);
  Tap(PAD_L1);
  EXPECT_EQ(w->tab, 2);
  EXPECT_EQ(w->tabCursor->x, 338.0f);
  EXPECT_EQ(w->barSprite->colour[0].a, 255);  // 12 topics: the scroll bar
  Tap(PAD_R1);
  Tap(PAD_R1);
  EXPECT_EQ(w->tab, 1);
  EXPECT_EQ(w->tabCursor->x, 269.0f);
}

// The staff's "PDA Auto": the help page, the second category, the fourth topic, by injected keys.
TEST_F(PdaListPage, StaffAutoOpensHelpCategoryOneTopicThree) {
  for (s32 c = 0; c < 3; ++c)
    for (s32 e = 0; e < 20; ++e) SetPDAContWork_Get(4, c, e);
  ProcessRecord* d = startM_PDA_AutoProc_Test(nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Until([] { return Viewer() && Viewer()->state == 5; }, 800));
  EXPECT_EQ(Viewer()->kind, 4);
  EXPECT_EQ(Viewer()->list, 1);
  EXPECT_EQ(Viewer()->entry, 3);
  ASSERT_TRUE(Until([] { return Key() && Key()->keyLock == 0; }, 60));
  // The player has the PDA now: CROSS closes the topic, then the page and the PDA.
  Tap(PAD_CROSS);
  ASSERT_TRUE(Ready("M_PDA_HelpProc"));
  Tap(PAD_CROSS);
  ASSERT_TRUE(MenuReady());
  Tap(PAD_CROSS);
  EXPECT_TRUE(Until([] { return searchProcessName("M_PDA_AutoProc") == nullptr; }, 200));
}

}  // namespace
