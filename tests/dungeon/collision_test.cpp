// Camera collision against a small collision world: a floor, a wall and a step.
#include <cmath>

#include "core/vost.h"
#include "dungeon/k_collision.h"
#include "engine/plugins_fixture.h"
#include "engine/world_fixture.h"
#include "rwwrite/collwrite.h"

namespace {

// Triangles as 9 floats, wound so that their normals face the open side.
std::vector<float> collisionSoup() {
  return {
      // the floor, y = 0, over x -10..4 and z -10..10 (normal up)
      -10, 0, -10, -10, 0, 10, 4, 0, -10,   //
      4, 0, -10, -10, 0, 10, 4, 0, 10,      //
      // a wall at x = 5 facing -x, from y 0 to 4
      5, 0, -10, 5, 0, 10, 5, 4, -10,       //
      5, 0, 10, 5, 4, 10, 5, 4, -10,        //
      // a step's top at y 1, further on
      -10, 1, 20, -10, 1, 30, 4, 1, 20,     //
  };
}

class CameraCollisionTest : public EnginePluginsTest {
 protected:
  void SetUp() override {
    EnginePluginsTest::SetUp();
    // The triangles go through the world file writer and reader, so the probes run on a world
    // loaded from file data rather than on one assembled in memory.
    world = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(collisionSoup(), 1)));
    ASSERT_NE(world, nullptr);
    saved = getVostCollis_idx(activeWorldIdx);
    setVostCollis_idx(world, activeWorldIdx);
  }
  void TearDown() override {
    // The slot gets its former world back before the test's own world is destroyed, otherwise it
    // would keep pointing at freed memory.
    setVostCollis_idx(saved, activeWorldIdx);
    if (world) RpWorldDestroy(world);
  }
  RpWorld* world = nullptr;
  RpWorld* saved = nullptr;
};

// A sphere resting at y 0.3 with radius 0.5 is 0.2 deep in the floor and gets that as its move. A
// fall of 0.01 becomes a rise of 0.002. At x 4.3 the sphere reaches 4.8, so a move of 0.3 would
// pass the wall at 5, and the whole x part goes, not just the excess over the 0.2 gap. Moves along
// or away from a surface return 0 even where the sphere already overlaps it.
TEST_F(CameraCollisionTest, TheSweepStopsSlidesAndPushesOut) {
  struct Case {
    const char* what;
    RwV3d pos, move;
    f32 radius;
    s32 result;
    RwV3d want;
  } cases[] = {
      {"resting in the floor: pushed out by its depth", {0, 0.3f, 0}, {0, 0, 0}, 0.5f, 1, {0, 0.2f, 0}},
      {"falling onto the floor: the fall taken off, a fifth more upward", {0, 0.5f, 0}, {0, -0.01f, 0}, 0.5f, 1,
       {0, 0.002f, 0}},
      {"along the wall: unchanged", {4.7f, 2, 0}, {0, 0, 0.1f}, 0.5f, 0, {0, 0, 0.1f}},
      {"into the wall: stopped, the slide kept", {4.3f, 2, 0}, {0.3f, 0, 0.2f}, 0.5f, 1, {0, 0, 0.2f}},
      {"away from the floor: unchanged", {0, 0.4f, 0}, {0, 0.05f, 0}, 0.5f, 0, {0, 0.05f, 0}},
      {"nothing near", {0, 3, 0}, {0, -0.1f, 0}, 0.5f, 0, {0, -0.1f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sweep rewrites the move in place, so it works on a copy of the table's entry.
    RwV3d d = c.move;
    EXPECT_EQ(k_collisionSphere(&c.pos, &d, c.radius), c.result);
    EXPECT_NEAR(d.x, c.want.x, 1e-5f);
    EXPECT_NEAR(d.y, c.want.y, 1e-5f);
    EXPECT_NEAR(d.z, c.want.z, 1e-5f);
  }
}

TEST_F(CameraCollisionTest, TheLineProbeFindsThePlaneItMeets) {
  RwLine down{{1, 5, 1}, {1, -1, 1}};
  RwV3d at{9, 9, 9};
  ASSERT_EQ(k_collisionLine(&down, &at), 1);
  EXPECT_NEAR(at.x, 1.0f, 1e-5f);
  EXPECT_NEAR(at.y, 0.0f, 1e-5f);
  EXPECT_NEAR(at.z, 1.0f, 1e-5f);
  // This line lies past the floor's edge at z 10, so only the step can stop it, at y 1.
  RwLine step{{-8, 5, 25}, {-8, -1, 25}};
  ASSERT_EQ(k_collisionLine(&step, &at), 1);
  EXPECT_NEAR(at.y, 1.0f, 1e-5f);
  RwLine miss{{0, 5, 50}, {0, -1, 50}};
  at = {9, 9, 9};
  EXPECT_EQ(k_collisionLine(&miss, &at), 0);
  EXPECT_EQ(at.x, 9.0f) << "the output untouched";
}

TEST_F(CameraCollisionTest, WithoutACollisionWorldNothingMeets) {
  setVostCollis_idx(nullptr, activeWorldIdx);
  // With the world in place this sphere would be 0.2 deep in the floor and falling, so a result of
  // 0 with the move unchanged comes from the empty slot alone.
  RwV3d pos{0, 0.3f, 0}, d{0, -1, 0}, at{};
  RwLine down{{1, 5, 1}, {1, -1, 1}};
  EXPECT_EQ(k_collisionSphere(&pos, &d, 0.5f), 0);
  EXPECT_EQ(d.y, -1.0f);
  EXPECT_EQ(k_collisionLine(&down, &at), 0);
}

TEST(CameraCollisionMathTest, PointsInTrianglesAndNearestPointsOnSegments) {
  // The slanted edge runs along x + z = 2, so 0.5 + 0.5 is inside and 1.5 + 1.5 is outside.
  RwV3d a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 2};
  RwV3d* tri[3] = {&a, &b, &c};
  const RwV3d up{0, 1, 0};
  struct In {
    RwV3d p;
    s32 inside;
  } ins[] = {{{0.5f, 0, 0.5f}, 1}, {{1.5f, 0, 1.5f}, 0}, {{-0.1f, 0, 0.5f}, 0}, {{0.5f, 0, -0.1f}, 0}};
  for (const In& i : ins) EXPECT_EQ(PointWithinTriangle(&i.p, tri, &up), i.inside) << i.p.x << ", " << i.p.z;
  // A wall facing x is tested in (z, y).
  RwV3d w0{0, 0, 0}, w1{0, 2, 0}, w2{0, 0, 2};
  RwV3d* wall[3] = {&w0, &w1, &w2};
  const RwV3d side{1, 0, 0};
  const RwV3d onWall{0, 0.5f, 0.5f}, offWall{0, 1.5f, 1.5f};
  EXPECT_EQ(PointWithinTriangle(&onWall, wall, &side), 1);
  EXPECT_EQ(PointWithinTriangle(&offWall, wall, &side), 0);
  // The segment runs from x 0 to x 2. Points beyond an end are clamped to that end, and 0.5 falls
  // straight onto the segment.
  struct Near {
    RwV3d p, want;
  } nears[] = {{{-1, 1, 0}, {0, 0, 0}}, {{3, 1, 0}, {2, 0, 0}}, {{0.5f, 1, 0}, {0.5f, 0, 0}}};
  for (const Near& n : nears) {
    RwV3d out;
    EXPECT_EQ(FindNearestPointOnLine(&out, &n.p, &a, &b), &out);
    EXPECT_EQ(out.x, n.want.x);
    EXPECT_EQ(out.y, n.want.y);
  }
}

}  // namespace
