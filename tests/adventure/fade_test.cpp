// The global fade's steps, without drawing.
#include <gtest/gtest.h>

#include "adventure/h_fade.h"

namespace {

class FadeTest : public ::testing::Test {
 protected:
  void SetUp() override { H_FadeReset(); }
  void TearDown() override { H_FadeReset(); }
};

TEST_F(FadeTest, TimedFadeOutHoldsAndFadeInEnds) {
  EXPECT_EQ(H_SyncFade(), 1);
  H_ReqFadeOut();
  int steps = 0;
  while (!H_SyncFade() && steps < 100) {
    H_FadeSeq();
    ++steps;
  }
  EXPECT_EQ(steps, 30);
  EXPECT_EQ(H_FADE_MODE, H_FADE_HOLD);
  EXPECT_EQ(H_ChkFadeActive(), 1);
  H_FadeSeq();
  EXPECT_EQ(H_SyncFade(), 1);  // held
  // A new fade-out during the hold starts again from nothing.
  H_ReqFadeOut();
  H_FadeSeq();
  EXPECT_EQ(H_FADE_TMR, 1);
  while (!H_SyncFade()) H_FadeSeq();
  H_ReqFadeIn();
  EXPECT_EQ(H_FADE_TYPE, 1);
  EXPECT_EQ(H_FADE_FRAME, 30);
  steps = 0;
  while (!H_SyncFade() && steps < 100) {
    H_FadeSeq();
    ++steps;
  }
  EXPECT_EQ(steps, 31);
  EXPECT_EQ(H_ChkFadeActive(), 0);
}

// A length of 0 frames is taken as 1: no division by zero, one step to cover.
TEST_F(FadeTest, ZeroFramesCoverInOneStep) {
  for (s32 type : {1, 2, 3, 4}) {
    H_ReqFadeOut();
    H_SetFadeType(type);
    H_SetFadeFrame(0);
    H_FadeSeq();
    EXPECT_EQ(H_SyncFade(), 1) << type;
  }
}

TEST_F(FadeTest, LineWipeTakesItsOwnPace) {
  H_ReqFadeOut();
  H_SetFadeType(0);
  H_SetFadeFrame(1000);
  int steps = 0;
  while (!H_SyncFade() && steps < 100) {
    H_FadeSeq();
    ++steps;
  }
  EXPECT_GE(steps, 31);
  EXPECT_LE(steps, 35);
  for (s16 l : LineLength) EXPECT_EQ(l, 512);
  H_ReqFadeIn();
  H_SetFadeType(0);
  steps = 0;
  while (H_ChkFadeActive() && steps < 100) {
    H_FadeSeq();
    ++steps;
  }
  EXPECT_GE(steps, 31);
  EXPECT_LE(steps, 35);
}

}  // namespace
