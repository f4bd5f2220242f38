// The profile entry form: the zodiac and affinity tables, the starting values derived from a stored
// profile, and the form filled in with the controller.
#include <gtest/gtest.h>

#include "golden.h"
#include "items/h_shops.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"

namespace {

ProcWord profile_owner(ProcessRecord*) { return PROC_CONTINUE; }

TEST(ProfileTables, ZodiacBoundaries) {
  struct Day {
    s32 month, day, sign;
  } days[] = {{3, 20, 12}, {3, 21, 1},  {4, 20, 1},   {4, 21, 2},   {5, 21, 2},   {5, 22, 3},  {6, 21, 3},
              {6, 22, 4},  {7, 23, 4},  {7, 24, 5},   {8, 23, 5},   {8, 24, 6},   {9, 23, 6},  {9, 24, 7},
              {10, 23, 7}, {10, 24, 8}, {11, 22, 8},  {11, 23, 9},  {12, 22, 9},  {12, 23, 10}, {12, 31, 10},
              {1, 1, 10},  {1, 20, 10}, {1, 21, 11},  {2, 19, 11},  {2, 20, 12},  {2, 29, 12}};
  for (const Day& d : days) EXPECT_EQ(H_GetSeiza(d.month, d.day), d.sign) << d.month << "/" << d.day;
}

class ProfileTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    owner = regProcess__(nullptr, 2113, "test owner", profile_owner, nullptr, nullptr);
  }
  static ProcessRecord* Form() { return searchProcessName("H_PcStatusInput"); }
  static PcStatusInputWork* Work() { return H_PcStatusInputWork(Form()); }
  bool Asking(s16 step) {
    return RunUntil([&] { return Work() && Work()->mode == 5 && Work()->step == step; }, 200);
  }
  // Moves the list cursor down n entries and takes the entry.
  void Choose(s32 n) {
    for (s32 i = 0; i < n; ++i) press(PAD_DOWN);
    press(PAD_CIRCLE);
  }
  struct Values {
    s32 body[7], aca[16];
    s16 emotion[30][2];
  };
  static Values Read() {
    Values v{};
    for (s32 i = 0; i < 7; ++i) v.body[i] = St_GetRealParam(ST_PC_ID, i + 1);
    for (s32 i = 0; i < 16; ++i) v.aca[i] = St_GetRealSkillParam(ST_PC_ID, i + 1);
    for (s32 n = 0; n < 30; ++n)
      for (s32 e = 0; e < 2; ++e) v.emotion[n][e] = St_GetEtcCharKanjo(u16(0x8000 | n), e);
    return v;
  }
  ProcessRecord* owner = nullptr;
};

// A hero born on 24 July (sign 5), blood type A: row 4 of the sign table and row A of the blood table.
TEST_F(ProfileTest, StartingValuesFollowTheStoredProfile) {
  St_SetBarthMonth(ST_PC_ID, 7);
  St_SetBarthDay(ST_PC_ID, 24);
  St_SetBlood(ST_PC_ID, 0);
  St_SetDominics(ST_PC_ID, 0);  // body 2 (Inteli), academic 2 (Mathematical)
  St_SetHeight(ST_PC_ID, 50);   // 170 cm
  St_SetWeight(ST_PC_ID, 25);   // 65 kg
  St_SetLeftEye(ST_PC_ID, 14);  // 1.5
  St_SetTokui(ST_PC_ID, 0);     // Japanese
  St_SetBukatu(ST_PC_ID, 1);    // body 4 +1, body 7 +1, academic 3 +1, academic 10 +1
  const Values before = Read();
  H_InitParamSet();
  const Values after = Read();
  const s32 body[7] = {10 + 10, 10 + 2, 10 + 5, 10 + 6 + 1, 10 + 7, 10 + 3, 10 + 11 + 1};
  for (s32 i = 0; i < 7; ++i) EXPECT_EQ(after.body[i], body[i]) << "body " << i + 1;
  const s32 aca[16] = {10, 2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  for (s32 i = 0; i < 16; ++i) EXPECT_EQ(after.aca[i] - before.aca[i], aca[i]) << "academic " << i + 1;
  // Character 4 (sign 5, blood A): 6 + 4; character 3 (sign 4, blood AB): 2 + 2.
  EXPECT_EQ(after.emotion[4][0] - before.emotion[4][0], 10);
  EXPECT_EQ(after.emotion[4][1] - before.emotion[4][1], 10);
  EXPECT_EQ(after.emotion[3][0] - before.emotion[3][0], 4);
  EXPECT_EQ(after.emotion[13][1] - before.emotion[13][1], hosei[4][1] + hosei2[0][1]);
  EXPECT_TRUE(ChkGameFlag(602, "test", 0));
  EXPECT_FALSE(ChkGameFlag(601, "test", 0));
}

TEST_F(ProfileTest, TheFormFilledInStoresTheAnswersAndDerivesTheParameters) {
  ASSERT_NE(start_H_PcStatusInput(owner), nullptr);
  ASSERT_TRUE(Asking(0));
  press(PAD_CROSS);  // nothing before the month
  EXPECT_EQ(Work()->step, 0);
  Choose(1);  // February
  ASSERT_TRUE(Asking(1));
  EXPECT_EQ(H_PcStatusInputEntries(Work(), 1), 29);
  Choose(28);  // the 29th: the list scrolls
  EXPECT_EQ(Work()->answer[1], 29);
  ASSERT_TRUE(Asking(3));  // the sex is never asked
  // CROSS on the birthplace goes back to the day.
  press(PAD_CROSS);
  ASSERT_TRUE(Asking(1));
  Choose(28);
  ASSERT_TRUE(Asking(3));
  for (s32 i = 0; i < 12; ++i) press(PAD_DOWN);
  EXPECT_EQ(Work()->top + Work()->row, 12);
  RunFrames(2);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "profile_birthplace", pic.width, pic.height, pic.rgba);
  press(PAD_CIRCLE);  // 東京都
  ASSERT_TRUE(Asking(4));
  Choose(50);  // 170 cm
  ASSERT_TRUE(Asking(5));
  Choose(20);  // 60 kg
  ASSERT_TRUE(Asking(6));
  Choose(1);  // B
  ASSERT_TRUE(Asking(7));
  Choose(14);  // 1.5
  ASSERT_TRUE(Asking(8));
  Choose(8);  // English
  ASSERT_TRUE(Asking(9));
  Choose(10);  // the GUN club
  ASSERT_TRUE(RunUntil([] { return Work() && Work()->mode == 6; }, 30));
  ASSERT_TRUE(RunUntil([] { auto* d = Work() && Work()->dialog && existProcess(Work()->dialog) ? static_cast<MsgDialogWork*>(Work()->dialog->data) : nullptr; return d && d->state == MSGDLG_ST_INPUT; }, 200));
  const Values before = Read();
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return Form() == nullptr; }, 100));

  EXPECT_EQ(St_GetBarthMonth(ST_PC_ID), 2);
  EXPECT_EQ(St_GetBarthDay(ST_PC_ID), 29);
  EXPECT_EQ(St_GetSex(ST_PC_ID), 0);
  EXPECT_EQ(St_GetDominics(ST_PC_ID), 12);
  EXPECT_EQ(St_GetHeight(ST_PC_ID), 50);
  EXPECT_EQ(St_GetWeight(ST_PC_ID), 20);
  EXPECT_EQ(St_GetBlood(ST_PC_ID), 1);
  EXPECT_EQ(St_GetLeftEye(ST_PC_ID), 14);
  EXPECT_EQ(St_GetTokui(ST_PC_ID), 8);
  EXPECT_EQ(St_GetBukatu(ST_PC_ID), 10);
  // Birthplace 12: Quick + 2, Music + 2; height: Power + 10, Mp + 6; weight: Hp + 4, Quick + 12;
  // eyesight: Insight + 7, Intuition + 3; English + 10; the GUN club: Insight + 3, Technology + 1.
  const Values after = Read();
  const s32 body[7] = {20, 10, 14, 16, 20, 13, 24};
  for (s32 i = 0; i < 7; ++i) EXPECT_EQ(after.body[i], body[i]) << "body " << i + 1;
  EXPECT_EQ(after.aca[13] - before.aca[13], 2);
  EXPECT_EQ(after.aca[8] - before.aca[8], 10);
  EXPECT_EQ(after.aca[11] - before.aca[11], 1);
  EXPECT_TRUE(ChkGameFlag(611, "test", 0));
  // Sign 12 (row 11) and blood B (row 1).
  EXPECT_EQ(after.emotion[5][0] - before.emotion[5][0], hosei[11][5] + hosei2[1][1]);
}

}  // namespace
