// Model clones, user data and material alpha with its fades, on the running game.
#include <cmath>

#include "dungeon/model_fixture.h"
#include "state/vost_dat.h"

namespace {

constexpr const char* kLamp = "3D/DUNGEON/PACK/cm015.dff";

class DffCloneTest : public DungeonModelTest {
 protected:
  // The file must be in place before the controller asks for it. The record comes back with the
  // model still unread, so a test that needs the clump runs until_read first.
  ProcessRecord* lamp(const dngtest::ModelRecipe& recipe = {}) {
    files.put(kLamp, rwwrite::clumpFile(dngtest::modelClump(recipe)));
    return k_createDffCTL2(owner, kLamp, 1045);
  }
  // Looks only at the first atomic's first material, which is enough for a model with a single
  // material.
  static RpMaterial* material(RpClump* c) {
    RpAtomic* a = rwLLLinkGetData(rwLinkListGetFirstLLLink(&c->atomicList), RpAtomic, inClumpLink);
    return a->geometry->matList.materials[0];
  }
  static RwV3d pos(RpClump* c) { return RwFrameGetMatrix(RpClumpGetFrame(c))->pos; }
};

TEST_F(DffCloneTest, ClonesMadeBeforeTheLoadArePlacedAtItAndLaterOnesAtOnce) {
  ProcessRecord* p = lamp();
  // Ids count up from 1 and are given out even before there is a model to copy, so a script can
  // place a clone at once. Id 0 finds nothing.
  const s32 early = k_dffCreateClone(p);
  EXPECT_EQ(early, 1);
  EXPECT_EQ(k_dffGetCloneClump(p, early), nullptr) << "the copy waits for the model";
  const RwV3d a{2, 0, 4};
  k_dffSetTransClone(p, early, &a);
  k_dffSetRotate2Clone(p, early, 3);
  ASSERT_GT(until_read(p), 0);
  RpClump* c1 = k_dffGetCloneClump(p, early);
  ASSERT_NE(c1, nullptr);
  EXPECT_NE(c1, k_dffGetClump(p));
  EXPECT_EQ(pos(c1).x, 2.0f);
  EXPECT_EQ(pos(c1).z, 4.0f);
  RwMatrix want;
  // A clone's turn is the model's base turn followed by the direction's matrix, in that order;
  // swapping the factors would generally give another orientation.
  RwMatrixMultiply(&want, &k_dffBaseTurn, &k_dirMatrix[3]);
  EXPECT_NEAR(RwFrameGetMatrix(RpClumpGetFrame(c1))->at.x, want.at.x, 1e-6f);
  EXPECT_NEAR(RwFrameGetMatrix(RpClumpGetFrame(c1))->up.z, want.up.z, 1e-6f);

  const s32 late = k_dffCreateClone(p);
  EXPECT_EQ(late, 2);
  ASSERT_NE(k_dffGetCloneClump(p, late), nullptr) << "copied at once";
  const RwV3d b{-6, 0, 8};
  k_dffSetTransClone(p, late, &b);
  EXPECT_EQ(pos(k_dffGetCloneClump(p, late)).x, -6.0f);
  EXPECT_EQ(k_dffGetCloneNum(p), 2);
  EXPECT_EQ(k_dffGetCloneClump(p, 7), nullptr);
  EXPECT_EQ(k_dffSearchCloneList(p, 0), nullptr);
  // Unknown ids change nothing.
  k_dffSetTransClone(p, 7, &b);
  k_dffSetCBuffIdClone(p, 7, 20);
  EXPECT_EQ(pos(c1).x, 2.0f);
}

TEST_F(DffCloneTest, DeletingTheModelFreesItsClonesAndTheirObjectSlots) {
  ProcessRecord* p = lamp();
  ASSERT_GT(until_read(p), 0);
  const s32 a = k_dffCreateClone(p), b = k_dffCreateClone(p);
  k_dffSetCBuffIdClone(p, a, 20);
  k_dffSetCBuffIdClone(p, b, 5);  // below the object range: not the clone's to clear
  // Both slots are marked as existing first, so that the deletion has something to clear in one
  // and something to leave alone in the other.
  St_SetExist(20, 1);
  St_SetExist(5, 1);
  ASSERT_EQ(St_GetExist(20), 1);
  killProcess(p);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(St_GetExist(20), 0);
  EXPECT_EQ(St_GetExist(5), 1);
  // The deletion leaves slot 5 set, so the test clears it itself and the mark does not stay in the
  // shared state.
  St_SetExist(5, 0);
}

TEST_F(DffCloneTest, UserDataIsAZeroedBlockOwnedByTheModel) {
  ProcessRecord* p = lamp();
  EXPECT_EQ(k_dffGetUsrData(p), nullptr);
  auto* u = static_cast<u8*>(k_dffCreateUsrData(p, 32));
  ASSERT_NE(u, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(u[i], 0) << i;
  u[3] = 9;
  EXPECT_EQ(k_dffGetUsrData(p), u);
  // A second request replaces the block: the model now hands out the new one, zeroed again, and
  // the 9 written before is not carried over. Pointers to the earlier block must not be used after
  // this.
  auto* again = static_cast<u8*>(k_dffCreateUsrData(p, 8));
  EXPECT_EQ(k_dffGetUsrData(p), again);
  EXPECT_EQ(again[0], 0);
}

// The product is cut, not rounded: 255 x 0.5 = 127.5 gives 127 and 200 x 0.999 = 199.8 gives 199.
// Results outside 0..255 are held at the nearer end, and a ratio that is not a number gives 0, a
// case that comparisons alone can miss because each of them is false for it.
TEST(DffAlphaTest, ScalingAnAlphaTruncatesAndStaysInItsByte) {
  struct Case {
    u8 saved;
    f32 ratio;
    u8 want;
  } cases[] = {
      {255, 1.0f, 255}, {255, 0.5f, 127}, {200, 0.999f, 199}, {0, 0.7f, 0},
      {200, 1.5f, 255},  // would wrap to 44 in a byte
      {100, -0.5f, 0},   {100, std::nanf(""), 0}, {100, INFINITY, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(k_dffScaleAlpha(c.saved, c.ratio), c.want) << int(c.saved) << " x " << c.ratio;
}

TEST_F(DffCloneTest, AnAlphaRatioScalesEverySavedColourAndTurnsModulationOn) {
  dngtest::ModelRecipe recipe;
  // The model starts without the flag that makes RenderWare apply material colours, since
  // otherwise an alpha change would not show and the switch could not be seen to happen.
  recipe.modulate = false;
  recipe.rgba = {10, 20, 30, 240};
  ProcessRecord* p = lamp(recipe);
  ASSERT_GT(until_read(p), 0);
  RpClump* c = k_dffGetClump(p);
  RpAtomic* at = rwLLLinkGetData(rwLinkListGetFirstLLLink(&c->atomicList), RpAtomic, inClumpLink);
  EXPECT_EQ(at->geometry->flags & rpGEOMETRYMODULATEMATERIALCOLOR, 0u);
  testing::internal::CaptureStdout();
  k_dffSetMaterialAlphaRatio(p, 0.5f);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "---> change material flag!! + rpGEOMETRYMODULATEMATERIALCOLOR <3D/DUNGEON/PACK/cm015>"),
            std::string::npos);
  EXPECT_NE(at->geometry->flags & rpGEOMETRYMODULATEMATERIALCOLOR, 0u);
  EXPECT_EQ(material(c)->color.alpha, 120);
  EXPECT_EQ(material(c)->color.red, 10);
  // 240 x 0.5 gave 120 above. Scaling that 120 by 1.0 would leave it at 120, so getting 240 back
  // shows that each ratio is applied to the colour saved from the file.
  k_dffSetMaterialAlphaRatio(p, 1.0f);
  EXPECT_EQ(material(c)->color.alpha, 240) << "from the saved colour, not the last one";
  EXPECT_EQ(k_dffGetCtl(p)->materialCount, 1);
}

TEST_F(DffCloneTest, AFadeReachesItsTargetOnItsLastFrameAndEndsTwoLater) {
  ProcessRecord* p = lamp();
  ASSERT_GT(until_read(p), 0);
  k_dffSetStatus(p, DFF_ST_DRAW);
  EXPECT_EQ(k_dffFadeMaterialAlpha(p, 30, 0.0f), 1);
  EXPECT_EQ(k_dffFadeMaterialAlpha(p, 5, 1.0f), 0) << "one fade at a time";
  EXPECT_EQ(k_dffCheckFadeMaterialAlpha(p), 1);
  RpMaterial* m = material(k_dffGetClump(p));
  for (int k = 1; k <= 30; ++k) {
    // On the first frame 255 x 29/30 = 246.5 is stored as 246, which reads back as about 0.965
    // instead of 0.967. The error only pulls the ratio down, hence the tight upper bound and a
    // lower one of about one frame's step.
    Idle();
    const f32 ratio = k_dffGetCtl(p)->alphaRatio;
    if (k < 30) {
      // Read back from the truncated byte each frame, the steps fall a little short of even.
      EXPECT_NEAR(ratio, 1.0f - f32(k) / 30.0f, 0.035f) << k;
      EXPECT_LE(ratio, 1.0f - f32(k) / 30.0f + 1e-6f) << k;
    } else {
      EXPECT_EQ(ratio, 0.0f);
      EXPECT_EQ(m->color.alpha, 0);
    }
  }
  // Counts the frames after the one that reached the target. If the fade does not clear within
  // five, this stays 0 and the check below fails as well.
  int cleared = 0;
  for (int i = 1; i <= 5 && !cleared; ++i) {
    Idle();
    if (!k_dffCheckFadeMaterialAlpha(p)) cleared = i;
  }
  EXPECT_GE(cleared, 2);
  EXPECT_EQ(k_dffGetCtl(p)->alphaRatio, 0.0f);
  Idle();
  Idle();
  EXPECT_EQ(searchProcessName("dff fade CTL"), nullptr);
  EXPECT_EQ(k_dffFadeMaterialAlpha(p, 0, 1.0f), 1) << "a new fade once the last has ended";
  Idle();
  EXPECT_EQ(m->color.alpha, 255) << "a fade of 0 frames sets its target at once";
}

TEST_F(DffCloneTest, AFadeFromAnInvisibleColourStillEndsOnItsTarget) {
  dngtest::ModelRecipe recipe;
  // With a saved alpha of 0 the ratio cannot be worked out from the byte, as that would divide 0
  // by 0. The fade must still end with its ratio at 0.25, while the byte stays 0 because 0 x 0.25
  // is 0.
  recipe.rgba = {255, 255, 255, 0};
  ProcessRecord* p = lamp(recipe);
  ASSERT_GT(until_read(p), 0);
  EXPECT_EQ(k_dffFadeMaterialAlpha(p, 3, 0.25f), 1);
  for (int i = 0; i < 6; ++i) Idle();
  EXPECT_EQ(k_dffGetCtl(p)->alphaRatio, 0.25f);
  EXPECT_EQ(material(k_dffGetClump(p))->color.alpha, 0);
}

// A play asked of a model with nothing to play ends, so that a script's wait for it goes on: a model
// without a skeleton ends it on its first drawn frame, and a model whose file could not be read
// never takes it (asked before the read failed or after).
TEST_F(DffCloneTest, APlayWithNothingToPlayEndsAtOnce) {
  ProcessRecord* p = lamp();
  ASSERT_GT(until_read(p), 0);
  k_dffSetStatus(p, DFF_ST_DRAW | DFF_ST_ANIM);
  EXPECT_TRUE(k_dffGetStatus(p) & DFF_ST_ANIM);
  Idle();
  EXPECT_FALSE(k_dffGetStatus(p) & DFF_ST_ANIM) << "a model without a skeleton has nothing to play";
  EXPECT_TRUE(k_dffGetStatus(p) & DFF_ST_DRAW);
  // Only the loop is asked for, yet the ANIM bit comes with it and, unlike that of a one-shot
  // play, is not cleared when there is nothing to play.
  k_dffSetStatus(p, DFF_ST_LOOP);
  Idle();
  EXPECT_TRUE(k_dffGetStatus(p) & DFF_ST_ANIM) << "a loop keeps its bit";

  constexpr const char* kBroken = "3D/DUNGEON/PACK/cm016.dff";
  files.put(kBroken, std::vector<u8>(64, 0xEE));
  ProcessRecord* q = k_createDffCTL2(owner, kBroken, 1045);
  k_dffSetStatus(q, DFF_ST_DRAW | DFF_ST_ANIM);  // stored while the file is read
  // The wait is limited to 30 frames, so a load that hangs fails the next check instead of
  // blocking the run.
  for (int i = 0; i < 30 && k_dffGetCtl(q)->state != 10; ++i) Idle();
  ASSERT_EQ(k_dffGetCtl(q)->state, 10) << "the file is refused";
  EXPECT_FALSE(k_dffGetStatus(q) & (DFF_ST_ANIM | DFF_REQ_STATUS));
  k_dffSetStatus(q, DFF_ST_ANIM);
  EXPECT_FALSE(k_dffGetStatus(q) & DFF_ST_ANIM);
}

}  // namespace
