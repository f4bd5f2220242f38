// Camera effects on the running game: the shake and its decay, the walking sway, the turn-down and
// the dip after a landing.
#include <cmath>
#include <cstring>

#include "core/vost.h"
#include "core/vost_assert.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/model_fixture.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/plugins/rprandom.h"
#include "state/vost_dat.h"

namespace {

// The camera is shared by the whole game, so its matrix is saved in SetUp and put back in
// TearDown; otherwise a test would hand its offsets on to the next.
class CameraEffectTest : public BareGameTest {
 protected:
  void SetUp() override {
    BareGameTest::SetUp();
    // A fixed seed gives the random shakes the same course in every run.
    RpRandomSeed(7);
    PDAConfigWork c{};
    SetPDAConfigWorkDefault(&c);  // the walking sway on
    SetPDAConfigWork(&c);
    camera = getVostCameraA();
    ASSERT_NE(camera, nullptr);
    saved = *RwFrameGetMatrix(RwCameraGetFrame(camera));
  }
  void TearDown() override {
    *RwFrameGetMatrix(RwCameraGetFrame(camera)) = saved;
    RwFrameUpdateObjects(RwCameraGetFrame(camera));
    BareGameTest::TearDown();
  }
  RwV3d cam() const { return RwFrameGetMatrix(RwCameraGetFrame(camera))->pos; }
  void putCam(f32 x, f32 y, f32 z) {
    RwFrameGetMatrix(RwCameraGetFrame(camera))->pos = RwV3d{x, y, z};
    // The matrix is written directly, so the frame has to be told of it before its world matrix
    // and the objects on it follow.
    RwFrameUpdateObjects(RwCameraGetFrame(camera));
  }
  RwCamera* camera = nullptr;
  RwMatrix saved;
};

TEST_F(CameraEffectTest, AShakeDecaysToStillnessAndPutsTheFrameBack) {
  RwFrame* second = RwFrameCreate();
  ProcessRecord* p = createShakeCamera__(owner, second, 3, 3, 0, 30, 1, 0.0f, 0.9f, -1.0f);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "shake camera");
  f32 lastReach = 1.0f;
  bool moved = false;
  for (int k = 1; k <= 30; ++k) {
    Idle();
    const RwV3d q = RwFrameGetMatrix(second)->pos;
    // The amplitude is in hundredths and falls in a straight line to 0 over the 30 frames: at
    // frame 10 it is 3 - 1 = 2, a reach of 0.02. The last term is slack for rounding.
    const f32 reach = (3.0f - 3.0f * f32(k) / 30.0f) / 100.0f + 1e-6f;
    EXPECT_LE(std::fabs(q.x), reach) << k;
    EXPECT_LE(std::fabs(q.y - 0.9f), reach) << k;
    EXPECT_EQ(q.z, -1.0f) << "an axis of amplitude 0 never moves";
    EXPECT_LE(reach, lastReach);
    lastReach = reach;
    moved = moved || q.x != 0.0f;
    // Amplitudes below 1 do not shake: from the 21st frame the frame stands at its base.
    if (k > 20) {
      EXPECT_EQ(q.x, 0.0f) << k;
      EXPECT_EQ(q.y, 0.9f) << k;
    }
  }
  // Without this a shake that never moved would pass all the limits above.
  EXPECT_TRUE(moved);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(searchProcessName("shake camera"), nullptr);
  EXPECT_EQ(RwFrameGetMatrix(second)->pos.y, 0.9f);
  RwFrameDestroy(second);
}

// A length of -1 means no end: the amplitude is still 20 after 120 frames, and only killing the
// process brings the frame back to its base and clears shakeCamera.
TEST_F(CameraEffectTest, AnEndlessShakeRunsUntilEndedAndClearsTheScriptsWord) {
  RwFrame* second = RwFrameCreate();
  k_getDngWk()->shakeCamera = 1;  // as the script's SHAKE_CAMERA sets it
  EXPECT_EQ(existDungeonScriptCameraShake(), 1);
  ProcessRecord* p = createShakeCamera__(owner, second, 20, 20, 20, -1, 1, 0.0f, 0.9f, -1.0f);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<ShakeWork*>(p->data)->decay, 0u) << "no decay without an end";
  for (int i = 0; i < 120; ++i) Idle();
  EXPECT_EQ(static_cast<ShakeWork*>(p->data)->amplitude[0], 20.0f);
  EXPECT_NE(RwFrameGetMatrix(second)->pos.x, 0.0f);
  killProcess(p);
  Idle();
  Idle();
  EXPECT_EQ(RwFrameGetMatrix(second)->pos.x, 0.0f);
  EXPECT_EQ(existDungeonScriptCameraShake(), 0);
  RwFrameDestroy(second);
}

TEST_F(CameraEffectTest, AWalkSwaysOverItsWholeStepsAndAlternatesSides) {
  putCam(0, 0, 0);
  ProcessRecord* p = createWalkCamera(owner, camera, 22, 0);
  ASSERT_NE(p, nullptr);
  auto* w = static_cast<WalkCamWork*>(p->data);
  EXPECT_EQ(w->stepCount, 20);
  const f32 side = walkCameraSign();
  for (int i = 0; i < 22; ++i) {
    // Under 20 frames the divisors are 40 and 20; 22 frames take 30 and 30.
    const f32 a = 3.14159265f / 22.0f * f32(i);
    // Half a sine wave over the walk, largest in the middle: at i = 11 the sine is 1 and the
    // offset 1/30. Only x carries the side's sign; y rises the same way for both.
    EXPECT_NEAR(w->offset[i][0], side * std::sin(a) / 30.0f, 1e-6f) << i;
    EXPECT_NEAR(w->offset[i][1], std::sin(a) / 30.0f, 1e-6f) << i;
  }
  for (int k = 1; k <= 20; ++k) {
    Idle();
    // Frame k uses entry k - 1, so the first frame still has offset 0.
    EXPECT_EQ(cam().x, w->offset[k - 1][0]) << k;
    EXPECT_EQ(cam().y, w->offset[k - 1][1]) << k;
  }
  Idle();  // the steps are over: it ends in the next frame
  Idle();
  Idle();
  EXPECT_EQ(searchProcessName("walk camera"), nullptr);
  // The last step used, entry 19, is still about 0.014 off, so the end itself has to put the
  // camera back.
  EXPECT_EQ(cam().x, 0.0f);
  EXPECT_EQ(cam().y, 0.0f);
  ProcessRecord* q = createWalkCamera(owner, camera, 12, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(walkCameraSign(), -side) << "the next walk sways to the other side";
  EXPECT_EQ(static_cast<WalkCamWork*>(q->data)->stepCount, 12);
  // Entry 6 is the peak of a 12-frame walk, and under 20 frames y is divided by 20.
  EXPECT_NEAR(static_cast<WalkCamWork*>(q->data)->offset[6][1], 1.0f / 20.0f, 1e-6f);
}

TEST_F(CameraEffectTest, ATooLongWalkIsReportedAndKeepsToItsOffsets) {
  const u32 before = vost_assert_count();
  ProcessRecord* p = createWalkCamera(owner, camera, 45, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(vost_assert_count(), before + 1);
  auto* w = static_cast<WalkCamWork*>(p->data);
  EXPECT_EQ(w->stepCount, 28);
  // The peak lies at entry 15, so the wave is laid over 30 frames and not the 45 asked for, where
  // the sine there would be only 0.87. The last argument of 1 goes with the far smaller sway, a
  // thousandth.
  EXPECT_NEAR(w->offset[15][1], 1.0f / 1000.0f, 1e-6f);
  for (int i = 0; i < 40; ++i) Idle();
  EXPECT_EQ(searchProcessName("walk camera"), nullptr);
}

TEST_F(CameraEffectTest, NoWalkWhenTheOptionIsOff) {
  PDAConfigWork c{};
  SetPDAConfigWorkDefault(&c);
  c.cameraEffect2walk = 0;
  SetPDAConfigWork(&c);
  // With the option off no process is made at all, so callers have to expect null.
  EXPECT_EQ(createWalkCamera(owner, camera, 22, 0), nullptr);
  c.cameraEffect2walk = 1;
  SetPDAConfigWork(&c);
}

TEST_F(CameraEffectTest, ATurnDownReachesItsHeightOnItsLastFrameAndStaysThere) {
  putCam(0.25f, 0.0f, 0.5f);
  ProcessRecord* p = createTurndownCamera(owner, camera, 15, 1, -1.3f);
  ASSERT_NE(p, nullptr);
  // For 14 of the 15 frames the camera must still be above its goal; the 15th reaches it.
  for (int k = 1; k <= 14; ++k) {
    Idle();
    EXPECT_GT(cam().y, -1.3f) << k;
    // Kind 1 dips z on the way, from nothing at the start.
    if (k == 1) {
      EXPECT_EQ(cam().z, 0.5f);
    } else {
      EXPECT_LT(cam().z, 0.5f) << k;
    }
    EXPECT_EQ(cam().x, 0.25f);
  }
  Idle();
  EXPECT_FLOAT_EQ(cam().y, -1.3f);
  Idle();
  EXPECT_EQ(cam().x, 0.25f);
  // The frame after the arrival is compared exactly: x and z are back at their starting values and
  // y is the goal itself, with no rounding left over.
  EXPECT_EQ(cam().y, -1.3f);
  EXPECT_EQ(cam().z, 0.5f);
  Idle();
  Idle();
  EXPECT_EQ(searchProcessName("turndown camera"), nullptr);
  EXPECT_EQ(cam().y, -1.3f) << "the frame stays where the turn-down left it";
  // The effect still counts as on after its process has gone, unlike the dip after a jump, which
  // ends with 0.
  EXPECT_EQ(checkCameraEffectStat(), 1);
}

TEST_F(CameraEffectTest, TheDipAfterAJumpGoesDownAndComesBack) {
  putCam(0, 0, 0);
  ProcessRecord* p = createEffectAfterJump(owner);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "effect after jump");
  f32 lowest = 0.0f;
  int frames = 0;
  while (searchProcessName("effect after jump") && frames < 60) {
    Idle();
    ++frames;
    // Keeps the deepest point passed, since the camera is back at 0 when the loop ends.
    lowest = std::min(lowest, cam().y);
    if (frames == 10) {
      EXPECT_EQ(checkCameraEffectStat(), 1);
    }
  }
  // The loop gives up at 60 frames, so this also fails for a dip that never ends.
  EXPECT_LT(frames, 30);
  EXPECT_FLOAT_EQ(lowest, -0.4f);
  EXPECT_EQ(cam().y, 0.0f);
  EXPECT_EQ(checkCameraEffectStat(), 0);
}

}  // namespace
