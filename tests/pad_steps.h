// Frames of the game's main loop stepped with the controller held as the test says, for the fixtures
// of tests that play the game.
#pragma once
#include <functional>

#include "core/vost.h"
#include "core/vosttask.h"
#include "platform/pad/pad.h"

struct PadSteps {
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
  // Frames until the root has started the game sequence, which is then held still (with everything
  // under it) so that the test's processes are the only screens.
  static void HoldGameSequence() {
    for (int i = 0; i < 400 && !searchProcessName("H_GameSeqDraw"); ++i) Idle();
    if (ProcessRecord* seq = searchProcessName("H_GameSeqDraw")) setProcessFlag(seq, PROC_FLAG_STOPPED, 2);
  }
};
