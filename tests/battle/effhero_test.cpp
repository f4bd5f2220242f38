// The hero's screen effects and the effect pictures: the damage flash, the queued death, the status
// damage that turns into the death camera, and golden frames of an effect, the flash and the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "battle/d_effctl.h"
#include "battle/d_effhero.h"
#include "battle/d_fltcl.h"
#include "core/bare_game_fixture.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "golden.h"

namespace {

class HeroEffect : public BareGameTest {
 protected:
  void SetUp() override {
    BareGameTest::SetUp();
    hero = D_EFFHERO_StartProc(owner);
    ASSERT_NE(hero, nullptr);
    Idle();
  }
  void TearDown() override {
    if (hero) killProcess(hero);
    Idle();
    BareGameTest::TearDown();
  }
  EffHeroWork* w() { return D_EFFHERO_Work(hero); }
  FltclWork* filter() { return D_FLTCL_Work(w()->filter); }
  static GsPicture picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
  // An effect instance playing `at` the given distance in front of the camera, offset sideways.
  EffInstance* PlayInFront(s32 id, f32 distance, f32 side, f32 up) {
    D_EFFCTL_Load(id);
    for (int i = 0; i < 300 && D_EFFCTL_SyncLoad(id); ++i) Idle();
    auto* inst = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(id, 1));
    for (int i = 0; i < 300 && inst && D_EFFCTL_SyncInstance(inst); ++i) Idle();
    if (!inst) return nullptr;
    const RwMatrix* c = RwFrameGetLTM(RwCameraGetFrame(CameraA));
    // Turned to face the camera: the effect's front is its +z.
    RwMatrix m = *c;
    m.right = {-c->right.x, -c->right.y, -c->right.z};
    m.at = {-c->at.x, -c->at.y, -c->at.z};
    m.pos = {c->pos.x + c->at.x * distance + c->right.x * side + c->up.x * up,
             c->pos.y + c->at.y * distance + c->right.y * side + c->up.y * up,
             c->pos.z + c->at.z * distance + c->right.z * side + c->up.z * up};
    D_EFFCTL_Request(inst, 0, nullptr, &m);
    return inst;
  }
  ProcessRecord* hero = nullptr;
};

TEST_F(HeroEffect, TheDamageFlashLastsThirtyFramesWithANewRedEachFrame) {
  D_EFFHERO_DamageStart();
  EXPECT_EQ(D_EFFHERO_Sync(), 1);
  EXPECT_EQ(D_EFFHERO_GetMode(), u32(EFFHERO_MODE_DAMAGE));
  EXPECT_NE(filter()->flags & FLTCL_VISIBLE, 0u);
  std::set<int> reds;
  int frames = 0;
  while (D_EFFHERO_Sync() && frames < 100) {
    Idle();
    ++frames;
    if (!D_EFFHERO_Sync()) break;
    const RwRGBA c = filter()->material->color;
    EXPECT_GE(c.red, 64);
    EXPECT_LT(c.red, 192);
    EXPECT_EQ(c.alpha, 128);
    reds.insert(c.red);
  }
  EXPECT_EQ(frames, 30);
  EXPECT_GT(reds.size(), 10u) << "a new random red each frame";
  EXPECT_EQ(filter()->flags & FLTCL_VISIBLE, 0u);
  EXPECT_EQ(D_EFFHERO_GetMode(), 0u);
}

TEST_F(HeroEffect, ADeathAskedForDuringTheFlashStartsWhenTheFlashEnds) {
  D_EFFHERO_DamageStart();
  Idle();
  D_EFFHERO_DieStart();
  EXPECT_EQ(D_EFFHERO_GetMode(), u32(EFFHERO_MODE_DAMAGE));
  testing::internal::CaptureStderr();
  D_EFFHERO_DuckStart();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("hero effect 3 refused"), std::string::npos);
  int frames = 0;
  while (D_EFFHERO_GetMode() == EFFHERO_MODE_DAMAGE && frames < 100) {
    Idle();
    ++frames;
  }
  EXPECT_EQ(frames, 29);
  EXPECT_EQ(D_EFFHERO_GetMode(), u32(EFFHERO_MODE_DIE));
  EXPECT_EQ(D_EFFHERO_Sync(), 1);
  for (int i = 0; i < 300 && D_EFFHERO_Sync(); ++i) Idle();
  EXPECT_EQ(D_EFFHERO_Sync(), 0) << "the 4-second camera path ended";
}

TEST_F(HeroEffect, AStatusDamageWithTheDeathSignalTurnsIntoTheDeathCamera) {
  static int called;
  called = 0;
  D_EFFHERO_StatusDamageStart(0, [](ProcessRecord*) { ++called; });
  D_EFFHERO_SendDieSignal();
  int frames = 0;
  RwRGBA at30{};
  while (D_EFFHERO_Sync() && frames < 600) {
    Idle();
    ++frames;
    if (frames == 30) at30 = filter()->material->color;
  }
  EXPECT_EQ(called, 1);
  // The 30th frame shows the curves at 29/60 s: red between its keys at 0.3 s (0.8) and 1.0 s (1.0),
  // alpha rising to 1.0 at 0.5 s; green and blue zero.
  const f32 t = 29.0f / 60.0f;
  EXPECT_EQ(at30.red, u8(255.0f * (0.8f + 0.2f * (t - 0.3f) / 0.7f)));
  EXPECT_EQ(at30.green, 0);
  EXPECT_EQ(at30.blue, 0);
  EXPECT_EQ(at30.alpha, u8(255.0f * (t / 0.5f)));
  EXPECT_GE(frames, 60 + 240) << "busy until the camera path has ended";
  EXPECT_LE(frames, 60 + 242);
  EXPECT_EQ(filter()->flags & FLTCL_VISIBLE, 0u);
}

TEST_F(HeroEffect, GoldenFrames) {
  // The quest effect half way through its growth and its yellow fade (frame 10 of 20).
  EffInstance* ring = PlayInFront(44, 4.0f, 0.0f, 0.0f);
  ASSERT_NE(ring, nullptr);
  for (int i = 0; i < 10; ++i) Idle();
  GsPicture p = picture();
  EXPECT_GOLDEN("battle", "effect_half_scale_fade", p.width, p.height, p.rgba);
  for (int i = 0; i < 80 && D_EFFCTL_Sync(ring, 0); ++i) Idle();
  D_EFFCTL_ReleaseInstance(ring);
  D_EFFCTL_Release(44);
  // A grid of bomb balls round the view (they wait for a signal, so they stand still) is the scene
  // for the screen effects.
  D_EFFCTL_Load(203);
  for (int i = 0; i < 300 && D_EFFCTL_SyncLoad(203); ++i) Idle();
  auto* balls = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(203, 35));
  ASSERT_NE(balls, nullptr);
  for (int i = 0; i < 300 && D_EFFCTL_SyncInstance(balls); ++i) Idle();
  for (s32 k = 0; k < 35; ++k) {
    const f32 yaw = f32(k % 7 - 3) * 0.45f, pitch = f32(k / 7 - 2) * 0.5f;
    RwMatrix m;
    RwMatrixSetIdentity(&m);
    m.right = {-1, 0, 0};
    m.at = {0, 0, -1};
    m.pos = {5.0f * std::sin(yaw) * std::cos(pitch), 5.0f * std::sin(pitch), 5.0f * std::cos(yaw) * std::cos(pitch)};
    D_EFFCTL_Request(balls, k, nullptr, &m);
  }
  D_EFFHERO_DamageStart();
  for (int i = 0; i < 5; ++i) Idle();
  p = picture();
  EXPECT_GOLDEN("battle", "hero_damage_flash", p.width, p.height, p.rgba);
  for (int i = 0; i < 40 && D_EFFHERO_Sync(); ++i) Idle();
  D_EFFHERO_DieStart();
  for (int i = 0; i < 120; ++i) Idle();
  p = picture();
  EXPECT_GOLDEN("battle", "hero_death_camera_2s", p.width, p.height, p.rgba);
  for (int i = 0; i < 200 && D_EFFHERO_Sync(); ++i) Idle();
  D_EFFCTL_ReleaseInstance(balls);
  D_EFFCTL_Release(203);
}

}  // namespace
