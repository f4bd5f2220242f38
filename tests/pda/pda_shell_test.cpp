// The PDA shell on the sample disc: opening and closing, the main menu's cursor, badges and
// counters, the pages it starts and takes back, the screen saver switch, the key lock, the dungeon's
// shade, and the automatic driver's key script.
#include <gtest/gtest.h>

#include <vector>

#include "golden.h"
#include "pda/m_gldaccs.h"
#include "pda/m_pda_saver.h"
#include "pda/m_pda_util.h"
#include "pda_fixture.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

namespace {

using PdaShell = PdaGameTest;

TEST_F(PdaShell, OpensOnMailChoosesAPageAndCloses) {
  SetPDAContWork_Get(0, 0, 3);  // one unread mail
  SetPDAContWork_Get(4, 1, 2);  // one unread help topic
  ProcessRecord* pda = startM_PDAProc(nullptr);
  ASSERT_NE(pda, nullptr);
  ASSERT_TRUE(MenuReady());
  PDAMenuWork* m = Menu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->select, 0);
  // Badges only on the pages with unread entries.
  for (s32 n = 0; n < PDA_PAGES - 1; ++n) EXPECT_EQ(m->badge[n] != nullptr, n == 0 || n == 4) << n;
  EXPECT_EQ(getVost3dDrawFlag(), 1);  // not on a dungeon map: no shade, 3D stays on
  Step(0);
  EXPECT_GOLDEN("pda", "menu_badges", 512, 448, Picture().rgba);

  // RIGHT, DOWN: the cursor wraps over the grid; CIRCLE starts the page under the cursor.
  Tap(PAD_LEFT);
  EXPECT_EQ(Menu()->select, 2);
  Tap(PAD_DOWN);
  EXPECT_EQ(Menu()->select, 5);
  Tap(PAD_UP);
  Tap(PAD_RIGHT);
  EXPECT_EQ(Menu()->select, 0);
  Tap(PAD_RIGHT);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return searchProcessName("M_PDA_DicProc") != nullptr; }, 10));
  Step(0);
  EXPECT_EQ(searchProcessName("M_PDA_MenuDraw"), nullptr);
  EXPECT_EQ(Shell()->pageNo, 1);
  // Leaving the page brings a new menu with the cursor on that page.
  Tap(PAD_CROSS);
  ASSERT_TRUE(MenuReady());
  EXPECT_EQ(Menu()->select, 1);
  Tap(PAD_CROSS);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(h_blbrd_file[PDA_BLBRD].ref, 0);
}

TEST_F(PdaShell, CrossWhileTheMenuFadesInCloses) {
  startM_PDAProc(nullptr);
  ASSERT_TRUE(Until([] { return Shell() && Shell()->state == 4; }, 300));
  Tap(PAD_CROSS);
  EXPECT_TRUE(Closed());
}

TEST_F(PdaShell, SquareTogglesTheSaverAndItSwallowsInput) {
  startM_PDAProc(nullptr);
  ASSERT_TRUE(MenuReady());
  Tap(PAD_SQUARE);
  ASSERT_NE(Key()->saver, nullptr);
  EXPECT_EQ(M_PDA_KeyInvalid(searchProcessName("M_PDA_KeyDraw")), 1);
  // The saver's first picture is on screen once read; a direction dismisses it and is not seen.
  ASSERT_TRUE(Until([] { auto* s = Work<PDASaverWork>("M_PDA_ScreenSaverDraw"); return s && s->state == 4; }, 120));
  EXPECT_NE(Work<PDASaverWork>("M_PDA_ScreenSaverDraw")->picture, nullptr);
  Tap(PAD_RIGHT);
  ASSERT_TRUE(Until([] { return Key()->saver == nullptr; }, 5));
  EXPECT_EQ(Menu()->select, 0);
  // SQUARE twice: on and off again.
  Tap(PAD_SQUARE);
  EXPECT_NE(Key()->saver, nullptr);
  EXPECT_EQ(Key()->saverOn, 1);
  Tap(PAD_SQUARE);
  EXPECT_EQ(Key()->saverOn, 0);
  ASSERT_TRUE(Until([] { return Key()->saver == nullptr; }, 120));
  Tap(PAD_RIGHT);
  EXPECT_EQ(Menu()->select, 1);
}

TEST_F(PdaShell, ClosingWhileASaverPictureLoadsLeavesNoRead) {
  startM_PDAProc(nullptr);
  ASSERT_TRUE(MenuReady());
  Tap(PAD_SQUARE);
  ASSERT_TRUE(Until([] { auto* s = Work<PDASaverWork>("M_PDA_ScreenSaverDraw"); return s && s->state == 3; }, 60));
  killProcess(searchProcessName("M_PDAProc"));
  // The read the saver gave up is waited for and its texture destroyed.
  RunFrames(2);
  EXPECT_TRUE(Until([] { return searchProcessName("M_PDA_SaverReap") == nullptr; }, 60));
}

TEST_F(PdaShell, KeyLockKeepsTheControllerOut) {
  startM_PDAProc2(nullptr);
  ASSERT_TRUE(MenuReady());
  Tap(PAD_RIGHT);
  Tap(PAD_CROSS);
  Tap(PAD_SQUARE);
  EXPECT_EQ(Menu()->select, 0);
  EXPECT_NE(searchProcessName("M_PDAProc"), nullptr);
  EXPECT_EQ(Key()->saver, nullptr);
  M_PDA_SetKeyLock(searchProcessName("M_PDA_KeyDraw"), 0);
  Tap(PAD_RIGHT);
  EXPECT_EQ(Menu()->select, 1);
}

TEST_F(PdaShell, OnADungeonMapTheBackgroundDarkensAndThreeDStops) {
  St_SetGlobalMapId(0, 12);
  startM_PDAProc(nullptr);
  auto body = [] { return Work<PDABodyWork>("M_PDA_BodyDraw"); };
  ASSERT_TRUE(Until([&] { return body() && body()->state == 2; }, 200));
  std::vector<s32> off;
  for (s32 f = 0; f < 62 && body(); ++f) {
    off.push_back(getVost3dDrawFlag() ? 0 : 1);
    Step(0);
  }
  ASSERT_EQ(off.size(), 62u);
  EXPECT_EQ(off[48], 0);
  EXPECT_EQ(off[50], 1);
  EXPECT_EQ(body()->shade[0].a, 255.0f);
  ASSERT_TRUE(MenuReady());
  Tap(PAD_CROSS);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(getVost3dDrawFlag(), 1);
}

// The driver reaches every page of its script; on page 0 with no tabs and rows, the first slot
// passes empty, the second brings CIRCLE, and the lock goes the frame after it is cleared.
TEST_F(PdaShell, AutoDriverFollowsItsKeyScript) {
  const char* const kPage[5] = {"M_PDA_MailProc", "M_PDA_DicProc", "M_PDA_EnemyProc", "M_PDA_MemoProc",
                                "M_PDA_HelpProc"};
  for (s32 page = 0; page < 5; ++page) {
    ProcessRecord* d = startM_PDA_AutoProc(nullptr, page, 0, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(Until([&] { return searchProcessName(kPage[page]) != nullptr; }, 400)) << page;
    auto* w = static_cast<PDAAutoWork*>(getProcessData(d));
    EXPECT_EQ(w->state, 3) << page;
    std::vector<u16> pressed;
    std::vector<s32> locked;
    for (s32 f = 0; f < 200 && w->state != 8; ++f) {
      Step(0);
      PadInfo* pad = M_PDA_PadInfo(searchProcessName("M_PDA_KeyDraw"));
      pressed.push_back(pad ? pad->pressed : 0);
      locked.push_back(Key()->keyLock);
    }
    // Ready at once; counters 15 (empty) and 30 (CIRCLE) of state 4 and 6.
    size_t circle = 0;
    for (size_t i = 0; i < pressed.size(); ++i)
      if (pressed[i] == PAD_CIRCLE) circle = i;
    ASSERT_GT(circle, 0u) << page;
    ASSERT_LT(circle + 2, locked.size()) << page;
    EXPECT_EQ(locked[circle + 1], 1) << page;
    EXPECT_EQ(locked[circle + 2], 0) << page;
    EXPECT_EQ(startM_PDA_AutoProc(nullptr, 5, 0, 0), nullptr);
    Tap(PAD_CROSS);
    ASSERT_TRUE(MenuReady()) << page;
    Tap(PAD_CROSS);
    ASSERT_TRUE(Until([] { return searchProcessName("M_PDA_AutoProc") == nullptr; }, 200)) << page;
  }
}

TEST_F(PdaShell, MemoRowsAreHalved) {
  struct Case {
    s32 rows, want;
  } cases[] = {{0, 0}, {1, 1}, {3, 2}, {4, 2}, {25, 13}};
  for (const Case& c : cases) {
    ProcessRecord* d = startM_PDA_AutoProc(nullptr, 3, 0, c.rows);
    EXPECT_EQ(static_cast<PDAAutoWork*>(getProcessData(d))->rows, c.want) << c.rows;
    killProcess(d);
    Idle();
  }
}

// ---- page utilities and the guild access animation ----

TEST_F(PdaShell, TitleGlyphsFadeInEveryFourFrames) {
  ASSERT_TRUE(LoadGroup(PDA_BLBRD));
  ProcessRecord* t = startM_PDA_TitleDraw(nullptr, -1);  // 9 double-byte characters
  auto* w = static_cast<PDATitleWork*>(getProcessData(t));
  std::vector<s32> start(9, -1);
  s32 done = -1;
  for (s32 f = 0; f < 120 && done < 0; ++f) {
    Idle();
    ChrFntCanvas* c = S_CHRFNT_Work(w->canvas);
    s32 i = 0;
    for (ChrFntEntry* e = c ? c->first : nullptr; e && i < 9; e = e->next, ++i)
      if (e->fa > 0.0f && start[size_t(i)] < 0) start[size_t(i)] = f;
    if (w->state == 2) done = f;
  }
  for (s32 i = 1; i < 9; ++i) EXPECT_EQ(start[size_t(i)] - start[size_t(i - 1)], 4) << i;
  EXPECT_EQ(start[8] - start[0], 32);
  // The last glyph's 30-frame fade has ended when the title is done.
  EXPECT_GE(done - start[8], 29);
  EXPECT_LE(done - start[8], 31);
  EXPECT_EQ(w->bar->scaleX, 1.0f);
  killProcess(t);
  Idle();
}

TEST_F(PdaShell, FadeInStrAndScrollBar) {
  ProcessRecord* canvas = M_PDA_Canvas(nullptr, 0, 0, 10, 0.0f);
  S_CHRFNT_SjisPrintf(canvas, "%s", "AB");
  ProcessRecord* f = startM_PDA_FadeInStr(nullptr, &canvas, 30);
  std::vector<f32> a;
  while (existProcess(f) && getProcessStat(f) != PROC_STATE_ENDING && a.size() < 40) {
    Idle();
    a.push_back(M_CHRFNT_GetAlphaP(canvas));
  }
  ASSERT_GE(a.size(), 30u);
  EXPECT_FLOAT_EQ(a[0], 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(a[29], 1.0f);
  EXPECT_LE(a.size(), 31u);

  ASSERT_TRUE(LoadGroup(PDA_BLBRD));
  BlbrdSprite* s = nullptr;
  ProcessRecord* bar = nullptr;
  M_PDA_ScrCreate(0, &canvas, &s, &bar, 0, 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(*GetMaxNumPtrH_ScrBarDraw(bar), 1);
  EXPECT_EQ(*GetNowWidthPtrH_ScrBarDraw(bar), 1);
  EXPECT_EQ(*GetAlphaPtrM_ScrBarDraw(bar), 0);
  H_DestroyBlbrd(s);
  killProcess(canvas);
  Idle();
}

TEST_F(PdaShell, GuildAccessEndsAfterAHundredFramesAndKeepsSpinning) {
  ProcessRecord* g = startM_GldAccsProc(nullptr);
  auto* w = static_cast<GldAccsWork*>(getProcessData(g));
  ASSERT_TRUE(Until([&] { return w->state == 4; }, 120));
  s32 first = -1;
  std::vector<f32> turn;
  for (s32 f = 0; f < 400; ++f) {
    Step(0);
    if (first < 0 && M_SyncGldAccsEnd(g)) first = f;
    if (first >= 0) {
      EXPECT_EQ(M_SyncGldAccsEnd(g), 1) << f;
    }
    turn.push_back(w->spin->turn);
  }
  EXPECT_EQ(first, 100);
  // A full turn every 180 frames, before and after the end.
  EXPECT_EQ(turn[10], turn[190]);
  EXPECT_EQ(turn[150], turn[330]);
  EXPECT_NE(turn[10], turn[100]);
  killProcess(g);
  Idle();
  Idle();
  EXPECT_EQ(h_blbrd_file[GLDACCS_BLBRD].ref, 0);

  // Killed before the group is ready: nothing to destroy, the group is still let go.
  g = startM_GldAccsProc(nullptr);
  Idle();
  killProcess(g);
  Idle();
  Idle();
  EXPECT_EQ(h_blbrd_file[GLDACCS_BLBRD].ref, 0);
}

}  // namespace
