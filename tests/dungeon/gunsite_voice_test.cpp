// The gun sight's opening, spread, colours and sync, and the voice meter's history, bars, icon and
// slide, each on the sample disc.
#include <gtest/gtest.h>

#include "core/h_snd.h"
#include "dungeon/h_btlvital.h"
#include "dungeon/h_gunsite.h"
#include "dungeon/h_voice.h"
#include "golden.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "ui2d/h_blbrd.h"

namespace {

ProcWord hudpiece_owner_proc(ProcessRecord*) { return PROC_CONTINUE; }

class HudPieceTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    owner = regProcess__(nullptr, 2113, "test owner", hudpiece_owner_proc, nullptr, nullptr);
    loud = 0;
    H_VoiceLoudness = [] { return loud; };
  }
  void TearDown() override {
    H_VoiceLoudness = GetAdxVol;
    ScreenTest::TearDown();
  }
  static inline s32 loud = 0;
  ProcessRecord* owner = nullptr;
};

TEST(GunSiteRules, SpreadClosesFromTwoHundred) {
  struct Case {
    s32 count, target, spread;
  } cases[] = {{0, 300, 200}, {1, 300, 199}, {150, 300, 100}, {299, 300, 0}, {300, 300, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(H_GunSiteSpread(c.count, c.target), c.spread) << c.count << "/" << c.target;
}

TEST_F(HudPieceTest, GunSiteOpensInTwentyFourStepsAndFollowsThePoint) {
  ASSERT_TRUE(LoadGroup(2)) << "the HUD holds group 2 in a visit";
  ProcessRecord* sight = startH_GunSiteDraw(owner, 256.0f, 200.0f, 169.0f);
  ASSERT_NE(sight, nullptr);
  GunSiteWork* w = H_GunSiteWork(sight);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SyncH_GunSite(sight), 1) << "both 0 before the first frame";
  ChgColH_GunSite(sight, 1);  // asked before the pieces exist
  RunFrames(1);
  ASSERT_EQ(w->state, 2) << "group 2 is loaded: the pieces come in the first frame";
  EXPECT_EQ(w->count, 1);
  EXPECT_EQ(w->target, 300);
  ASSERT_NE(w->piece[0], nullptr);
  EXPECT_EQ(w->piece[0]->anim, 111) << "the colour asked for comes in the first frame";
  EXPECT_EQ(w->piece[3]->anim, 114);
  EXPECT_EQ(w->piece[0]->depth, 169.0f);
  const s32 d1 = H_GunSiteSpread(1, 300);
  EXPECT_FLOAT_EQ(w->piece[0]->y, 200.0f - f32(d1));
  EXPECT_FLOAT_EQ(w->piece[1]->y, 200.0f + f32(d1));
  EXPECT_FLOAT_EQ(w->piece[2]->x, 256.0f - f32(d1));
  EXPECT_FLOAT_EQ(w->piece[3]->x, 256.0f + f32(d1));
  EXPECT_FLOAT_EQ(w->piece[2]->y, 200.0f);
  s32 expect = 1, step = 2, frames = 1;
  while (SyncH_GunSite(sight) == 0 && frames < 40) {
    RunFrames(1);
    ++frames;
    expect = std::min(expect + step, 300);
    ++step;
    EXPECT_EQ(w->count, expect) << "frame " << frames;
  }
  EXPECT_EQ(frames, 24) << "0 for 23 frames from the sprites, 1 on the 24th step";
  ChgColH_GunSite(sight, 0);
  SetPosH_GunSite(sight, 100.0f, 120.0f);
  RunFrames(1);
  EXPECT_EQ(w->piece[0]->anim, 47);
  EXPECT_EQ(w->piece[1]->anim, 48);
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(w->piece[i]->x, 100.0f);
    EXPECT_FLOAT_EQ(w->piece[i]->y, 120.0f);
  }
  killProcess(sight);
  RunFrames(2);
  EXPECT_EQ(searchProcessName("H_GuncSiteDraw"), nullptr);
}

TEST(VoiceRules, IconLevels) {
  const s32 want[11] = {-1, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2};
  for (s32 v = 0; v <= 10; ++v) EXPECT_EQ(H_VoiceIconLevel(v), want[v]) << v;
}

TEST_F(HudPieceTest, VoiceMeterBarsIconAndSlide) {
  ProcessRecord* meter = startH_VoiceDraw(owner);
  ASSERT_NE(meter, nullptr);
  VoiceMeterWork* w = H_VoiceWork(meter);
  ASSERT_TRUE(RunUntil([&] { return w->state == 2; }, 120));
  EXPECT_EQ(w->visible, 0) << "hidden until switched on";
  ASSERT_NE(w->frame[0], nullptr);
  EXPECT_EQ(w->frame[0]->anim, 71);
  EXPECT_EQ(w->frame[1]->anim, 72);
  RunFrames(1);
  EXPECT_EQ(w->frame[0]->fade[0].a, 0) << "the visibility is applied from the next frame on";
  SetVisibleH_VoiceDraw(meter, 1);
  // Constant loudness 10: a bar climbs one step a frame from the frame its history place is written,
  // so bars k and k + 8 stand at 10 (40 pixels) in the (k + 10)th frame.
  loud = 10;
  const s32 first = w->index;
  for (s32 f = 1; f <= 17; ++f) {
    RunFrames(1);
    for (s32 p = 0; p < 8; ++p) {
      const s32 k = (p - first + 8) % 8;  // written in frame k + 1
      const s32 want = f > k ? std::min(f - k, 10) : 0;
      EXPECT_EQ(w->shown[p], want) << "bar " << p << " frame " << f;
      EXPECT_EQ(w->shown[p + 8], want) << "bar " << p + 8 << " frame " << f;
    }
  }
  EXPECT_EQ(w->shown[16], 0) << "bar 16 has no history place";
  ASSERT_NE(w->icon, nullptr);
  EXPECT_EQ(w->icon->anim, 119);
  EXPECT_FLOAT_EQ(w->icon->x, 261.0f + 53.0f);
  EXPECT_FLOAT_EQ(w->icon->y, 379.0f + 27.0f);
  // A history of rising values: both copies hold the same place.
  for (s32 v : {1, 2, 3, 4, 5, 6, 7, 8}) {
    loud = v;
    RunFrames(1);
  }
  for (s32 k = 0; k < 8; ++k) EXPECT_EQ(w->target[k], w->target[k + 8]) << k;
  EXPECT_EQ(w->target[(w->index + 7) % 8], 8) << "the last value stored sits just before the index";
  loud = 5;
  RunFrames(1);
  EXPECT_EQ(w->icon->anim, 118);
  // Hidden while the voice plays: the icon stays as it was until the level changes while shown.
  SetVisibleH_VoiceDraw(meter, 0);
  loud = 2;
  RunFrames(2);
  EXPECT_EQ(w->icon->anim, 118);
  EXPECT_EQ(w->icon->fade[0].a, 0);
  SetVisibleH_VoiceDraw(meter, 1);
  loud = 5;
  RunFrames(1);
  EXPECT_EQ(w->icon->anim, 118) << "the level did not change since it was last shown";
  loud = 2;
  RunFrames(1);
  EXPECT_EQ(w->icon->anim, 117);
  // No voice: the icon goes and the bars sink one step a frame.
  loud = 0;
  RunFrames(1);
  EXPECT_EQ(w->icon, nullptr);
  RunFrames(12);
  for (s32 i = 0; i < 16; ++i) EXPECT_EQ(w->shown[i], 0) << "bar " << i;
  // The slide: down to 479 by 10 a frame, only y moving, and back.
  H_PopVoiceDraw(meter, 0);
  RunFrames(5);
  EXPECT_FLOAT_EQ(w->y, 429.0f);
  EXPECT_FLOAT_EQ(w->frame[1]->y, 429.0f);
  EXPECT_FLOAT_EQ(w->x, 261.0f);
  RunFrames(10);
  EXPECT_FLOAT_EQ(w->y, 479.0f);
  H_PopVoiceDraw(meter, 1);
  RunFrames(10);
  EXPECT_FLOAT_EQ(w->y, 379.0f);
}

TEST_F(HudPieceTest, VoiceMeterGolden) {
  ProcessRecord* meter = startH_VoiceDraw(owner);
  VoiceMeterWork* w = H_VoiceWork(meter);
  ASSERT_TRUE(RunUntil([&] { return w && w->state == 2; }, 120));
  SetVisibleH_VoiceDraw(meter, 1);
  for (s32 v : {2, 4, 6, 8, 10, 7, 5, 3, 9, 6}) {
    loud = v;
    RunFrames(1);
  }
  GsPicture pic = Picture();
  EXPECT_GOLDEN("dungeon", "voice_meter", pic.width, pic.height, pic.rgba);
}

}  // namespace
