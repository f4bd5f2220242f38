// The game brought up on the sample disc with a scene of it running, driven frame by frame with the
// controller; the displayed frame is read back as a picture.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "adventure/h_fade.h"
#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "pad_steps.h"
#include "platform/pad/pad.h"
#include "ui2d/ui2d_game_fixture.h"

class AdvGameTest : public Ui2dGameTest, protected PadSteps {
 protected:
  void SetUp() override {
    pad_host_reset();
    H_FadeReset();
    Ui2dGameTest::SetUp();
    // The root's start-up wait (the first sound banks, then 61 frames): the draw passes exist from
    // here on.
    HoldGameSequence();
    RunFrames(2);
  }
  void TearDown() override {
    pad_host_reset();
    H_FadeReset();
    Ui2dGameTest::TearDown();
  }
  // Frames until the start-up's disc reads and billboard groups have settled (no allocation for ten
  // frames); the memory then in use, which a scene gives back once it has ended.
  static u32 SettledMemory() {
    for (int stable = 0, i = 0; stable < 10 && i < 300; ++i) {
      u32 a = gnAllocSize;
      RunFrames(1);
      stable = gnAllocSize == a ? stable + 1 : 0;
    }
    return gnAllocSize;
  }
  // Whether the captured output holds the (Shift-JIS) text.
  static bool Has(const std::string& out, const char* sj) { return out.find(sj) != std::string::npos; }
};
