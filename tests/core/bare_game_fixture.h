// The game brought up on the sample disc with its root process and draw passes, but with nothing
// else running: R1 held through start-up turns the root from the game sequence, and the root then
// waits for `owner` instead of opening the debug menu. A test starts its screens under `owner` and
// steps frames.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad_script.h"

class BareGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(vostHarnessUp({.disc = disc.c_str()}));
    hold(PAD_R1);
    for (int i = 0; i < 400 && VOST_DEBUG_MENU_FLG != 1; ++i) Idle();
    ASSERT_EQ(VOST_DEBUG_MENU_FLG, 1);
    owner = startProcess("test owner", 2113, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    if (!debugMenu) vostRootKeep(owner);
    hold(0);
    for (int i = 0; i < 3; ++i) Idle();
  }
  void TearDown() override {
    pad_host_play_script(nullptr);
    VOST_DEBUG_MENU_FLG = 0;
    vostHarnessDown();
  }
  // Holds the buttons from the next frame on.
  void hold(u16 buttons) {
    script.events.push_back({ee_vblank_count() + 1, 0, true, buttons, 128, 128, 128, 128});
    pad_host_play_script(&script);
  }
  // Presses the buttons for two frames and lets them go for two.
  void press(u16 buttons) {
    hold(buttons);
    for (int i = 0; i < 2; ++i) Idle();
    hold(0);
    for (int i = 0; i < 2; ++i) Idle();
  }
  static bool until_gone(const char* name, int limit = 300) {
    for (int i = 0; i < limit && searchProcessName(name); ++i) Idle();
    return searchProcessName(name) == nullptr;
  }
  static GsPicture picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }

  ProcessRecord* owner = nullptr;
  PadScript script;
  bool debugMenu = false;  // set by a derived fixture's constructor: the root opens the debug menu
};
