// The dungeon radar cursor on small hit maps built in code: the walk to the cell the radar points at
// (map edge, links, rope posts open or not toward the player, low cells, flat walls), the square laid
// round it, and the jump marker and sliding marker shown and hidden.
#include <gtest/gtest.h>

#include <string>

#include "core/vostharness.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_radarcursor.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "hit2d_fixture.h"
#include "pad_steps.h"
#include "state/vost_dat.h"

namespace {

class RadarCursorTest : public ::testing::Test, protected PadSteps {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(vostHarnessUp({.disc = disc.c_str()}));
    HoldGameSequence();
    Init_StBuff();
    cursor = k_radarCursor(nullptr);
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(Until([&] { return k_radarCursorReadEnd(cursor) == 1; }, 120));
    w = k_radarCursorWork(cursor);
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override {
    if (cursor && existProcess(cursor)) killProcess(cursor);
    Step();
    DngWk* wk = k_getDngWk();
    k_deleteHit2D(wk->hit2d);
    wk->hit2d = nullptr;
    vostHarnessDown();
  }
  // A corridor 5 wide and 8 long on layer 0 (and a second layer for links), the player at (2, 0)
  // facing down the rows, stored at its cell.
  void Use(std::vector<HitSrcLayer> layers) {
    DngWk* wk = k_getDngWk();
    k_deleteHit2D(wk->hit2d);
    const std::vector<u8> b = hit_bytes(std::move(layers));
    char why[96] = "";
    wk->hit2d = k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
    ASSERT_NE(wk->hit2d, nullptr) << why;
    St_SetLocalMapId(0, 0);
    St_Set2D_X(0, 2);
    St_Set2D_Y(0, 0);
    St_SetDir(0, 2);
    St_SetExist(0, 0);
    RwV3d p{};
    ASSERT_TRUE(k_hit2d2V3d(&p, 0, 2, 0));
    const f32 pos[3] = {p.x, p.y, p.z};
    St_SetPos(0, pos);
  }
  static RwV3d Cell(u16 layer, u16 x, u16 y) {
    RwV3d v{};
    k_hit2d2V3d(&v, layer, x, y);
    return v;
  }
  RwV3d SquareCentre() const {
    const RwV3d* v = RpAtomicGetGeometry(w->square)->morphTarget[0].verts;
    return {(v[0].x + v[3].x) / 2, v[0].y, (v[0].z + v[3].z) / 2};
  }
  ProcessRecord* cursor = nullptr;
  const RadarCursorWork* w = nullptr;
};

HitSrcLayer Floor() {
  HitSrcLayer l{5, 8};
  l.at(0, 0);
  return l;
}

TEST_F(RadarCursorTest, TheWalkFindsTheCellTheRadarPointsAt) {
  struct Case {
    const char* what;
    void (*shape)(HitSrcLayer& l0, HitSrcLayer& l1);
    s32 distance;
    u16 layer, x, y;  // where the square and the jump marker stand
    s32 jump;
  } cases[] = {
      {"three cells ahead", [](HitSrcLayer&, HitSrcLayer&) {}, 3, 0, 2, 3, 0},
      {"past the map's edge: the last cell inside it", [](HitSrcLayer&, HitSrcLayer&) {}, 20, 0, 2, 7, 0},
      {"a link carries the walk to its target",
       [](HitSrcLayer& l0, HitSrcLayer&) { l0.at(2, 1) = HitSrcCell{HIT2D_LINK, hit_ref(1, 3, 4), 0, 0}; }, 2, 1, 3, 5,
       0},
      {"a climbing link is walked as it stands",
       [](HitSrcLayer& l0, HitSrcLayer&) { l0.at(2, 1) = HitSrcCell{HIT2D_LINK | HIT2D_CLIMB, hit_ref(1, 3, 4), 0, 0}; },
       2, 0, 2, 2, 0},
      {"a rope post whose anchor takes the rope from the player's side",
       [](HitSrcLayer& l0, HitSrcLayer&) {
         l0.at(2, 3) = HitSrcCell{HIT2D_ROPE_POST, hit_ref(0, 2, 5), 0, 0};
         l0.at(2, 5).param = 1u << 28;  // open toward direction 0, the player's side
       },
       3, 0, 2, 5, 1},
      {"a rope post not open toward the player: the square on the post",
       [](HitSrcLayer& l0, HitSrcLayer&) {
         l0.at(2, 3) = HitSrcCell{HIT2D_ROPE_POST, hit_ref(0, 2, 5), 0, 0};
         l0.at(2, 5).param = 4u << 28;
       },
       3, 0, 2, 3, 0},
      {"a rope post 2 cells ahead is no jump",
       [](HitSrcLayer& l0, HitSrcLayer&) {
         l0.at(2, 2) = HitSrcCell{HIT2D_ROPE_POST, hit_ref(0, 2, 5), 0, 0};
         l0.at(2, 5).param = 1u << 28;
       },
       2, 0, 2, 2, 0},
  };
  for (const Case& c : cases) {
    HitSrcLayer l0 = Floor(), l1 = Floor();
    c.shape(l0, l1);
    Use({l0, l1});
    k_radarCursorSetPos(cursor, c.distance);
    const RwV3d want = Cell(c.layer, c.x, c.y);
    const RwV3d got = SquareCentre();
    EXPECT_FLOAT_EQ(got.x, want.x) << c.what;
    EXPECT_FLOAT_EQ(got.z, want.z) << c.what;
    // The atomic's own sphere follows the square, or the view would cull it where it was made.
    EXPECT_NEAR(w->square->boundingSphere.center.x, want.x, 1e-4f) << c.what;
    EXPECT_NEAR(w->square->boundingSphere.center.z, want.z, 1e-4f) << c.what;
    RwV3d model{};
    k_dffGetTrans(&model, w->jumpModel);
    EXPECT_FLOAT_EQ(model.x, want.x) << c.what;
    EXPECT_FLOAT_EQ(model.z, want.z) << c.what;
    EXPECT_EQ(w->jumpShown, c.jump) << c.what;
    EXPECT_EQ(w->distance, c.distance) << c.what;
    EXPECT_EQ(w->squareShown, 1) << c.what;
  }
  // A battle (status slot 0 in use) takes no rope jump.
  HitSrcLayer l0 = Floor();
  l0.at(2, 3) = HitSrcCell{HIT2D_ROPE_POST, hit_ref(0, 2, 5), 0, 0};
  l0.at(2, 5).param = 1u << 28;
  Use({l0});
  St_SetExist(0, 1);
  k_radarCursorSetPos(cursor, 3);
  EXPECT_EQ(w->jumpShown, 0);
  EXPECT_FLOAT_EQ(SquareCentre().z, Cell(0, 2, 3).z);
}

TEST_F(RadarCursorTest, TheSquareLiesOnTheFloorUnlessTheCellIsFarBelowNearby) {
  HitSrcLayer l0 = Floor();
  l0.fill = 0.0f;
  l0.at(2, 1).height = -6.0f;  // a shaft right ahead
  l0.at(2, 2).height = -6.0f;
  // A breakable wall (kind 4) two cells ahead on the second map: its square lies flat on the floor
  // beside it.
  HitSrcLayer l1 = Floor();
  Use({l0});
  k_radarCursorSetPos(cursor, 1);
  EXPECT_EQ(w->squareShown, 0) << "more than 4.0 below, one cell ahead";
  k_radarCursorSetPos(cursor, 2);
  EXPECT_EQ(w->squareShown, 1) << "as low, but two cells ahead";
  k_radarCursorSetPos(cursor, 3);
  EXPECT_EQ(w->squareShown, 1);
  const RwV3d* v = RpAtomicGetGeometry(w->square)->morphTarget[0].verts;
  const RwV3d at = Cell(0, 2, 3);
  const f32 dx[4] = {0.8f, -0.8f, 0.8f, -0.8f}, dz[4] = {0.8f, 0.8f, -0.8f, -0.8f};
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, at.x + dx[i]) << i;
    EXPECT_FLOAT_EQ(v[i].z, at.z + dz[i]) << i;
    EXPECT_NEAR(v[i].y, at.y + 0.06f, 1e-5f) << "dropped corner " << i;
  }
  l1.at(2, 2) = HitSrcCell{HIT2D_SPECIAL, 4u << 24, 0, 9.0f};
  l1.at(1, 2).height = 1.5f;  // the floor left of it
  Use({l1});
  k_radarCursorSetPos(cursor, 2);
  v = RpAtomicGetGeometry(w->square)->morphTarget[0].verts;
  for (s32 i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i].y, 1.5f + 0.05f) << "flat corner " << i;
}

TEST_F(RadarCursorTest, ShowingAndHidingTheMarkers) {
  HitSrcLayer l0 = Floor();
  l0.at(2, 4) = HitSrcCell{HIT2D_ROPE_POST, hit_ref(0, 2, 6), 0, 0};
  l0.at(2, 6).param = 1u << 28;
  Use({l0});
  EXPECT_EQ(k_dffGetStatus(w->jumpModel) & 0x8000u, 0u) << "hidden until the radar aims";
  k_radarCursorVisible(cursor, 1);
  k_radarCursorSetPos(cursor, 4);
  EXPECT_EQ(k_dffGetStatus(w->jumpModel) & 0x8040u, 0x8040u);
  ASSERT_EQ(w->jumpShown, 1);
  const RwV3d player = Cell(0, 2, 0), end = Cell(0, 2, 6);
  EXPECT_FLOAT_EQ(w->slideStart[0], player.x);
  EXPECT_FLOAT_EQ(w->slideStart[1], player.y - 0.8f);
  EXPECT_FLOAT_EQ(w->slideStart[2], player.z + 1.0f) << "a unit ahead of the player";
  EXPECT_FLOAT_EQ(w->slideEnd[2], end.z);
  // The sliding marker: shown from the next call on, stepping a twentieth of the way each frame and
  // starting over after the twentieth.
  for (s32 k = 0; k < 25; ++k) {
    k_radarCursorVisible(cursor, 1);
    k_radarCursorSetPos(cursor, 4);
    EXPECT_EQ(k_dffGetStatus(w->pathModel) & 0x8040u, 0x8040u) << k;
    RwV3d m{};
    k_dffGetTrans(&m, w->pathModel);
    const f32 t = f32(k % 20) / 20.0f;
    EXPECT_NEAR(m.z, w->slideStart[2] + t * (w->slideEnd[2] - w->slideStart[2]), 1e-4f) << k;
    EXPECT_EQ(w->slideCounter, k % 20 + 1) << k;
  }
  // Hiding the radar hides both markers at once and forgets the distance.
  k_radarCursorVisible(cursor, 0);
  EXPECT_EQ(k_dffGetStatus(w->jumpModel) & 0x8000u, 0u);
  EXPECT_EQ(k_dffGetStatus(w->pathModel) & 0x8000u, 0u);
  EXPECT_EQ(w->jumpShown, 0);
  EXPECT_EQ(w->distance, 0);
  // A plain cell: the square and the jump marker without the sliding one.
  k_radarCursorVisible(cursor, 1);
  k_radarCursorSetPos(cursor, 2);
  k_radarCursorVisible(cursor, 1);
  EXPECT_EQ(k_dffGetStatus(w->jumpModel) & 0x8000u, 0x8000u);
  EXPECT_EQ(k_dffGetStatus(w->pathModel) & 0x8000u, 0u);
}

}  // namespace
