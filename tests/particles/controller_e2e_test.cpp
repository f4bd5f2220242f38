// The controller process on the sample disc: the effect pack loaded, the fire's clump read on the
// engine-stream reader with its textures from the pack's TMX images and its blend from its frame,
// started, stepped by the clock and drawn; a missing effect ends its controller.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "particles/rpprtstd.h"
#include "particles/t_particle.h"
#include "platform/kernel/kernel.h"

namespace {

const std::string kSampleDisc = std::string(VOST_BINARY_DIR) + "/disc";

ProcWord idle(ProcessRecord*) { return 0; }

class ControllerDiscTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vostHarnessUp({.root = false, .disc = kSampleDisc.c_str()})); }
  void TearDown() override { vostHarnessDown(); }
  // One frame as the main loop runs it, with the reader's wait.
  static void Frame() {
    H_CDvdSeq();
    processMain();
    H_RWWRAP_RESUME();
    H_RwTextureReadControl();
    ee_wait_vsync();
    H_RWWRAP_SUSPEND();
    T_ParticleProcess(vostMilliseconds());
  }
  CDvdReadReq* LoadPack(const char* path) {
    CDvdReadReq* r = H_ReqCDvdRead(path, 1);
    for (int i = 0; i < 600 && r && !H_ReqCdvdReadSync(r); ++i) Frame();
    return r;
  }
};

TEST_F(ControllerDiscTest, TheFireLoadsStartsAndRuns) {
  for (const char* path : {"EFFECT/A/FIRE01.dff", "EFFECT/A/FIRE01"}) {
    CDvdReadReq* pack = LoadPack("EFFECT/PTSAMPLE.BIN");
    ASSERT_NE(pack, nullptr);
    ProcessRecord* owner = startProcess("PTOWNER", 100, idle, nullptr, nullptr);
    ProcessRecord* ctl = T_CreateParticleDff_Controler(owner, path);
    ASSERT_NE(ctl, nullptr) << path;
    EXPECT_EQ(T_dfftexCheckReadEnd(ctl), 0);
    T_tsk_StartParticle(ctl);  // before the load is over: enabled once it is
    for (int i = 0; i < 30 && !T_dfftexCheckReadEnd(ctl); ++i) Frame();
    ASSERT_EQ(T_dfftexCheckReadEnd(ctl), 1) << path;
    TParticleObject* o = T_tsk_GetParticlePointer(ctl);
    ASSERT_NE(o->atomic, nullptr) << path;
    EXPECT_EQ(o->loadKind, 2);
    EXPECT_GT(o->attrCount, 0);
    EXPECT_EQ(o->attrSrcBlend, 5);
    EXPECT_EQ(o->attrDestBlend, 2);
    // The texture came from the pack's A/TEXTURES/PTFLARE.TMX.
    ASSERT_NE(o->emtStd->texture, nullptr) << path;
    EXPECT_EQ(std::string(o->emtStd->texture->name), "ptflare");
    // FIRE01.ANM sways the emitter's frame as the effect is drawn, a sixtieth of a second a draw.
    ASSERT_NE(o->anim, nullptr) << path;
    ASSERT_NE(o->hierarchy, nullptr) << path;
    for (int i = 0; i < 30; ++i) Frame();
    float t = 0;
    for (int i = 0; i < 30; ++i) t += 0.016666666f;
    EXPECT_EQ(o->animTime, t);
    EXPECT_GT(std::fabs(RwFrameGetLTM(RpAtomicGetFrame(o->atomic))->right.y), 0.05f);
    EXPECT_EQ(o->enabled, 1u);
    EXPECT_GT(o->emitter->prtActive, 0);
    EXPECT_EQ(o->drawn, 0u);  // cleared by the update that follows the draw
    T_tsk_StopParticle(ctl);
    const RwInt32 before = o->emitter->prtActive;
    Frame();
    EXPECT_LE(o->emitter->prtActive, before);
    EXPECT_EQ(o->emitter->flag & rpPRTSTDEMITTERFLAGEMIT, 0u);
    killProcess(owner);
    Frame();
    Frame();
    EXPECT_EQ(_pmtbl_regcnt, 0) << path;
    H_CDvdFree(pack);
  }
}

TEST_F(ControllerDiscTest, AMissingEffectEndsItsController) {
  CDvdReadReq* pack = LoadPack("EFFECT/PTSAMPLE.BIN");
  ProcessRecord* owner = startProcess("PTOWNER", 100, idle, nullptr, nullptr);
  ProcessRecord* ctl = T_CreateParticleDff_Controler(owner, "EFFECT/A/NONE01");
  ASSERT_NE(ctl, nullptr);
  Frame();
  EXPECT_EQ(T_dfftexCheckReadEnd(ctl), 1);
  Frame();
  Frame();
  EXPECT_EQ(existProcess(ctl), 0);
  EXPECT_EQ(_pmtbl_regcnt, 0);
  killProcess(owner);
  Frame();
  H_CDvdFree(pack);
}

}  // namespace

namespace {

TEST_F(ControllerDiscTest, AControllerKilledWhileItsClumpIsReadLeavesTheReadToFinish) {
  CDvdReadReq* pack = LoadPack("EFFECT/PTSAMPLE.BIN");
  ProcessRecord* owner = startProcess("PTOWNER", 100, idle, nullptr, nullptr);
  ProcessRecord* ctl = T_CreateParticleDff_Controler(owner, "EFFECT/A/SMOKE01");
  Frame();  // the clump's read is queued
  ASSERT_EQ(T_dfftexCheckReadEnd(ctl), 0);
  killProcess(owner);
  // The read is polled to its end by a process of its own, which destroys the late clump and goes.
  bool polled = false;
  for (int i = 0; i < 6; ++i) {
    Frame();
    polled = polled || searchProcessName("PrtDFFCTL-READ") != nullptr;
  }
  EXPECT_TRUE(polled);
  EXPECT_EQ(searchProcessName("PrtDFFCTL-READ"), nullptr);
  EXPECT_EQ(_pmtbl_regcnt, 0);
  H_CDvdFree(pack);
}

}  // namespace
