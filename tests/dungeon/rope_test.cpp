// The rope gun on the sample disc: the post search, the rope picked on the radar and shot, the gun's
// tilt, the rope drawn between its posts, the walk along it and the dismount at the end post.
#include <gtest/gtest.h>

#include <string>

#include "adventure/h_fade.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vostharness.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/hit2d_fixture.h"
#include "dungeon/pending.h"
#include "golden.h"
#include "pad_steps.h"
#include "platform/gs/gs.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "visit_fixture.h"

namespace {

TEST(RopeRules, TheGunTiltsByTheRopesSlope) {
  EXPECT_EQ(k_ropeGunTilt(1.0f), 0.0f);
  EXPECT_NEAR(k_ropeGunTilt(0.5f), 60.0f, 1e-3f) << "a slope of 60 degrees still tilts the gun";
  EXPECT_NEAR(k_ropeGunTilt(0.0f), 90.0f, 1e-3f);
  EXPECT_EQ(k_ropeGunTilt(1.0000001f), 0.0f) << "rounding past 1 is held to it";
  EXPECT_EQ(k_ropeGunTilt(std::nanf("")), 0.0f);
}

// A corridor of layer 0 running down (y + 1) from the player at (2, 0); layer 1 lies at the same
// place. Posts are put at rows of the corridor with their anchors.
class RopeSearchTest : public Hit2DTest {
 protected:
  void SetUp() override {
    Hit2DTest::SetUp();
    Init_StBuff();
    St_SetLocalMapId(0, 0);
    St_Set2D_X(0, 2);
    St_Set2D_Y(0, 0);
    St_SetDir(0, 2);
  }
  struct Post {
    u16 row;
    u32 anchorLayer, anchorX, anchorY, dirs;
  };
  void Corridor(const std::vector<Post>& posts, s32 impassRow = -1) {
    HitSrcLayer l0{5, 8}, l1{5, 8};
    l0.at(0, 0), l1.at(0, 0);
    for (const Post& p : posts) {
      l0.at(2, p.row) = HitSrcCell{HIT2D_ROPE_POST, hit_ref(p.anchorLayer, p.anchorX, p.anchorY), 0, 0};
      HitSrcLayer& a = p.anchorLayer ? l1 : l0;
      a.at(u16(p.anchorX), u16(p.anchorY)).param |= p.dirs << 28;
    }
    use({l0, l1});
    k_clearImpass();
    if (impassRow >= 0) k_AddImpass(0, 2, u16(impassRow), 0);
  }
  void TearDown() override {
    k_clearImpass();
    Hit2DTest::TearDown();
  }
};

TEST_F(RopeSearchTest, TheNearestPostThreeOrMoreCellsAheadThatTakesTheRope) {
  struct Case {
    const char* what;
    std::vector<Post> posts;
    s32 impassRow;
    u32 found;
  } cases[] = {
      {"a post 3 cells ahead", {{3, 0, 2, 2, 1}}, -1, hit_ref(0, 2, 2, 62)},
      {"a post 2 cells ahead is never found", {{2, 0, 2, 1, 1}}, -1, 0},
      {"the nearest of two at 3 or more wins", {{5, 0, 2, 4, 1}, {4, 0, 2, 3, 1}}, -1, hit_ref(0, 2, 3, 62)},
      {"a nearer post passed over", {{2, 0, 2, 1, 1}, {5, 0, 2, 4, 1}}, -1, hit_ref(0, 2, 4, 62)},
      {"an anchor taking no rope from behind", {{3, 0, 2, 2, 4}}, -1, 0},
      {"beyond the range", {{6, 0, 2, 5, 1}}, -1, 0},
      {"an impassable cell before it", {{4, 0, 2, 3, 1}}, 2, 0},
      {"an anchor on the other layer above the shooting cell", {{3, 1, 2, 0, 1}}, -1, 0},
      {"an anchor on the other layer elsewhere", {{3, 1, 2, 2, 1}}, -1, hit_ref(1, 2, 2, 62)},
  };
  for (const Case& c : cases) {
    Corridor(c.posts, c.impassRow);
    EXPECT_EQ(k_searchRopePost(5), c.found) << c.what;
  }
  // Never during a battle.
  Corridor({{3, 0, 2, 2, 1}});
  St_SetExist(0, 1);
  EXPECT_EQ(k_searchRopePost(5), 0u);
  St_SetExist(0, 0);
}

class RopeTest : public VisitTest {
 protected:
  void Enter(u16 x, u16 y, u16 dir) {
    // The sample area's radar flags as a new game has them, whatever an earlier test left.
    for (u16 flag : {u16(1062), u16(3900), u16(3901)}) ClrGameFlag(flag, "test", __LINE__);
    main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Until([&] { return existProcess(main) && k_dungeonMainState(main) >= 8; }, 3000));
    Place(x, y, dir);
    ASSERT_TRUE(Until([] { return H_RadarWork(wk()->radar) && H_RadarWork(wk()->radar)->valid; }, 200));
  }
  void Place(u16 x, u16 y, u16 dir) {
    St_Set2D_X(0, x);
    St_Set2D_Y(0, y);
    St_SetDir(0, dir);
    k_frameSetLookat(wk()->frameCtl, dir);
    k_frameAdjustV3d(wk()->frameCtl);
    for (int i = 0; i < 10; ++i) Step();
  }
  // One step of the pad, then frames until the frame controller is idle again.
  bool Act(u16 buttons) {
    Step(buttons);
    const FrameCtrl* f = k_frameGetCtrl(wk()->frameCtl);
    return Until([&] { return f->state == 3 && f->commandNum == 0; }, 300);
  }
  // The sample area's objects whose models are not on the disc print their names on the screen; they
  // are quietened (left in a state that does nothing) before a picture is taken.
  static void QuietFailedModels() {
    for (s32 slot = 0; slot < DNG_WORLD_SLOTS; ++slot)
      for (s32 i = 0; i < DNG_OBJECT_MAX; ++i)
        for (ProcessRecord* m : {wk()->object[slot][i].first, wk()->object[slot][i].second})
          if (m && existProcess(m) && k_dffGetCtl(m) && k_dffGetCtl(m)->state == 10) k_dffGetCtl(m)->state = 11;
  }
  static u32 Packed(u32 l, u32 x, u32 y) { return 62u << 20 | l << 16 | y << 8 | x; }
  ProcessRecord* main = nullptr;
};

TEST_F(RopeTest, APostThreeCellsAheadIsShotWalkedAndLeft) {
  // From (9, 9) the post at (9, 11) is two cells ahead: never found. From (9, 8) it is three.
  Enter(9, 9, 2);
  EXPECT_EQ(k_searchRopePost(5), 0u);
  Place(9, 8, 2);
  EXPECT_EQ(k_searchRopePost(2), 0u);
  EXPECT_EQ(k_searchRopePost(3), Packed(0, 9, 10)) << "the post's anchor, packed with the map";
  St_SetDir(0, 0);
  EXPECT_EQ(k_searchRopePost(5), 0u) << "facing away";
  St_SetDir(0, 2);
  ASSERT_EQ(k_dffCheckReadEnd(wk()->wire), 1);

  // The radar: jumps at 1 and 2, the post at 3; UP to 3 shows the rope target instead of the square.
  k_negoSetActive(wk()->nego, NEGO_JUMP);
  ASSERT_EQ(H_RadarJumpSet(wk()->radar), 1);
  Step();
  RadarWork* r = H_RadarWork(wk()->radar);
  ASSERT_EQ(r->state, 7);
  EXPECT_EQ(r->ropeTbl[3], 1);
  for (s32 d : {0, 1, 2, 4, 5}) EXPECT_EQ(r->ropeTbl[d], 0) << d;
  ASSERT_EQ(r->jumpTbl[1], 1);
  ASSERT_EQ(r->jumpTbl[2], 1);
  EXPECT_EQ(r->selected, 1);
  Step(PAD_UP), Step();
  EXPECT_EQ(r->selected, 2);
  EXPECT_EQ(r->ropeTarget, nullptr);
  Step(PAD_UP), Step();
  EXPECT_EQ(r->selected, 3);
  EXPECT_EQ(r->jumpRow, 10) << "facing down: row 7 + d";
  ASSERT_NE(r->ropeTarget, nullptr);
  EXPECT_EQ(r->ropeTarget->anim, 84);
  EXPECT_EQ(r->jumpSquare, 0);
  // The cursor in the 3D view: on the post's anchor, with the marker sliding towards it.
  Step();
  const RadarCursorWork* cur = k_radarCursorWork(wk()->radarCursor);
  ASSERT_NE(cur, nullptr);
  EXPECT_EQ(cur->state, 1) << "both marker models are in";
  EXPECT_EQ(cur->visible, 1);
  EXPECT_EQ(cur->distance, 3);
  EXPECT_EQ(cur->jumpShown, 1);
  EXPECT_NE(k_dffGetStatus(cur->pathModel) & 0x8000u, 0u);
  RwV3d anchor{};
  ASSERT_TRUE(k_hit2d2V3d(&anchor, 0, 9, 10));
  EXPECT_FLOAT_EQ(cur->slideEnd[2], anchor.z);
  const s32 counter = cur->slideCounter;
  Step();
  EXPECT_EQ(cur->slideCounter, (counter % 20) + 1);
  // CIRCLE: voice 1, then the shot once it has been spoken.
  Step(PAD_CIRCLE);
  EXPECT_EQ(r->state == 11 || r->state == 10, true);
  ASSERT_TRUE(Until([&] { return r->state == 10; }, 400));
  EXPECT_EQ(k_checkRopeGunAnim(), 1);
  const DngRopeState& rope = wk()->rope;
  EXPECT_EQ(rope.startPost, Packed(0, 9, 8));
  EXPECT_EQ(rope.endPost, Packed(0, 9, 10));
  EXPECT_EQ(rope.dir, 2);
  EXPECT_FLOAT_EQ(rope.delta[2], 4.0f);
  EXPECT_FLOAT_EQ(rope.delta[1], 0.0f) << "both ends on the raised corner";
  ASSERT_NE(wk()->ropeDraw, nullptr);
  ASSERT_TRUE(Until([&] { return r->state == 5; }, 600)) << "the selection ends with the shot's animation";
  Step();
  EXPECT_EQ(cur->visible, 0) << "the cursor goes with the selection";
  EXPECT_EQ(cur->jumpShown, 0);
  EXPECT_EQ(k_dffGetStatus(cur->pathModel) & 0x8000u, 0u);
  k_negoSetDeactive(wk()->nego, NEGO_JUMP);
  QuietFailedModels();
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_NE(k_dffGetStatus(wk()->pin) & 0x8000u, 0u) << "the posts show once the shot is over";
  EXPECT_NE(k_dffGetStatus(wk()->hook) & 0x8000u, 0u);
  // The rope runs from the post in front of the player over the raised corner to the hook; the
  // picture is the 3D view right of the vitals and below the radar, which earlier tests' status
  // values change.
  GsPicture full;
  gs_display_picture(&full);
  GsPicture p;
  p.width = full.width - 200, p.height = full.height - 190;
  for (u32 y = 190; y < full.height; ++y)
    for (u32 x = 200; x < full.width; ++x) p.rgba.push_back(full.rgba[size_t(y) * full.width + x]);
  EXPECT_GOLDEN("dungeon", "rope_drawn", p.width, p.height, p.rgba);

  // The walk: forward mounts at the start post, each step a cell along the rope, the end post ends it.
  ASSERT_TRUE(Act(PAD_UP));
  const FrameCtrl* f = k_frameGetCtrl(wk()->frameCtl);
  ASSERT_NE(f->status & 0x10000000u, 0u) << "on the rope";
  EXPECT_EQ(f->status & 0x80000000u, 0u) << "no gravity on the rope";
  EXPECT_EQ(St_Get2D_Y(0), 9);
  ASSERT_TRUE(Act(PAD_LEFT));
  EXPECT_EQ(St_GetDir(0), 2) << "no turn on the rope";
  ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(St_Get2D_Y(0), 10);
  EXPECT_EQ(f->status & 0x10000000u, 0u) << "off the rope at the end post";
  EXPECT_NE(f->status & 0x80000000u, 0u);
}

}  // namespace
