// The negotiator: counted claims, the mode in force and what each mode does to the dungeon's
// processes.
#include <gtest/gtest.h>

#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_nego.h"

namespace {

// Stands in for the camera, pad and observer processes and does nothing, so their flags show what
// the negotiator did. Claims and releases change a counter for each mode, the counters pick the
// mode in force, and that mode writes stop and neutral-pad flags onto the three processes. The
// tests read the result back through the shared dungeon work area. That area and the process table
// outlive a test, so both are reset before and after each one.
ProcWord idle(ProcessRecord*) { return PROC_CONTINUE; }

class NegoTest : public ::testing::Test {
 protected:
  // The three processes go into the work area before the negotiator is created. If creation fails,
  // the fatal assertion makes gtest skip the test body.
  void SetUp() override {
    vost_task_reset();
    k_clearDngWkAll();
    DngWk* wk = k_getDngWk();
    wk->cameraCtl = regProcess__(nullptr, 10, "camera controler", idle, nullptr, nullptr);
    wk->pad = regProcess__(nullptr, 10, "dungeon pad proc", idle, nullptr, nullptr);
    wk->observer = regProcess__(nullptr, 10, "dungeon event observer", idle, nullptr, nullptr);
    nego_ = wk->nego = k_createNego3D(nullptr);
    ASSERT_NE(nego_, nullptr);
  }
  void TearDown() override {
    vost_task_reset();
    k_clearDngWkAll();
  }
  bool cameraStopped() { return k_getDngWk()->cameraCtl->flags & PROC_FLAG_STOPPED; }
  bool padStopped() { return k_getDngWk()->pad->flags & PROC_FLAG_STOPPED; }
  bool observerNeutral() { return k_getDngWk()->observer->flags & PROC_FLAG_NEUTRAL_PAD; }
  // Makes one call per count, in list order: {{3, 2}, {8, 1}} claims mode 3, mode 3, then mode 8.
  void claims(std::initializer_list<std::pair<s32, s32>> c) {
    for (auto [mode, n] : c)
      for (s32 i = 0; i < n; ++i) k_negoSetActive(nego_, mode);
  }
  ProcessRecord* nego_ = nullptr;
};

TEST_F(NegoTest, TwoFreezesNeedTwoReleases) {
  claims({{3, 2}, {8, 1}});
  EXPECT_EQ(k_negoGetActive(nego_), 3);
  k_negoSetDeactive(nego_, 3);
  EXPECT_EQ(k_negoGetActive(nego_), 3) << "1 ties with mode 8's counter: the lower mode wins";
  k_negoSetDeactive(nego_, 3);
  // Mode 3 is now at 0 and mode 8 still at 1, so mode 8 takes over and lets both pad and camera
  // run.
  EXPECT_EQ(k_negoGetActive(nego_), 8);
  EXPECT_FALSE(padStopped());
  EXPECT_FALSE(cameraStopped());
}

TEST_F(NegoTest, ClaimsScanInModeOrder) {
  claims({{8, 1}});
  k_negoSetActive(nego_, 1);
  EXPECT_EQ(k_negoGetActive(nego_), 1) << "mode 8's counter does not exceed mode 1's";
  EXPECT_TRUE(observerNeutral());
  k_negoSetDeactive(nego_, 1);
  k_negoSetActive(nego_, 7);
  EXPECT_EQ(k_negoGetActive(nego_), 7) << "a tie goes to the lower mode";
  EXPECT_FALSE(cameraStopped()) << "the camera runs in battle";
  EXPECT_TRUE(padStopped());
}

TEST_F(NegoTest, ReleasingAnUnclaimedModeAppliesTheWinnerAgain) {
  claims({{8, 1}});
  // Stopped by hand: mode 8 is in force before and after the release, so only a fresh write of its
  // flags can set the pad running again.
  setProcessFlag(k_getDngWk()->pad, PROC_FLAG_STOPPED, 0);
  k_negoSetDeactive(nego_, 5);
  EXPECT_EQ(k_negoGetActive(nego_), 8);
  EXPECT_FALSE(padStopped());
  EXPECT_EQ(k_negoGetActiveCounter(nego_, 5), 0);
}

TEST_F(NegoTest, WithEveryCounterZeroThePreviousModeStays) {
  claims({{2, 1}});
  // Mode 2 held the only claim, so no counter is left above zero to name a successor.
  k_negoClearActive(nego_, 2);
  EXPECT_EQ(k_negoGetActive(nego_), 2);
  // The per-frame step applies it again.
  setProcessFlag(k_getDngWk()->pad, PROC_FLAG_STOPPED, 0);
  processMain();
  processMain();
  EXPECT_EQ(k_negoGetActive(nego_), 2);
  EXPECT_FALSE(padStopped());
  EXPECT_TRUE(cameraStopped());
}

TEST_F(NegoTest, CounterReadsTheFramesSnapshot) {
  // This step takes its snapshot before the claim, which is why the next read still gives 0.
  processMain();
  claims({{8, 1}});
  EXPECT_EQ(k_negoGetActiveCounter(nego_, 8), 0) << "the claim came after this frame's step";
  processMain();
  EXPECT_EQ(k_negoGetActiveCounter(nego_, 8), 1);
}

TEST_F(NegoTest, WhatEachModeDoes) {
  struct Case {
    s32 mode;
    s32 camera, pad, observer;  // 1 stopped / neutral, 0 running / sees the pad, -1 left as it was
  } cases[] = {
      {0, 1, 1, 1},  {1, 1, 1, 1},  {2, 1, 0, 0},  {3, 1, 1, 0},   {4, -1, 1, -1},
      {5, -1, 1, -1}, {6, 1, 0, 0}, {7, 0, 1, -1}, {8, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Each mode runs from both starting states, because one pass could not tell a flag left alone
    // from one written with the same value. Mode 7 must leave the observer's flag clear in the
    // first pass and set in the second.
    for (bool before : {false, true}) {
      DngWk* wk = k_getDngWk();
      for (ProcessRecord* p : {wk->cameraCtl, wk->pad, wk->observer}) {
        if (before) setProcessFlag(p, PROC_FLAG_STOPPED | PROC_FLAG_NEUTRAL_PAD, 0);
        else resetProcessFlag(p, PROC_FLAG_STOPPED | PROC_FLAG_NEUTRAL_PAD, 0);
      }
      // Applied directly, without a claim, so the counters play no part in this table.
      setNego(c.mode);
      if (c.camera >= 0) EXPECT_EQ(cameraStopped(), c.camera == 1) << c.mode;
      else EXPECT_EQ(cameraStopped(), before) << c.mode;
      EXPECT_EQ(padStopped(), c.pad == 1) << c.mode;
      if (c.observer >= 0) EXPECT_EQ(observerNeutral(), c.observer == 1) << c.mode;
      else EXPECT_EQ(observerNeutral(), before) << c.mode;
    }
  }
}

TEST_F(NegoTest, LeavingFreezesEverything) {
  claims({{8, 1}});
  // Mode 0 takes over within this call, although mode 8 still holds a claim and no processMain
  // runs in between.
  k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
  EXPECT_EQ(k_negoGetActive(nego_), 0);
  EXPECT_TRUE(padStopped());
  EXPECT_TRUE(observerNeutral());
  EXPECT_EQ(k_dngeonGetStatus(), DNG_LEAVE_SCHOOL);
}

}  // namespace
