// The game brought up on the sample disc with a scene of it running, driven frame by frame with the
// controller; the displayed frame is read back as a picture.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "adventure/h_fade.h"
#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "platform/pad/pad.h"
#include "ui2d/ui2d_game_fixture.h"

class AdvGameTest : public Ui2dGameTest {
 protected:
  void SetUp() override {
    pad_host_reset();
    H_FadeReset();
    Ui2dGameTest::SetUp();
    // The root's start-up wait (the first sound banks, then 61 frames): the draw passes exist from
    // here on. The game sequence that the root
    // then starts is held still (with everything under it), so that the test's scene is the only screen.
    for (int i = 0; i < 400 && !searchProcessName("H_GameSeqDraw"); ++i) RunFrames(1);
    if (ProcessRecord* seq = searchProcessName("H_GameSeqDraw")) setProcessFlag(seq, PROC_FLAG_STOPPED, 2);
    RunFrames(2);
  }
  void TearDown() override {
    pad_host_reset();
    H_FadeReset();
    Ui2dGameTest::TearDown();
  }
  // One frame with these buttons held on pad 0.
  static void Step(u16 buttons = 0) {
    pad_host_set_state(0, buttons, 128, 128, 128, 128);
    Idle();
  }
  // A press: one frame held, one released.
  static void Tap(u16 button) {
    Step(button);
    Step(0);
  }
  // Frames until the condition holds; false after `limit` frames.
  static bool Until(const std::function<bool()>& cond, int limit = 2000, u16 hold = 0) {
    for (int i = 0; i < limit; ++i) {
      if (cond()) return true;
      Step(hold);
    }
    return cond();
  }
};
