// The staff's quest acceptance table (each word triple checked against the placement table, a quest
// composed and put into a slot) and the guild's tips window (sixteen lines, the owner's sprite as
// its thumb, a short table).
#include <gtest/gtest.h>

#include "pda/m_gldtips.h"
#include "pda/m_qst.h"
#include "pda/m_qstchk.h"
#include "pda_fixture.h"
#include "ui2d/h_blbrd.h"

namespace {

// Composes quests from three words and checks how they are judged, then drives two screens with
// pad input. The first test calls M_QstChk_Word and M_QstChk_Accept directly, so it fills the
// shared buffers with Init_StBuff itself. The screen tests start a process, wait with Until for
// the state number in which it takes keys, and read the results from its work data. The quest
// slots link the parts: what the check accepts lands there, and what is already there decides the
// slot and the clashes.
QstWork Triple(s32 place, s32 enemy, s32 kill) {
  QstWork q{};
  q.word[0] = u16(place), q.word[1] = u16(enemy), q.word[2] = u16(kill);
  return q;
}

TEST(QstChk, WordTriplesAgainstThePlacements) {
  Init_StBuff();
  const QstChkRec* kill = AddrQstChkWork(0);   // a kill placement (enemy word below 16)
  const QstChkRec* search = AddrQstChkWork(58);  // a search placement
  ASSERT_LT(kill->word, 16);
  ASSERT_GE(search->word, 16);
  // A place word with no placement for this enemy word.
  s32 lonely = -1;
  // Tries the enemy words in turn against the placement records and keeps the first that never
  // occurs with this place. The case table needs such a pair to get -2.
  for (s32 e = 0; e < QST_WORDS && lonely < 0; ++e) {
    bool found = false;
    for (s32 n = 0; n < QST_CHK_RECORDS; ++n) found = found || (AddrQstChkWork(n)->place == kill->place && AddrQstChkWork(n)->word == e);
    if (!found) lonely = e;
  }
  ASSERT_GE(lonely, 0);
  struct Case {
    const char* name;
    QstWork q;
    s32 want;
  } cases[] = {
      {"kill placement, kill word", Triple(kill->place, kill->word, 3), 0},
      {"search placement, action word", Triple(search->place, search->word, 20), 58},
      {"no placement", Triple(kill->place, lonely, 3), -2},
      {"enemy word with an action word", Triple(kill->place, kill->word, 20), -3},
      {"search word with a kill word", Triple(search->place, search->word, 2), -3},
  };
  // A result of zero or more is the index of the matching placement record, hence 0 and 58.
  // Negative results are refusals: -2 for a pair with no placement, -3 when the third word is of
  // the other kind than the enemy word.
  for (const Case& c : cases) EXPECT_EQ(M_QstChk_Word(&c.q), c.want) << c.name;
  QstWork held = Triple(kill->place, kill->word, 1);
  held.no = 5;
  SetQstWork(2, &held);
  // The third word differs from the held quest's (3 against 1), so -1 shows that a clash does not
  // need all three words to agree.
  QstWork again = Triple(kill->place, kill->word, 3);
  EXPECT_EQ(M_QstChk_Word(&again), -1);

  // Accepting: the reward from the shares and the client's rate, the kind, the placement.
  QstWork s = Triple(search->place, search->word, 20);
  s.client = 3;
  ASSERT_EQ(M_QstChk_Accept(&s), 1);
  s32 share = 0;
  for (s32 cls = 0; cls < 3; ++cls) share += GetQstWord(cls, s.word[cls])->reward;
  // The division comes first and drops the remainder, so the order matters: a share of 250 at rate
  // 10 gives 2 * 10 + 250 = 270, not 275.
  EXPECT_EQ(s.reward, share / 100 * GetQstClnt(3)->rate + share);
  EXPECT_EQ(s.type, 1);
  EXPECT_EQ(s.gmap, search->gmap);
  EXPECT_EQ(s.x, search->x);
  EXPECT_NE(s.item, QST_ITEM_NONE);
  QstWork bad = Triple(kill->place, lonely, 3);
  EXPECT_EQ(M_QstChk_Accept(&bad), 0);
}

using QstChkScreen = PdaGameTest;

TEST_F(QstChkScreen, CircleStoresTheComposedQuestInTheFirstFreeSlot) {
  QstWork taken{};
  taken.no = 7;
  SetQstWork(0, &taken);
  SetGameFlag(1160, "t", 0);
  ProcessRecord* p = startM_QstChkProc(nullptr);
  ASSERT_NE(p, nullptr);
  auto* w = static_cast<QstChkWork*>(getProcessData(p));
  ASSERT_TRUE(Until([&] { return w->state == 2; }, 10));
  EXPECT_EQ(w->slot, 1);
  const QstChkRec* kill = AddrQstChkWork(0);
  // The words are written straight into the work instead of being dialled in. The 3 is a kill
  // word, which is why the stored quest has type 0.
  w->qst.word[0] = u16(kill->place), w->qst.word[1] = u16(kill->word), w->qst.word[2] = 3;
  Tap(PAD_CIRCLE);
  Step(0);
  EXPECT_EQ(GetQstWork(1)->no, 999);
  EXPECT_EQ(GetQstWork(1)->word[0], kill->place);
  EXPECT_EQ(GetQstWork(1)->type, 0);
  EXPECT_EQ(ChkGameFlag(1160, "t", 0), 0);
  // Row and word keys wrap.
  Tap(PAD_UP);
  EXPECT_EQ(w->row, 2);
  w->qst.word[2] = 0;
  Tap(PAD_LEFT);
  EXPECT_EQ(w->qst.word[2], 31);
  Tap(PAD_R1);
  EXPECT_EQ(w->qst.word[2], 31);
  Tap(PAD_L1);
  // L1 goes back sixteen words, 31 to 15, while R1 at 31 stays put; LEFT from 0 wrapped round to
  // 31.
  EXPECT_EQ(w->qst.word[2], 15);
  Tap(PAD_CROSS);
  EXPECT_TRUE(Until([] { return searchProcessName("M_QstChkProc") == nullptr; }, 5));
}

using GldTipsWindow = PdaGameTest;

TEST_F(GldTipsWindow, ScrollsToLineFiftyAndGivesTheThumbBack) {
  ASSERT_TRUE(LoadGroup(14));
  BlbrdSprite* owner = H_CreateBlbrd(14, 5, 100, 130, BLBRD_PLAY_LOOP, 104);
  ASSERT_NE(owner, nullptr);
  ProcessRecord* p = startM_GldTipsProc(nullptr, owner, m_gldtips_str, 0);
  ASSERT_NE(p, nullptr);
  auto* w = static_cast<GldTipsWork*>(getProcessData(p));
  ASSERT_TRUE(Until([&] { return w->state == 4; }, 200));
  EXPECT_NEAR(owner->x, w->barX + 6.0f, 1.0f);
  for (s32 f = 0; f < 400; ++f) Step(PAD_DOWN);
  Step(0);
  EXPECT_EQ(w->first, 50);
  EXPECT_EQ(owner->y, w->barY + 215.0f);
  EXPECT_EQ(*GetNowNumPtrH_ScrBarDraw(w->bar), 50);
  Tap(PAD_CROSS);
  ASSERT_TRUE(Until([] { return searchProcessName("M_GldTipsProc") == nullptr; }, 200));
  // The window moved the borrowed sprite, so its starting place (100, 130) must be back once the
  // process has gone. The sprite still belongs to the caller, who destroys it.
  EXPECT_EQ(owner->x, 100.0f);
  EXPECT_EQ(owner->y, 130.0f);
  H_DestroyBlbrd(owner);
}

TEST_F(GldTipsWindow, AShortTableShowsItsLinesAndDoesNotScroll) {
  ASSERT_TRUE(LoadGroup(14));
  BlbrdSprite* owner = H_CreateBlbrd(14, 5, 100, 130, BLBRD_PLAY_LOOP, 104);
  static const char* const kShort[] = {"A", "B", "C", nullptr};
  ProcessRecord* p = startM_GldTipsProc(nullptr, owner, kShort, 1);
  ASSERT_NE(p, nullptr);
  auto* w = static_cast<GldTipsWork*>(getProcessData(p));
  // The null entry ends the table, so three lines are counted. They fit in the window, and DOWN
  // leaves the first line at 0.
  EXPECT_EQ(w->visible, 3);
  ASSERT_TRUE(Until([&] { return w->state == 4; }, 200));
  Tap(PAD_DOWN);
  EXPECT_EQ(w->first, 0);
  EXPECT_EQ(startM_GldTipsProc(nullptr, nullptr, kShort, 0), nullptr);
  Tap(PAD_CROSS);
  EXPECT_TRUE(Until([] { return searchProcessName("M_GldTipsProc") == nullptr; }, 200));
  H_DestroyBlbrd(owner);
}

}  // namespace
