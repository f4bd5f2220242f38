// The now-loading displays on the sample disc: the variant by the game flags, the background's fade,
// the figure's accelerating slide and where it stands, game flag 2500 and the music.
#include <gtest/gtest.h>

#include "core/h_snd.h"
#include "dungeon/h_nowload.h"
#include "golden.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

// Keeps an owner process alive for the displays to be started under. Each test starts a display,
// runs frames until its work reaches a known state, compares sprites and pictures, then kills the
// process and checks that game flag 2500 and the sprite group's reference count are given back.
// The sliding display passes through state 2 (background fading in), 3 (figure moving) and 4
// (figure standing).
ProcWord nowload_owner_proc(ProcessRecord*) { return PROC_CONTINUE; }

class NowLoadTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before frames are run.
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    owner = regProcess__(nullptr, 2113, "test owner", nowload_owner_proc, nullptr, nullptr);
  }
  ProcessRecord* owner = nullptr;
};

TEST_F(NowLoadTest, TheFigureSlidesInOverTheFadedBackground) {
  // Flag 846 gives variant 5 whatever 842 says; without it, 842 chooses between 3 and 1. The kind
  // comes from the start argument instead: 7 gives kind 1, 0 gives kind 0.
  struct Case {
    bool f842, f846;
    s16 variant;
    s32 kind;
    f32 standX;
    const char* golden;
  } cases[] = {{false, false, 1, 0, 277.0f, "nowload2"}, {true, false, 3, 1, 277.0f, nullptr}, {true, true, 5, 0, 229.0f, nullptr},
               {false, true, 5, 1, 229.0f, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    // Both flags are written either way, since the previous case's values would otherwise carry
    // over.
    if (c.f842) SetGameFlag(842, "t", 0);
    else ClrGameFlag(842, "t", 0);
    if (c.f846) SetGameFlag(846, "t", 0);
    else ClrGameFlag(846, "t", 0);
    ProcessRecord* p = startH_NowLoad2(owner, c.kind ? 7 : 0);
    ASSERT_NE(p, nullptr);
    NowLoad2Work* w = H_NowLoad2Work(p);
    EXPECT_EQ(w->kind, c.kind);
    EXPECT_EQ(ChkGameFlag(2500, "t", 0), 1);
    EXPECT_EQ(H_SeVoice[0].number, 6);
    const s32 group = c.kind ? 90 : 89;
    // The frame counts below start from the fade's first frame, so the wait must stop exactly when
    // state 2 appears.
    ASSERT_TRUE(RunUntil([&] { return w->state == 2; }, 120));
    EXPECT_EQ(w->variant, c.variant);
    ASSERT_NE(w->sprite[0], nullptr);
    EXPECT_EQ(w->sprite[0]->group, group);
    EXPECT_EQ(w->sprite[0]->fade[0].a, 0);
    RunFrames(59);
    EXPECT_EQ(w->sprite[1], nullptr);
    // Integer division: 59 * 255 / 60 is 250, one step short of opaque.
    EXPECT_EQ(w->sprite[0]->fade[3].a, 59 * 255 / 60);
    RunFrames(1);
    EXPECT_EQ(w->sprite[0]->fade[0].a, 255) << "opaque on the frame the figure comes";
    ASSERT_NE(w->sprite[1], nullptr);
    EXPECT_EQ(w->sprite[1]->anim, c.variant);
    // Variant 5 starts and stands 48 further left than the others, so every slide covers the same
    // 677.
    const f32 x0 = c.variant == 5 ? -448.0f : -400.0f;
    EXPECT_FLOAT_EQ(w->sprite[1]->x, x0);
    EXPECT_FLOAT_EQ(w->sprite[1]->y, 358.0f);
    // 0.5, 1.0, 1.5 ...: after n frames the figure has come n (n + 1) / 4.
    f32 x = x0, speed = 0;
    s32 n = 0;
    // 51 frames cover 663 and 52 cover 689, so the figure passes 677 on frame 52; the limit of 200
    // only ends a slide that never arrives.
    while (w->state == 3 && n < 200) {
      RunFrames(1);
      ++n;
      speed += 0.5f;
      x += speed;
      // On the last frame the moving sprite has already been replaced, so its position no longer
      // follows the sum.
      if (w->state == 3) {
        EXPECT_FLOAT_EQ(w->sprite[1]->x, x) << n;
      }
    }
    EXPECT_EQ(w->state, 4);
    EXPECT_GT(x, c.standX);
    // For variant 1, x ends at 289 with speed 26: 289 is past 277, and the frame before, 263, was
    // not.
    EXPECT_LE(x - speed, c.standX) << "replaced on the first frame past the standing place";
    ASSERT_NE(w->sprite[1], nullptr);
    EXPECT_EQ(w->sprite[1]->anim, c.variant + 1);
    EXPECT_FLOAT_EQ(w->sprite[1]->x, c.standX);
    if (c.golden) {
      RunFrames(2);
      GsPicture pic = Picture();
      EXPECT_GOLDEN("dungeon", c.golden, pic.width, pic.height, pic.rgba);
    }
    // Read while the display still holds its group, hence one less after the kill.
    const u16 ref = h_blbrd_file[group].ref;
    killProcess(p);
    RunFrames(2);
    EXPECT_EQ(ChkGameFlag(2500, "t", 0), 0);
    EXPECT_EQ(h_blbrd_file[group].ref, ref - 1);
    EXPECT_EQ(searchProcessName("h_NowLoad2Blbrd"), nullptr);
  }
}

TEST_F(NowLoadTest, TheDungeonsSpriteAndItsGroup) {
  // The count is compared with this starting value, not with zero, so other holders of group 0 do
  // not matter.
  const u16 before = h_blbrd_file[0].ref;
  ProcessRecord* p = startH_NowLoad(owner);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ChkGameFlag(2500, "t", 0), 1);
  ASSERT_TRUE(RunUntil([&] { return H_NowLoadWork(p)->state == 2; }, 120));
  const BlbrdSprite* s = H_NowLoadWork(p)->sprite;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->group, 0);
  EXPECT_EQ(s->anim, 90);
  EXPECT_FLOAT_EQ(s->x, 226.0f);
  EXPECT_FLOAT_EQ(s->y, 394.0f);
  EXPECT_EQ(h_blbrd_file[0].ref, before + 1);
  RunFrames(2);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("dungeon", "nowload", pic.width, pic.height, pic.rgba);
  killProcess(p);
  RunFrames(2);
  EXPECT_EQ(ChkGameFlag(2500, "t", 0), 0);
  EXPECT_EQ(h_blbrd_file[0].ref, before);
  // Ended before it asked for its group: nothing is given back.
  p = startH_NowLoad(owner);
  // No frame runs between start and kill. Giving back a reference that was never taken would leave
  // the count at one below its starting value.
  killProcess(p);
  RunFrames(2);
  EXPECT_EQ(h_blbrd_file[0].ref, before);
  EXPECT_EQ(ChkGameFlag(2500, "t", 0), 0);
}

}  // namespace
