// Area 63's breakable wall in a visit: whole before, then broken with the explosion over it and the
// stones falling out, and its flag set.
#include <gtest/gtest.h>

#include "battle/d_btlctl.h"
#include "dungeon/k_brkwall.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_nego.h"
#include "golden.h"
#include "platform/gs/gs.h"
#include "state/vost_dat.h"
#include "visit_fixture.h"

namespace {

GsPicture Screen() {
  GsPicture p;
  gs_display_picture(&p);
  return p;
}

// Its own suite, so that the visit is the first of its test process: the HUD's bar is drawn a little
// differently after an earlier visit in the same process.
class BreakWallVisit : public VisitTest {};

TEST_F(BreakWallVisit, AreaSixtyThreesWallBreaksWithTheExplosionOverIt) {
  ClrGameFlag(1063, "test", __LINE__);
  ProcessRecord* main = k_createDungeonMain(nullptr, 63, 0, 5, 3, 3);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ToState(main, 8, 3000));
  // The set-up's battle is let go: the room stands still for the pictures.
  ASSERT_TRUE(Until([] { return D_BTLCTL_RunningBattle() == 1; }, 300));
  D_BTLCTL_EndBattle();
  ASSERT_TRUE(Until([&] { return k_negoGetActive(wk()->nego) == NEGO_NORMAL; }, 300));
  ASSERT_EQ(St_Get2D_X(0), 5);
  ASSERT_EQ(St_GetDir(0), 3) << "facing the east wall's breakable part at (7, 3)";
  for (int i = 0; i < 60; ++i) Step();
  const GsPicture before = Screen();
  EXPECT_GOLDEN("dungeon", "break_wall_before", before.width, before.height, before.rgba);

  ASSERT_NE(wk()->breakWall, nullptr);
  ProcessRecord* seq = k_startBreakBrickAnim(wk()->areaCtl);
  ASSERT_NE(seq, nullptr);
  ASSERT_TRUE(Until([&] { return k_breakWallState(seq) == 2; }, 120));
  EXPECT_EQ(ChkGameFlag(1063, "test", __LINE__), 1);
  u16 l = 9, x = 0, y = 0;
  ASSERT_EQ(k_getBrokenWallPosition(&l, &x, &y), 1);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 3);
  for (int i = 0; i < 12; ++i) Step();
  const GsPicture after = Screen();
  EXPECT_GOLDEN("dungeon", "break_wall_after", after.width, after.height, after.rgba);
  ASSERT_TRUE(Until([] { return searchProcessName("break wall sequence") == nullptr; }, 400));
  k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 200));
  ClrGameFlag(1063, "test", __LINE__);
}

}  // namespace
