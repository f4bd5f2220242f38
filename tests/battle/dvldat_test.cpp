// The enemy data display: the ring gauge's fill rules, its animated changes, its numbers and icons,
// and the display that forwards the battle's events to the gauge and the enemy icon.
#include <gtest/gtest.h>

#include "battle/m_dvldat.h"
#include "core/bare_game_fixture.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "golden.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dvlicon.h"

namespace {

TEST(DvlHpRules, StatusIconsTakeTheFirstBitOfTheirTable) {
  struct Case {
    s32 status, icon1, icon2;
  } cases[] = {{0x4 | 0x10000, 84, 27}, {0x8000, 0, 0},      {0x1, 82, 0},      {0x2000, 52, 0},
               {0x6, 83, 0},            {0x60000, 0, 109},   {0x1000 | 0x40000, 99, 110}};
  // Where a status sets several bits of one table, the lowest wins. 0x4 gives 84, yet 0x6, which
  // adds 0x2, gives 83, and 0x60000 gives the 109 of 0x20000 and not the 110 of 0x40000. A bit
  // with no entry, such as 0x8000, gives 0 for both icons.
  for (const Case& c : cases) {
    EXPECT_EQ(M_DvlHpStatusIcon1(c.status), c.icon1) << std::hex << c.status;
    EXPECT_EQ(M_DvlHpStatusIcon2(c.status), c.icon2) << std::hex << c.status;
  }
}

// Both angles start at 90 and sweep value * 180 / max degrees, fraction dropped, in opposite
// directions. For 99 of 100 the sweep is 178: the right half ends at 90 - 178 = -88, wrapped to
// 272, and the left at 90 + 178 = 268. Segments are rounded to the nearest eighth instead, so 99
// of 100 already counts 8 and 3 of 7 counts 3. A maximum of 0 must read as empty, not divide.
TEST(DvlHpRules, TheHalvesFillFromTheBottom) {
  struct Case {
    s32 value, max;
    s32 whole, right, left;  // the angles of the HP half and the WHP half
  } cases[] = {
      {100, 100, 8, 270, 270}, {0, 100, 0, 90, 90},   {50, 100, 4, 0, 180},  {99, 100, 8, 272, 268},
      {1, 100, 0, 89, 91},     {5, 5, 8, 270, 270},   {3, 7, 3, 13, 167},     {1, 0, 0, 90, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.max));
    EXPECT_EQ(M_DvlHpWholeSegments(c.value, c.max), c.whole);
    EXPECT_EQ(M_DvlHpFillAngle(c.value, c.max, 0), c.right);
    EXPECT_EQ(M_DvlHpFillAngle(c.value, c.max, 1), c.left);
  }
}

class DvlDatTest : public BareGameTest {
 protected:
  // Starts a gauge and runs frames until it has loaded, which leaves it in state 5, hidden, until
  // M_DispDvlHp shows it. The wait gives up after 60 frames and still returns the process, so a
  // test that depends on the state must assert it.
  ProcessRecord* gauge(s32 hp, s32 max, s32 level = 2) {
    const RwV2d at{256.0f, 224.0f};
    ProcessRecord* p = startM_DvlHpProc(owner, 3, level, &at, hp, max, 40, 80);
    for (int i = 0; i < 60 && M_DvlHpGetWork(p)->state < 4; ++i) {
      Idle();
      if (M_DvlHpGetWork(p)->state == 5) break;
    }
    return p;
  }
};

TEST_F(DvlDatTest, ADecreaseBeyondTheValueRunsDownInTenSteps) {
  ProcessRecord* p = gauge(100, 200);
  ASSERT_EQ(M_DvlHpGetWork(p)->state, 5) << "loaded and hidden";
  M_DispDvlHp(p, 1);
  Idle();
  ASSERT_EQ(M_DvlHpGetWork(p)->state, 4);
  // The request is cut to the 100 HP left, and a tenth of that, 10, becomes the step for each
  // frame.
  M_DecDvlHp(p, 250);
  EXPECT_EQ(M_DvlHpGetWork(p)->hpDec, 100) << "no further than 0";
  EXPECT_EQ(M_DvlHpGetWork(p)->hpDecStep, 10);
  std::vector<s32> shown;
  // Ten frames reach 0; the eleventh shows that the value stays there.
  for (int i = 0; i < 11; ++i) {
    Idle();
    shown.push_back(M_DvlHpGetWork(p)->hp);
  }
  const std::vector<s32> want{90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0};
  EXPECT_EQ(shown, want);
  // HP is 0 here, so the room left is the full 200.
  M_AddDvlHp(p, 500);
  EXPECT_EQ(M_DvlHpGetWork(p)->hpInc, 200) << "no further than the maximum";
  M_DispDvlHp(p, 0);
  Idle();
  EXPECT_EQ(M_DvlHpGetWork(p)->hp, 200) << "hidden, at once";
  const u32 asserts = vost_assert_count();
  M_DecDvlHp(p, -5);
  EXPECT_EQ(vost_assert_count(), asserts + 1) << "a negative amount";
  endM_DvlHp(p);
  for (int i = 0; i < 3; ++i) Idle();
  // A process that is still listed but already ending counts as gone. Its state is read only if it
  // exists.
  EXPECT_FALSE(existProcess(p) && getProcessStat(p) != PROC_STATE_ENDING);
}

TEST_F(DvlDatTest, TheDisplayForwardsToItsGaugeAndIcon) {
  H_SetupDvlIcon();
  for (int i = 0; i < 120 && !H_ChkSetupEndDvlIcon(); ++i) Idle();
  const RwV2d at{300.0f, 200.0f};
  ProcessRecord* d = startM_DvlDatDraw(owner, 3, 0, 1, &at, 60, 100, 30, 50, 0, 0, 12);
  ASSERT_NE(d, nullptr);
  DvlDatWork* w = M_DvlDatGetWork(d);
  ASSERT_NE(w->gauge, nullptr);
  ASSERT_NE(w->icon, nullptr);
  for (int i = 0; i < 60 && M_DvlHpGetWork(w->gauge)->state < 4; ++i) {
    Idle();
    if (M_DvlHpGetWork(w->gauge)->state == 5) break;
  }
  M_DvlDat_Disp(d, 1);
  EXPECT_EQ(*H_VisibleDevilIcon(w->icon), 1);
  M_DvlDat_ChgStatus(d, 0x4 | 0x10000);
  // A tenth of 5 is 0 in whole numbers, so the step is raised to 1; otherwise the value would
  // never move.
  M_DvlDat_DecDvlWHp(d, 5);
  M_DvlDat_ChgDispId(d, 2);
  const RwV2d to{320.0f, 210.0f};
  M_DvlDat_Move(d, &to);
  Idle();
  DvlHpWork* g = M_DvlHpGetWork(w->gauge);
  EXPECT_EQ(g->whp, 29) << "a step of at least 1 a shown frame";
  // Four more frames finish the change from 30 to 25. The fifth would give 24 if the gauge ran
  // past its target.
  for (int i = 0; i < 5; ++i) Idle();
  EXPECT_EQ(g->whp, 25);
  EXPECT_EQ(g->level, 2);
  EXPECT_FLOAT_EQ(g->x, 320.0f);
  ASSERT_NE(g->icon[0], nullptr);
  EXPECT_EQ(g->icon[0]->anim, 84);
  ASSERT_NE(g->icon[1], nullptr);
  EXPECT_EQ(g->icon[1]->anim, 27);
  EXPECT_EQ(g->icon[0]->colour[0].g, 204) << "tinted green";
  M_DvlDat_End(d);
  for (int i = 0; i < 4; ++i) Idle();
  EXPECT_FALSE(existProcess(d) && getProcessStat(d) != PROC_STATE_ENDING) << "gone once both parts are";
  const u32 asserts = vost_assert_count();
  // A live process of another kind: the display's calls must raise one assertion for it and
  // return.
  ProcessRecord* none = startProcess("not a display", 2113, nullptr, nullptr, nullptr);
  M_DvlDat_ChgAp(none, 3);
  EXPECT_EQ(vost_assert_count(), asserts + 1);
  killProcess(none);
  H_FreeDvlIcon();
}

TEST_F(DvlDatTest, TheGaugeOnScreen) {
  ProcessRecord* p = gauge(75, 200);
  // The status is set while the gauge is still hidden, so its icons belong to the first picture
  // shown.
  M_ChgStatusDvlHp(p, 0x4 | 0x10000);
  M_DispDvlHp(p, 1);
  for (int i = 0; i < 3; ++i) Idle();
  const GsPicture pic = picture();
  EXPECT_GOLDEN("battle", "enemy_gauge", pic.width, pic.height, pic.rgba);
  endM_DvlHp(p);
  for (int i = 0; i < 3; ++i) Idle();
}

TEST_F(DvlDatTest, TheStaffTestDrivesOneDisplayWithThePad) {
  RwRGBA* bg = getVostCameraABg();
  // A copy, because bg points at the live colour that the staff test overwrites and must put back
  // on leaving.
  const RwRGBA before = *bg;
  ProcessRecord* t = startM_TestProc(owner);
  ASSERT_NE(t, nullptr);
  Idle();
  EXPECT_EQ(bg->red, 128) << "a grey background";
  press(PAD_CIRCLE);
  ProcessRecord* d = searchProcessName("M_DvlDatDraw");
  ASSERT_NE(d, nullptr) << "made at the cursor";
  EXPECT_FLOAT_EQ(M_DvlHpGetWork(M_DvlDatGetWork(d)->gauge)->x, 256.0f);
  // Triangle switches the display on, so the gauge has to be loaded and hidden first.
  for (int i = 0; i < 60 && M_DvlHpGetWork(M_DvlDatGetWork(d)->gauge)->state != 5; ++i) Idle();
  // Capture starts just before the press, so the text found comes from this press. The spelling
  // must match what the program prints.
  testing::internal::CaptureStdout();
  press(PAD_TRIANGLE);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Garge -> Disp"), std::string::npos);
  hold(PAD_RIGHT);
  for (int i = 0; i < 5; ++i) Idle();
  hold(0);
  Idle();
  EXPECT_GT(M_DvlHpGetWork(M_DvlDatGetWork(d)->gauge)->x, 256.0f) << "moved with the cursor";
  press(PAD_CROSS);
  EXPECT_TRUE(until_gone("M_DvlDatDraw", 10)) << "the first cross ends the display";
  // The first cross must leave the staff test itself running, or the second would have nothing to
  // end.
  EXPECT_NE(searchProcessName("M_TestProc"), nullptr);
  press(PAD_CROSS);
  EXPECT_TRUE(until_gone("M_TestProc", 10)) << "the second leaves the test";
  EXPECT_EQ(bg->red, before.red);
}

}  // namespace
