// The sample disc's dungeon models: each loads through its model controller with the parts, the
// animations, morph targets, UV animation and blend attributes it was built with; together they make
// a golden frame (the door half open, the statue growing, the lamp's glass, a crate and its clones).
#include <set>

#include "core/vost.h"
#include "dungeon/model_fixture.h"
#include "engine/core/rwcamera.h"
#include "golden.h"
#include "rwwrite/dngobjects.h"

namespace {

class SampleModelTest : public DungeonModelTest {
 protected:
  void SetUp() override {
    DungeonModelTest::SetUp();
    for (const pack::Member& m : rwwrite::dngObjectMembers()) files.put("3D/DUNGEON/PACK/" + m.name, m.data);
    for (const pack::Member& m : rwwrite::dngStaticMembers()) files.put("3D/DUNGEON/PACK/" + m.name, m.data);
    for (const pack::Member& m : rwwrite::dngBreakWallMembers()) files.put("3D/DUNGEON/PACK/" + m.name, m.data);
    camera = getVostCameraA();
    saved = *RwFrameGetMatrix(RwCameraGetFrame(camera));
  }
  void TearDown() override {
    *RwFrameGetMatrix(RwCameraGetFrame(camera)) = saved;
    RwFrameUpdateObjects(RwCameraGetFrame(camera));
    DungeonModelTest::TearDown();
  }
  ProcessRecord* model(const char* name) {
    return k_createDffCTL2(owner, (std::string("3D/DUNGEON/PACK/") + name).c_str(), 1045);
  }
  RwCamera* camera = nullptr;
  RwMatrix saved;
};

TEST_F(SampleModelTest, EachModelLoadsWithWhatItWasBuiltWith) {
  struct Case {
    const char* file;
    s32 id;
    s32 atomics;
    s32 anims;
    u32 bits;  // of DFF_ST_HANIM | DFF_ST_MORPH | DFF_ST_UVANIM
    s32 blend;
  } cases[] = {
      {"cm104.dff", 104, 2, 1, DFF_ST_HANIM, 0}, {"cm011.dff", 11, 2, 3, DFF_ST_HANIM, 0},
      {"cm010.dff", 10, 1, 0, 0, 0},             {"cm012.dff", 12, 3, 0, DFF_ST_MORPH | DFF_ST_UVANIM, 0},
      {"cm014.dff", 14, 2, 0, 0, 1},             {"cm015.dff", 15, 2, 0, 0, 0},
      {"dr001.dff", 1, 2, 1, DFF_ST_HANIM, 0},   {"drh001.dff", 1, 3, 0, 0, 0},
      {"Wire.dff", 0, 2, 1, DFF_ST_HANIM, 0},    {"pin.dff", 0, 2, 0, 0, 0},
      {"hook.dff", 0, 2, 0, 0, 0},               {"ishi.dff", 0, 5, 1, DFF_ST_HANIM, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ProcessRecord* p = model(c.file);
    ASSERT_GT(until_read(p), 0);
    DffCtl* d = k_dffGetCtl(p);
    ASSERT_NE(d->clump, nullptr);
    EXPECT_EQ(d->modelId, c.id);
    EXPECT_EQ(RpClumpGetNumAtomics(d->clump), c.atomics);
    EXPECT_EQ(d->animCount, c.anims);
    EXPECT_EQ(d->status & (DFF_ST_HANIM | DFF_ST_MORPH | DFF_ST_UVANIM), c.bits);
    EXPECT_EQ(d->blendPresent, c.blend);
    if (c.blend) {
      EXPECT_EQ(d->srcBlend, 5);
      EXPECT_EQ(d->destBlend, 6);
    }
    killProcess(p);
  }
}

TEST_F(SampleModelTest, TheLeversPullEndsWithTheHandleDown) {
  ProcessRecord* lever = model("cm011.dff");
  ASSERT_GT(until_read(lever), 0);
  k_dffSetCurrentAnim(lever, 0);
  k_dffSetStatus(lever, DFF_ST_DRAW | DFF_ST_ANIM);
  for (int i = 0; i < 40; ++i) Idle();
  EXPECT_EQ(k_dffGetAnimKeyFrame(lever), 1.0f);
  // The handle's frame turned 60 degrees about x.
  const RwMatrix* m = RwFrameGetMatrix(RpClumpGetFrame(k_dffGetClump(lever))->child->child);
  EXPECT_NEAR(m->up.y, 0.5f, 1e-4f);
  EXPECT_NEAR(std::fabs(m->up.z), 0.8660254f, 1e-4f);
}

TEST_F(SampleModelTest, DoorStatueLampAndClones) {
  RwMatrix* cm = RwFrameGetMatrix(RwCameraGetFrame(camera));
  RwMatrixSetIdentity(cm);
  const RwV3d eye{0.0f, 1.4f, -5.0f};
  RwFrameTranslate(RwCameraGetFrame(camera), &eye, rwCOMBINEREPLACE);
  RwFrameUpdateObjects(RwCameraGetFrame(camera));
  struct Placed {
    const char* file;
    RwV3d at;
    s32 dir;
  } placed[] = {{"drh001.dff", {-2.6f, 0, 3.0f}, 2}, {"dr001.dff", {-2.6f, 0, 3.0f}, 2},
                {"cm012.dff", {0.0f, 0, 3.5f}, 2},   {"cm015.dff", {2.4f, 0, 4.0f}, 2},
                {"cm014.dff", {2.9f, -0.4f, 0.6f}, 2}};
  std::vector<ProcessRecord*> ps;
  for (const Placed& p : placed) {
    ProcessRecord* m = model(p.file);
    k_dffSetTrans(m, &p.at);
    k_dffSetRotate(m, p.dir);
    k_dffSetStatus(m, DFF_ST_DRAW);
    ps.push_back(m);
  }
  // The crate stands in two more places as clones made before it loaded; the lamp's glass is before them.
  const s32 c1 = k_dffCreateClone(ps[3]), c2 = k_dffCreateClone(ps[3]);
  const RwV3d at1{3.5f, 0, 2.4f}, at2{3.5f, 0.95f, 2.4f};  // the second on the first
  k_dffSetTransClone(ps[3], c1, &at1);
  k_dffSetTransClone(ps[3], c2, &at2);
  k_dffSetMorphCycle(ps[2], 60);
  for (ProcessRecord* p : ps) ASSERT_GT(until_read(p), 0);
  k_dffSetAnimKeyFrame(ps[1], 0.5f);  // the door half open
  k_dffSetStatus(ps[2], DFF_ST_MORPH_RUN);
  for (int i = 0; i < 20; ++i) Idle();  // a third of the statue's growth
  EXPECT_NE(k_dffGetStatus(ps[2]) & DFF_ST_MORPH_RUN, 0u);
  const GsPicture pic = picture();
  EXPECT_GOLDEN("dungeon", "sample_models", pic.width, pic.height, pic.rgba);
}

}  // namespace

namespace {

// A second round of models (the engine's free lists already grown by the first) gives back every
// byte it took: clumps, animations, dictionaries, clones, saved colours, fades and user data.
TEST_F(SampleModelTest, ModelsGiveBackEverythingTheyTook) {
  auto round = [&] {
    std::vector<ProcessRecord*> ps;
    for (const char* f : {"cm011.dff", "cm012.dff", "cm014.dff", "dr001.dff", "ishi.dff"}) ps.push_back(model(f));
    k_dffCreateClone(ps[0]);
    for (ProcessRecord* p : ps) ASSERT_GT(until_read(p), 0);
    k_dffCreateClone(ps[1]);
    k_dffCreateUsrData(ps[2], 48);
    k_dffFadeMaterialAlpha(ps[2], 10, 0.2f);
    for (ProcessRecord* p : ps) k_dffSetStatus(p, DFF_ST_DRAW | DFF_ST_LOOP | DFF_ST_MORPH_LOOP);
    for (int i = 0; i < 5; ++i) Idle();
    for (ProcessRecord* p : ps) killProcess(p);
    for (int i = 0; i < 3; ++i) Idle();
  };
  round();
  const u32 before = gnAllocSize;
  round();
  EXPECT_EQ(gnAllocSize, before);
}

}  // namespace
