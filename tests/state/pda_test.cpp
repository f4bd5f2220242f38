#include "state/store_fixture.h"

TEST_F(StoreTest, GlossaryRegistration) {
  GetGeneralGameDataPtr()->month = 10;
  GetGeneralGameDataPtr()->mday = 3;
  EXPECT_EQ(SetPDAContWork_GetWord(2, 5), 1);
  PDAContWork* e = AddrPDAContWork(1, 2, 5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->flags, 0x5u);
  EXPECT_EQ(e->month, 10);
  EXPECT_EQ(e->day, 3);
  EXPECT_EQ(e, AddrPDADicWork() + 64 + 32 + 5);
  EXPECT_EQ(St_GetPDAWork()->dicCnt[0], 1u);
  EXPECT_EQ(St_GetPDAWork()->dicCnt[1], 1u);
  EXPECT_EQ(SetPDAContWork_GetWord(2, 5), 0);
  EXPECT_EQ(St_GetPDAWork()->dicCnt[0], 1u);
  EXPECT_EQ(SetPDAContWork_Get(1, 9, 8), 0);  // list 9 holds 8
  EXPECT_EQ(SetPDAContWork_Get(1, 9, 7), 1);
  EXPECT_EQ(SetPDAContWork_Get(1, 10, 0), 0);
  EXPECT_EQ(SetPDAContWork_Get(2, 2, 15), 1);
  EXPECT_EQ(SetPDAContWork_Get(2, 2, 16), 0);
  EXPECT_EQ(SetPDAContWork_Get(4, 2, 31), 1);
  EXPECT_EQ(SetPDAContWork_Get(5, 0, 0), 0);
  EXPECT_EQ(AddrPDAContWork(1, 0, -1), nullptr);
  EXPECT_EQ(AddrPDAContWork(2, 3, 0), nullptr);
}

TEST_F(StoreTest, MailRegistrationAndReplacement) {
  PDAWork* p = St_GetPDAWork();
  EXPECT_EQ(SetPDAContWork_Get(0, 0, 254), 1);
  EXPECT_EQ(SetPDAContWork_Get(0, 0, 255), 0);
  EXPECT_EQ(SetPDAContWork_Get(0, 0, 254), 0);
  EXPECT_EQ(p->mailOrder[0], 254u);

  Init_StBuff();
  for (s32 m = 0; m < 255; ++m) ASSERT_EQ(SetPDAContWork_Get(0, 0, m), 1);
  EXPECT_EQ(p->mailNum, 255u);
  EXPECT_EQ(p->mailOrder[0], 254u);
  EXPECT_EQ(p->mailOrder[254], 0u);
  // No further mail number exists past 254, so free one by hand as a new one would: clear mail 7's
  // entry and register it again. With none read, the oldest (mail 0) is replaced.
  p->mail[7].flags = 0;
  EXPECT_EQ(SetPDAContWork_Get(0, 0, 7), 1);
  EXPECT_EQ(p->mailNum, 255u);
  EXPECT_EQ(p->mailRecv, 256u);
  EXPECT_TRUE(p->mail[0].flags & 0x8u);
  EXPECT_EQ(p->mailOrder[254], 7u);

  // With mails read, the oldest read one is replaced and the new one goes to the front.
  p->mail[100].flags |= 0x2u;
  p->mail[200].flags |= 0x2u;
  p->mail[9].flags = 0;
  EXPECT_EQ(SetPDAContWork_Get(0, 0, 9), 1);
  EXPECT_TRUE(p->mail[100].flags & 0x8u);
  EXPECT_FALSE(p->mail[200].flags & 0x8u);
  EXPECT_EQ(p->mailOrder[0], 9u);
  EXPECT_EQ(p->mailOrder[1], 254u);
  EXPECT_EQ(p->mailNum, 255u);
}

TEST_F(StoreTest, Memos) {
  PDAWork* p = St_GetPDAWork();
  EXPECT_EQ(SetPDAContWork_GetMemo(25, 1), 1);
  EXPECT_EQ(p->memoStat[25], 1);
  EXPECT_TRUE(AddrPDAContWork(3, 0, 13)->flags & 0x1u);
  EXPECT_EQ(SetPDAContWork_GetMemo(26, 1), 0);
  EXPECT_EQ(SetPDAContWork_GetMemo(3, 0), 1);
  EXPECT_EQ(p->memoStat[3], 2);
  EXPECT_TRUE(AddrPDAContWork(3, 0, 2)->flags & 0x1u);
  EXPECT_EQ(p->memoNum, 2u);
  EXPECT_EQ(p->memoNum0, 2u);
  SetPDAContWork_GetMemo(4, 1);  // shares entry 2 with memo 3, registered again
  EXPECT_EQ(p->memoNum, 3u);
  EXPECT_EQ(SetPDAContWork_GetMemo(0, 1), 1);
  EXPECT_TRUE(AddrPDAContWork(3, 0, 0)->flags & 0x1u);
}

TEST_F(StoreTest, ConfigurationCopies) {
  PDAConfigWork c{};
  GetPDAConfigWork(&c);
  c.vibration = 0;
  c.volumeBGM = 3;
  c.melodyNum = 20;
  SetPDAConfigWork(&c);
  EXPECT_EQ(GetPDAConfig_vibration(), 0);
  EXPECT_EQ(GetPDAConfig_volumeBGM(), 3);
  SetPDAConfigWorkDefault(AddrPDAConfigWork());
  EXPECT_EQ(GetPDAConfig_vibration(), 1);
  EXPECT_EQ(GetPDAConfig_volumeBGM(), 7);
  EXPECT_EQ(AddrPDAConfigWork()->melodyNum, 20);  // the melody fields are not defaults
  GetPDAConfigWork(nullptr);
  SetPDAConfigWork(nullptr);
  EXPECT_EQ(AddrMailDatWork(8), nullptr);
  AddrMailDatWork(2)->no = 5;
  InitMailWork();
  EXPECT_EQ(AddrMailDatWork(2)->no, -1);
}
