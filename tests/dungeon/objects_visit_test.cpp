// Area 62's block in a visit, half way through a push of one cell; then its box, half way through
// the opening of its lid by the box's event.
#include <gtest/gtest.h>

#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_movepos.h"
#include "golden.h"
#include "platform/gs/gs.h"
#include "state/vost_dat.h"
#include "visit_fixture.h"

namespace {

// Its own suite, so that the visit is the first of its test process (see the wall's visit test).
class ObjectsVisit : public VisitTest {
 protected:
  static GsPicture Screen() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
  // An object whose model is not on the disc prints its name on the screen; it is quietened before
  // a picture is taken.
  static void EndFailedModels() {
    for (s32 slot = 0; slot < DNG_WORLD_SLOTS; ++slot)
      for (s32 i = 0; i < DNG_OBJECT_MAX; ++i)
        for (ProcessRecord* m : {wk()->object[slot][i].first, wk()->object[slot][i].second})
          if (m && existProcess(m) && k_dffGetCtl(m) && k_dffGetCtl(m)->state == 10) k_dffGetCtl(m)->state = 11;
  }
  // Put at (x, y) of the hall facing dir.
  void Stand(u16 x, u16 y, u16 dir) {
    St_Set2D_X(0, x);
    St_Set2D_Y(0, y);
    St_SetDir(0, dir);
    k_frameSetLookat(wk()->frameCtl, dir);
    k_frameAdjustV3d(wk()->frameCtl);
    for (int i = 0; i < 30; ++i) Step();
  }
};

TEST_F(ObjectsVisit, TheBlockSlidesACellNorthAndTheBoxOpens) {
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ToState(main, 8, 3000));
  // The block at (5, 6), seen from (5, 9), pushed north over 60 frames: half way after 30.
  const DngObjEntry* block = k_searchDngObject(10, 2, 0);
  ASSERT_NE(block, nullptr);
  const u16 entity = u16(k_dffGetCBuffId(block->first));
  ASSERT_EQ(St_Get2D_Y(entity), 6);
  Stand(5, 9, 0);
  ProcessRecord* move = k_startMovePosition(wk()->areaCtl, block->first, 0, 1, 60);
  ASSERT_NE(move, nullptr);
  EndFailedModels();
  RwV3d from{};
  k_dffGetTrans(&from, block->first);
  for (int i = 0; i < 30; ++i) Step();
  RwV3d now{};
  k_dffGetTrans(&now, block->first);
  EXPECT_NEAR(from.z - now.z, 1.0f, 0.05f) << "half of the cell's 2.0";
  EXPECT_EQ(now.x, from.x);
  const GsPicture half = Screen();
  EXPECT_GOLDEN("dungeon", "block_push_half", half.width, half.height, half.rgba);
  ASSERT_TRUE(Until([&] { return !existProcess(move); }, 100));
  EXPECT_EQ(St_Get2D_Y(entity), 5) << "a cell north";

  // The box at (10, 8), seen from two cells west: the box's event (as its examination records it)
  // opens the lid over three quarters of a second before the carved key is given.
  Stand(8, 8, 3);
  const DngObjEntry* boxEntry = k_searchDngObject(104, 1, 0);
  ASSERT_NE(boxEntry, nullptr);
  ProcessRecord* box = boxEntry->first;
  wk()->event = CheckupEvent{.kind = 3, .modelId = 104, .userNo = 1};
  ASSERT_TRUE(Until([&] { return k_dffGetAnimKeyFrame(box) >= 0.5f; }, 60));
  const GsPicture opening = Screen();
  EXPECT_GOLDEN("dungeon", "box_opening_half", opening.width, opening.height, opening.rgba);
  ASSERT_TRUE(Until([] { return searchProcessName("H_ItemGetDraw") != nullptr; }, 60));

  k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 200));
}

}  // namespace
