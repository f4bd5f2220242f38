// Brings the game up as the program does (console services, engine, middleware) and runs real
// frames of its main loop; a test adds its own drawing process between the draw passes.
#pragma once
#include <gtest/gtest.h>

#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vostHarnessUp()); }
  void TearDown() override { vostHarnessDown(); }
  // Runs frames of the main loop until `vblanks` vertical blanks have passed since start-up.
  static void runUntilBlank(u64 vblanks) {
    while (ee_vblank_count() < vblanks) Idle();
  }
  static GsPicture picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
  // The frame on screen after five vertical blanks, with `draw` run as a process between the draw
  // passes.
  static GsPicture frameDrawnBy(const char* name, ProcFunc draw) {
    EXPECT_NE(startProcess(name, 2200, draw, nullptr, nullptr), nullptr) << name;
    runUntilBlank(5);
    return picture();
  }
};
