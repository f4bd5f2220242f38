// The game brought up as the program does (console services, engine, middleware) on the sample disc,
// running real frames of its main loop: the draw passes that the root process builds draw what a test
// puts on the 2D layer, and the displayed frame is read back as a picture.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "ui2d/h_blbrd.h"

class Ui2dGameTest : public ::testing::Test {
 public:
  // Test processes draw only while this is set.
  static inline bool drawing = true;

 protected:
  void SetUp() override {
    drawing = true;
    const std::string disc = Disc();
    ASSERT_TRUE(vostHarnessUp({.disc = disc.c_str()}));
    ASSERT_NE(rootProcessId, nullptr);
  }
  void TearDown() override {
    // Nothing more is drawn: a few frames retire every DMA reference to the test's textures before
    // the engine goes down with them.
    drawing = false;
    h_blbrd_ptr = h_blbrd_last_ptr = h_blbrd2_ptr = h_blbrd2_last_ptr = nullptr;
    for (int i = 0; i < 3; ++i) Idle();
    vostHarnessDown();
  }
  // Runs frames of the main loop until `vblanks` vertical blanks have passed since start-up.
  // The disc the game comes up on: the sample disc unless a test has one of its own.
  virtual std::string Disc() const { return std::string(VOST_BINARY_DIR) + "/disc"; }
  static void RunUntilBlank(u64 vblanks) {
    while (ee_vblank_count() < vblanks) Idle();
  }
  static void RunFrames(int n) {
    for (int i = 0; i < n; ++i) Idle();
  }
  // Runs frames until the billboard group is ready (its pack and textures read); false after `limit`.
  static bool LoadGroup(s32 group, int limit = 60) {
    _H_SetupBlbrdFile(group, "test", __LINE__);
    for (int i = 0; i < limit && H_ChkSetupEndBlbrd(group) != 1; ++i) Idle();
    return H_ChkSetupEndBlbrd(group) == 1;
  }
  static GsPicture Picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
};
