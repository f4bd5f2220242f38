// The 3D fade and the screen blur on the running game: the fade's steps, its ends and refusals, and
// both drawn over a model (golden frames).
#include "dungeon/k_fade3d.h"
#include "dungeon/model_fixture.h"
#include "engine/core/rwcamera.h"
#include "golden.h"

namespace {

class Fade3dTest : public DungeonModelTest {
 protected:
  // A box standing before the camera, drawn.
  ProcessRecord* scene() {
    files.put("3D/DUNGEON/PACK/cm016.dff", rwwrite::clumpFile(dngtest::modelClump({})));
    ProcessRecord* p = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm016.dff", 1045);
    const RwV3d at{0.0f, -0.6f, 3.0f};
    k_dffSetTrans(p, &at);
    k_dffSetRotate(p, 3);
    k_dffSetStatus(p, DFF_ST_DRAW);
    return p;
  }
};

TEST_F(Fade3dTest, AFadeInFrom255StepsByItsShareAndStopsDrawing) {
  ProcessRecord* f = startFade3dProc(owner);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "fade draw");
  EXPECT_EQ(f->priority, 2079u);
  Fade3dWork* w = fade3dWork(f);
  EXPECT_EQ(w->runState, 1u);
  EXPECT_EQ(w->a, 0);
  fade3dOut(f, 1, 255);
  EXPECT_EQ(fade3dCheck(f), 1);
  Idle();
  EXPECT_EQ(w->a, 255);
  EXPECT_EQ(fade3dLevel(f), 255);
  EXPECT_EQ(fade3dCheck(f), 0);
  EXPECT_EQ(w->runState, 0u) << "the quad stays drawn";
  fade3dOut(f, 10, 200);  // not above the alpha: nothing
  EXPECT_EQ(fade3dCheck(f), 0);
  fade3dIn(f, 120, 0);
  EXPECT_EQ(w->step, 2.125f);
  for (int k = 1; k <= 119; ++k) {
    Idle();
    ASSERT_EQ(fade3dCheck(f), 1) << k;
    EXPECT_EQ(w->a, u8(255.0f - 2.125f * f32(k))) << k;
  }
  Idle();
  EXPECT_EQ(fade3dCheck(f), 0);
  EXPECT_EQ(w->a, 0);
  EXPECT_EQ(w->runState, 1u) << "no longer drawn";
  fade3dIn(f, 5, 0);  // not below the alpha: nothing
  EXPECT_EQ(fade3dCheck(f), 0);
  fade3dOut(f, 0, 90);  // no frames: the alpha at once, nothing else
  EXPECT_EQ(w->a, 90);
  EXPECT_EQ(w->runState, 1u);
}

TEST_F(Fade3dTest, HalfFadedTheSceneIsDarkenedButThereStill) {
  ProcessRecord* box = scene();
  ASSERT_GT(until_read(box), 0);
  ProcessRecord* f = startFade3dProc(owner);
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 2; ++i) Idle();
  const GsPicture clear = picture();
  fade3dOut(f, 1, 128);
  for (int i = 0; i < 3; ++i) Idle();
  ASSERT_EQ(fade3dWork(f)->a, 128);
  const GsPicture half = picture();
  ASSERT_EQ(half.rgba.size(), clear.rgba.size());
  // The box's centre is darker, but not black.
  const size_t centre = size_t(half.height / 2) * half.width + half.width / 2;
  const u32 before = clear.rgba[centre] & 0xFF, after = half.rgba[centre] & 0xFF;
  EXPECT_GT(before, 0u);
  EXPECT_LT(after, before);
  EXPECT_GT(after, 0u);
  EXPECT_GOLDEN("dungeon", "fade3d_alpha128", half.width, half.height, half.rgba);
}

TEST_F(Fade3dTest, TheBlurLaysTheLastPictureOverTheNew) {
  ProcessRecord* box = scene();
  ASSERT_GT(until_read(box), 0);
  ProcessRecord* b = k_createBlur(owner, 160);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->name, "effect blur");
  EXPECT_EQ(b->priority, 5229u);
  const BlurWork* w = static_cast<const BlurWork*>(b->data);
  EXPECT_EQ(w->v[2].x, f32(w->width));
  EXPECT_EQ(w->v[2].u, (f32(w->width) + 0.5f) / f32(w->display->width));
  // The box jumps up a little each frame: the blur leaves a trail below it.
  for (int i = 0; i < 8; ++i) {
    RwV3d up{0.0f, 0.08f, 0.0f};
    k_dffTrans(box, &up);
    Idle();
  }
  k_blurSetAlpha(b, 200);
  EXPECT_EQ(w->alpha, 200);
  Idle();
  const GsPicture p = picture();
  EXPECT_GOLDEN("dungeon", "blur_after_jump", p.width, p.height, p.rgba);
  killProcess(b);
  Idle();
}

}  // namespace
