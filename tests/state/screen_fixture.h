// The game on the sample disc for tests of its screens, played with the controller: frames run until
// a condition holds, buttons held or pressed from the next frame on.
#pragma once
#include <gtest/gtest.h>

#include "core/hh_pad.h"
#include "core/vosttask.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad_script.h"
#include "state/h_gmseq.h"
#include "ui2d/ui2d_game_fixture.h"

class ScreenTest : public Ui2dGameTest {
 protected:
  void TearDown() override {
    pad_host_play_script(nullptr);
    Ui2dGameTest::TearDown();
  }
  // Ends the game sequence before it starts the title, for screens started by the test itself.
  static void WithoutTheTitle() {
    for (int i = 0; i < 90 && !H_GAME_SEQ_ID; ++i) Idle();
    if (H_GAME_SEQ_ID) killProcess(H_GAME_SEQ_ID);
    RunFrames(3);
  }
  // Holds the buttons from the next frame on.
  void hold(u16 buttons) {
    script.events.push_back({ee_vblank_count() + 1, 0, true, buttons, 128, 128, 128, 128});
    pad_host_play_script(&script);
  }
  // Presses the buttons for two frames and lets go for two.
  void press(u16 buttons) {
    hold(buttons);
    RunFrames(2);
    hold(0);
    RunFrames(2);
  }
  // Runs frames until cond() holds; false after `limit` frames.
  template <typename F>
  static bool RunUntil(F cond, int limit) {
    for (int i = 0; i < limit && !cond(); ++i) Idle();
    return cond();
  }
  PadScript script;
};
