// The mail page and the content viewer in the PDA: a queued mail rings, is stored and counted on the
// menu, listed, opened (its receipt date in the first line), scrolled and deleted; the list's wrap
// and scroll over twelve mails; CROSS during the delete animation; TRIANGLE in the viewer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "golden.h"
#include "pda/m_pda_cont.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_mail.h"
#include "pda/m_pda_str.h"
#include "pda_fixture.h"

namespace {

class PdaMailPage : public PdaGameTest {
 protected:
  void SetUp() override {
    PdaGameTest::SetUp();
    GetGeneralGameDataPtr()->month = 9;
    GetGeneralGameDataPtr()->mday = 9;
  }
  static M_PDA_MailProcWork* Page() { return Work<M_PDA_MailProcWork>("M_PDA_MailProc"); }
  static M_PDA_ContProcWork* Viewer() { return Work<M_PDA_ContProcWork>("M_PDA_ContProc"); }
  static bool PageReady() {
    return Until([] { return M_PDA_Mail_SyncWait(searchProcessName("M_PDA_MailProc")) == 1; }, 300);
  }
  static bool ViewerReady() { return Until([] { return Viewer() && Viewer()->state == 5; }, 200); }
  // Opens the PDA and its mail page (under the menu's first cursor place).
  static bool OpenPage() {
    if (!startM_PDAProc(nullptr) || !MenuReady()) return false;
    Tap(PAD_CIRCLE);
    return PageReady();
  }
  static void Store(s32 mails) {
    for (s32 m = 0; m < mails; ++m) SetPDAContWork_Get(0, 0, m);
  }
};

TEST_F(PdaMailPage, AQueuedMailRingsIsListedOpenedAndDeleted) {
  ASSERT_EQ(SetMailWork(12, 3), 0);
  ProcessRecord* task = nullptr;
  for (s32 f = 0; f < 10 && !task; ++f) {
    CntMailWork();
    Step(0);
    task = searchProcessName("M_PDA_GetMailProc");
  }
  ASSERT_NE(task, nullptr);
  // The ring takes no button for ten frames; CIRCLE on its eleventh stores the mail.
  auto* ring = static_cast<M_PDA_GetMailProcWork*>(getProcessData(task));
  ASSERT_TRUE(Until([&] { return ring->counter == 10; }, 20));
  Step(PAD_CIRCLE);
  EXPECT_TRUE(AddrPDAMailWork()[12].flags & 0x1u);
  Step(0);

  ASSERT_TRUE(startM_PDAProc(nullptr));
  ASSERT_TRUE(MenuReady());
  char buf[16];
  M_PDA_MenuNumStr(0, buf, sizeof buf);
  EXPECT_STREQ(buf, "  1/  1");
  EXPECT_NE(Menu()->badge[0], nullptr);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(PageReady());
  Step(0);
  EXPECT_GOLDEN("pda", "mail_list", 512, 448, Picture().rgba);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(ViewerReady());
  const char* first = Viewer()->line[0].text;
  const std::string date = "2004年9月9日"_sj.c_str();
  ASSERT_GE(std::strlen(first), date.size());
  EXPECT_EQ(std::string(first + std::strlen(first) - date.size()), date);
  EXPECT_EQ(St_GetPDAWork()->mailRecv, 0u);  // opened: read
  Step(0);
  EXPECT_GOLDEN("pda", "mail_viewer", 512, 448, Picture().rgba);
  // SELECT in the viewer deletes the mail and the page comes back to its empty list.
  Tap(PAD_SELECT);
  ASSERT_TRUE(PageReady());
  EXPECT_EQ(M_PDA_Mail_Count(), 0);
  EXPECT_TRUE(AddrPDAMailWork()[12].flags & 0x8u);
  M_PDA_MenuNumStr(0, buf, sizeof buf);
  EXPECT_STREQ(buf, "  0/  0");
  // With no mail nothing but the leave keys does anything.
  Tap(PAD_CIRCLE);
  Tap(PAD_SELECT);
  EXPECT_EQ(Page()->state, 3);
  Tap(PAD_CROSS);
  ASSERT_TRUE(MenuReady());
  EXPECT_EQ(Menu()->badge[0], nullptr);
}

TEST_F(PdaMailPage, TwelveMailsWrapAndScroll) {
  Store(12);
  ASSERT_TRUE(OpenPage());
  ASSERT_NE(Page()->bar, nullptr);
  EXPECT_EQ(*GetMaxNumPtrH_ScrBarDraw(Page()->bar), 12);
  EXPECT_EQ(*GetNowWidthPtrH_ScrBarDraw(Page()->bar), 10);
  // A fresh UP on the first mail shows positions 2-11 with the cursor on the bottom row.
  Tap(PAD_UP);
  EXPECT_EQ(Page()->select, 11);
  EXPECT_EQ(Page()->line, 9);
  EXPECT_EQ(Page()->top, 2);
  EXPECT_EQ(*GetNowNumPtrH_ScrBarDraw(Page()->bar), 2);
  // Held UP: first press, then the repeat after 20 frames and every 5; row 0 scrolls the window.
  for (s32 f = 0; f < 20 + 5 * 10; ++f) Step(PAD_UP);
  Step(0);
  EXPECT_EQ(Page()->select, 0);
  EXPECT_EQ(Page()->line, 0);
  EXPECT_EQ(Page()->top, 0);
  // DOWN from the last mail goes back to the first; the cursor follows its row.
  Tap(PAD_UP);
  Tap(PAD_DOWN);
  EXPECT_EQ(Page()->select, 0);
  EXPECT_EQ(Page()->cursor->y, 124.0f);
  Tap(PAD_DOWN);
  EXPECT_EQ(Page()->cursor->y, 145.0f);
}

TEST_F(PdaMailPage, FiveMailsNeverScrollAndOneDoesNotMove) {
  Store(5);
  ASSERT_TRUE(OpenPage());
  EXPECT_EQ(Page()->bar, nullptr);
  Tap(PAD_UP);
  EXPECT_EQ(Page()->select, 4);
  EXPECT_EQ(Page()->top, 0);
  Tap(PAD_CROSS);
  ASSERT_TRUE(MenuReady());
  Tap(PAD_CROSS);
  ASSERT_TRUE(Closed());
  St_GetPDAWork()->mailNum = 0;
  Init_StBuff();
  Store(1);
  ASSERT_TRUE(OpenPage());
  Tap(PAD_UP);
  Tap(PAD_DOWN);
  EXPECT_EQ(Page()->select, 0);
}

TEST_F(PdaMailPage, CrossDuringTheDeleteAnimationKeepsTheMail) {
  Store(2);
  ASSERT_TRUE(OpenPage());
  Tap(PAD_SELECT);
  ASSERT_EQ(Page()->state, 4);
  Tap(PAD_CROSS);
  ASSERT_TRUE(MenuReady());
  EXPECT_EQ(M_PDA_Mail_Count(), 2);
  // And SELECT let run deletes the selected (newest) mail.
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(PageReady());
  const s32 newest = s32(St_GetPDAWork()->mailOrder[0]);
  Tap(PAD_SELECT);
  ASSERT_TRUE(PageReady());
  EXPECT_EQ(M_PDA_Mail_Count(), 1);
  EXPECT_TRUE(AddrPDAMailWork()[newest].flags & 0x8u);
}

TEST_F(PdaMailPage, TheViewerScrollsWithinItsTextAndTriangleClosesThePage) {
  // The longest mail text there is.
  s32 longest = 0;
  for (s32 m = 0; m < PDA_MAIL_TEXTS; ++m)
    if (M_PDA_ContLines(AddrM_PDA_ContString(0, 0, m)) > M_PDA_ContLines(AddrM_PDA_ContString(0, 0, longest))) longest = m;
  SetPDAContWork_Get(0, 0, longest);
  ASSERT_TRUE(OpenPage());
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(ViewerReady());
  M_PDA_ContProcWork* v = Viewer();
  const s32 lines = M_PDA_ContLines(AddrM_PDA_ContString(0, 0, longest));
  ASSERT_GE(lines, 11);
  EXPECT_EQ(v->height, f32(12 + 21 * lines));
  EXPECT_EQ(v->vrange, f32(12 + 21 * lines - 222));
  const f32 y0 = v->line[0].y;
  Step(PAD_UP);  // at 0 nothing moves
  EXPECT_EQ(v->vpos, 0.0f);
  EXPECT_EQ(v->line[0].y, y0);
  for (s32 f = 0; f < 4; ++f) Step(PAD_DOWN);
  EXPECT_EQ(v->vpos, 20.0f);
  EXPECT_EQ(v->line[0].y, y0 - 20.0f);
  EXPECT_EQ(*GetNowNumPtrH_ScrBarDraw(v->vbar), 20);
  for (s32 f = 0; f < 400; ++f) Step(PAD_DOWN);
  EXPECT_EQ(v->vpos, v->vrange);
  EXPECT_EQ(v->line[0].y, y0 - v->vrange);
  Tap(PAD_TRIANGLE);
  ASSERT_TRUE(MenuReady());
  EXPECT_EQ(searchProcessName("M_PDA_MailProc"), nullptr);
}

}  // namespace
