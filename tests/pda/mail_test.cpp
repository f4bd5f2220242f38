// Mail delivery: the queue counted down a frame at a time, the arrival task's ring, what a mail
// brings along, melodies, deletion and reading memos.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/vost_assert.h"
#include "pda/m_pda_dat.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"

namespace {

class MailTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WithoutTheTitle();
    Init_StBuff();
    St_GetPDAWork()->announce = 0;
    vost_hooks_reset();
  }
  static bool stored(s32 mail) { return AddrPDAContWork(0, 0, mail)->flags & 0x1u; }
  // Runs the arrival tasks to their end (the sample ring is over at once, so 11 frames).
  static void ring() { RunFrames(12); }
};

TEST_F(MailTest, QueuedMailArrivesWhenItsDelayRunsOut) {
  struct Case {
    s32 delay, counts;  // counts until the arrival task starts
  } cases[] = {{INT_MIN, 1}, {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {5, 5}};
  for (const Case& c : cases) {
    InitMailWork();
    EXPECT_EQ(SetMailWork(20, c.delay), 0);
    for (s32 i = 1; i < c.counts; ++i) CntMailWork();
    EXPECT_EQ(AddrMailDatWork(0)->no, 20) << c.delay;
    CntMailWork();
    EXPECT_EQ(AddrMailDatWork(0)->no, -1) << c.delay;
    EXPECT_EQ(AddrMailDatWork(0)->frames, -1) << c.delay;
    EXPECT_NE(searchProcessName("M_PDA_GetMailProc"), nullptr) << c.delay;
    ring();
    EXPECT_EQ(searchProcessName("M_PDA_GetMailProc"), nullptr) << c.delay;
  }
  EXPECT_TRUE(stored(20));
  EXPECT_EQ(St_GetPDAWork()->mailNum, 1u);
}

TEST_F(MailTest, AFullQueueDeliversItsSoonestMailToMakeRoom) {
  const s32 delays[8] = {50, 40, 9, 70, 9, 30, 60, 80};
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(SetMailWork(30 + i, delays[i]), i);
  EXPECT_EQ(searchProcessName("M_PDA_GetMailProc"), nullptr);
  // Slots 2 and 4 are due soonest; the lower one goes.
  EXPECT_EQ(SetMailWork(40, 100), 2);
  EXPECT_EQ(AddrMailDatWork(2)->no, 40);
  EXPECT_EQ(AddrMailDatWork(2)->frames, 100);
  EXPECT_EQ(AddrMailDatWork(4)->no, 34);
  ring();
  EXPECT_TRUE(stored(32));
  EXPECT_FALSE(stored(34));
  // The random mail waits 1800 frames; a negative number draws one of 1..99.
  InitMailWork();
  SetRandMailWork(-1);
  EXPECT_GE(AddrMailDatWork(0)->no, 1);
  EXPECT_LE(AddrMailDatWork(0)->no, 99);
  EXPECT_EQ(AddrMailDatWork(0)->frames, 1800);
  SetRandMailWork(77);
  EXPECT_EQ(AddrMailDatWork(1)->no, 77);
}

TEST_F(MailTest, TheRingIgnoresButtonsForTenFramesAndStoresOnTheEleventh) {
  GetGeneralGameDataPtr()->month = 9;
  GetGeneralGameDataPtr()->mday = 9;
  ASSERT_NE(startM_PDA_GetMailProc(nullptr, 12), nullptr);
  hold(PAD_CIRCLE);  // a press on the task's first frame
  RunFrames(2);
  hold(0);
  RunFrames(8);  // ten frames of the task
  EXPECT_FALSE(stored(12));
  EXPECT_NE(searchProcessName("M_PDA_GetMailProc"), nullptr);
  hold(PAD_CIRCLE);
  RunFrames(1);
  EXPECT_TRUE(stored(12));
  RunFrames(1);
  EXPECT_EQ(searchProcessName("M_PDA_GetMailProc"), nullptr);
  const PDAContWork* e = AddrPDAContWork(0, 0, 12);
  EXPECT_EQ(e->flags & 0x5u, 0x5u);
  EXPECT_EQ(e->month, 9);
  EXPECT_EQ(e->day, 9);
  EXPECT_EQ(St_GetPDAWork()->mailRecv, 1u);
}

TEST_F(MailTest, MailFiftyOneBringsMelodyTwelveAndKeepsTheListSorted) {
  PDAConfigWork* c = AddrPDAConfigWork();
  M_PDA_Flag_GetMelody(15);
  EXPECT_EQ(c->melodyNum, 13);
  St_GetPDAWork()->announce = 1;
  startM_PDA_GetMailProc(nullptr, 51);
  ring();
  EXPECT_TRUE(stored(51));
  EXPECT_EQ(St_GetPDAWork()->announce, 1u);
  EXPECT_EQ(c->melodyNum, 14);
  EXPECT_EQ(c->melodyMask, 0xFFFu | (1u << 12) | (1u << 15));
  std::vector<u16> list(c->melodyList, c->melodyList + 20);
  std::vector<u16> want = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15};
  want.resize(20, 0xFFFF);
  EXPECT_EQ(list, want);
  // Owned or out of the table: nothing changes.
  M_PDA_Flag_GetMelody(12);
  M_PDA_Flag_GetMelody(20);
  M_PDA_Flag_GetMelody(-1);
  EXPECT_EQ(c->melodyNum, 14);
  EXPECT_EQ(GetPDAMelodySe(12), 531);
  EXPECT_EQ(vost_assert_count(), 0u);
  GetPDAMelodySe(20);
  EXPECT_EQ(vost_assert_count(), 1u);
}

TEST_F(MailTest, AMelodySettingOutsideTheTableRingsTheFirstMelody) {
  AddrPDAConfigWork()->arrivalMelody = 31;
  startM_PDA_GetMailProc(nullptr, 3);
  ring();
  EXPECT_TRUE(stored(3));
  EXPECT_GE(vost_assert_count(), 1u);
}

TEST_F(MailTest, DeletingMails) {
  PDAWork* p = St_GetPDAWork();
  for (s32 m : {4, 5, 6}) SetPDAContWork_Get(0, 0, m);
  ASSERT_EQ(p->mailNum, 3u);
  ASSERT_EQ(p->mailRecv, 3u);
  AddrPDAContWork(0, 0, 5)->flags &= ~0x4u;  // mail 5 has been read
  --p->mailRecv;
  M_PDA_Flag_DelMail(5);
  EXPECT_TRUE(AddrPDAContWork(0, 0, 5)->flags & 0x8u);
  EXPECT_EQ(p->mailNum, 2u);
  EXPECT_EQ(p->mailRecv, 2u);
  EXPECT_EQ(p->mailOrder[0], 6u);
  EXPECT_EQ(p->mailOrder[1], 4u);
  // Deleted, never obtained or out of range: nothing changes.
  for (s32 m : {5, 9, -1, 255}) M_PDA_Flag_DelMail(m);
  EXPECT_EQ(p->mailNum, 2u);
  M_PDA_Flag_DelMail(6);
  EXPECT_EQ(p->mailRecv, 1u);
  M_PDA_Flag_DelMail(4);
  EXPECT_EQ(p->mailNum, 0u);
  EXPECT_EQ(p->mailRecv, 0u);
  // An obtained mail that the order list lost is marked deleted and the list is left alone.
  SetPDAContWork_Get(0, 0, 7);
  SetPDAContWork_Get(0, 0, 8);
  p->mailOrder[0] = 9;
  M_PDA_Flag_DelMail(8);
  EXPECT_TRUE(AddrPDAContWork(0, 0, 8)->flags & 0x8u);
  EXPECT_EQ(p->mailNum, 2u);
  EXPECT_EQ(p->mailOrder[1], 7u);
}

TEST_F(MailTest, ReadingAMemoMarksOnlyItsObtainedPages) {
  PDAWork* p = St_GetPDAWork();
  SetPDAContWork_GetMemo(8, 1);
  SetPDAContWork_GetMemo(0, 1);
  ASSERT_EQ(p->memoNum, 2u);
  ASSERT_EQ(p->memoNum0, 2u);
  M_PDA_Flag_ReadMemo(4);
  EXPECT_EQ(p->memoWord[8], 1u);
  EXPECT_EQ(p->memoWord[7], 0u);
  EXPECT_TRUE(p->memo[4].flags & 0x2u);
  EXPECT_EQ(p->memoNum, 2u);
  EXPECT_EQ(p->memoNum0, 1u);
  M_PDA_Flag_ReadMemo(14);
  M_PDA_Flag_ReadMemo(-1);
  EXPECT_EQ(p->memoNum0, 1u);
  M_PDA_Flag_ReadMemo(0);
  EXPECT_EQ(p->memoNum0, 0u);
}

}  // namespace
