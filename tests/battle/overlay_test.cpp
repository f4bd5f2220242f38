// The battle overlays drawn in 3D: target shadows and floating damage numbers, with their golden frames.
#include <gtest/gtest.h>

#include "battle/d_effdmg.h"
#include "battle/d_shdctl.h"
#include "core/bare_game_fixture.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "golden.h"

namespace {

// Digits come out lowest first and the return value is how many there are. 123456 gives 6, 5, 4,
// 3, 2 and loses its leading 1; 0 still counts as one digit, and a negative value is shown as a
// single 0.
TEST(DamageDigits, TheLowestFiveDigitsAreShown) {
  struct Case {
    s32 value, n;
    s32 digits[5];
  } cases[] = {{0, 1, {0}}, {7, 1, {7}}, {10, 2, {0, 1}}, {23456, 5, {6, 5, 4, 3, 2}}, {123456, 5, {6, 5, 4, 3, 2}},
               {99999, 5, {9, 9, 9, 9, 9}}, {-3, 1, {0}}};
  for (const Case& c : cases) {
    s32 d[5] = {-1, -1, -1, -1, -1};
    ASSERT_EQ(D_EFFDMG_Digits(c.value, d), c.n) << c.value;
    for (s32 i = 0; i < c.n; ++i) EXPECT_EQ(d[i], c.digits[i]) << c.value << " digit " << i;
  }
}

class Overlays : public BareGameTest {
 protected:
  static GsPicture picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
};

TEST_F(Overlays, DamageNumbersPopFadeAndGoAtTheTwentyFirstUpdate) {
  ProcessRecord* dmg = D_EFFDMG_StartProc(owner);
  ASSERT_NE(dmg, nullptr);
  const RwV3d far = {0.0f, 0.0f, 8.0f};
  testing::internal::CaptureStdout();
  // The font has not finished loading yet, so the request is thrown out instead of being kept for
  // later: Sync still reports 0 afterwards.
  D_EFFDMG_Request(dmg, &far, 5, 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("effdmg: !! warning !! throw out request.\n"), std::string::npos);
  EXPECT_EQ(D_EFFDMG_Sync(dmg), 0);
  // Bounded, so that a load that never ends fails at the next assertion instead of hanging the
  // run.
  for (int i = 0; i < 300 && D_EFFDMG_SyncLoad(dmg); ++i) Idle();
  ASSERT_EQ(D_EFFDMG_SyncLoad(dmg), 0);
  EffDmgWork* w = D_EFFDMG_Work(dmg);
  ASSERT_NE(w->texture, nullptr) << "dm_font";
  D_EFFDMG_Request(dmg, &far, 7, 2);
  EXPECT_EQ(D_EFFDMG_Sync(dmg), 1);
  // Brought onto the plane one unit in front of the camera, along the same line of sight.
  EXPECT_NEAR(RwFrameGetMatrix(RpAtomicGetFrame(w->slot[0].atomic))->pos.z, 1.0f, 1e-5f);
  int updates = 0;
  while (D_EFFDMG_Sync(dmg) && updates < 60) {
    Idle();
    ++updates;
  }
  EXPECT_EQ(updates, 21);
  // One request more than there are slots, with no frame in between, so no number can run out and
  // free a slot. Bit 0 of a slot's flags marks it as taken.
  for (int i = 0; i < EFFDMG_SLOTS + 1; ++i) D_EFFDMG_Request(dmg, &far, i, 0);
  int active = 0;
  for (const EffDmgSlot& s : w->slot) active += s.flags & 1;
  EXPECT_EQ(active, EFFDMG_SLOTS) << "a sixteenth is dropped";
  killProcess(dmg);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(searchProcessName("D_EFFDMG"), nullptr);
}

TEST_F(Overlays, GoldenDamageNumbersAndAShadow) {
  ProcessRecord* dmg = D_EFFDMG_StartProc(owner);
  ProcessRecord* shd = D_SHDCTL_StartProc(owner);
  ASSERT_NE(dmg, nullptr);
  ASSERT_NE(shd, nullptr);
  for (int i = 0; i < 300 && (D_EFFDMG_SyncLoad(dmg) || !(D_SHDCTL_Work(shd)->flags & SHDCTL_READY)); ++i) Idle();
  ASSERT_NE(D_SHDCTL_Work(shd)->texture, nullptr) << "syadou";
  const RwV3d left = {-1.2f, 0.3f, 4.0f}, right = {1.0f, -0.4f, 4.0f};
  D_EFFDMG_Request(dmg, &left, 7, 2);
  D_EFFDMG_Request(dmg, &right, 23456, 0);
  // Well short of the twenty-first update at which a number goes, so both are still on the
  // picture.
  for (int i = 0; i < 15; ++i) Idle();
  GsPicture p = picture();
  EXPECT_GOLDEN("battle", "damage_numbers_7_23456", p.width, p.height, p.rgba);
  // Lets the numbers run out first, to keep them off the shadow picture.
  for (int i = 0; i < 30 && D_EFFDMG_Sync(dmg); ++i) Idle();
  // Three shadows laid facing the camera; the middle one is released, the last made invisible.
  Shadow* s[3];
  for (int k = 0; k < 3; ++k) {
    s[k] = D_SHDCTL_CreateShadow(shd, 0.6f);
    ASSERT_NE(s[k], nullptr);
    // k = 0, 1, 2 gives x = -1.6, 0 and 1.6.
    const RwV3d at = {1.6f * f32(k - 1), -0.5f, 4.0f};
    RwFrameTranslate(D_SHDCTL_GetShadowFrame(s[k]), &at, rwCOMBINEREPLACE);
  }
  // Taking out the middle one must link s[0] straight to s[2]; the head shows that the list starts
  // with the shadow made first.
  D_SHDCTL_ReleaseShadow(s[1]);
  EXPECT_EQ(D_SHDCTL_Work(shd)->head, s[0]);
  EXPECT_EQ(s[0]->next, s[2]) << "the order of the others is kept";
  // An alpha of 0 does not release the shadow: s[2] stays in the list and is released by hand
  // below, while the golden frame is left with s[0] alone.
  D_SHDCTL_SetAlpha(s[2], 0);
  // Over a light background, as over a floor.
  const RwRGBA bg = vostBgColorA;
  vostBgColorA = RwRGBA{168, 172, 180, 255};
  for (int i = 0; i < 3; ++i) Idle();
  p = picture();
  // The colour is a global that outlives the test, so it is put back as soon as the picture is
  // taken.
  vostBgColorA = bg;
  EXPECT_GOLDEN("battle", "target_shadow", p.width, p.height, p.rgba);
  D_SHDCTL_ReleaseShadow(s[0]);
  D_SHDCTL_ReleaseShadow(s[2]);
  killProcess(shd);
  killProcess(dmg);
  Idle();
}

// An enemy may come in while the shadow texture is still being read: its shadow takes the texture
// once it has come.
TEST_F(Overlays, AShadowMadeBeforeTheTextureTakesIt) {
  ProcessRecord* shd = D_SHDCTL_StartProc(owner);
  ASSERT_NE(shd, nullptr);
  Shadow* early = D_SHDCTL_CreateShadow(shd, 0.6f);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->material->texture, nullptr);
  for (int i = 0; i < 300 && !(D_SHDCTL_Work(shd)->flags & SHDCTL_READY); ++i) Idle();
  ASSERT_NE(D_SHDCTL_Work(shd)->texture, nullptr);
  // Nothing in this test touches the material, so the controller itself must hand the texture to
  // shadows that already exist.
  EXPECT_EQ(early->material->texture, D_SHDCTL_Work(shd)->texture);
  D_SHDCTL_ReleaseShadow(early);
  killProcess(shd);
  Idle();
}

}  // namespace
