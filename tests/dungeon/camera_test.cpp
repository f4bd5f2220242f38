// The dungeon cameras on the running game: the follow camera tilting with the floor (small changes
// at once, larger ones spread over frames), the floor angle on slopes of every steepness, and the
// scripted move and round cameras taking the main camera off the rig and giving it back.
#include <cmath>

#include "battle/pending.h"
#include "core/vost.h"
#include "dungeon/k_camera.h"
#include "dungeon/model_fixture.h"
#include "dungeon/pending.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwcamera.h"
#include "golden.h"
#include "rwwrite/collwrite.h"

namespace {

constexpr f32 kDeg = 3.14159265f / 180.0f;

// A flat floor for z < 0 and, beyond it, ramps rising along +z: 8 degrees over x -10..0, 18 degrees
// over 0..10 and 70 degrees over 20..30.
std::vector<float> rampSoup() {
  std::vector<float> s = {-10, 0, -10, -10, 0, 0, 30, 0, -10, 30, 0, -10, -10, 0, 0, 30, 0, 0};
  auto ramp = [&](float x0, float x1, float degrees) {
    const float h = 10.0f * std::tan(degrees * kDeg);
    s.insert(s.end(), {x0, 0, 0, x0, h, 10, x1, 0, 0, x1, 0, 0, x0, h, 10, x1, h, 10});
  };
  ramp(-10, 0, 8);
  ramp(0, 10, 18);
  ramp(20, 30, 70);
  return s;
}

class DungeonCameraTest : public BareGameTest {
 protected:
  void SetUp() override {
    BareGameTest::SetUp();
    cam = getVostCameraA();
    savedCam = *RwFrameGetMatrix(RwCameraGetFrame(cam));
    savedWorld = getVostCollis_idx(activeWorldIdx);
    world = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(rampSoup(), 2)));
    ASSERT_NE(world, nullptr);
    setVostCollis_idx(world, activeWorldIdx);
    player = RwFrameCreate();
    rig = k_createCameraCtrl(owner);
    ASSERT_NE(rig, nullptr);
    RwFrameAddChild(player, k_cameraGetSecondFrame(rig));
    // The visit's command icons, which the camera tells whether a jump is possible.
    k_getDngWk()->cmdIcon = icons = startH_CmdIconDraw(owner);
    ASSERT_NE(icons, nullptr);
  }
  void TearDown() override {
    k_getDngWk()->cmdIcon = nullptr;
    killProcess(icons);
    killProcess(rig);
    Idle();
    Idle();
    RwFrame* f = RwCameraGetFrame(cam);
    if (RwFrameGetParent(f)) RwFrameRemoveChild(f);
    *RwFrameGetMatrix(f) = savedCam;
    RwFrameUpdateObjects(f);
    RwFrameDestroy(player);
    setVostCollis_idx(savedWorld, activeWorldIdx);
    RpWorldDestroy(world);
    BareGameTest::TearDown();
  }
  static RpWorld* readWorld(const std::vector<uint8_t>& bytes) {
    RwMemory mem{const_cast<RwUInt8*>(bytes.data()), RwUInt32(bytes.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    RpWorld* w = RwStreamFindChunk(s, rwID_WORLD, nullptr, nullptr) ? RpWorldStreamRead(s) : nullptr;
    RwStreamClose(s, nullptr);
    return w;
  }
  // The player above the floor at (x, z) (by `lift`), facing +z.
  void stand(f32 x, f32 floor, f32 z, f32 lift = 1.0f) {
    RwMatrix* m = RwFrameGetMatrix(player);
    RwMatrixSetIdentity(m);
    m->pos = RwV3d{x, floor + lift, z};
    RwFrameUpdateObjects(player);
  }
  // The second frame's turn about its right axis, in degrees.
  f32 tilt() const {
    const RwMatrix* m = RwFrameGetMatrix(k_cameraGetSecondFrame(rig));
    return std::atan2(m->up.z, m->up.y) / kDeg;
  }
  RwCamera* cam = nullptr;
  RwMatrix savedCam;
  RpWorld* world = nullptr;
  RpWorld* savedWorld = nullptr;
  RwFrame* player = nullptr;
  ProcessRecord* icons = nullptr;
  ProcessRecord* rig = nullptr;
};

TEST_F(DungeonCameraTest, TheRigHangsTheCameraBehindAndAboveThePlayer) {
  EXPECT_STREQ(rig->name, "camera controler");
  RwFrame* second = k_cameraGetSecondFrame(rig);
  EXPECT_EQ(RwFrameGetParent(RwCameraGetFrame(cam)), second);
  EXPECT_EQ(RwFrameGetMatrix(second)->pos.y, 0.9f);
  EXPECT_EQ(RwFrameGetMatrix(second)->pos.z, -1.0f);
  EXPECT_EQ(k_cameraGetPlayerFrame(rig), player);
}

TEST_F(DungeonCameraTest, FloorAnglesAreHalfTheSlopeNegativeUphill) {
  struct Case {
    f32 x, z, floor;
    f32 want;
  } cases[] = {
      {-5, -5, 0, 0.0f},
      {-5, 5, 5 * std::tan(8 * kDeg), -4.0f},
      {5, 5, 5 * std::tan(18 * kDeg), -9.0f},
      // Steeper than 57 degrees still gives its angle.
      {25, 5, 5 * std::tan(70 * kDeg), -35.0f},
  };
  for (const Case& c : cases) {
    // High enough that the probe ahead starts above the steepest ramp.
    stand(c.x, c.floor, c.z, 3.0f);
    RwV3d pos = RwFrameGetLTM(player)->pos;
    f32 angle = 99.0f;
    ASSERT_EQ(getFloorAngle(&pos, &angle), 1) << c.x;
    EXPECT_NEAR(angle, c.want, 0.01f) << c.x;
  }
  // No floor under the probes: no angle, the value left as it was.
  stand(-5, 0, 50);
  RwV3d pos = RwFrameGetLTM(player)->pos;
  f32 angle = 7.0f;
  EXPECT_EQ(getFloorAngle(&pos, &angle), 0);
  EXPECT_EQ(angle, 7.0f);
}

TEST_F(DungeonCameraTest, FourDegreesTiltAtOnceAndNineOverFourFrames) {
  stand(-5, 0, -5);
  Idle();
  EXPECT_NEAR(tilt(), 0.0f, 1e-4f);
  stand(-5, 5 * std::tan(8 * kDeg), 5);
  Idle();
  EXPECT_NEAR(tilt(), -4.0f, 0.01f) << "within 5 degrees: at once";
  stand(-5, 0, -5);
  Idle();
  EXPECT_NEAR(tilt(), 0.0f, 0.01f);
  stand(5, 5 * std::tan(18 * kDeg), 5);
  Idle();  // the change is measured and the tilt starts
  EXPECT_EQ(static_cast<CameraCtrlWork*>(rig->data)->framesLeft, 4);
  EXPECT_NEAR(tilt(), 0.0f, 0.01f);
  const f32 steps[4] = {-2.25f, -4.5f, -6.75f, -9.0f};
  for (f32 want : steps) {
    Idle();
    EXPECT_NEAR(tilt(), want, 0.01f);
  }
  EXPECT_EQ(static_cast<CameraCtrlWork*>(rig->data)->state, 1);
  ASSERT_NE(H_CmdIconWork(icons), nullptr);
  EXPECT_EQ(H_CmdIconWork(icons)->colour[3 - 1], 1) << "the jump icon grey: no jump possible";
  Idle();
  EXPECT_NEAR(tilt(), -9.0f, 0.01f) << "and there it stays";
}

TEST_F(DungeonCameraTest, AMoveCameraLandsAndGivesTheCameraBackOnlyForThePlayer) {
  stand(0, 0, -5);
  RwFrame* cf = RwCameraGetFrame(cam);
  dungeonEventCamera[5].pos = RwV3d{3.0f, 4.0f, 5.0f};
  const s32 starts = D_UPSTAT_FreeCameraCalls(0), ends = D_UPSTAT_FreeCameraCalls(1);
  ProcessRecord* m = k_createMoveCamera(rig, 5, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(RwFrameGetParent(cf), nullptr) << "taken off the rig";
  EXPECT_EQ(D_UPSTAT_FreeCameraCalls(0), starts + 1);
  Idle();
  EXPECT_EQ(RwFrameGetMatrix(cf)->pos.x, 3.0f);
  EXPECT_EQ(RwFrameGetMatrix(cf)->pos.z, 5.0f);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(searchProcessName("move camera"), nullptr);
  EXPECT_EQ(RwFrameGetParent(cf), nullptr) << "an event camera leaves it where it is";
  EXPECT_EQ(D_UPSTAT_FreeCameraCalls(1), ends);

  // Back to the player over 4 frames: the rig's spot (0, 0.9, -1) from the player, then home.
  m = k_createMoveCamera(rig, 0, 4);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 4; ++i) Idle();
  EXPECT_NEAR(RwFrameGetMatrix(cf)->pos.y, 1.0f + 0.9f, 1e-5f);
  EXPECT_NEAR(RwFrameGetMatrix(cf)->pos.z, -6.0f, 1e-5f);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(RwFrameGetParent(cf), k_cameraGetSecondFrame(rig));
  EXPECT_EQ(RwFrameGetMatrix(cf)->pos.z, 0.0f) << "at rest under the second frame";
  EXPECT_EQ(D_UPSTAT_FreeCameraCalls(1), ends + 1);
}

TEST_F(DungeonCameraTest, ARoundCameraTurnsAboutItsPlaceAndStaysOff) {
  stand(0, 0, -5);
  RwFrame* cf = RwCameraGetFrame(cam);
  ProcessRecord* r = k_createRoundCamera(rig, 3, 0.0f, 90.0f, 0.0f);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RwFrameGetParent(cf), nullptr);
  const RwV3d at0 = RwFrameGetMatrix(cf)->pos;
  for (int i = 0; i < 6; ++i) Idle();
  EXPECT_EQ(searchProcessName("round camera"), nullptr);
  const RwMatrix* m = RwFrameGetMatrix(cf);
  EXPECT_NEAR(std::fabs(m->at.x), 1.0f, 1e-4f) << "a quarter turn about y";
  EXPECT_NEAR(m->at.z, 0.0f, 1e-4f);
  EXPECT_EQ(m->pos.x, at0.x) << "about its own place";
  EXPECT_EQ(m->pos.y, at0.y);
  EXPECT_EQ(RwFrameGetParent(cf), nullptr) << "not given back";
}

// The ramps drawn: each triangle prelit by the way it faces, a checker of two greys along z.
rwwrite::World rampWorld() {
  const std::vector<float> soup = rampSoup();
  rwwrite::World w;
  w.format = 0x08 | 0x40;
  w.box = {31, 30, 11, -11, -1, -11};
  w.materials = {rwwrite::colour(255, 255, 255)};
  auto s = std::make_unique<rwwrite::Sector>();
  for (size_t t = 0; t + 9 <= soup.size(); t += 9) {
    // Split each triangle's strip of 10 units into bands a unit deep, so the slope shows its steps.
    const uint16_t base = uint16_t(s->positions.size() / 3);
    s->positions.insert(s->positions.end(), soup.begin() + long(t), soup.begin() + long(t + 9));
    const bool ramp = soup[t + 1] != soup[t + 4] || soup[t + 4] != soup[t + 7];
    const uint8_t g = uint8_t(ramp ? 150 + (t / 9) % 2 * 40 : 90 + (t / 9) % 2 * 20);
    for (int k = 0; k < 3; ++k) s->prelit.insert(s->prelit.end(), {g, uint8_t(g - 20), uint8_t(g - 40), 255});
    s->triangles.push_back({base, uint16_t(base + 1), uint16_t(base + 2), 0});
  }
  s->tightMin = {-10, 0, -10};
  s->tightMax = {30, 28, 10};
  w.root = std::move(s);
  return w;
}

TEST_F(DungeonCameraTest, TheViewTiltsWithTheSlope) {
  RpWorld* drawn = readWorld(rwwrite::worldFile(rampWorld()));
  ASSERT_NE(drawn, nullptr);
  RpWorld* old = getVostWorld_idx(activeWorldIdx);
  if (old) RpWorldRemoveCamera(old, cam);
  setVostWorld_idx(drawn, activeWorldIdx);
  stand(5, 5 * std::tan(18 * kDeg) - 4 * std::tan(18 * kDeg), 1, 1.2f);
  k_getDngWk()->cmdIcon = nullptr;  // the picture is of the view alone
  killProcess(icons);
  icons = nullptr;
  for (int i = 0; i < 8; ++i) Idle();
  EXPECT_LT(tilt(), -5.0f);
  const GsPicture p = picture();
  EXPECT_GOLDEN("dungeon", "camera_tilt_slope", p.width, p.height, p.rgba);
  RpWorldRemoveCamera(drawn, cam);
  setVostWorld_idx(old, activeWorldIdx);
  RpWorldDestroy(drawn);
}

}  // namespace

namespace {

// The event cameras are proper views: unit axes at right angles, right = up x at, upright (no
// roll); 1 and 2, area 62's lever event, face the door to area 63 at (12, 0) from inside the hall.
TEST(EventCameras, AreUprightViewsAndTheLeverEventsFaceTheDoor) {
  auto dot = [](RwV3d a, RwV3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  for (s32 n = 0; n < DNG_EVENT_CAMERAS; ++n) {
    SCOPED_TRACE(n);
    const RwMatrix& m = dungeonEventCamera[n];
    for (const RwV3d& v : {m.right, m.up, m.at}) EXPECT_NEAR(dot(v, v), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(m.right, m.up), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(m.up, m.at), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(m.right, m.at), 0.0f, 1e-5f);
    const RwV3d c{m.up.y * m.at.z - m.up.z * m.at.y, m.up.z * m.at.x - m.up.x * m.at.z,
                  m.up.x * m.at.y - m.up.y * m.at.x};
    EXPECT_NEAR(c.x, m.right.x, 1e-5f) << "right = up x at";
    EXPECT_NEAR(c.y, m.right.y, 1e-5f);
    EXPECT_NEAR(c.z, m.right.z, 1e-5f);
    EXPECT_NEAR(m.right.y, 0.0f, 1e-6f) << "no roll";
    EXPECT_GT(m.up.y, 0.0f);
  }
  const RwV3d door{12.0f, 1.2f, 0.0f};
  for (s32 n : {1, 2}) {
    SCOPED_TRACE(n);
    const RwMatrix& m = dungeonEventCamera[n];
    RwV3d to{door.x - m.pos.x, door.y - m.pos.y, door.z - m.pos.z};
    const f32 l = std::sqrt(dot(to, to));
    EXPECT_GT(dot(to, m.at) / l, 0.999f) << "the door in the middle of the view";
    EXPECT_GT(m.pos.x, 1.0f);
    EXPECT_LT(m.pos.x, 21.0f);
    EXPECT_GT(m.pos.z, 1.0f);
    EXPECT_LT(m.pos.z, 21.0f);
    EXPECT_LT(m.pos.y, 3.0f) << "under the hall's walls' tops";
  }
}

}  // namespace
