// The status screen and its page: the profile vocabulary, the player's page with bonus points allotted,
// taken back, committed or returned on leaving, and a buddy's page with the skill panel.
#include <gtest/gtest.h>

#include <cstring>

#include "golden.h"
#include "items/h_shops.h"
#include "pad_steps.h"
#include "platform/text/sjis.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"

namespace {

// Plays the status page with real controller presses and checks it from two sides: the page's work
// record (mode, column, row, points allotted) and the status store (parameters and bonus pools). A
// point leaves its pool as soon as it is allotted, but the parameter itself changes at a commit,
// so the tests read both. Pool values are set before the page starts, and after a change of row or
// column the page must be browsing again before the next press. The first test needs no page and
// checks the text tables and small lookups.
ProcWord status_owner(ProcessRecord*) { return PROC_CONTINUE; }
// Null for a missing or ended process, so a wait can poll this from the frame before the dialog
// exists. The process is checked before its data is read.
MsgDialogWork* status_dialog(ProcessRecord* p) {
  return p && existProcess(p) ? static_cast<MsgDialogWork*>(p->data) : nullptr;
}

TEST(StatusVocabulary, GradesConditionsAndSkillTexts) {
  struct Grade {
    s32 value;
    const char* label;
  } grades[] = {{0, "--"}, {1, "C1"}, {9, "C9"}, {10, "B1"}, {18, "B9"}, {19, "A1"}, {27, "A9"}, {28, "AA"}, {29, " S"}, {30, "SS"}};
  // Nine steps to a letter: 1 to 9 are C, 10 to 18 are B, 19 to 27 are A, so 19 is 2 * 9 + 1 and
  // reads A1. From 28 on each value has a label of its own.
  for (const Grade& g : grades) EXPECT_STREQ(h_stu_param[g.value], g.label) << g.value;

  struct Cond {
    u32 bits;
    s32 index;
  } conds[] = {{0, 0}, {1u << 2 | 1u << 9, 3}, {1u << 13, 14}, {1u << 14, 0}, {1u << 15, 0}, {0x10000, 0}, {1, 1}};
  // The lowest set bit decides, counted from one: bits 2 and 9 together give 3, and bit 13 gives
  // 14. Bits 14, 15 and 16 give 0, the same as no condition.
  for (const Cond& c : conds) EXPECT_EQ(H_PcStuConditionIndex(c.bits), c.index) << c.bits;
  EXPECT_STREQ(bad_status_msg[3], "頭痛"_sj);

  EXPECT_STREQ(chimei_msg[46], "沖縄県"_sj);
  EXPECT_STREQ(chimei_msg[50], "不明"_sj);
  EXPECT_STREQ(tokui_msg[8], "英語"_sj);
  EXPECT_STREQ(bukatu_msg[26], "タロット研究会"_sj);

  const char* const* row = buddy_skill(1);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row[0], "魂振"_sj);
  EXPECT_STREQ(row[1], "ＨＰ回復量３０％　　　　　＠改行「魂振（たまふり）」の儀式を＠改行行って、魂の輝きを増すことに＠改行より、生命力を回復させる。"_sj);
  EXPECT_STREQ(row[9], "道反之祝詞"_sj);
  EXPECT_STREQ(row[18], "");
  EXPECT_STREQ(buddy_skill(26)[0], "上段蹴り"_sj);
  EXPECT_STREQ(buddy_skill(26)[9], "見切り"_sj);
  EXPECT_EQ(buddy_skill(0), nullptr);
  EXPECT_EQ(buddy_skill(27), nullptr);
  for (s32 n = 1; n <= 26; ++n)
    for (s32 k = 1; k < 18; ++k) {
      // A row is two groups of nine, a name followed by eight texts, so entries 0 and 9 are names
      // and carry no line-break mark.
      if (k == 9) continue;
      EXPECT_NE(std::strstr(buddy_skill(n)[k], "＠改行"_sj), nullptr) << n << " " << k;
    }

  EXPECT_EQ(H_PcStuColour(0, 30), 0xFF000000u);
  // The top byte follows the second argument out of 30: 255 * 15 / 30 is 127.5, cut to 0x7F.
  EXPECT_EQ(H_PcStuColour(1, 15), 0x7F0000FFu);
  EXPECT_EQ(H_PcStuColour(3, 30), 0xFFFF0000u);
}

class StatusTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be looked
    // for here before frames are run.
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    owner = regProcess__(nullptr, 2113, "test owner", status_owner, nullptr, nullptr);
  }
  static ProcessRecord* Screen() { return searchProcessName("H_StatusDraw"); }
  static PcStuWork* Work() { return H_PcStuWork(Screen()); }
  bool Browsing() {
    return RunUntil(
        [] {
          PcStuWork* w = Work();
          // A page without a cursor counts as ready, as a buddy's page has none; otherwise the
          // cursor must be in step as well as the mode.
          return w && w->mode == 8 && (!w->cursor || H_SyncPcStuCurDraw(w->cursor));
        },
        300);
  }
  ProcessRecord* owner = nullptr;
};

TEST_F(StatusTest, AllotsToASubjectUpToItsCapAndReturnsThePoolsOnLeaving) {
  St_SetParamJapanese(ST_PC_ID, 28);
  St_SetParamPower(ST_PC_ID, 12);
  St_SetSkillBonus(ST_PC_ID, 5);
  St_SetBonus(ST_PC_ID, 4);
  ASSERT_NE(start_H_PcStuDraw(owner, ST_PC_ID), nullptr);
  ASSERT_TRUE(Browsing());

  // Column 0, row 0 (Power): two points, one taken back.
  press(PAD_RIGHT);
  press(PAD_RIGHT);
  press(PAD_LEFT);
  EXPECT_EQ(Work()->parAllot[0], 1);
  EXPECT_EQ(St_GetBonus(ST_PC_ID), 3);

  // Column 1, row 0 (Japanese at 28): three presses allot two.
  press(PAD_R1);
  ASSERT_TRUE(Browsing());
  EXPECT_EQ(Work()->column, 1);
  for (int i = 0; i < 3; ++i) press(PAD_RIGHT);
  // 28 + 2 reaches the cap of 30, so the third press is refused and takes nothing: the pool goes
  // from 5 to 3, not to 2.
  EXPECT_EQ(Work()->acaAllot[0], 2);
  EXPECT_EQ(St_GetSkillBonus(ST_PC_ID), 3);
  // Each column keeps its row.
  press(PAD_DOWN);
  ASSERT_TRUE(Browsing());
  press(PAD_L1);
  ASSERT_TRUE(Browsing());
  EXPECT_EQ(Work()->row[0], 0);
  EXPECT_EQ(Work()->row[1], 1);
  press(PAD_R1);
  ASSERT_TRUE(Browsing());
  RunFrames(4);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "status_player_allotted", pic.width, pic.height, pic.rgba);

  // Leaving asks twice; the first answer leaves and gives every point back.
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([] { return Work() && Work()->mode == 12; }, 30));
  ASSERT_TRUE(RunUntil([] { return Work() && status_dialog(Work()->dialog) && status_dialog(Work()->dialog)->state == MSGDLG_ST_INPUT; }, 200));
  press(PAD_CIRCLE);
  // The mode is part of the wait because the first dialog is already in its input state; without
  // it the second CIRCLE could go to the first question.
  ASSERT_TRUE(RunUntil([] { return Work() && Work()->mode == 14 && status_dialog(Work()->dialog) && status_dialog(Work()->dialog)->state == MSGDLG_ST_INPUT; }, 200));
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
  // What was left plus what was allotted: 3 + 2 for the subjects and 3 + 1 for the body. The
  // parameters below never took the points.
  EXPECT_EQ(St_GetSkillBonus(ST_PC_ID), 5);
  EXPECT_EQ(St_GetBonus(ST_PC_ID), 4);
  EXPECT_EQ(St_GetRealParamJapanese(ST_PC_ID), 28);
  EXPECT_EQ(St_GetRealParamPower(ST_PC_ID), 12);
}

TEST_F(StatusTest, StartCommitsAndWritesBackEvenWithNothingAllotted) {
  St_SetParamMathematical(ST_PC_ID, 7);
  St_SetBonus(ST_PC_ID, 0);
  St_SetSkillBonus(ST_PC_ID, 1);
  ASSERT_NE(start_H_PcStuDraw(owner, ST_PC_ID), nullptr);
  ASSERT_TRUE(Browsing());
  press(PAD_RIGHT);  // the body pool is empty
  EXPECT_EQ(Work()->parAllot[0], 0);
  press(PAD_R1);
  ASSERT_TRUE(Browsing());
  press(PAD_DOWN);
  ASSERT_TRUE(Browsing());
  press(PAD_RIGHT);
  press(PAD_RIGHT);  // the pool held one
  EXPECT_EQ(Work()->acaAllot[1], 1);
  press(PAD_START);
  EXPECT_EQ(St_GetRealParamMathematical(ST_PC_ID), 8);
  // The commit moves the point into the parameter (7 + 1 = 8) and clears the allotment, so leaving
  // has nothing to return and the pool stays at 0.
  EXPECT_EQ(Work()->acaAllot[1], 0);
  EXPECT_EQ(St_GetSkillBonus(ST_PC_ID), 0);
  // Nothing allotted: CROSS leaves without a question.
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
}

// A screen ended from outside with points allotted gives them back to the pools.
TEST_F(StatusTest, KilledFromOutsideKeepsThePools) {
  St_SetBonus(ST_PC_ID, 2);
  ASSERT_NE(start_H_PcStuDraw(owner, ST_PC_ID), nullptr);
  ASSERT_TRUE(Browsing());
  press(PAD_RIGHT);
  EXPECT_EQ(St_GetBonus(ST_PC_ID), 1);
  // The kill passes by both questions, so the point must come back through the ending of the
  // process itself.
  killProcess(Screen());
  RunFrames(3);
  EXPECT_EQ(St_GetBonus(ST_PC_ID), 2);
}

TEST_F(StatusTest, ABuddysPageWithTheSkillPanel) {
  const u16 buddy = 0x8000 | 3;
  ASSERT_NE(start_H_PcStuDraw(owner, buddy), nullptr);
  ASSERT_TRUE(Browsing());
  EXPECT_EQ(Work()->cursor, nullptr);
  press(PAD_RIGHT);  // nothing to allot on a buddy's page
  EXPECT_EQ(Work()->mode, 8);
  press(PAD_SQUARE);
  ASSERT_TRUE(RunUntil([] { return Work()->mode == 27; }, 10));
  RunFrames(4);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "status_buddy_skills", pic.width, pic.height, pic.rgba);
  press(PAD_CROSS);
  // The first CROSS closes the panel alone and goes back to browsing; the second one leaves, with
  // no question.
  EXPECT_EQ(Work()->mode, 8);
  EXPECT_EQ(Work()->skillPanel, nullptr);
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
}

}  // namespace
