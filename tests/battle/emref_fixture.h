// An enemy actor on its own: the battle control with a resource set built in code (battle 0's
// slot for kind 0), the player's frame controller as the viewer, and the collision plugins.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/d_btlctl.h"
#include "battle/d_btlres.h"
#include "battle/d_btltrg.h"
#include "battle/d_effctl.h"
#include "battle/d_emref.h"
#include "battle/emasm.h"
#include "battle/emsample.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rtanim.h"
#include "platform/kernel/kernel.h"
#include "rwwrite/collwrite.h"
#include "rwwrite/rpwrite.h"
#include "state/vost_dat.h"

inline void EmRefPluginsAttach() {
  RpCollisionPluginAttach();
  RtAnimInitialize();
  RpHAnimPluginAttach();
  RpSkinPluginAttach();
}

inline RpClump* em_read_clump(const std::vector<uint8_t>& bytes) {
  RwMemory m{const_cast<RwUInt8*>(bytes.data()), RwUInt32(bytes.size())};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &m);
  RpClump* c = nullptr;
  if (s && RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr)) c = RpClumpStreamRead(s);
  if (s) RwStreamClose(s, nullptr);
  return c;
}

class EmRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .attach = EmRefPluginsAttach}));
    ee_kernel_init();
    Init_StBuff();
    k_clearDngWkAll();
    vost_hooks_reset();
    DngWk* wk = k_getDngWk();
    wk->frameCtl = k_createFrameCtrl_(nullptr, 0, 0, 0.8f);
    ASSERT_NE(wk->frameCtl, nullptr);
    processMain();
    alloc_ = gnAllocSize;
    // The effect manager: without a disc an actor's effects fail to load and are ready with
    // nothing to play, a few frames after they were asked for.
    D_EFFCTL_Init();
    ASSERT_NE(D_EFFCTL_StartProc(nullptr), nullptr);
    ctl_ = D_BTLCTL_StartProc(nullptr);
    ASSERT_NE(ctl_, nullptr);
    set_ = D_BTLRES_CreateSet(0);
    ASSERT_NE(set_, nullptr);
    BtlCtlWork* c = D_BTLCTL_GetCtlWork();
    c->res = set_;
    c->flags |= BTLCTL_RES_LOADED;
  }
  void TearDown() override {
    D_EMREF_Release(actor_);
    actor_ = nullptr;
    if (BtlCtlWork* c = D_BTLCTL_GetCtlWork()) c->collis = nullptr;
    if (g_effctl_proc) killProcess(g_effctl_proc);
    killProcess(ctl_);
    for (int i = 0; i < 3; ++i) processMain();
    H_CDvdSeq();  // the packs the control let go while they were read
    for (RpWorld* w : worlds_) RpWorldDestroy(w);
    // (The engine's free lists may give back blocks they took before: only a growth is a leak.)
    EXPECT_LE(gnAllocSize, alloc_) << "the actor or its resources kept memory";
    DngWk* wk = k_getDngWk();
    if (wk->frameCtl) killProcess(wk->frameCtl);
    wk->frameCtl = nullptr;
    for (int i = 0; i < 3; ++i) processMain();
    k_clearDngWkAll();
  }

  // The kind-0 slot's script, assembled and read.
  void script(const std::string& source, bool lint = true) {
    const emasm::Result r = emasm::assemble(source, lint);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    D_EMREF_SweepCommand(&set_->slot[0].commands);
    ASSERT_TRUE(D_EMREF_ReadCommand(&set_->slot[0].commands, r.stream.data(), u32(r.stream.size()), "TEST", 1));
  }
  EmRefActor* create() {
    actor_ = D_EMREF_Create(0);
    return actor_;
  }
  void update(int frames = 1) {
    for (int i = 0; i < frames; ++i) D_EMREF_Update(actor_);
  }
  // Frames of the game (its processes, then the actor) until the actor's loading is over, at most
  // `limit`; false when it is not over by then.
  bool ready(int limit = 120) {
    for (int i = 0; i < limit && D_EMREF_Sync(actor_); ++i) {
      H_CDvdSeq();
      processMain();
      D_EMREF_Update(actor_);
    }
    return D_EMREF_Sync(actor_) == 0;
  }

  static RpClump* readClump(const std::vector<uint8_t>& bytes) { return em_read_clump(bytes); }
  // A collision clump of the slot: a box.
  void addPart(std::array<float, 3> c, std::array<float, 3> h) {
    RpClump* k = readClump(rwwrite::clumpFile(emsample::boxClump(c, h, {255, 0, 0, 255})));
    ASSERT_NE(k, nullptr);
    set_->slot[0].collisions[parts_++] = k;
  }
  // A world of level floor squares (x0, z0, x1, z1, height), made the battle's collision world.
  RpWorld* floor(const std::vector<std::array<float, 5>>& squares) {
    std::vector<float> soup;
    for (const auto& q : squares) {
      const float x0 = q[0], z0 = q[1], x1 = q[2], z1 = q[3], y = q[4];
      soup.insert(soup.end(), {x0, y, z0, x1, y, z1, x1, y, z0, x0, y, z0, x0, y, z1, x1, y, z1});
    }
    const std::vector<uint8_t> bytes = rwwrite::worldFile(rwwrite::collisionWorld(soup, 0));
    RwMemory m{const_cast<RwUInt8*>(bytes.data()), RwUInt32(bytes.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &m);
    RpWorld* w = nullptr;
    if (s && RwStreamFindChunk(s, rwID_WORLD, nullptr, nullptr)) w = RpWorldStreamRead(s);
    if (s) RwStreamClose(s, nullptr);
    if (w) worlds_.push_back(w);
    D_BTLCTL_GetCtlWork()->collis = w;
    return w;
  }

  ProcessRecord* ctl_ = nullptr;
  BtlResourceSet* set_ = nullptr;
  EmRefActor* actor_ = nullptr;
  std::vector<RpWorld*> worlds_;
  s32 parts_ = 0;
  u32 alloc_ = 0;
};
