// A dungeon script loads an effect, makes an instance in one of its slots, plays it on a cell and lets
// it go; the effect's slot is free afterwards.
#include <gtest/gtest.h>

#include "battle/d_effctl.h"
#include "dungeon/dngscript_fixture.h"
#include "dungeon/k_dngcmd.h"
#include "dungeon/k_hit2d.h"
#include "engine/core/rpclump.h"
#include "engine/core/rwframe.h"

namespace {

using dngtest::DngScriptTest;

TEST_F(DngScriptTest, AScriptPlaysAnEffectOnACellAndItsSlotsAreFreeAfter) {
  const s32 instances = D_EFFCTL_PendingInstances();
  load("D_LOAD_EFFECT 44\nD_LSYNC_EFFECT 44\nD_CREATE_EFF 3,44,1\nD_CSYNC_EFF 3\n"
       "D_REQ_EFF 3,0,0,5,2,0,50,0,0\nEND\n");
  ASSERT_GT(run(400), 0) << "the load and the instance are waited for";
  auto* inst = static_cast<EffInstance*>(k_dngEffSlot(3));
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(D_EFFCTL_Sync(inst, 0), 1) << "playing";
  EXPECT_EQ(g_eff_list[44].refs, 1);
  // Placed on the cell, half a unit up.
  RwV3d cell{};
  k_hit2d2V3d(&cell, 0, 5, 2);
  RwFrame* f = RpClumpGetFrame(inst->subs[0].clump);
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(RwFrameGetLTM(f)->pos.x, cell.x, 1e-4f);
  EXPECT_NEAR(RwFrameGetLTM(f)->pos.y, cell.y + 0.5f, 1e-4f);
  EXPECT_NEAR(RwFrameGetLTM(f)->pos.z, cell.z, 1e-4f);
  int frames = 0;
  while (D_EFFCTL_Sync(inst, 0) && frames < 200) {
    frame();
    ++frames;
  }
  EXPECT_EQ(D_EFFCTL_Sync(inst, 0), 0);
  EXPECT_GT(frames, 40) << "its script ran: fade in, hold, fade out";
  // Deleted, the slot is empty: a second delete, a play and a stop on it do nothing.
  load("D_DELETE_EFF 3\nD_DELETE_EFF 3\nD_REQ_EFF 3,0,0,5,2,0,50,0,0\nD_STOP_EFF 3,0\nD_RELEASE_EFFECT 44\nEND\n");
  ASSERT_GT(run(), 0);
  EXPECT_EQ(k_dngEffSlot(3), nullptr);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), instances);
  EXPECT_EQ(g_eff_list[44].state, 0);
  EXPECT_EQ(g_eff_list[44].refs, 0);
}

}  // namespace
