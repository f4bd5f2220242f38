// The dungeon model controller on the running game: its load, the requests stored before it, its
// one-shot and looping animations, the morph cycle, UV animation and its failures.
#include "dungeon/model_fixture.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rpuvanim.h"
#include "core/h_rwwrap.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"

namespace {

constexpr const char* kBox = "3D/DUNGEON/PACK/cm012";

class DffCtlTest : public DungeonModelTest {
 protected:
  // A box model with animations _00.._02 (1.0, 0.5 and 2.0 seconds, rising 1, 2 and 3 units).
  void putBox(const dngtest::ModelRecipe& recipe = {}, const std::vector<int>& anims = {0, 1, 2}) {
    files.put(std::string(kBox) + ".dff", rwwrite::clumpFile(dngtest::modelClump(recipe)));
    const float durations[3] = {1.0f, 0.5f, 2.0f};
    for (int n : anims)
      files.put(std::string(kBox) + "_0" + std::to_string(n) + ".anm",
                dngtest::riseAnimation(durations[n], float(n + 1)));
  }
  ProcessRecord* box() { return k_createDffCTL2(owner, (std::string(kBox) + ".dff").c_str(), 1045); }
  // The height the hierarchy put the box's node at.
  static float nodeY(ProcessRecord* p) { return RwFrameGetMatrix(RpClumpGetFrame(k_dffGetClump(p))->child)->pos.y; }
};

// Only the last extension is cut, so dr3.x.dff keeps its .x, and a name without a dot stays whole.
// The digits are read as decimal in spite of a leading zero: al0400 gives 400, where octal would
// give 256. No model is waited for, so id and name come from the path alone.
TEST_F(DffCtlTest, ANameGivesItsIdAndThePathWithoutItsExtension) {
  struct Case {
    const char* file;
    s32 id;
    const char* name;
  } cases[] = {
      {"3D/DUNGEON/PACK/cm012.dff", 12, "3D/DUNGEON/PACK/cm012"},
      {"3D/DUNGEON/PACK/dr3.x.dff", 0, "3D/DUNGEON/PACK/dr3.x"},
      {"3D/DUNGEON/PACK/drh.dff", 0, "3D/DUNGEON/PACK/drh"},
      {"al0400.dff", 400, "al0400"},
      {"noext", 0, "noext"},
  };
  for (const Case& c : cases) {
    ProcessRecord* p = k_createDffCTL2(owner, c.file, 1045);
    ASSERT_NE(p, nullptr) << c.file;
    EXPECT_STREQ(p->name, "DFF CTL");
    EXPECT_EQ(p->priority, 1045u);
    EXPECT_EQ(k_dffGetId(p), c.id) << c.file;
    EXPECT_STREQ(k_dffGetCtl(p)->name, c.name) << c.file;
    killProcess(p);
  }
}

TEST_F(DffCtlTest, RequestsBeforeTheLoadAreCarriedOutInOrderAtIt) {
  putBox();
  ProcessRecord* p = box();
  const RwV3d at{4.0f, 0.0f, -6.0f};
  k_dffSetTrans(p, &at);
  k_dffSetRotate(p, 0);
  k_dffSetRotate2(p, 1);  // both rotations share one direction: the second's
  EXPECT_EQ(k_dffSetCurrentAnim(p, 2), 1);
  k_dffSetAnimKeyFrame(p, 0.5f);
  k_dffSetStatus(p, 0x8840);
  // The key frame still reads 0 while its request is pending, but the position reads back at once
  // from the stored request.
  EXPECT_EQ(k_dffGetAnimKeyFrame(p), 0.0f);
  RwV3d stored{};
  k_dffGetTrans(&stored, p);
  EXPECT_EQ(stored.x, 4.0f);
  // The mask keeps the top ten bits, where requests are held. Each of the six kinds made above
  // must have its own bit set, and the same mask must read 0 once the load has carried them out.
  EXPECT_EQ(k_dffGetStatus(p) & 0xFFC00000u,
            DFF_REQ_TRANS | DFF_REQ_ROTATE | DFF_REQ_ROTATE2 | DFF_REQ_ANIM | DFF_REQ_KEYFRAME | DFF_REQ_STATUS);
  ASSERT_GT(until_read(p), 0);
  DffCtl* d = k_dffGetCtl(p);
  EXPECT_EQ(k_dffGetStatus(p) & 0xFFC00000u, 0u);
  // The expected value is the requested 0x8840 plus the low bit, which the request did not
  // contain.
  EXPECT_EQ(k_dffGetStatus(p) & 0x8847u, 0x8841u);
  EXPECT_EQ(d->animCount, 3);
  EXPECT_EQ(d->currentAnim, 2);
  // The status, carried out after the key frame, started animation 2 over from 0: its first drawn
  // frame (the one that carried the requests out) showed time 0, and the clock then made one step.
  EXPECT_EQ(d->animTime, 0.016666665f);
  RwFrame* f = k_dffGetFrame(p);
  RwMatrix want;
  RwMatrixMultiply(&want, &k_dffBaseTurn, &k_dirMatrix[1]);
  const RwMatrix* m = RwFrameGetMatrix(f);
  EXPECT_EQ(m->pos.x, 4.0f);
  EXPECT_EQ(m->pos.z, -6.0f);
  EXPECT_NEAR(m->right.x, want.right.x, 1e-6f);
  EXPECT_NEAR(m->right.z, want.right.z, 1e-6f);
  EXPECT_NEAR(m->up.y, want.up.y, 1e-6f);
  EXPECT_NEAR(m->at.x, want.at.x, 1e-6f);
  Idle();
  // The sum is written as the clock makes it, one step of a sixtieth of a second at a time, so the
  // comparison can be exact.
  EXPECT_EQ(d->animTime, 0.016666665f + 0.016666665f);
}

// Animation 1 lasts 0.5 s, which is 30 steps of a sixtieth. Adding up rounded steps can land just
// short of the end, so a 31st frame is allowed. The time is then set exactly on the end, which is
// why the key frames are compared with 1 and 0 without a tolerance.
TEST_F(DffCtlTest, AOneShotEndsExactlyOnItsEndsForwardAndBackward) {
  putBox();
  ProcessRecord* fwd = box();
  ProcessRecord* back = box();
  ASSERT_GT(until_read(fwd), 0);
  ASSERT_GT(until_read(back), 0);
  k_dffSetCurrentAnim(fwd, 1);  // 0.5 s: 30 frames
  k_dffSetStatus(fwd, DFF_ST_DRAW | DFF_ST_ANIM | DFF_ST_HIDE_AT_END);
  k_dffSetCurrentAnim(back, 1);
  k_dffSetStatus(back, DFF_ST_DRAW | DFF_ST_ANIM | DFF_ST_REVERSE);
  // The key frame is a fraction of the length, not seconds: 1.0 here stands for 0.5 s. Starting a
  // reversed play puts the model at its end.
  EXPECT_EQ(k_dffGetAnimKeyFrame(back), 1.0f);
  int fwdEnd = 0, backEnd = 0;
  for (int i = 1; i <= 40; ++i) {
    Idle();
    // Keeps the first frame on which the play was over; 0 means it is still running.
    if (!fwdEnd && !(k_dffGetStatus(fwd) & DFF_ST_ANIM)) fwdEnd = i;
    if (!backEnd && !(k_dffGetStatus(back) & DFF_ST_ANIM)) backEnd = i;
  }
  EXPECT_GE(fwdEnd, 30);
  EXPECT_LE(fwdEnd, 31);
  EXPECT_EQ(backEnd, fwdEnd);
  EXPECT_EQ(k_dffGetAnimKeyFrame(fwd), 1.0f);
  EXPECT_EQ(k_dffGetStatus(fwd) & (DFF_ST_DRAW | DFF_ST_HIDE_AT_END), 0u) << "hidden at its end";
  EXPECT_EQ(k_dffGetAnimKeyFrame(back), 0.0f);
  EXPECT_EQ(k_dffGetStatus(back) & (DFF_ST_DRAW | DFF_ST_REVERSE), DFF_ST_DRAW) << "stays drawn";
  // Animation 1 rises 2 units, so the node stands at 2 after the forward play and at 0 after the
  // backward one.
  EXPECT_NEAR(nodeY(fwd), 2.0f, 1e-5f);
  EXPECT_NEAR(nodeY(back), 0.0f, 1e-5f);
}

TEST_F(DffCtlTest, ALoopWrapsForwardAndRunsBelowZeroBackward) {
  putBox();
  ProcessRecord* fwd = box();
  ProcessRecord* back = box();
  ASSERT_GT(until_read(fwd), 0);
  ASSERT_GT(until_read(back), 0);
  k_dffSetCurrentAnim(fwd, 1);
  k_dffSetStatus(fwd, DFF_ST_DRAW | DFF_ST_LOOP);
  k_dffSetCurrentAnim(back, 1);
  k_dffSetStatus(back, DFF_ST_DRAW | DFF_ST_LOOP | DFF_ST_REVERSE);
  float last = 0.0f, wrapped = -1;
  for (int i = 1; i <= 45; ++i) {
    Idle();
    const float t = k_dffGetCtl(fwd)->animTime;
    // The time can only drop where the loop wraps. In 45 frames, 0.75 s, that happens once for a
    // length of 0.5 s, close to frame 30.
    if (t < last) wrapped = float(i);
    last = t;
    EXPECT_LT(t, 0.5f);
    EXPECT_GE(t, 0.0f);
  }
  EXPECT_GE(wrapped, 30.0f);
  EXPECT_LE(wrapped, 31.0f);
  EXPECT_NE(k_dffGetStatus(fwd) & DFF_ST_ANIM, 0u);
  // Backward from the end, 45 frames (0.75 s): a quarter second below the start.
  EXPECT_NEAR(k_dffGetAnimKeyFrame(back), -0.5f, 1e-4f);
}

TEST_F(DffCtlTest, HoldAndHiddenModelsDoNotAdvance) {
  dngtest::ModelRecipe recipe;
  // Morph targets are added so that both clocks, the skeleton's and the morph's, can be seen to
  // stand still.
  recipe.morphTargets = 3;
  putBox(recipe);
  ProcessRecord* held = box();
  ProcessRecord* hidden = box();
  ASSERT_GT(until_read(held), 0);
  ASSERT_GT(until_read(hidden), 0);
  // One model is drawn but held, the other is running but not drawn. Either is enough to stop both
  // clocks, though the two end up in different states, 8 and 7.
  k_dffSetStatus(held, DFF_ST_DRAW | DFF_ST_ANIM | DFF_ST_HOLD | DFF_ST_MORPH_RUN);
  k_dffSetStatus(hidden, DFF_ST_ANIM | DFF_ST_MORPH_RUN);
  for (int i = 0; i < 10; ++i) Idle();
  for (ProcessRecord* p : {held, hidden}) {
    EXPECT_EQ(k_dffGetCtl(p)->animTime, 0.0f);
    RpAtomic* a = rwLLLinkGetData(rwLinkListGetFirstLLLink(&k_dffGetClump(p)->atomicList), RpAtomic, inClumpLink);
    EXPECT_EQ(RWPLUGINOFFSET(RpMorphAtomicExt, a, atomicAnimOffset)->time, 0.0f);
  }
  EXPECT_EQ(k_dffGetCtl(hidden)->state, 7);
  EXPECT_EQ(k_dffGetCtl(held)->state, 8);
}

TEST_F(DffCtlTest, TheMorphCycleRunsThroughEveryTargetOnceUnlessLooped) {
  dngtest::ModelRecipe recipe;
  recipe.morphTargets = 3;  // two interpolators
  putBox(recipe, {});
  ProcessRecord* once = box();
  ProcessRecord* loop = box();
  // The cycle length is given before the model is read, so it has to be kept until the morph data
  // is there. Twelve frames over two interpolators make six frames each.
  k_dffSetMorphCycle(once, 12);
  k_dffSetMorphCycle(loop, 12);
  ASSERT_GT(until_read(once), 0);
  ASSERT_GT(until_read(loop), 0);
  // No animation files were put for this model, so the morph bit is set without the HANIM bit.
  EXPECT_EQ(k_dffGetStatus(once) & (DFF_ST_HANIM | DFF_ST_MORPH), DFF_ST_MORPH);
  k_dffSetStatus(once, DFF_ST_DRAW | DFF_ST_MORPH_RUN);
  k_dffSetStatus(loop, DFF_ST_DRAW | DFF_ST_MORPH_LOOP);
  std::vector<int> seen;
  int end = 0;
  for (int i = 1; i <= 30; ++i) {
    Idle();
    RpAtomic* a = rwLLLinkGetData(rwLinkListGetFirstLLLink(&k_dffGetClump(once)->atomicList), RpAtomic, inClumpLink);
    seen.push_back(RpMorphAtomicGetCurrentInterpolator(a));
    if (!end && !(k_dffGetStatus(once) & DFF_ST_MORPH_RUN)) end = i;
  }
  // Six frames on each interpolator (0.1 s), then back at 0, where the cycle stops.
  EXPECT_GE(end, 12);
  EXPECT_LE(end, 14);
  // The list starts with frame 1, so entry 8 is frame 9, in the middle of the second
  // interpolator's six frames. The last entry is taken long after the end and shows the cycle
  // resting on the first one.
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[8], 1);
  EXPECT_EQ(seen.back(), 0);
  EXPECT_NE(k_dffGetStatus(loop) & DFF_ST_MORPH_RUN, 0u) << "a looped cycle goes on";
}

TEST_F(DffCtlTest, ASelectionInAGapOfTheFilesDoesNotMoveTheSkeleton) {
  // Files 0 and 2 exist, so the count is 2 while the slots keep the files' own numbers. Number 2
  // is therefore refused although its file was read, and number 1 is accepted although its slot is
  // empty. Playing the empty slot must leave the time at 0.
  putBox({}, {0, 2});
  ProcessRecord* p = box();
  ASSERT_GT(until_read(p), 0);
  EXPECT_EQ(k_dffGetCtl(p)->animCount, 2);
  EXPECT_EQ(k_dffSetCurrentAnim(p, 2), 0) << "2 is not below the count";
  EXPECT_EQ(k_dffSetCurrentAnim(p, 1), 1);
  k_dffSetStatus(p, DFF_ST_DRAW | DFF_ST_ANIM);
  for (int i = 0; i < 5; ++i) Idle();
  EXPECT_EQ(k_dffGetCtl(p)->animTime, 0.0f);
  EXPECT_EQ(k_dffGetAnimKeyFrame(p), 0.0f);
}

TEST_F(DffCtlTest, AnimationsWithoutAHierarchyAreKeptButNotPlayed) {
  dngtest::ModelRecipe recipe;
  recipe.hierarchy = false;
  putBox(recipe);
  ProcessRecord* p = box();
  ASSERT_GT(until_read(p), 0);
  // The files are still read and counted when the clump has no hierarchy to play them on, so a
  // count above 0 does not mean that the model can be animated. The HANIM bit tells that.
  EXPECT_EQ(k_dffGetCtl(p)->animCount, 3);
  EXPECT_EQ(k_dffGetStatus(p) & DFF_ST_HANIM, 0u);
  k_dffSetStatus(p, DFF_ST_DRAW | DFF_ST_ANIM);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(k_dffGetAnimKeyFrame(p), 0.0f);
}

TEST_F(DffCtlTest, EachModelBindsTheUvDictionaryItReadItself) {
  // Two models read in the same frame, each with a dictionary holding an animation of the same name.
  dngtest::ModelRecipe recipe;
  // Both materials ask for the same name, so the name cannot tell which dictionary was used. The
  // lengths, 1 and 3 seconds, can: a model bound to the other one's dictionary would show the
  // wrong duration.
  recipe.uvSlots = {"shine"};
  files.put("3D/DUNGEON/PACK/cm020.dff", rwwrite::clumpFile(dngtest::modelClump(recipe)));
  files.put("3D/DUNGEON/PACK/cm020_00.uva", dngtest::uvDictionary("shine", 1.0f));
  files.put("3D/DUNGEON/PACK/cm021.dff", rwwrite::clumpFile(dngtest::modelClump(recipe)));
  files.put("3D/DUNGEON/PACK/cm021_00.uva", dngtest::uvDictionary("shine", 3.0f));
  ProcessRecord* a = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm020.dff", 1045);
  ProcessRecord* b = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm021.dff", 1045);
  ASSERT_GT(until_read(a), 0);
  ASSERT_GT(until_read(b), 0);
  const float want[2] = {1.0f, 3.0f};
  int i = 0;
  for (ProcessRecord* p : {a, b}) {
    EXPECT_NE(k_dffGetStatus(p) & DFF_ST_UVANIM, 0u);
    RpAtomic* at = rwLLLinkGetData(rwLinkListGetFirstLLLink(&k_dffGetClump(p)->atomicList), RpAtomic, inClumpLink);
    RpMaterial* m = at->geometry->matList.materials[0];
    ASSERT_TRUE(RpMaterialUVAnimExists(m));
    RtAnimInterpolator* ip = RpMaterialUVAnimGetInterpolator(m, 0);
    ASSERT_NE(ip, nullptr);
    ASSERT_NE(ip->pCurrentAnim, nullptr);
    EXPECT_EQ(ip->pCurrentAnim->duration, want[i++]);
  }
  // Drawn, the UV animation advances with the clock.
  k_dffSetStatus(a, DFF_ST_DRAW);
  // Six frames of a sixtieth of a second make the 0.1 s expected below.
  for (int k = 0; k < 6; ++k) Idle();
  RpAtomic* at = rwLLLinkGetData(rwLinkListGetFirstLLLink(&k_dffGetClump(a)->atomicList), RpAtomic, inClumpLink);
  EXPECT_NEAR(RpMaterialUVAnimGetInterpolator(at->geometry->matList.materials[0], 0)->currentTime, 0.1f, 1e-5f);
}

TEST_F(DffCtlTest, BlendAttributesComeFromTheFramesUserData) {
  dngtest::ModelRecipe recipe;
  rwwrite::UserDataArray src, dst;
  src.name = "vostDffSrcAlpha";
  src.ints = {5};
  dst.name = "vostDffDestAlpha";
  dst.ints = {2};
  recipe.frameData = {src, dst};
  putBox(recipe, {});
  files.put("3D/DUNGEON/PACK/cm013.dff", rwwrite::clumpFile(dngtest::modelClump({})));
  ProcessRecord* lamp = box();
  ProcessRecord* plain = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm013.dff", 1045);
  ASSERT_GT(until_read(lamp), 0);
  ASSERT_GT(until_read(plain), 0);
  EXPECT_EQ(k_dffGetCtl(lamp)->blendPresent, 1);
  EXPECT_EQ(k_dffGetCtl(lamp)->srcBlend, 5);
  EXPECT_EQ(k_dffGetCtl(lamp)->destBlend, 2);
  EXPECT_EQ(k_dffGetCtl(plain)->blendPresent, 0);
  EXPECT_EQ(k_atrGetClumpFrameCAttrNum(k_dffGetClump(lamp)), 2);
  // A name that is not there reads as 0, so a 0 from this call does not tell a missing attribute
  // from a stored 0.
  EXPECT_EQ(k_atrGetClumpFrameCAInt(k_dffGetClump(lamp), "absent"), 0);
}

TEST_F(DffCtlTest, AMissingModelShowsItsCheckerAndCountsAsRead) {
  // The counter is shared by all models and outlives them, so it is reset before the checker lines
  // and the total are compared.
  s32* counter = k_dngDffFailCounter();
  *counter = 0;
  ProcessRecord* a = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm098.dff", 1045);
  ProcessRecord* b = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm099.dff", 1045);
  // A model file that is not a clump fails the same way.
  files.put("3D/DUNGEON/PACK/cm097.dff", std::vector<uint8_t>(40, 7));
  ProcessRecord* c = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm097.dff", 1045);
  // A failed read also ends the wait with a positive result, so the wait alone does not prove that
  // there is a model. Clump and frame are null in state 10 and have to be checked before use.
  ASSERT_GT(until_read(a), 0);
  ASSERT_GT(until_read(b), 0);
  ASSERT_GT(until_read(c), 0);
  for (ProcessRecord* p : {a, b, c}) {
    EXPECT_EQ(k_dffGetCtl(p)->state, 10);
    EXPECT_EQ(k_dffGetClump(p), nullptr);
    EXPECT_EQ(k_dffGetFrame(p), nullptr);
  }
  EXPECT_EQ(k_dffGetCtl(a)->checkerLine, 0);
  EXPECT_EQ(k_dffGetCtl(b)->checkerLine, 1);
  EXPECT_EQ(*counter, 3);
  // Placing a model that will never load changes nothing and breaks nothing.
  const RwV3d at{1, 2, 3};
  k_dffSetTrans(a, &at);
  k_dffSetStatus(a, DFF_ST_DRAW | DFF_ST_LOOP);
  Idle();
  EXPECT_EQ(k_dffGetCtl(a)->state, 10);
  // Nor does it take an animation: an examination waiting for a lever's play would wait for ever.
  EXPECT_EQ(k_dffSetCurrentAnim(b, 0), 0);
  EXPECT_EQ(k_dffGetStatus(b) & DFF_REQ_ANIM, 0u);
}

TEST_F(DffCtlTest, ALinkedModelHangsUnderItsParentTurned) {
  putBox({}, {});
  files.put("3D/DUNGEON/PACK/cm030.dff", rwwrite::clumpFile(dngtest::modelClump({})));
  ProcessRecord* parent = box();
  ASSERT_GT(until_read(parent), 0);
  ProcessRecord* child = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm030.dff", 1045);
  // The link is made while the child is still being read, when it has no frame yet to hang
  // anywhere. The parent is already loaded, and the frames are joined by the time the child's read
  // ends.
  k_dffSetLink(child, parent);
  EXPECT_EQ(k_dffGetLinkParent(child), parent);
  ASSERT_GT(until_read(child), 0);
  RwFrame* f = k_dffGetFrame(child);
  EXPECT_EQ(RwFrameGetParent(f), k_dffGetFrame(parent));
  EXPECT_NE(k_dffGetStatus(child) & DFF_ST_LINKED, 0u);
  // 90 degrees about x, then 180 about z.
  const RwMatrix* m = RwFrameGetMatrix(f);
  // The turn about x takes up to +z and at to -y. The half turn about z then flips x and y, which
  // gives right -x, leaves up at +z and brings at to +y.
  EXPECT_NEAR(m->right.x, -1.0f, 1e-5f);
  EXPECT_NEAR(m->up.z, 1.0f, 1e-5f);
  EXPECT_NEAR(m->at.y, 1.0f, 1e-5f);
  k_dffSetUnlink(child);
  EXPECT_EQ(RwFrameGetParent(f), nullptr);
  EXPECT_EQ(k_dffGetStatus(child) & DFF_ST_LINKED, 0u);
}

TEST_F(DffCtlTest, AModelEndedWhileItsReadsRunLeavesNothingBehind) {
  putBox();
  ProcessRecord* p = box();
  Idle();
  Idle();  // its clump and animation reads queued
  // Killing the model here leaves reads under way whose results nobody will take. The frames that
  // follow give the clean-up time to finish, after which neither its process nor a queued read may
  // remain.
  killProcess(p);
  for (int i = 0; i < 10; ++i) Idle();
  EXPECT_EQ(searchProcessName("dff read reaper"), nullptr);
  EXPECT_EQ(TopRwTextureReadCb.next, nullptr) << "every read taken off the reader's list";
}

}  // namespace

namespace {

class DffPackTest : public DungeonModelTest {};

// A model whose pack is named after it: the pack read from the disc, the model and its animation
// found in it, the pack let go once the model is up; a pack that is not on the disc leaves the
// model failed, not waiting.
TEST_F(DffPackTest, AModelReadsItsOwnPackFromTheDisc) {
  ProcessRecord* p = k_createDffCTL__(owner, "3D/SPLINE/PACK/SPLINE04.BIN", 1045);
  ASSERT_NE(p, nullptr);
  // The pack is requested on creation, so the controller waits in state 0 holding the request, and
  // looks for the model only once the pack is in.
  EXPECT_EQ(k_dffGetCtl(p)->state, 0);
  EXPECT_NE(k_dffGetCtl(p)->packReq, nullptr);
  ASSERT_GT(until_read(p), 0);
  EXPECT_NE(k_dffGetClump(p), nullptr);
  EXPECT_EQ(k_dffGetCtl(p)->animCount, 1);
  EXPECT_EQ(k_dffGetCtl(p)->packReq, nullptr);
  EXPECT_EQ(k_dffGetId(p), 4);
  ProcessRecord* q = k_createDffCTL__(owner, "3D/SPLINE/PACK/SPLINE99.BIN", 1045);
  ASSERT_NE(q, nullptr);
  // The wait is bounded, so a model stuck on a missing pack would fail the state check rather than
  // hang the test.
  for (int i = 0; i < 200 && !k_dffCheckReadEnd(q); ++i) Idle();
  EXPECT_EQ(k_dffGetCtl(q)->state, 10);
}

}  // namespace
